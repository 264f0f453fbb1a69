/*
 * Connects a grid node to the gfxGrid functions that draw it, bound it and produce its triangles.
 * Each entry point packs the index grid and sizes with layoutOf and passes callbacks that ask the
 * concrete node for a record's point, normal or colour. The setters only store and touch; array
 * counts are compared with the grid size while drawing, so normals, colours and index grid may be
 * set in any order.
 */
#include "Graphics/GfxSoGridShape.h"

#include "Graphics/GfxGridDraw.h"
#include "Graphics/GfxSbColorMap.h"
#include "Graphics/GfxSoGrid.h"

#include <Inventor/SbBox3f.h>

#include <algorithm>
#include <cstring>

namespace {

// Replaces an owned per-node array with a copy of nCount triples (none for null or 0).
void copyTriples(float (*&pOwned)[3], int &nOwned, const float (*pFrom)[3], int nCount)
{
    // The old array goes first, so pFrom must not point into it. Pointer and count are cleared
    // before the allocation, which leaves an empty but consistent pair if new throws.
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
    // Two numberings meet here: g is the grid node, which selects normals and colours, and nRecord
    // is the record found through the index grid, which selects the point and the colour value.
    // Neither is range-checked, so the drawing must pass only nodes that have data.
    const Node &n;
    SbVec3f point(int nRecord) const { return n.point(n.m_pRecords[nRecord]); }
    const float *normal(int g) const
    {
        // A 4 x 3 grid needs exactly 12 normals; with 10, every node gets null. The stored array
        // is kept and comes into use once the sizes agree.
        return n.m_pNormals && n.m_nNormalCount == n.m_nColumns * n.m_nRows ? n.m_pNormals[g]
                                                                            : nullptr;
    }
    bool color(int g, int nRecord, float *pRgb) const
    {
        // False tells the drawing that there is no colour for this node, and pRgb is left
        // untouched.
        if (n.m_nColorMode == 0)
            return false;
        if (n.m_nColorMode == 2) {
            // Same count rule as for the normals; a mismatch does not fall back to the colour map.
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
    // Without records the index grid is withheld too, so the drawing gets no indices to look up in
    // a null array.
    o.pIndex = n.m_pRecords ? n.m_pIndexGrid : nullptr;
    o.nColumns = n.m_nColumns;
    o.nRows = n.m_nRows;
    o.nRecords = n.m_nRecords;
    return o;
}

} // namespace

template <typename TNode, typename TRecord>
CGfxSoGridShape<TNode, TRecord>::~CGfxSoGridShape()
{
    // Only these two arrays belong to the node; the records, index grid and colour map are left to
    // their owners.
    delete[] m_pNormals;
    delete[] m_pColors;
}

template <typename TNode, typename TRecord>
void CGfxSoGridShape<TNode, TRecord>::setRecords(const TRecord *pRecords, int nCount)
{
    m_pRecords = pRecords;
    // A null array or a negative count becomes 0 records, so no index can pass the count test.
    m_nRecords = pRecords ? std::max(nCount, 0) : 0;
    touch();
}

template <typename TNode, typename TRecord>
void CGfxSoGridShape<TNode, TRecord>::setIndexGrid(const int *pIndex, int nColumns, int nRows)
{
    // Pointer and sizes are accepted together or not at all: 5 columns with 0 rows stores null, 0
    // and 0.
    const bool bSized = pIndex && nColumns > 0 && nRows > 0;
    m_pIndexGrid = bSized ? pIndex : nullptr;
    m_nColumns = bSized ? nColumns : 0;
    m_nRows = bSized ? nRows : 0;
    touch();
}

template <typename TNode, typename TRecord>
void CGfxSoGridShape<TNode, TRecord>::setNormals(const float (*pNormals)[3], int nCount)
{
    copyTriples(m_pNormals, m_nNormalCount, pNormals, nCount);
    touch();
}

template <typename TNode, typename TRecord>
void CGfxSoGridShape<TNode, TRecord>::setColors(const float (*pColors)[3], int nCount)
{
    copyTriples(m_pColors, m_nColorCount, pColors, nCount);
    touch();
}

template <typename TNode, typename TRecord>
void CGfxSoGridShape<TNode, TRecord>::setColorMap(CGfxSbColorMap *poMap)
{
    setAndTouch(m_poColorMap, poMap);
}

template <typename TNode, typename TRecord>
void CGfxSoGridShape<TNode, TRecord>::setZScale(float fScale)
{
    setAndTouch(m_fZScale, fScale);
}

template <typename TNode, typename TRecord>
void CGfxSoGridShape<TNode, TRecord>::setNegateZ(bool bNegate)
{
    setAndTouch(m_bNegateZ, bNegate);
}

template <typename TNode, typename TRecord>
void CGfxSoGridShape<TNode, TRecord>::setColorMode(int nMode)
{
    setAndTouch(m_nColorMode, nMode);
}

template <typename TNode, typename TRecord>
void CGfxSoGridShape<TNode, TRecord>::copyContents(const SoFieldContainer *poFrom,
                                                   SbBool bCopyConnections)
{
    SoShape::copyContents(poFrom, bCopyConnections);
    // Goes through TNode because the source is a node of the same concrete type. m_clColor is a
    // field and came across in the call above; plain members have to be listed below, so a new
    // setting needs its own line or copies fall back to its default.
    const auto &oFrom = static_cast<const CGfxSoGridShape &>(*static_cast<const TNode *>(poFrom));
    m_pRecords = oFrom.m_pRecords;
    m_nRecords = oFrom.m_nRecords;
    m_pIndexGrid = oFrom.m_pIndexGrid;
    m_nColumns = oFrom.m_nColumns;
    m_nRows = oFrom.m_nRows;
    m_bNegateZ = oFrom.m_bNegateZ;
    m_fZScale = oFrom.m_fZScale;
    m_nColorMode = oFrom.m_nColorMode;
    // The normals and per-node colours are the node's own arrays: the copy gets its own
    // copies of them, so it draws lit and coloured like the original.
    copyTriples(m_pNormals, m_nNormalCount, oFrom.m_pNormals, oFrom.m_nNormalCount);
    copyTriples(m_pColors, m_nColorCount, oFrom.m_pColors, oFrom.m_nColorCount);
    m_poColorMap = oFrom.m_poColorMap;
}

template <typename TNode, typename TRecord>
void CGfxSoGridShape<TNode, TRecord>::GLRender(SoGLRenderAction *poAction)
{
    // SoShape answers false when nothing is to be drawn in this call, for instance for an
    // invisible shape or a transparent one put off to a later pass.
    if (!shouldGLRender(poAction))
        return;
    gfxGridGLRender(poAction, layoutOf(*this), SGridRules<TNode>{node()});
}

template <typename TNode, typename TRecord>
void CGfxSoGridShape<TNode, TRecord>::computeBBox(SoAction *, SbBox3f &oBox, SbVec3f &oCenter)
{
    gfxGridBox(
        layoutOf(*this), [this](int i) { return node().inBox(m_pRecords[i]); },
        [this](int i) { return node().point(m_pRecords[i]); }, oBox, oCenter);
}

template <typename TNode, typename TRecord>
void CGfxSoGridShape<TNode, TRecord>::generatePrimitives(SoAction *poAction)
{
    // The lambdas let a free function reach SoShape's protected beginShape, shapeVertex and
    // endShape. SoShape splits the strips into triangles and, for a ray pick, asks
    // createTriangleDetail about the one hit.
    gfxGridPrimitives(
        layoutOf(*this), [this](int i) { return node().point(m_pRecords[i]); },
        [&] { beginShape(poAction, TRIANGLE_STRIP); },
        [&](SoPrimitiveVertex *poVertex) { shapeVertex(poVertex); }, [&] { endShape(); });
}

template <typename TNode, typename TRecord>
SoDetail *CGfxSoGridShape<TNode, TRecord>::createTriangleDetail(SoRayPickAction *,
                                                                const SoPrimitiveVertex *poV1,
                                                                const SoPrimitiveVertex *poV2,
                                                                const SoPrimitiveVertex *poV3,
                                                                SoPickedPoint *)
{
    return gfxGridTriangleDetail(poV1, poV2, poV3);
}

// The member definitions are in this source file, so each grid node needs its instantiation here;
// a new one without it fails to link.
template class CGfxSoGridShape<CGfxSoGridEngineGrid, SGfxGridEngineRecord>;
template class CGfxSoGridShape<CGfxSoTriMeshGrid, SGfxTriMeshRecord>;
