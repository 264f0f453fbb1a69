#pragma once

#include "Graphics/GfxShLineKit.h"
#include "Graphics/GfxSoIntLine.h"

// The kits of the integer line nodes. Their placement stays absolute (not origin-relative):
// the node subtracts the origin itself, in integers, so setOrigin hands it the origin
// truncated toward zero. Fill mode and draw mode map as for the float line kits.
class CGfxShIntLine : public CGfxShLineKit<CGfxSoIntLine>
{
public:
    bool setOrigin(double fX, double fY) override;
};

GFX_DECLARE_LINE_KIT(CGfxShLine2i, CGfxShIntLine, CGfxSoLine2i)
GFX_DECLARE_LINE_KIT(CGfxShLine3i, CGfxShIntLine, CGfxSoLine3i)
GFX_DECLARE_LINE_KIT(CGfxShFlagLine2i, CGfxShIntLine, CGfxSoFlagLine2i)
GFX_DECLARE_LINE_KIT(CGfxShFlagLine3i, CGfxShIntLine, CGfxSoFlagLine3i)
