/*
 * Draws, bounds and picks a grid of waterfall cells that it reads through borrowed pointers.
 * setData stores the pointers and the size, layout() turns them into the description the shared
 * gfxGrid functions take, and point() turns a cell into scaled coordinates for normals, drawing,
 * box and picking alike. Normals are cached per grid position and are handed out only while their
 * count matches the current grid. Grid positions (g) and cell indices (i) are different numbers:
 * normals and array colours go by position, while cells are reached through the index array.
 */
#include "RealTimeDisplay/RtdWaterfallGridSo.h"

#include "Graphics/GfxGridDraw.h"
#include "Graphics/GfxSbHSVColorMap.h"
#include "Graphics/GfxSoGrid.h"

#include <Inventor/SbBox3f.h>

#include <cstddef>

// The waterfall cells and the triangle-mesh records are one layout: the grid nodes read
// either through the same field order.
using SCell = CRtdWaterfallData::SWaterfallCell;
static_assert(sizeof(SCell) == sizeof(SGfxTriMeshRecord) && sizeof(SCell) == 52,
              "waterfall cells share the 52-byte triangle-mesh record layout");
// Equal sizes would still let two swapped fields pass, so the offsets are compared as well; moving
// a field in either struct stops the build here.
static_assert(offsetof(SCell, nValid) == offsetof(SGfxTriMeshRecord, nCount)
                  && offsetof(SCell, nSpare1) == offsetof(SGfxTriMeshRecord, nValue)
                  && offsetof(SCell, nSpare2) == offsetof(SGfxTriMeshRecord, nShortValue)
                  && offsetof(SCell, oGrid) == offsetof(SGfxTriMeshRecord, aCoords)
                  && offsetof(SCell, oMeasured) == offsetof(SGfxTriMeshRecord, aCoords[1])
                  && offsetof(SCell, oGrid2) == offsetof(SGfxTriMeshRecord, aCoords[2]),
              "waterfall cell fields sit where the triangle-mesh record's do");

SO_NODE_SOURCE(CRtdWaterfallGridSo)

void CRtdWaterfallGridSo::initClass()
{
    SO_NODE_INIT_CLASS(CRtdWaterfallGridSo, SoShape, "SoShape");
}

CRtdWaterfallGridSo::CRtdWaterfallGridSo()
{
    SO_NODE_CONSTRUCTOR(CRtdWaterfallGridSo);
    SO_NODE_ADD_FIELD(m_clColor, (0.5f, 0.0f, 0.5f));
}

CRtdWaterfallGridSo::~CRtdWaterfallGridSo() = default;

SGfxGridLayout CRtdWaterfallGridSo::layout() const
{
    SGfxGridLayout o;
    // With a pointer or a dimension missing the layout has zero positions, so the loops over it
    // end at once and never touch m_pPoints.
    const bool bGrid = m_pIndex && m_pPoints && m_nColumns > 0 && m_nRows > 0;
    o.pIndex = bGrid ? m_pIndex : nullptr;
    o.nColumns = bGrid ? m_nColumns : 0;
    o.nRows = bGrid ? m_nRows : 0;
    // The data holds one cell per grid position: an index past them names nothing.
    o.nRecords = o.nColumns * o.nRows;
    return o;
}

void CRtdWaterfallGridSo::setData(const SPoint *pPoints, int nColumns, int nRows,
                                  const int32_t *pIndex, bool bRecompute)
{
    m_pPoints = pPoints;
    m_nColumns = nColumns > 0 ? nColumns : 0;
    m_nRows = nRows > 0 ? nRows : 0;
    m_pIndex = pIndex;
    m_nPositionCount = m_nColumns * m_nRows;
    // The colours belong to positions of the previous grid, so they are dropped with it.
    m_afColors.clear();
    if (bRecompute)
        computeNormals();
    touch();
}

void CRtdWaterfallGridSo::setAcrossScale(float fScale, bool bForce)
{
    const bool bChanged = fScale != m_fAcrossScale;
    m_fAcrossScale = fScale;
    if (bChanged || bForce)
        computeNormals();
}

void CRtdWaterfallGridSo::setHeightScale(float fScale, bool bForce)
{
    const bool bChanged = fScale != m_fHeightScale;
    m_fHeightScale = fScale;
    // Unlike the across scale, force alone does nothing here; a changed scale without force is
    // stored while the cached normals stay as they were.
    if (bChanged && bForce)
        computeNormals();
}

