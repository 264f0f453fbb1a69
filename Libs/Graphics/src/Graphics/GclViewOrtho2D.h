#pragma once

#include "Graphics/GfxVpMultiple.h"

#include <cstdint>
#include <memory>

class CGclViewLock;
class CGfxSbPickedShape;
class CGfxVwPixelOverlay;

// A 2-D chart view: a data viewport and an annotation viewport drawn over it, both in
// pixel units (origin at the lower left). The view owns both and an optional lock.
class CGclViewOrtho2D : public CGfxVpMultiple
{
public:
    CGclViewOrtho2D();
    ~CGclViewOrtho2D() override;

    void setWindowRegion(int x, int y, int w, int h) override;
    void render() override;

    // Clear colour of the data viewport (0xRRGGBBAA).
    void setClearColor(std::uint32_t nPacked);
    void pick(CGfxSbPickedShape &oResult, int x, int y, float fRadius);
    void lock();
    void unlock();
    // Takes ownership; none by default.
    void setLock(CGclViewLock *poLock);

    CGfxVwPixelOverlay *getPlotViewport() const { return m_poPlot.get(); }
    CGfxVwPixelOverlay *getAnnotationViewport() const { return m_poAnnotation.get(); }
    int getPixelWidth() const { return m_nPixelWidth; }
    int getPixelHeight() const { return m_nPixelHeight; }

private:
    std::unique_ptr<CGfxVwPixelOverlay> m_poPlot;
    std::unique_ptr<CGfxVwPixelOverlay> m_poAnnotation;
    int m_nPixelWidth = 100;
    int m_nPixelHeight = 100;
    std::unique_ptr<CGclViewLock> m_poLock;
};
