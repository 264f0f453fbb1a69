/*
 * Turns the decoder's cells into quad strips, either for a sink that draws them or as Inventor
 * primitives for actions such as picking. Both paths first ask extent for the rows and columns and
 * stop if there is nothing to show. The draw mode decides the geometry: squares between whole
 * coordinates in mode 0, otherwise a mesh whose corners are the cell centres.
 */
#include "RealTimeDisplay/RtdStaveDataSo.h"

#include "RealTimeDisplay/RtdCellStrips.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/details/SoPointDetail.h>

SO_NODE_SOURCE(CRtdStaveDataSo)

void CRtdStaveDataSo::initClass()
{
    // With a factory: copying a kit copies its parts, which creates the node by its type.
    SO_NODE_INIT_CLASS(CRtdStaveDataSo, SoShape, "SoShape");
}

CRtdStaveDataSo::CRtdStaveDataSo()
{
    SO_NODE_CONSTRUCTOR(CRtdStaveDataSo);
    SO_NODE_ADD_FIELD(m_clColor, (0.5f, 0.5f, 0.5f));
}

CRtdStaveDataSo::~CRtdStaveDataSo() = default;

void CRtdStaveDataSo::drawStrips(IRtdImageSink &oSink) const
{
    uint32_t nRows = 0;
    uint32_t nCols = 0;
    if (!extent(nRows, nCols))
        return;
    auto fCell = [this](uint32_t r, uint32_t k) { return cell(r, k); };
    if (m_nDrawMode == 0)
        rtdCellStrips::drawSquares(oSink, nRows, nCols, fCell);
    else
        rtdCellStrips::drawCentres(oSink, nRows, nCols, fCell);
}

void CRtdStaveDataSo::boxOf(SbBox3f &oBox, uint32_t nRows, uint32_t nCols) const
{
    // The mesh ends at the outer cell centres, half a cell inside the grid: 10 rows of 4 columns
    // span 0 to 4 by 0 to 10 as a grid, but 0.5 to 3.5 by 0.5 to 9.5 as a mesh.
    const float fInset = m_nDrawMode == 0 ? 0.0f : 0.5f;
    oBox.setBounds(fInset, fInset, 0.0f, static_cast<float>(nCols) - fInset,
                   static_cast<float>(nRows) - fInset, 0.0f);
}

void CRtdStaveDataSo::generatePrimitives(SoAction *poAction)
{
    uint32_t nRows = 0;
    uint32_t nCols = 0;
    if (!extent(nRows, nCols))
        return;
    // A strip's quads keep pointers to their vertices' details: four in turn keep theirs.
    SoPointDetail aoDetail[4];
    int nNext = 0;
    int nIndex = 0;
    SoPrimitiveVertex oVertex;
    oVertex.setNormal(SbVec3f(0.0f, 0.0f, 1.0f));
    auto emit = [&](float x, float y) {
        SoPointDetail &oDetail = aoDetail[nNext];
        nNext = (nNext + 1) % 4;
        oDetail.setCoordinateIndex(nIndex);
        oVertex.setDetail(&oDetail);
        oVertex.setPoint(SbVec3f(x, y, 0.0f));
        shapeVertex(&oVertex);
    };
    const bool bGrid = m_nDrawMode == 0;
    // A mesh strip joins the centres of rows r - 1 and r, so it starts at row 1, running from y
    // 0.5 to 1.5; a single row gives no mesh strip.
    const uint32_t nFirst = bGrid ? 0 : 1;
    // Four columns need five vertex pairs for four grid squares, but only four pairs for the three
    // mesh quads between their centres.
    const uint32_t nLast = bGrid ? nCols : nCols - 1;
    const float fOffset = bGrid ? 0.0f : 0.5f;
    for (uint32_t r = nFirst; r < nRows; ++r) {
        beginShape(poAction, QUAD_STRIP);
        const float y0 = bGrid ? static_cast<float>(r) : static_cast<float>(r) - 0.5f;
        for (uint32_t k = 0; k <= nLast; ++k) {
            const float x = static_cast<float>(k) + fOffset;
            emit(x, y0);
            // Set between the two vertices, so the first vertex of a pair still carries the
            // previous column's index. In row 2 of a 4-column grid, the square of column 1 thus
            // has index 9 on two opposite corners: the second vertex at k = 1 and the first at k =
            // 2.
            nIndex = static_cast<int>(r * nCols + k);
            emit(x, y0 + 1.0f);
        }
        endShape();
    }
}
