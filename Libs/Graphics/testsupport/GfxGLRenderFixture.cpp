#include "GfxGLRenderFixture.h"

#include "Graphics/GfxVpViewport.h"

#include <QCoreApplication>
#include <QDir>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

#include <cstdlib>
#include <mutex>
#include <set>

namespace {

// Fixtures holding a context. Qt keeps each thread's current context in storage it makes on
// the first makeCurrent of the process and destroys at exit with the other statics, in
// reverse order of their making: a fixture that lives in a static object (as the
// benchmarks keep theirs) is destroyed after that storage is gone, and making its context
// current then crashes. So the fixtures still alive give their GL objects up in an exit
// handler registered after that storage was made, which runs before it goes.
// Never destroyed: a fixture destroyed after the exit handler still looks itself up.
std::mutex &liveMutex()
{
    static auto *s_poMutex = new std::mutex;
    return *s_poMutex;
}

std::set<CGfxGLRenderFixture *> &liveFixtures()
{
    static auto *s_poLive = new std::set<CGfxGLRenderFixture *>;
    return *s_poLive;
}

} // namespace

CGfxGLRenderFixture::CGfxGLRenderFixture() = default;

CGfxGLRenderFixture::~CGfxGLRenderFixture()
{
    {
        std::lock_guard<std::mutex> oLock(liveMutex());
        liveFixtures().erase(this);
    }
    releaseGL();
}

void CGfxGLRenderFixture::releaseGL()
{
    // Without the application the platform's GL is gone as well: nothing can be made
    // current, and the process ends anyway.
    if (!QCoreApplication::instance()) {
        (void)m_poFbo.release();
        (void)m_poContext.release();
        (void)m_poSurface.release();
        return;
    }
    if (m_poContext && m_poSurface)
        m_poContext->makeCurrent(m_poSurface.get());
    m_poFbo.reset();
    if (m_poContext)
        m_poContext->doneCurrent();
    m_poContext.reset();
    m_poSurface.reset();
}

void CGfxGLRenderFixture::releaseAllAtExit()
{
    std::set<CGfxGLRenderFixture *> oLive;
    {
        std::lock_guard<std::mutex> oLock(liveMutex());
        oLive.swap(liveFixtures());
    }
    for (CGfxGLRenderFixture *poFixture : oLive)
        poFixture->releaseGL();
}

void CGfxGLRenderFixture::registerLive()
{
    static std::once_flag s_oRegistered;
    std::call_once(s_oRegistered, [] {
        liveFixtures();
        std::atexit(&CGfxGLRenderFixture::releaseAllAtExit);
    });
    std::lock_guard<std::mutex> oLock(liveMutex());
    liveFixtures().insert(this);
}

bool CGfxGLRenderFixture::start(int nWidth, int nHeight, QString &sError)
{
    QSurfaceFormat oFormat;
    oFormat.setProfile(QSurfaceFormat::CompatibilityProfile);
    oFormat.setDepthBufferSize(24);
    oFormat.setStencilBufferSize(8);
    m_poSurface = std::make_unique<QOffscreenSurface>();
    m_poSurface->setFormat(oFormat);
    m_poSurface->create();
    m_poContext = std::make_unique<QOpenGLContext>();
    m_poContext->setFormat(oFormat);
    if (!m_poSurface->isValid() || !m_poContext->create()
        || !m_poContext->makeCurrent(m_poSurface.get())) {
        sError = QStringLiteral("no OpenGL context (DISPLAY=\"%1\"); run the gl tests under Xvfb")
                     .arg(QString::fromLocal8Bit(std::getenv("DISPLAY")));
        return false;
    }
    registerLive(); // after a makeCurrent: Qt's storage of current contexts exists now
    m_poFbo = std::make_unique<QOpenGLFramebufferObject>(
        nWidth, nHeight, QOpenGLFramebufferObject::CombinedDepthStencil);
    if (!m_poFbo->isValid() || !m_poFbo->bind()) {
        sError = QStringLiteral("no framebuffer object of %1 x %2").arg(nWidth).arg(nHeight);
        return false;
    }
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    return true;
}

QImage CGfxGLRenderFixture::render(CGfxVpViewport &oViewport)
{
    if (!m_poFbo)
        return QImage();
    m_poContext->makeCurrent(m_poSurface.get());
    m_poFbo->bind();
    oViewport.setWindowRegion(0, 0, m_nWidth, m_nHeight);
    oViewport.render();
    m_poContext->functions()->glFinish();
    return m_poFbo->toImage().convertToFormat(QImage::Format_RGB32);
}

void CGfxGLRenderFixture::release(CGfxVpViewport &oViewport)
{
    if (!m_poFbo)
        return;
    makeCurrent();
    oViewport.releaseGLContext();
}

void CGfxGLRenderFixture::makeCurrent()
{
    if (!m_poFbo)
        return;
    m_poContext->makeCurrent(m_poSurface.get());
    m_poFbo->bind();
}

void CGfxGLRenderFixture::renderOnly(CGfxVpViewport &oViewport)
{
    if (!m_poFbo)
        return;
    makeCurrent();
    oViewport.setWindowRegion(0, 0, m_nWidth, m_nHeight);
    oViewport.render();
    finish();
}

void CGfxGLRenderFixture::finish()
{
    if (m_poContext)
        m_poContext->functions()->glFinish();
}

int gfxCountDifferentPixels(const QImage &oA, const QImage &oB, int nTolerance)
{
    if (oA.size() != oB.size())
        return oA.width() * oA.height();
    const QImage a = oA.convertToFormat(QImage::Format_RGB32);
    const QImage b = oB.convertToFormat(QImage::Format_RGB32);
    int nCount = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > nTolerance
                || std::abs(qGreen(p) - qGreen(q)) > nTolerance
                || std::abs(qBlue(p) - qBlue(q)) > nTolerance)
                ++nCount;
        }
    return nCount;
}

bool gfxMatchesGolden(const QImage &oImage, const QString &sName, int nMaxPixels, QString &sMessage)
{
    const QString sGolden = QStringLiteral(VDSX_GFX_GOLDEN_DIR "/%1.png").arg(sName);
    if (qEnvironmentVariableIntValue("VDSX_UPDATE_GOLDEN") == 1) {
        oImage.save(sGolden);
        return true;
    }
    const QImage oExpected(sGolden);
    const QString sSaved = QDir::temp().filePath(QStringLiteral("vdsx-gl-%1.png").arg(sName));
    if (oExpected.isNull()) {
        oImage.save(sSaved);
        sMessage = QStringLiteral("no golden %1; the image is in %2").arg(sGolden, sSaved);
        return false;
    }
    const int nOff = gfxCountDifferentPixels(oImage, oExpected, 16);
    if (nOff <= nMaxPixels)
        return true;
    oImage.save(sSaved);
    sMessage = QStringLiteral("%1 pixels differ from %2; the image is in %3")
                   .arg(nOff)
                   .arg(sGolden, sSaved);
    return false;
}
