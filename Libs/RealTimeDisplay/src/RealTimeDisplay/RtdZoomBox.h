#pragma once

class CGfxVwPixelOverlay;

// The zoom box the plot displays drag over their plot: widget pixels (y down) in, the
// plot's pixels (y up) to the overlay, and the undo of a zoom.
class CRtdZoomBox
{
public:
    // The ordered corners of a released box, in widget pixels.
    struct SBox {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
    };
    // Where a display redraws while it undoes a zoom: with the range back but its fixed
    // modes still held, or once everything is back.
    enum ERedraw { kRedrawBeforeModes, kRedrawAfterModes };

    // Starts the box at (x, y) on a plot nHeight pixels high.
    static void begin(CGfxVwPixelOverlay &oPlot, int x, int y, int nHeight);
    static void move(CGfxVwPixelOverlay &oPlot, int x, int y, int nHeight);
    // Ends the box pressed at (nPressX, nPressY) and released at (x, y); false, with oBox
    // untouched, without a plot, for a click or for a box with no width or no height.
    static bool end(CGfxVwPixelOverlay *poPlot, int nPressX, int nPressY, int x, int y, bool bClick,
                    SBox &oBox);

    // Undoes a zoom when bZoomed: fRange takes the saved range back, fModes the saved modes,
    // and fRedraw redraws where eRedraw says.
    template <typename FRange, typename FModes, typename FRedraw>
    static void reset(bool &bZoomed, ERedraw eRedraw, FRange &&fRange, FModes &&fModes,
                      FRedraw &&fRedraw)
    {
        if (!bZoomed)
            return;
        fRange();
        if (eRedraw == kRedrawBeforeModes)
            fRedraw();
        fModes();
        bZoomed = false;
        if (eRedraw == kRedrawAfterModes)
            fRedraw();
    }
};
