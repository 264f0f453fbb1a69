/*
 * Serves polylines with integer coordinates, working in 64-bit integers and converting to float
 * last. The shared drawing calls linePoint, which goes through the virtual accessors of the
 * concrete node to relativeX, relativeY and scaledDepth. Four nodes come from one macro, and a
 * second macro gives two of them their flag and colour table. setPoints stores the owner's pointer
 * without copying, so the array has to stay alive while the node uses it.
 */
#include "Graphics/GfxSoIntLine.h"

#include <algorithm>
#include <limits>

namespace {
int saturate(std::int64_t nValue)
{
    // For example 4,000,000,000 becomes 2,147,483,647, where a plain cast would give an unrelated
    // coordinate.
    return int(std::clamp<std::int64_t>(nValue, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max()));
}
} // namespace

void CGfxSoIntLine::setOrigin(int nX, int nY)
{
    m_nOriginX = nX;
    m_nOriginY = nY;
    // The origin is applied whenever a point is read, so the array stays as it is and a redraw is
    // enough. Writing the public origin members directly sends no such notification.
    touch();
}

int CGfxSoIntLine::relativeX(std::int32_t nX) const
{
    // Widened first, because the difference of two 32-bit values may need 33 bits. Subtracting
    // before the float conversion keeps the detail: 500,000,123 with origin 500,000,000 gives
    // exactly 123, while the raw value as a float would round to 500,000,128.
    return saturate(std::int64_t(nX) - m_nOriginX);
}

int CGfxSoIntLine::relativeY(std::int32_t nY) const
{
    return saturate(std::int64_t(nY) - m_nOriginY);
}

int CGfxSoIntLine::scaledDepth(std::int32_t nZ) const
{
    // Widened before negating, since the lowest 32-bit value has no positive counterpart in 32
    // bits.
    const std::int64_t nDepth = m_bNegateDepth ? -std::int64_t(nZ) : std::int64_t(nZ);
    // The product of two 32-bit values fits in 64 bits, so only the final narrowing can saturate.
    // Depth 1500, negated, with scale 2 gives -3000.
    return saturate(nDepth * m_nDepthScale);
}

// Answer for nodes without flags; the flag nodes override it with the byte stored in the point.
std::int8_t CGfxSoIntLine::pointFlag(int) const { return 0; }

SbVec3f CGfxSoIntLine::linePoint(int i) const
{
    return SbVec3f(float(getPointX(i)), float(getPointY(i)), float(getPointZ(i)));
}

void CGfxSoIntLine::copyLineSettings(const CGfxSoIntLine &oFrom)
{
    // Origin, depth scale and flag colour table are not taken over: a copy starts with origin 0, 0
    // and scale 1 until its owner sets them.
    m_nColorByValue = oFrom.m_nColorByValue;
    m_nDrawMode = oFrom.m_nDrawMode;
    m_nPickPoints = oFrom.m_nPickPoints;
    m_bNegateDepth = oFrom.m_bNegateDepth;
}

// ---- the concrete nodes

#define GFX_DEFINE_INT_LINE_NODE(ClassName, PointType, X, Y, Z, Value)                             \
    SO_NODE_ABSTRACT_SOURCE(ClassName)                                                             \
    void ClassName::initClass() { SO_NODE_INIT_ABSTRACT_CLASS(ClassName, SoShape, "SoShape"); }    \
    ClassName::ClassName()                                                                         \
    {                                                                                              \
        SO_NODE_CONSTRUCTOR(ClassName);                                                            \
        GFX_ADD_LINE_FIELDS();                                                                     \
    }                                                                                              \
    GFX_DEFINE_LINE_ACCESSORS(ClassName, int, X, Y, Z, Value)                                      \
    void ClassName::setPoints(const PointType *pPoints, int nCount)                                \
    {                                                                                              \
        m_pPoints = pPoints;                                                                       \
        m_nNumPoints = nCount;                                                                     \
        touch();                                                                                   \
    }                                                                                              \
    void ClassName::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)          \
    {                                                                                              \
        inherited::copyContents(poFrom, bCopyConnections);                                         \
        copyLineSettings(*static_cast<const ClassName *>(poFrom));                                 \
    }

// The 2i nodes draw at depth 0 with colour value 0. The 3i nodes draw the scaled depth but look up
// the raw z, so a point drawn at -3000 can still be coloured by 1500, and changing the depth scale
// does not shift the colours.
GFX_DEFINE_INT_LINE_NODE(CGfxSoLine2i, SGfxSbPoint2i, relativeX(m_pPoints[i].x),
                         relativeY(m_pPoints[i].y), 0, 0)
GFX_DEFINE_INT_LINE_NODE(CGfxSoLine3i, SGfxSbPoint3i, relativeX(m_pPoints[i].x),
                         relativeY(m_pPoints[i].y), scaledDepth(m_pPoints[i].z), m_pPoints[i].z)
GFX_DEFINE_INT_LINE_NODE(CGfxSoFlagLine2i, SGfxSbFlagPoint2i, relativeX(m_pPoints[i].x),
                         relativeY(m_pPoints[i].y), 0, 0)
GFX_DEFINE_INT_LINE_NODE(CGfxSoFlagLine3i, SGfxSbFlagPoint3i, relativeX(m_pPoints[i].x),
                         relativeY(m_pPoints[i].y), scaledDepth(m_pPoints[i].z), m_pPoints[i].z)
#undef GFX_DEFINE_INT_LINE_NODE

#define GFX_DEFINE_FLAG_ACCESS(ClassName)                                                          \
    std::int8_t ClassName::getPointFlag(int i) const { return m_pPoints[i].flag; }                 \
    bool ClassName::hasFlags() const { return true; }                                              \
    std::int8_t ClassName::pointFlag(int i) const { return getPointFlag(i); }                      \
    const SGfxSoFlagColor *ClassName::flagColors() const { return m_pFlagColors; }

GFX_DEFINE_FLAG_ACCESS(CGfxSoFlagLine2i)
GFX_DEFINE_FLAG_ACCESS(CGfxSoFlagLine3i)
#undef GFX_DEFINE_FLAG_ACCESS
