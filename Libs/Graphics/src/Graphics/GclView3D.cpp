/*
 * Sets up a 3-D view from two stacked viewports and wraps each render in the optional lock. The
 * data viewport is added first and clears colour and depth, then the annotation viewport follows.
 */
#include "Graphics/GclView3D.h"

#include "Graphics/GclViewLock.h"
#include "Graphics/GfxVwFullViewer.h"
#include "Graphics/GfxVwPixelOverlay.h"

CGclView3D::CGclView3D()
    : m_poData(std::make_unique<CGfxVwFullViewer>()),
      m_poAnnotation(std::make_unique<CGfxVwPixelOverlay>())
{
    m_poData->setClearColor(true);
    m_poData->setClearDepth(true);
    m_poData->setBackground(CGfxSbColor(0u));
    m_poData->applyBackground();
    m_poAnnotation->setClearColor(false);
    // Clearing depth alone keeps the picture below but stops its depth values from hiding the
    // annotations.
    m_poAnnotation->setClearDepth(true);
    addViewport(m_poData.get());
    addViewport(m_poAnnotation.get());
    // The data viewport clears the whole window, without a scissor.
    m_poData->setSubViewport(false);
}

CGclView3D::~CGclView3D() = default;

void CGclView3D::setWindowRegion(int x, int y, int w, int h)
{
    CGfxVpMultiple::setWindowRegion(x, y, w, h);
    m_nPixelWidth = int(getWidth(0));
    m_nPixelHeight = int(getHeight(0));
}

void CGclView3D::render()
{
    lock();
    CGfxVpMultiple::render();
    unlock();
}

void CGclView3D::lock()
{
    if (m_poLock)
        m_poLock->lock();
}

void CGclView3D::unlock()
{
    if (m_poLock)
        m_poLock->unlock();
}

// Deletes the previous lock, so it must not be called between lock() and unlock().
void CGclView3D::setLock(CGclViewLock *poLock) { m_poLock.reset(poLock); }
