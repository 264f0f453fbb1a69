/*
 * Recolours an icon by filling a pixmap with one palette colour and cutting it to the source
 * icon's mask. The mask is taken once, in the constructor, but the colour is looked up on each
 * drawing, so a changed colour table takes effect without rebuilding the engine.
 */
#include "QtAppFramework/SvgIconEngine.h"

#include "QtAppFramework/UiStyle.h"

#include <QPainter>
#include <QPixmap>

namespace {
int g_nLiveEngines = 0;
} // namespace

SvgIconEngine::SvgIconEngine(const QIcon &oIcon, bool bGP) : m_oIcon(oIcon), m_bGP(bGP)
{
    ++g_nLiveEngines;
    const QPixmap oSource = m_oIcon.pixmap(300, 300, QIcon::Normal, QIcon::Off);
    if (!oSource.isNull()) {
        m_oMask = oSource.mask();
        // A source without transparency is all shape.
        if (m_oMask.isNull()) {
            m_oMask = QBitmap(oSource.size());
            m_oMask.fill(Qt::color1);
        }
    }
}

SvgIconEngine::~SvgIconEngine() { --g_nLiveEngines; }

int SvgIconEngine::liveCount() { return g_nLiveEngines; }

QColor SvgIconEngine::colorFor(QIcon::Mode eMode, QIcon::State eState) const
{
    const SIconColors &rColors = iconColors();
    const QColor oNormal = m_bGP ? rColors.oGpNormal : rColors.oNormal;
    const QColor oDisabled = m_bGP ? rColors.oGpDisabled : rColors.oDisabled;
    // Title-bar icons share this colour, having no active colour of their own. Selected mode falls
    // through to the normal colour in either state.
    if ((eMode == QIcon::Normal || eMode == QIcon::Active) && eState == QIcon::On)
        return rColors.oActive;
    if (eMode == QIcon::Disabled && eState == QIcon::Off)
        return oDisabled;
    return oNormal;
}

QPixmap SvgIconEngine::pixmap(const QSize &oSize, QIcon::Mode eMode, QIcon::State eState)
{
    if (m_oMask.isNull() || oSize.isEmpty())
        return QPixmap();
    // Coloured and cut at the mask's full size, then scaled, so that smoothing softens the
    // finished edge. A one-bit mask scaled first would leave it jagged.
    QPixmap oPixmap(m_oMask.size());
    oPixmap.fill(colorFor(eMode, eState));
    oPixmap.setMask(m_oMask);
    return oPixmap.scaled(oSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void SvgIconEngine::paint(QPainter *poPainter, const QRect &oRect, QIcon::Mode eMode,
                          QIcon::State eState)
{
    // Views and delegates draw icons through paint rather than pixmap; both show the same.
    poPainter->drawPixmap(oRect, pixmap(oRect.size(), eMode, eState));
}

// The copy takes its mask from the source icon again and adds one to the live count.
QIconEngine *SvgIconEngine::clone() const { return new SvgIconEngine(m_oIcon, m_bGP); }
