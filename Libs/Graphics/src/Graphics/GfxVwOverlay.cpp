/*
 * Clears depth alone, so earlier viewports stay visible but cannot hide this one.
 */
#include "Graphics/GfxVwOverlay.h"

CGfxVwOverlay::CGfxVwOverlay()
{
    setCameraType(1);
    setClearColor(false);
    setClearDepth(true);
}
