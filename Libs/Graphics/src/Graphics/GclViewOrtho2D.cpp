/*
 * Runs a 2-D view made of a plot viewport and an annotation viewport, with rendering bracketed by
 * the optional lock. The plot viewport clears colour and depth, and the annotation viewport clears
 * neither, so it adds to what is already drawn. Picking looks at the plot viewport only.
 */
#include "Graphics/GclViewOrtho2D.h"

#include "Graphics/GclViewLock.h"
#include "Graphics/GfxSbPickedShape.h"
#include "Graphics/GfxVwPixelOverlay.h"

CGclViewOrtho2D::CGclViewOrtho2D()
    : m_poPlot(std::make_unique<CGfxVwPixelOverlay>()),
      m_poAnnotation(std::make_unique<CGfxVwPixelOverlay>())
{
    m_poPlot->setClearColor(true);
    m_poPlot->setClearDepth(true);
    m_poPlot->setBackground(CGfxSbColor(0u));
    m_poPlot->applyBackground();
    m_poAnnotation->setClearColor(false);
    m_poAnnotation->setClearDepth(false);
    addViewport(m_poPlot.get());
    addViewport(m_poAnnotation.get());
}

CGclViewOrtho2D::~CGclViewOrtho2D() = default;

void CGclViewOrtho2D::setWindowRegion(int x, int y, int w, int h)
{
    CGfxVpMultiple::setWindowRegion(x, y, w, h);
    // Read back only after the base class has taken the new region, so the cached size matches it.
    m_nPixelWidth = int(getWidth(0));
    m_nPixelHeight = int(getHeight(0));
}

void CGclViewOrtho2D::render()
{
    lock();
    CGfxVpMultiple::render();
    unlock();
}

void CGclViewOrtho2D::setClearColor(std::uint32_t nPacked)
{
    m_poPlot->setBackground(CGfxSbColor(nPacked));
    m_poPlot->applyBackground();
}

void CGclViewOrtho2D::pick(CGfxSbPickedShape &oResult, int x, int y, float fRadius)
{
    // Reset first, so a result object reused from an earlier pick cannot carry its old shape into
    // a miss.
    oResult.m_poShape = nullptr;
    oResult.m_nCoordIndex = -1;
    oResult.m_fX = oResult.m_fY = oResult.m_fZ = 0.0f;
    m_poPlot->pick(oResult, x, y, fRadius);
}

void CGclViewOrtho2D::lock()
{
    if (m_poLock)
        m_poLock->lock();
}

void CGclViewOrtho2D::unlock()
{
    if (m_poLock)
        m_poLock->unlock();
}

void CGclViewOrtho2D::setLock(CGclViewLock *poLock) { m_poLock.reset(poLock); }
