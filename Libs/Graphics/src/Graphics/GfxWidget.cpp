/*
 * Drives one viewport tree from Qt's paint cycle and a polling timer. A refresh timeout asks the
 * viewport for new content; if it has some, a repaint is scheduled, and paintGL later passes on a
 * changed size and renders. The viewport is reached through getViewport(), which checks a weak
 * lifetime token, so these paths do nothing with it once it is gone. GL objects of the viewport
 * are released with the context current, either when the context announces its end or from the
 * destructor.
 */
#include "Graphics/GfxWidget.h"

#include "Graphics/GfxVpViewport.h"

#include <QDebug>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// Milliseconds, as QTimer counts them: one minute.
const int kClearInterval = 60000;
} // namespace

CGfxWidget::CGfxWidget() : m_poRefreshTimer(new QTimer(this))
{
    // A rubber band draws over the last frame, so the frame must be kept between paints.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    m_poRefreshTimer->setSingleShot(true);
    connect(m_poRefreshTimer, &QTimer::timeout, this, [this]() { onRefresh(false); });
}

CGfxWidget::~CGfxWidget()
{
    m_poRefreshTimer->stop();
    if (m_poClearTimer)
        m_poClearTimer->stop();
    // The context goes with the widget: let the viewport drop its GL objects now, while
    // this object is whole, and not from the base destructor's signal.
    if (QOpenGLContext *poContext = context()) {
        // Without this the dying context would call the release slot a second time, on a
        // half-destroyed widget.
        disconnect(poContext, nullptr, this, nullptr);
        releaseViewportContext();
    }
}

void CGfxWidget::setViewport(CGfxVpViewport *poViewport)
{
    m_poViewport = poViewport;
    // The token must change together with the raw pointer, since getViewport() judges the pointer
    // by it.
    m_pViewportLifetime = poViewport ? poViewport->lifetime() : std::weak_ptr<const void>();
    updateGeometry();
}

QSize CGfxWidget::minimumSizeHint() const
{
    const CGfxVpViewport *poViewport = getViewport();
    if (!poViewport)
        return QOpenGLWidget::minimumSizeHint();
    int nWidth = 0, nHeight = 0;
    poViewport->getMinimumViewSize(kMinPlotPixels, nWidth, nHeight);
    // The margins count device pixels; Qt lays widgets out in logical ones.
    const qreal fRatio = std::max<qreal>(1.0, devicePixelRatioF());
    // Rounding up keeps the full minimum: 101 device pixels at ratio 2 become 51 logical ones,
    // which are 102 device pixels, while 50 would fall short.
    return QSize(int(std::ceil(nWidth / fRatio)), int(std::ceil(nHeight / fRatio)));
}

CGfxVpViewport *CGfxWidget::getViewport() const
{
    return m_pViewportLifetime.expired() ? nullptr : m_poViewport;
}

void CGfxWidget::setDefaultSurfaceFormat()
{
    QSurfaceFormat oFormat = QSurfaceFormat::defaultFormat();
    oFormat.setProfile(QSurfaceFormat::CompatibilityProfile);
    oFormat.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(oFormat);
}

void CGfxWidget::initializeGL()
{
    initializeOpenGLFunctions();
    // Qt calls initializeGL again for a new context, as after reparenting, so the connection is
    // made here and not in the constructor.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this,
            &CGfxWidget::releaseViewportContext, Qt::UniqueConnection);
}

void CGfxWidget::releaseViewportContext()
{
    CGfxVpViewport *poViewport = getViewport();
    if (!poViewport)
        return;
    makeCurrent();
    poViewport->releaseGLContext();
    doneCurrent();
    // A new context starts with a fresh layout.
    m_nLastWidth = m_nLastHeight = 0;
}

void CGfxWidget::resizeGL(int w, int h)
{
    m_nWidth = w;
    m_nHeight = h;
}

void CGfxWidget::paintGL()
{
    CGfxVpViewport *poViewport = getViewport();
    if (!poViewport)
        return;
    // The viewports work in device pixels; Qt's sizes are logical.
    const qreal fRatio = devicePixelRatioF();
    const int w = qRound(m_nWidth * fRatio);
    const int h = qRound(m_nHeight * fRatio);
    // Comparing device pixels also catches a move to a screen of another ratio: 320 logical pixels
    // are 320 at ratio 1 and 480 at 1.5, with no change in m_nWidth.
    if (w != m_nLastWidth || h != m_nLastHeight) {
        poViewport->setWindowRegion(0, 0, w, h);
        m_nLastWidth = w;
        m_nLastHeight = h;
    }
    poViewport->render();
}

void CGfxWidget::requestPaint() { update(); }

void CGfxWidget::startRefreshTimer(bool bClearTimer)
{
    m_poRefreshTimer->stop();
    m_poRefreshTimer->setInterval(m_nRefreshInterval);
    m_poRefreshTimer->start();
    if (!bClearTimer)
        return;
    if (!m_poClearTimer) {
        m_poClearTimer = new QTimer(this);
        m_poClearTimer->setInterval(kClearInterval);
        connect(m_poClearTimer, &QTimer::timeout, this, [this]() {
            if (CGfxVpViewport *poViewport = getViewport())
                poViewport->onClearTimer();
            // The timer repeats by default; stopping it here makes it fire once for each start.
            m_poClearTimer->stop();
        });
    }
    m_poClearTimer->start();
    qDebug() << "Start ClearTimer";
}

void CGfxWidget::stopRefreshTimer() { m_poRefreshTimer->stop(); }

void CGfxWidget::onRefresh(bool bForcePaint)
{
    CGfxVpViewport *poViewport = getViewport();
    // The order matters: a hidden widget does not call refresh(), so the viewport is not asked for
    // content that nobody would see.
    const bool bDue = isVisible() && poViewport && poViewport->refresh(false);
    if (bForcePaint || bDue) {
        requestPaint();
        // Starting a running timer restarts its count, so the clear comes a full interval after
        // the latest repaint requested here.
        if (m_poClearTimer)
            m_poClearTimer->start();
    }
    m_poRefreshTimer->stop();
    m_poRefreshTimer->setInterval(m_nRefreshInterval);
    m_poRefreshTimer->start();
}
