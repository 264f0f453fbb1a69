#pragma once

#include "Graphics/GfxVwOverlay.h"

// An overlay whose camera maps one world unit to one pixel; world (0, 0) is the centre of
// the viewport's lower-left pixel, on every resize.
class CGfxVwPixelOverlay : public CGfxVwOverlay
{
public:
    CGfxVwPixelOverlay() = default;

    void setWindowRegion(int x, int y, int w, int h) override;
};
