#include "Graphics/GfxSoGrid.h"

#include "Graphics/GfxGridDraw.h"
#include "Graphics/GfxSbColorMap.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/nodes/SoShapeHints.h>

#include <algorithm>
#include <cstring>

namespace {

// Replaces an owned per-node array with a copy of nCount triples (none for null or 0).
void copyTriples(float (*&pOwned)[3], int &nOwned, const float (*pFrom)[3], int nCount)
{
    delete[] pOwned;
    pOwned = nullptr;
    nOwned = 0;
    if (!pFrom || nCount <= 0)
        return;
    pOwned = new float[nCount][3];
    std::memcpy(pOwned, pFrom, sizeof(float[3]) * size_t(nCount));
    nOwned = nCount;
}

// The rules the shared drawing asks a grid node for.
template <typename Node>
struct SGridRules {
    const Node &n;
    SbVec3f point(int nRecord) const { return n.point(n.m_pRecords[nRecord]); }
    const float *normal(int g) const
    {
        return n.m_pNormals && n.m_nNormalCount == n.m_nColumns * n.m_nRows ? n.m_pNormals[g]
                                                                            : nullptr;
    }
    bool color(int g, int nRecord, float *pRgb) const
    {
        if (n.m_nColorMode == 0)
            return false;
        if (n.m_nColorMode == 2) {
            if (!n.m_pColors || n.m_nColorCount != n.m_nColumns * n.m_nRows)
                return false;
            std::copy(n.m_pColors[g], n.m_pColors[g] + 3, pRgb);
            return true;
        }
        if (!n.m_poColorMap)
            return false;
        (void)n.m_poColorMap->getColor(n.colorValue(n.m_pRecords[nRecord]), pRgb[0], pRgb[1],
                                       pRgb[2], false);
        return true;
    }
};

template <typename Node>
SGfxGridLayout layoutOf(const Node &n)
{
    SGfxGridLayout o;
    o.pIndex = n.m_pRecords ? n.m_pIndexGrid : nullptr;
    o.nColumns = n.m_nColumns;
    o.nRows = n.m_nRows;
    o.nRecords = n.m_nRecords;
    return o;
}

} // namespace

