#pragma once

#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include <memory>

class CGfxVpViewport;
class QTimer;

// The OpenGL widget that shows one viewport tree: it hands its size (in device pixels) to
// the viewport, lets it render when Qt paints, and polls it with a single-shot refresh timer
// so that a display repaints only when its data changed. The viewport is not owned; once it
// is destroyed the widget shows nothing, whichever of the two goes first.
class CGfxWidget : public QOpenGLWidget, protected QOpenGLFunctions
{
    Q_OBJECT
public:
    CGfxWidget();
    ~CGfxWidget() override;

    // The surface format every chart widget expects (compatibility profile, depth 24); set
    // it before the application object is made.
    static void setDefaultSurfaceFormat();

    void setViewport(CGfxVpViewport *poViewport);
    // Null once the viewport was destroyed.
    CGfxVpViewport *getViewport() const;
    int getRefreshInterval() const { return m_nRefreshInterval; }
    // Takes effect when the timer is next armed.
    void setRefreshInterval(int nInterval) { m_nRefreshInterval = nInterval; }
    const QTimer *getRefreshTimer() const { return m_poRefreshTimer; }
    const QTimer *getClearTimer() const { return m_poClearTimer; }
    // A display docked beside the map view before any layout was saved still shows a
    // readable plot rather than a sliver.
    QSize sizeHint() const override { return QSize(320, 240); }
    // A picture is never squeezed below what its viewport needs to read (a chart's margins
    // and a strip of plot, a 3-D view's picture and colour bar): its axes, colour scale and
    // labels would otherwise lie over each other, or the picture shrink to a black sliver.
    QSize minimumSizeHint() const override;
    // The height and width of plot area a chart keeps at its smallest, in device pixels.
    static constexpr int kMinPlotPixels = 48;

public Q_SLOTS:
    void startRefreshTimer(bool bClearTimer = false);
    void stopRefreshTimer();
    // Asks the viewport for new content when visible; repaints when it has some or when
    // forced; re-arms the timer, so a slow refresh never stacks timeouts.
    void onRefresh(bool bForcePaint = false);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    // Schedules a repaint (Qt's update); a seam for tests.
    virtual void requestPaint();

private:
    void releaseViewportContext();

    CGfxVpViewport *m_poViewport = nullptr;
    std::weak_ptr<const void> m_pViewportLifetime;
    int m_nLastWidth = 0;
    int m_nLastHeight = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nRefreshInterval = 1000;
    QTimer *m_poRefreshTimer;
    QTimer *m_poClearTimer = nullptr;
};
