#pragma once

#include <QBitmap>
#include <QIcon>
#include <QIconEngine>

// Paints an icon's shape in one colour of the current palette: the active colour for an icon
// that is on, the disabled colour for a disabled one, the normal colour otherwise; title-bar
// ("GP") icons use the title bar's own normal and disabled colours. The shape is the mask of
// the source icon drawn large once, so every size is cut from the same outline.
class SvgIconEngine : public QIconEngine
{
public:
    SvgIconEngine(const QIcon &oIcon, bool bGP);
    ~SvgIconEngine() override;

    void paint(QPainter *poPainter, const QRect &oRect, QIcon::Mode eMode,
               QIcon::State eState) override;
    QPixmap pixmap(const QSize &oSize, QIcon::Mode eMode, QIcon::State eState) override;
    QIconEngine *clone() const override;

    // The palette colour for a mode and state.
    QColor colorFor(QIcon::Mode eMode, QIcon::State eState) const;
    // Engines alive in the process (GUI thread only); repeated styling must not pile them up.
    static int liveCount();

private:
    QIcon m_oIcon;
    bool m_bGP;
    QBitmap m_oMask;
};
