/*
 * Converts a viewport's fractional placement into whole pixels of its window region and refits the
 * placement when that region changes. The pixel helpers multiply region size by fraction and
 * round; the public getters hand out those pixels or the raw fractions, depending on the mode.
 * setWindowRegion works out the new fractions from the old region, so it stores the new region
 * last.
 */
#include "Graphics/GfxVpViewport.h"

#include <cmath>

namespace {
// Halves round up, as the window sizes are never negative.
int roundPixels(double fValue) { return static_cast<int>(std::floor(fValue + 0.5)); }
} // namespace

int CGfxVpViewport::pixelOffsetX() const
{
    return roundPixels(double(m_oWindowRegion.getWidth()) * m_oPlacement.m_x0);
}

int CGfxVpViewport::pixelOffsetY() const
{
    return roundPixels(double(m_oWindowRegion.getHeight()) * m_oPlacement.m_y0);
}

int CGfxVpViewport::pixelWidth() const
{
    return roundPixels(double(m_oWindowRegion.getWidth()) * m_oPlacement.getWidth());
}

int CGfxVpViewport::pixelHeight() const
{
    return roundPixels(double(m_oWindowRegion.getHeight()) * m_oPlacement.getHeight());
}

float CGfxVpViewport::getWidth(int nMode) const
{
    if (nMode == 0)
        return float(pixelWidth());
    if (nMode == 1)
        return m_oPlacement.getWidth();
    return -1.0f;
}

float CGfxVpViewport::getHeight(int nMode) const
{
    if (nMode == 0)
        return float(pixelHeight());
    if (nMode == 1)
        return m_oPlacement.getHeight();
    return -1.0f;
}

bool CGfxVpViewport::getOrigin(int nMode, float &fX, float &fY) const
{
    if (nMode == 0) {
        fX = float(pixelOffsetX());
        fY = float(pixelOffsetY());
        return true;
    }
    if (nMode == 1) {
        fX = m_oPlacement.m_x0;
        fY = m_oPlacement.m_y0;
        return true;
    }
    fX = 0.0f;
    fY = 0.0f;
    return false;
}

void CGfxVpViewport::setWindowRegion(int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    const double fOldW = m_oWindowRegion.getWidth();
    const double fOldH = m_oWindowRegion.getHeight();
    // Taken before any edge moves, because the pixel helpers read the same placement and region
    // that are changed below.
    const float fPw = float(pixelWidth());
    const float fPh = float(pixelHeight());
    const bool bRight = m_nAnchorCorner == 1 || m_nAnchorCorner == 3;
    const bool bTop = m_nAnchorCorner == 2 || m_nAnchorCorner == 3;
    CGfxSbNormRegion &p = m_oPlacement;
    float &fKeptX = bRight ? p.m_x1 : p.m_x0;
    float &fKeptY = bTop ? p.m_y1 : p.m_y0;
    // The anchored edge keeps its pixel distance from the region's left or lower side. With x1 =
    // 0.9 in a region 500 wide it lies at 450, so at a width of 1000 it becomes 0.45.
    if (m_bKeepPixelPosition) {
        fKeptX = float(roundPixels(fOldW * fKeptX)) / float(w);
        fKeptY = float(roundPixels(fOldH * fKeptY)) / float(h);
    }
    // The edge opposite the anchor follows from the anchored one, so this comes after the position
    // step. Anchored right at 0.45, 200 pixels of a width of 1000 give x0 = 0.45 - 0.2 = 0.25.
    if (m_bKeepPixelWidth) {
        if (bRight)
            p.m_x0 = p.m_x1 - fPw / float(w);
        else
            p.m_x1 = p.m_x0 + fPw / float(w);
    }
    if (m_bKeepPixelHeight) {
        if (bTop)
            p.m_y0 = p.m_y1 - fPh / float(h);
        else
            p.m_y1 = p.m_y0 + fPh / float(h);
    }
    m_oWindowRegion.m_x0 = static_cast<unsigned int>(x);
    m_oWindowRegion.m_y0 = static_cast<unsigned int>(y);
    m_oWindowRegion.setWidth(static_cast<unsigned int>(w));
    m_oWindowRegion.setHeight(static_cast<unsigned int>(h));
}
