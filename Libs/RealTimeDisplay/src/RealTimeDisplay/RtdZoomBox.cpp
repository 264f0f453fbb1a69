/*
 * Converts mouse positions for the overlay's zoom box and turns press and release points into an
 * ordered box.
 */
#include "RealTimeDisplay/RtdZoomBox.h"

#include "Graphics/GfxVwPixelOverlay.h"

#include <algorithm>

void CRtdZoomBox::begin(CGfxVwPixelOverlay &oPlot, int x, int y, int nHeight)
{
    // Flips y about the plot's height: at 100 pixels high, widget row 0 becomes 99 and row 99
    // becomes 0.
    oPlot.beginZoomBox(x, nHeight - y - 1);
}

void CRtdZoomBox::move(CGfxVwPixelOverlay &oPlot, int x, int y, int nHeight)
{
    oPlot.moveZoomBox(x, nHeight - y - 1);
}

bool CRtdZoomBox::end(CGfxVwPixelOverlay *poPlot, int nPressX, int nPressY, int x, int y,
                      bool bClick, SBox &oBox)
{
    if (!poPlot)
        return false;
    poPlot->endZoomBox();
    const int x0 = std::min(nPressX, x), x1 = std::max(nPressX, x);
    const int y0 = std::min(nPressY, y), y1 = std::max(nPressY, y);
    if (x0 == x1 || y0 == y1 || bClick)
        return false;
    oBox = SBox{x0, y0, x1, y1};
    return true;
}
