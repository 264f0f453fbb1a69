/*
 * Passes a kit's origin on to its integer line node. The base class takes the doubles first and
 * its result is returned; the node, if there is one, then gets the truncated values.
 */
#include "Graphics/GfxShIntLine.h"

#include <cmath>
#include <limits>

namespace {
// Truncated toward zero; an origin beyond the int range (or not a number) stops at its end.
int truncatedOrigin(double fValue)
{
    // Tested first, as NaN fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(fValue))
        return 0;
    // 3e9 stops at 2147483647, while -2.7 passes both limits and becomes -2.
    if (fValue >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (fValue <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(fValue);
}
} // namespace

bool CGfxShIntLine::setOrigin(double fX, double fY)
{
    const bool bFail = CGfxShShape::setOrigin(fX, fY);
    if (CGfxSoIntLine *poNode = getLineNode())
        poNode->setOrigin(truncatedOrigin(fX), truncatedOrigin(fY));
    return bFail;
}

GFX_DEFINE_NODE_KIT(CGfxShLine2i, CGfxSoLine2i, , setOriginRelative(false);)
GFX_DEFINE_NODE_KIT(CGfxShLine3i, CGfxSoLine3i, , setOriginRelative(false);)
GFX_DEFINE_NODE_KIT(CGfxShFlagLine2i, CGfxSoFlagLine2i, , setOriginRelative(false);)
GFX_DEFINE_NODE_KIT(CGfxShFlagLine3i, CGfxSoFlagLine3i, , setOriginRelative(false);)