#define GFX_DEFINE_GRID_NODE(ClassName, RecordType)                                                \
    SO_NODE_SOURCE(ClassName)                                                                      \
    void ClassName::initClass() { SO_NODE_INIT_CLASS(ClassName, SoShape, "SoShape"); }             \
    ClassName::ClassName()                                                                         \
    {                                                                                              \
        SO_NODE_CONSTRUCTOR(ClassName);                                                            \
        SO_NODE_ADD_FIELD(m_clColor, (0.5f, 0.0f, 0.5f));                                          \
    }                                                                                              \
    ClassName::~ClassName()                                                                        \
    {                                                                                              \
        delete[] m_pNormals;                                                                       \
        delete[] m_pColors;                                                                        \
    }                                                                                              \
    void ClassName::setRecords(const RecordType *pRecords, int nCount)                             \
    {                                                                                              \
        m_pRecords = pRecords;                                                                     \
        m_nRecords = pRecords ? std::max(nCount, 0) : 0;                                           \
        touch();                                                                                   \
    }                                                                                              \
    void ClassName::setIndexGrid(const int *pIndex, int nColumns, int nRows)                       \
    {                                                                                              \
        const bool bSized = pIndex && nColumns > 0 && nRows > 0;                                   \
        m_pIndexGrid = bSized ? pIndex : nullptr;                                                  \
        m_nColumns = bSized ? nColumns : 0;                                                        \
        m_nRows = bSized ? nRows : 0;                                                              \
        touch();                                                                                   \
    }                                                                                              \
    void ClassName::setNormals(const float(*pNormals)[3], int nCount)                              \
    {                                                                                              \
        copyTriples(m_pNormals, m_nNormalCount, pNormals, nCount);                                 \
        touch();                                                                                   \
    }                                                                                              \
    void ClassName::setColors(const float(*pColors)[3], int nCount)                                \
    {                                                                                              \
        copyTriples(m_pColors, m_nColorCount, pColors, nCount);                                    \
        touch();                                                                                   \
    }                                                                                              \
    void ClassName::setColorMap(CGfxSbColorMap *poMap)                                             \
    {                                                                                              \
        m_poColorMap = poMap;                                                                      \
        touch();                                                                                   \
    }                                                                                              \
    void ClassName::setZScale(float fScale)                                                        \
    {                                                                                              \
        m_fZScale = fScale;                                                                        \
        touch();                                                                                   \
    }                                                                                              \
    void ClassName::setNegateZ(bool bNegate)                                                       \
    {                                                                                              \
        m_bNegateZ = bNegate;                                                                      \
        touch();                                                                                   \
    }                                                                                              \
    void ClassName::setColorMode(int nMode)                                                        \
    {                                                                                              \
        m_nColorMode = nMode;                                                                      \
        touch();                                                                                   \
    }                                                                                              \
    void ClassName::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)          \
    {                                                                                              \
        inherited::copyContents(poFrom, bCopyConnections);                                         \
        copyScalars(*static_cast<const ClassName *>(poFrom));                                      \
    }                                                                                              \
    void ClassName::GLRender(SoGLRenderAction *poAction)                                           \
    {                                                                                              \
        if (!shouldGLRender(poAction))                                                             \
            return;                                                                                \
        gfxGridGLRender(poAction, layoutOf(*this), SGridRules<ClassName>{*this});                  \
    }                                                                                              \
    void ClassName::generatePrimitives(SoAction *poAction)                                         \
    {                                                                                              \
        gfxGridPrimitives(                                                                         \
            layoutOf(*this), [this](int i) { return point(m_pRecords[i]); },                       \
            [&] { beginShape(poAction, TRIANGLE_STRIP); },                                         \
            [&](SoPrimitiveVertex *poVertex) { shapeVertex(poVertex); }, [&] { endShape(); });     \
    }                                                                                              \
    SoDetail *ClassName::createTriangleDetail(SoRayPickAction *, const SoPrimitiveVertex *poV1,    \
                                              const SoPrimitiveVertex *poV2,                       \
                                              const SoPrimitiveVertex *poV3, SoPickedPoint *)      \
    {                                                                                              \
        return gfxGridTriangleDetail(poV1, poV2, poV3);                                            \
    }

namespace {
template <typename Node>
void copyScalarsOf(Node &oTo, const Node &oFrom)
{
    oTo.m_pRecords = oFrom.m_pRecords;
    oTo.m_nRecords = oFrom.m_nRecords;
    oTo.m_pIndexGrid = oFrom.m_pIndexGrid;
    oTo.m_nColumns = oFrom.m_nColumns;
    oTo.m_nRows = oFrom.m_nRows;
    oTo.m_bNegateZ = oFrom.m_bNegateZ;
    oTo.m_fZScale = oFrom.m_fZScale;
    oTo.m_nColorMode = oFrom.m_nColorMode;
    // The normals and per-node colours are the node's own arrays: the copy gets its own
    // copies of them, so it draws lit and coloured like the original.
    copyTriples(oTo.m_pNormals, oTo.m_nNormalCount, oFrom.m_pNormals, oFrom.m_nNormalCount);
    copyTriples(oTo.m_pColors, oTo.m_nColorCount, oFrom.m_pColors, oFrom.m_nColorCount);
    oTo.m_poColorMap = oFrom.m_poColorMap;
}
} // namespace

// ---- grid-engine grid

SbVec3f CGfxSoGridEngineGrid::point(const SGfxGridEngineRecord &r) const
{
    const float z = float(r.z) * m_fZScale;
    return SbVec3f(float(r.x), float(r.y), m_bNegateZ ? -z : z);
}

float CGfxSoGridEngineGrid::colorValue(const SGfxGridEngineRecord &r) const
{
    return float(r.z) * m_fZScale;
}

void CGfxSoGridEngineGrid::copyScalars(const CGfxSoGridEngineGrid &oFrom)
{
    copyScalarsOf(*this, oFrom);
}

void CGfxSoGridEngineGrid::computeBBox(SoAction *, SbBox3f &oBox, SbVec3f &oCenter)
{
    gfxGridBox(
        layoutOf(*this), [](int) { return true; }, [this](int i) { return point(m_pRecords[i]); },
        oBox, oCenter);
}

