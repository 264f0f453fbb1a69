#pragma once

#include "Graphics/GfxVpMultiple.h"

#include <memory>

class CGclViewLock;
class CGfxVwFullViewer;
class CGfxVwPixelOverlay;

// A 3-D chart view: a full viewer that clears the whole window and a pixel annotation
// overlay drawn over it. The view owns both and an optional lock.
class CGclView3D : public CGfxVpMultiple
{
public:
    CGclView3D();
    ~CGclView3D() override;

    void setWindowRegion(int x, int y, int w, int h) override;
    void render() override;

    void lock();
    void unlock();
    // Takes ownership; none by default.
    void setLock(CGclViewLock *poLock);

    CGfxVwFullViewer *getDataViewport() const { return m_poData.get(); }
    CGfxVwPixelOverlay *getAnnotationViewport() const { return m_poAnnotation.get(); }
    int getPixelWidth() const { return m_nPixelWidth; }
    int getPixelHeight() const { return m_nPixelHeight; }

private:
    std::unique_ptr<CGfxVwFullViewer> m_poData;
    std::unique_ptr<CGfxVwPixelOverlay> m_poAnnotation;
    int m_nPixelWidth = 100;
    int m_nPixelHeight = 100;
    std::unique_ptr<CGclViewLock> m_poLock;
};
