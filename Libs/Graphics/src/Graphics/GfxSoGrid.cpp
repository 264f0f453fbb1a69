/*
 * Supplies what CGfxSoGridShape asks about a record of each kind: where its point is drawn and
 * which value selects its colour. The base calls point for drawing, bounds and primitives, and
 * colorValue when colours come from the map. The kits at the end wrap the two nodes.
 */
#include "Graphics/GfxSoGrid.h"

#include <Inventor/nodes/SoShapeHints.h>

#define GFX_DEFINE_GRID_NODE(ClassName)                                                            \
    SO_NODE_SOURCE(ClassName)                                                                      \
    void ClassName::initClass() { SO_NODE_INIT_CLASS(ClassName, SoShape, "SoShape"); }             \
    ClassName::ClassName()                                                                         \
    {                                                                                              \
        SO_NODE_CONSTRUCTOR(ClassName);                                                            \
        SO_NODE_ADD_FIELD(m_clColor, (0.5f, 0.0f, 0.5f));                                          \
    }

// ---- grid-engine grid

SbVec3f CGfxSoGridEngineGrid::point(const SGfxGridEngineRecord &r) const
{
    const float z = float(r.z) * m_fZScale;
    return SbVec3f(float(r.x), float(r.y), m_bNegateZ ? -z : z);
}

float CGfxSoGridEngineGrid::colorValue(const SGfxGridEngineRecord &r) const
{
    // Scaled like the drawn z but never negated: z 100 at scale 0.5 looks up 50, even when the
    // point is drawn at -50.
    return float(r.z) * m_fZScale;
}

GFX_DEFINE_GRID_NODE(CGfxSoGridEngineGrid)

// ---- triangle-mesh grid

SbVec3f CGfxSoTriMeshGrid::point(const SGfxTriMeshRecord &r) const
{
    // Checked first because the set is used directly as an index into aCoords.
    if (m_nCoordinateSet < 0 || m_nCoordinateSet > 2)
        return SbVec3f(0, 0, 0);
    const std::int32_t *p = r.aCoords[m_nCoordinateSet];
    const float z = float(p[2]) * m_fZScale;
    // Only x and z are scaled; y is drawn as stored.
    return SbVec3f(float(p[0]) * m_fXScale, float(p[1]), m_bNegateZ ? -z : z);
}

float CGfxSoTriMeshGrid::colorValue(const SGfxTriMeshRecord &r) const
{
    switch (m_nColorValueKind) {
    case 0:
        // Unlike the other grid's value, this one carries the sign of m_bNegateZ.
        return point(r)[2];
    case 1:
        // Masking and then narrowing restores the sign of the low half: 65535 becomes -1.
        return float(std::int16_t(std::uint32_t(r.nShortValue) & 0xFFFFu));
    case 2:
        return float(r.nCount);
    case 3:
        return float(r.nValue);
    case 4:
        // Added in 64 bits, since two counts near two billion would overflow a 32-bit sum.
        return float(std::int64_t(r.nCount) + r.nValue);
    default:
        return 0.0f;
    }
}

void CGfxSoTriMeshGrid::setXScale(float fScale) { setAndTouch(m_fXScale, fScale); }

void CGfxSoTriMeshGrid::setCoordinateSet(int nSet) { setAndTouch(m_nCoordinateSet, nSet); }

void CGfxSoTriMeshGrid::setColorValueKind(int nKind) { setAndTouch(m_nColorValueKind, nKind); }

void CGfxSoTriMeshGrid::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    // Named explicitly because inherited is SoShape here, and calling that would leave out the
    // records, index grid and shared settings.
    CGfxSoGridShape::copyContents(poFrom, bCopyConnections);
    const auto &oFrom = *static_cast<const CGfxSoTriMeshGrid *>(poFrom);
    m_fXScale = oFrom.m_fXScale;
    m_nCoordinateSet = oFrom.m_nCoordinateSet;
    m_nColorValueKind = oFrom.m_nColorValueKind;
}

GFX_DEFINE_GRID_NODE(CGfxSoTriMeshGrid)
#undef GFX_DEFINE_GRID_NODE

#define GFX_GRID_KIT_PARTS                                                                         \
    m_poShapeHints = static_cast<SoShapeHints *>(getPart("shapeHints", TRUE));
GFX_DEFINE_NODE_KIT(CGfxShGridEngineGrid, CGfxSoGridEngineGrid, GFX_GRID_KIT_PARTS, )
GFX_DEFINE_NODE_KIT(CGfxShTriMeshGrid, CGfxSoTriMeshGrid, GFX_GRID_KIT_PARTS, )
#undef GFX_GRID_KIT_PARTS
