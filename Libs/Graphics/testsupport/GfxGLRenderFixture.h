#pragma once

#include <QImage>
#include <QString>

#include <memory>

class CGfxVpViewport;
class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

// Renders viewports off screen into an image: a compatibility-profile context (depth 24)
// current on an offscreen surface, drawing into a framebuffer object. Needs a display
// with GLX (Xvfb will do); without one, start() fails with the reason.
class CGfxGLRenderFixture
{
public:
    CGfxGLRenderFixture();
    ~CGfxGLRenderFixture();
    CGfxGLRenderFixture(const CGfxGLRenderFixture &) = delete;
    CGfxGLRenderFixture &operator=(const CGfxGLRenderFixture &) = delete;

    bool start(int nWidth, int nHeight, QString &sError);
    // Lays the viewport out over the whole image, renders it and reads the image back
    // (top row first).
    QImage render(CGfxVpViewport &oViewport);
    // Tells Coin the viewport's GL objects go away with this context; call it once for
    // every rendered viewport before the viewport or the fixture is destroyed.
    void release(CGfxVpViewport &oViewport);
    // Makes the context current with the framebuffer bound, for drawing of one's own.
    void makeCurrent();
    // Renders without reading back and waits for the GL to finish (for timing).
    void renderOnly(CGfxVpViewport &oViewport);
    void finish();

private:
    // Gives the framebuffer, context and surface up, the context current meanwhile.
    void releaseGL();
    void registerLive();
    static void releaseAllAtExit();

    std::unique_ptr<QOffscreenSurface> m_poSurface;
    std::unique_ptr<QOpenGLContext> m_poContext;
    std::unique_ptr<QOpenGLFramebufferObject> m_poFbo;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

// Pixels whose channels differ by more than nTolerance between the two images (all of
// them when the sizes differ).
int gfxCountDifferentPixels(const QImage &oA, const QImage &oB, int nTolerance);

// The pixels a rendering may differ from its golden by: what drivers' antialiasing and font
// hinting move between machines, far fewer than a wrong line or label changes.
constexpr int kGfxGoldenMaxOffPixels = 64;

// Compares with golden/<name>.png beside the tests: at most nMaxPixels pixels off by more
// than 16 in a channel. A mismatch or missing golden saves the image under the test
// sandbox and explains in sMessage; VDSX_UPDATE_GOLDEN=1 writes the golden instead.
bool gfxMatchesGolden(const QImage &oImage, const QString &sName, int nMaxPixels,
                      QString &sMessage);
