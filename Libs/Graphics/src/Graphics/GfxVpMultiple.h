#pragma once

#include "Graphics/GfxVpViewport.h"

#include <vector>

// An ordered group of child viewports laid out inside the group's own rectangle; children
// draw in list order and are not owned.
class CGfxVpMultiple : public CGfxVpViewport
{
public:
    CGfxVpMultiple() = default;

    // Appends the child (marked as a sub-viewport); returns the new child count.
    unsigned int addViewport(CGfxVpViewport *poChild);

    bool isMultiple() const override { return true; }
    void setWindowRegion(int x, int y, int w, int h) override;
    void clear(bool bScissor) override;
    void render() override;
    void attachObject(void *pObject) override;
    void configureObject(void *pObject) override;
    void releaseGLContext() override;

    // Refreshes every child; true when there is at least one.
    virtual bool updateGraphics();
    virtual bool operator==(const CGfxVpMultiple &oOther) const;
    virtual bool operator!=(const CGfxVpMultiple &oOther) const { return !(*this == oOther); }

    const std::vector<CGfxVpViewport *> &children() const { return m_vpoChildren; }

private:
    std::vector<CGfxVpViewport *> m_vpoChildren;
};