void CRtdWaterfallGridSo::setCoordinateSet(int nSet, bool bForce)
{
    if (nSet < 0 || nSet > 2)
        return;
    const bool bChanged = nSet != m_nCoordinateSet;
    m_nCoordinateSet = nSet;
    if (bChanged && bForce)
        computeNormals();
}

void CRtdWaterfallGridSo::computeNormals()
{
    const SGfxGridLayout o = layout();
    const size_t nFloats = size_t(o.positions()) * 3;
    m_afFaceNormals.resize(nFloats);
    m_afVertexNormals.resize(nFloats);
    // vertexNormal() compares this count with the grid's position count to tell whether the cache
    // fits. For an empty layout it becomes 0, and the run is counted all the same.
    m_nNormalCount = o.positions();
    ++m_nNormalRuns;
    if (nFloats == 0)
        return;
    gfxGridNormals(
        o, [this](int i) { return point(m_pPoints[i]); }, m_afFaceNormals.data(),
        m_afVertexNormals.data());
    touch();
}

const float *CRtdWaterfallGridSo::vertexNormal(int g) const
{
    // Position g owns floats 3g to 3g+2, so g = 5 reads 15 to 17. A grid that changed size without
    // a recompute gives null here instead of normals from the old shape.
    if (m_nNormalCount != m_nPositionCount || g < 0 || g >= m_nNormalCount
        || m_afVertexNormals.empty())
        return nullptr;
    return &m_afVertexNormals[size_t(g) * 3];
}

const int32_t *CRtdWaterfallGridSo::coords(const SPoint &p) const
{
    // Each set is three consecutive int32 values, which callers index as x, y, z from the returned
    // pointer. The measured set also serves as the default.
    switch (m_nCoordinateSet) {
    case 0:
        return &p.oGrid.x;
    case 2:
        return &p.oGrid2.x;
    default:
        return &p.oMeasured.x;
    }
}

float CRtdWaterfallGridSo::pointAcross(const SPoint &p) const
{
    return float(coords(p)[0]) * m_fAcrossScale;
}

float CRtdWaterfallGridSo::pointY(const SPoint &p) const { return float(coords(p)[1]); }

float CRtdWaterfallGridSo::pointHeight(const SPoint &p) const
{
    const float z = float(coords(p)[2]) * m_fHeightScale;
    // With a height scale of 2, a stored z of 10 becomes -20 while m_bNegateHeight is set.
    return m_bNegateHeight ? -z : z;
}

SbVec3f CRtdWaterfallGridSo::point(const SPoint &p) const
{
    return SbVec3f(pointAcross(p), pointY(p), pointHeight(p));
}

float CRtdWaterfallGridSo::pointValue(int nKind, const SPoint &p) const
{
    switch (nKind) {
    case 0:
        return pointHeight(p);
    case 1:
        // Only the low 16 bits count, read as signed: 0x0001FFFE keeps 0xFFFE and gives -2.
        return float(int16_t(uint32_t(p.nSpare2) & 0xFFFFu));
    case 2:
        return float(p.nValid);
    case 3:
        return float(p.nSpare1);
    case 4:
        // Widening before the addition keeps two large values from overflowing 32 bits.
        return float(int64_t(p.nValid) + p.nSpare1);
    default:
        return 0.0f;
    }
}

void CRtdWaterfallGridSo::getValueRange(int nKind, float &fMin, float &fMax) const
{
    const SGfxGridLayout o = layout();
    bool bFirst = true;
    for (int g = 0; g < o.positions(); ++g) {
        const int i = o.record(g);
        // A negative index marks a hole in the grid. bFirst makes the first real cell overwrite
        // whatever the caller passed in, so old contents never take part in the comparison.
        if (i < 0)
            continue;
        const float v = pointValue(nKind, m_pPoints[i]);
        if (bFirst || v < fMin)
            fMin = v;
        if (bFirst || v > fMax)
            fMax = v;
        bFirst = false;
    }
}

void CRtdWaterfallGridSo::getAcrossRange(int nSet, int &nMin, int &nMax) const
{
    if (nSet < 0 || nSet > 2)
        return;
    const SGfxGridLayout o = layout();
    bool bFirst = true;
    for (int g = 0; g < o.positions(); ++g) {
        const int i = o.record(g);
        if (i < 0)
            continue;
        const SPoint &p = m_pPoints[i];
        // Raw integers are compared, without the across scale, and for the set asked for, which
        // need not be the one being drawn.
        const int v = nSet == 0 ? p.oGrid.x : (nSet == 1 ? p.oMeasured.x : p.oGrid2.x);
        if (bFirst || v < nMin)
            nMin = v;
        if (bFirst || v > nMax)
            nMax = v;
        bFirst = false;
    }
}

