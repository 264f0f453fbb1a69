#pragma once

#include "Graphics/GfxShLineKit.h"
#include "Graphics/GfxSoFlagLine.h"

// The kits of the float line nodes; fill mode and draw mode map as CGfxShLineKit says.
class CGfxShLine : public CGfxShLineKit<CGfxSoFlagLine>
{};

class CGfxShFlagLine : public CGfxShLine
{};

GFX_DECLARE_LINE_KIT(CGfxShLine2f, CGfxShLine, CGfxSoLine2f)
GFX_DECLARE_LINE_KIT(CGfxShLine25f, CGfxShLine, CGfxSoLine25f)
GFX_DECLARE_LINE_KIT(CGfxShLine3f, CGfxShLine, CGfxSoLine3f)
GFX_DECLARE_LINE_KIT(CGfxShFlagLine2f, CGfxShFlagLine, CGfxSoFlagLine2f)
GFX_DECLARE_LINE_KIT(CGfxShFlagLine25f, CGfxShFlagLine, CGfxSoFlagLine25f)
GFX_DECLARE_LINE_KIT(CGfxShFlagLine3f, CGfxShFlagLine, CGfxSoFlagLine3f)
