/*
 * Refits the camera whenever the window region changes, so that world units keep matching pixels.
 */
#include "Graphics/GfxVwPixelOverlay.h"

void CGfxVwPixelOverlay::setWindowRegion(int x, int y, int w, int h)
{
    CGfxVwOverlay::setWindowRegion(x, y, w, h);
    const int nCam = getCameraType();
    const float fW = getWidth(0);
    const float fH = getHeight(0);
    if (fH <= 0.0f)
        return;
    setCameraHeight(nCam, fH);
    setAspectRatio(nCam, fW / fH);
    // At 800 by 600 the centre is (399.5, 299.5), which puts the left edge at -0.5 and pixel 0 at
    // world 0.
    setCameraPosition(nCam, fW / 2.0f - 0.5f, fH / 2.0f - 0.5f, 5.0f);
}
