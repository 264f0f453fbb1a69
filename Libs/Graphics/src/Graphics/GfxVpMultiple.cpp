/*
 * Passes each viewport call on to a list of child viewports in the order they were added. The
 * group stores raw pointers, so a child must outlive its use here.
 */
#include "Graphics/GfxVpMultiple.h"

unsigned int CGfxVpMultiple::addViewport(CGfxVpViewport *poChild)
{
    // A null child is ignored and the count comes back unchanged; a child added twice is listed
    // and drawn twice.
    if (poChild) {
        poChild->setSubViewport(true);
        m_vpoChildren.push_back(poChild);
    }
    return static_cast<unsigned int>(m_vpoChildren.size());
}

void CGfxVpMultiple::setWindowRegion(int x, int y, int w, int h)
{
    CGfxVpViewport::setWindowRegion(x, y, w, h);
    // An empty region stops here, so the children keep their last one.
    if (w <= 0 || h <= 0)
        return;
    // Every child gets the same rectangle in window pixels: x = 10 with a group offset of 5 gives
    // 15.
    for (CGfxVpViewport *poChild : m_vpoChildren)
        poChild->setWindowRegion(x + pixelOffsetX(), y + pixelOffsetY(), pixelWidth(),
                                 pixelHeight());
}

void CGfxVpMultiple::clear(bool bScissor)
{
    for (CGfxVpViewport *poChild : m_vpoChildren)
        poChild->clear(bScissor);
}

void CGfxVpMultiple::render()
{
    for (CGfxVpViewport *poChild : m_vpoChildren)
        poChild->render();
}

void CGfxVpMultiple::attachObject(void *pObject)
{
    if (pObject)
        for (CGfxVpViewport *poChild : m_vpoChildren)
            poChild->attachObject(pObject);
}

void CGfxVpMultiple::configureObject(void *pObject)
{
    if (pObject)
        for (CGfxVpViewport *poChild : m_vpoChildren)
            poChild->configureObject(pObject);
}

void CGfxVpMultiple::releaseGLContext()
{
    for (CGfxVpViewport *poChild : m_vpoChildren)
        poChild->releaseGLContext();
}

bool CGfxVpMultiple::updateGraphics()
{
    for (CGfxVpViewport *poChild : m_vpoChildren)
        poChild->refresh(false);
    return !m_vpoChildren.empty();
}

bool CGfxVpMultiple::operator==(const CGfxVpMultiple &oOther) const
{
    // Compares the pointers in order, so the same children in another order are unequal.
    return m_vpoChildren == oOther.m_vpoChildren;
}