GFX_DEFINE_GRID_NODE(CGfxSoGridEngineGrid, SGfxGridEngineRecord)

// ---- triangle-mesh grid

SbVec3f CGfxSoTriMeshGrid::point(const SGfxTriMeshRecord &r) const
{
    if (m_nCoordinateSet < 0 || m_nCoordinateSet > 2)
        return SbVec3f(0, 0, 0);
    const std::int32_t *p = r.aCoords[m_nCoordinateSet];
    const float z = float(p[2]) * m_fZScale;
    return SbVec3f(float(p[0]) * m_fXScale, float(p[1]), m_bNegateZ ? -z : z);
}

float CGfxSoTriMeshGrid::colorValue(const SGfxTriMeshRecord &r) const
{
    switch (m_nColorValueKind) {
    case 0:
        return point(r)[2];
    case 1:
        return float(std::int16_t(std::uint32_t(r.nShortValue) & 0xFFFFu));
    case 2:
        return float(r.nCount);
    case 3:
        return float(r.nValue);
    case 4:
        return float(std::int64_t(r.nCount) + r.nValue);
    default:
        return 0.0f;
    }
}

void CGfxSoTriMeshGrid::setXScale(float fScale)
{
    m_fXScale = fScale;
    touch();
}

void CGfxSoTriMeshGrid::setCoordinateSet(int nSet)
{
    m_nCoordinateSet = nSet;
    touch();
}

void CGfxSoTriMeshGrid::setColorValueKind(int nKind)
{
    m_nColorValueKind = nKind;
    touch();
}

void CGfxSoTriMeshGrid::copyScalars(const CGfxSoTriMeshGrid &oFrom)
{
    copyScalarsOf(*this, oFrom);
    m_fXScale = oFrom.m_fXScale;
    m_nCoordinateSet = oFrom.m_nCoordinateSet;
    m_nColorValueKind = oFrom.m_nColorValueKind;
}

void CGfxSoTriMeshGrid::computeBBox(SoAction *, SbBox3f &oBox, SbVec3f &oCenter)
{
    gfxGridBox(
        layoutOf(*this), [this](int i) { return m_pRecords[i].nCount > 0; },
        [this](int i) { return point(m_pRecords[i]); }, oBox, oCenter);
}

GFX_DEFINE_GRID_NODE(CGfxSoTriMeshGrid, SGfxTriMeshRecord)
#undef GFX_DEFINE_GRID_NODE

#define GFX_DEFINE_GRID_KIT(ClassName, NodeType)                                                   \
    SO_KIT_SOURCE(ClassName)                                                                       \
    void ClassName::initClass() { SO_KIT_INIT_CLASS(ClassName, CGfxShShape, "CGfxShShape"); }      \
    ClassName::ClassName()                                                                         \
    {                                                                                              \
        SO_KIT_CONSTRUCTOR(ClassName);                                                             \
        SO_KIT_INIT_INSTANCE();                                                                    \
        m_poShapeNode = new NodeType;                                                              \
        m_poShapeNode->ref();                                                                      \
        setPart("shape", m_poShapeNode);                                                           \
        m_poShapeHints = static_cast<SoShapeHints *>(getPart("shapeHints", TRUE));                 \
    }                                                                                              \
    ClassName::~ClassName() { m_poShapeNode->unref(); }                                            \
    void ClassName::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)          \
    {                                                                                              \
        inherited::copyContents(poFrom, bCopyConnections);                                         \
        auto *poCopy = static_cast<NodeType *>(                                                    \
            static_cast<const ClassName *>(poFrom)->m_poShapeNode->copy());                        \
        poCopy->ref();                                                                             \
        m_poShapeNode->unref();                                                                    \
        m_poShapeNode = poCopy;                                                                    \
        setPart("shape", m_poShapeNode);                                                           \
        m_poShapeHints = static_cast<SoShapeHints *>(getPart("shapeHints", TRUE));                 \
    }

GFX_DEFINE_GRID_KIT(CGfxShGridEngineGrid, CGfxSoGridEngineGrid)
GFX_DEFINE_GRID_KIT(CGfxShTriMeshGrid, CGfxSoTriMeshGrid)
#undef GFX_DEFINE_GRID_KIT