void CRtdWaterfallGridSo::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    const auto &o = *static_cast<const CRtdWaterfallGridSo *>(poFrom);
    // The arrays and the colour map are shared by pointer, so they must outlive the copy as well
    // as the original.
    m_pPoints = o.m_pPoints;
    m_pIndex = o.m_pIndex;
    m_bNegateHeight = o.m_bNegateHeight;
    m_fAcrossScale = o.m_fAcrossScale;
    m_fHeightScale = o.m_fHeightScale;
    m_nColumns = o.m_nColumns;
    m_nRows = o.m_nRows;
    m_nPositionCount = o.m_nPositionCount;
    m_nCoordinateSet = o.m_nCoordinateSet;
    m_nValueKind = o.m_nValueKind;
    m_nColoringMode = o.m_nColoringMode;
    m_poColorMap = o.m_poColorMap;
    // Its own normals over the shared arrays, so the copy draws lit like the original.
    if (o.m_nNormalCount == o.m_nPositionCount && o.m_nNormalCount > 0)
        computeNormals();
}

namespace {
// Supplies the grid renderer with points, normals and colours. It holds references to the node and
// its colour vector, so it may live only as long as the render call that creates it.
struct SWaterfallRules {
    const CRtdWaterfallGridSo &n;
    const CRtdWaterfallGridSo::SPoint *pPoints;
    const std::vector<float> &afColors;
    SbVec3f point(int i) const { return n.point(pPoints[i]); }
    const float *normal(int g) const { return n.vertexNormal(g); }
    // A mode whose source is missing sends mid-grey rather than whatever colour came last.
    bool color(int g, int i, float *pRgb) const
    {
        pRgb[0] = pRgb[1] = pRgb[2] = 0.5f;
        switch (n.getColoringMode()) {
        case 0:
            return false;
        case 1:
            if (n.getColorMap())
                n.getColorMap()->lookupColor(n.pointValue(n.getValueKind(), pPoints[i]), pRgb[0],
                                             pRgb[1], pRgb[2], 0);
            return true;
        case 2:
            // Position g needs 3(g+1) floats: g = 2 needs 9 and reads 6 to 8. A shorter array
            // leaves the grey set above.
            if (afColors.size() >= size_t(g + 1) * 3)
                for (int k = 0; k < 3; ++k)
                    pRgb[k] = afColors[size_t(g) * 3 + k];
            return true;
        default:
            return false;
        }
    }
};
} // namespace

void CRtdWaterfallGridSo::GLRender(SoGLRenderAction *poAction)
{
    // False means that nothing is left to draw here, for instance because the shape is invisible.
    if (!shouldGLRender(poAction))
        return;
    gfxGridGLRender(poAction, layout(), SWaterfallRules{*this, m_pPoints, m_afColors});
}

void CRtdWaterfallGridSo::computeBBox(SoAction *, SbBox3f &oBox, SbVec3f &oCenter)
{
    // The first callback tells which cells count as valid, the second where they lie in scaled
    // coordinates, so the box follows the scales and the chosen set.
    gfxGridBox(
        layout(), [this](int i) { return m_pPoints[i].nValid > 0; },
        [this](int i) { return point(m_pPoints[i]); }, oBox, oCenter);
}

void CRtdWaterfallGridSo::generatePrimitives(SoAction *poAction)
{
    // beginShape, shapeVertex and endShape are protected members of SoShape, so the shared grid
    // code reaches them through these lambdas.
    gfxGridPrimitives(
        layout(), [this](int i) { return point(m_pPoints[i]); },
        [&] { beginShape(poAction, TRIANGLE_STRIP); },
        [&](SoPrimitiveVertex *poVertex) { shapeVertex(poVertex); }, [&] { endShape(); });
}

SoDetail *CRtdWaterfallGridSo::createTriangleDetail(SoRayPickAction *,
                                                    const SoPrimitiveVertex *poV1,
                                                    const SoPrimitiveVertex *poV2,
                                                    const SoPrimitiveVertex *poV3, SoPickedPoint *)
{
    return gfxGridTriangleDetail(poV1, poV2, poV3);
}
