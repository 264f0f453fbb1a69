/*
 * Expands the kit macro once for each of the six float line kits, with no extra construction
 * steps.
 */
#include "Graphics/GfxShLine.h"

GFX_DEFINE_NODE_KIT(CGfxShLine2f, CGfxSoLine2f, , )
GFX_DEFINE_NODE_KIT(CGfxShLine25f, CGfxSoLine25f, , )
GFX_DEFINE_NODE_KIT(CGfxShLine3f, CGfxSoLine3f, , )
GFX_DEFINE_NODE_KIT(CGfxShFlagLine2f, CGfxSoFlagLine2f, , )
GFX_DEFINE_NODE_KIT(CGfxShFlagLine25f, CGfxSoFlagLine25f, , )
GFX_DEFINE_NODE_KIT(CGfxShFlagLine3f, CGfxSoFlagLine3f, , )
