/*
 * Draws a grid of cells as quads in the plane z = 0, one unit per cell, with columns along x and
 * rows along y. Draw mode 0 covers whole cells and mode 1 spans the cell centres, and this choice
 * runs through rendering, bounding box and primitives, which must agree or picking and view
 * fitting would not match the picture. The three read the grid through m_poGrid when they are
 * called, and draw nothing or give an empty box when drawsSomething says no.
 */
#include "RealTimeDisplay/RtdSoQuadMeshGrid.h"

#include "RealTimeDisplay/RtdCellStrips.h"
#include "RealTimeDisplay/RtdGLImageSink.h"
#include "RealTimeDisplay/RtdGridData.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/details/SoPointDetail.h>

SO_NODE_SOURCE(CRtdSoQuadMeshGrid)

void CRtdSoQuadMeshGrid::initClass() { SO_NODE_INIT_CLASS(CRtdSoQuadMeshGrid, SoShape, "SoShape"); }

CRtdSoQuadMeshGrid::CRtdSoQuadMeshGrid()
{
    SO_NODE_CONSTRUCTOR(CRtdSoQuadMeshGrid);
    SO_NODE_ADD_FIELD(m_clColor, (0.5f, 0.5f, 0.5f));
}

void CRtdSoQuadMeshGrid::setData(CRtdGridData *poGrid)
{
    m_poGrid = poGrid;
    // The grid is not an Inventor field, so a change in it goes unnoticed by the scene. touch
    // reports it, and is needed even when the same pointer is set again.
    touch();
}

void CRtdSoQuadMeshGrid::setDrawMode(int nMode)
{
    if (nMode != 0 && nMode != 1)
        return;
    m_nDrawMode = nMode;
    touch();
}

std::uint32_t CRtdSoQuadMeshGrid::vertexRows() const
{
    if (!m_poGrid)
        return 0;
    const uint32_t n = m_poGrid->m_nRows;
    // Squares need one more line of vertices than there are cells: 3 rows give 4 in mode 0 and 3
    // in mode 1. An empty grid stays at 0.
    return m_nDrawMode == 0 && n != 0 ? n + 1 : n;
}

std::uint32_t CRtdSoQuadMeshGrid::vertexColumns() const
{
    if (!m_poGrid)
        return 0;
    const uint32_t n = m_poGrid->m_nCols;
    return m_nDrawMode == 0 && n != 0 ? n + 1 : n;
}

void CRtdSoQuadMeshGrid::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    // The inherited copy handles fields only, so the draw mode is carried over by hand. The grid
    // is not, and a copy draws nothing until setData is called on it.
    m_nDrawMode = static_cast<const CRtdSoQuadMeshGrid *>(poFrom)->m_nDrawMode;
    m_poGrid = nullptr;
}

void CRtdSoQuadMeshGrid::drawStrips(IRtdImageSink &oSink) const
{
    if (!drawsSomething())
        return;
    CRtdGridData *poGrid = m_poGrid;
    auto fCell = [poGrid](uint32_t r, uint32_t k) { return poGrid->getCell(r, k); };
    if (m_nDrawMode == 0)
        rtdCellStrips::drawSquares(oSink, poGrid->m_nRows, poGrid->m_nCols, fCell);
    else
        rtdCellStrips::drawCentres(oSink, poGrid->m_nRows, poGrid->m_nCols, fCell);
}

void CRtdSoQuadMeshGrid::GLRender(SoGLRenderAction *poAction)
{
    // Inventor answers no here when the shape is not to be drawn in this pass, for example when it
    // is invisible.
    if (!shouldGLRender(poAction))
        return;
    CRtdGLImageSink oSink(poAction, m_nDrawMode == 0);
    drawStrips(oSink);
}

void CRtdSoQuadMeshGrid::computeBBox(SoAction *, SbBox3f &oBox, SbVec3f &oCenter)
{
    if (!drawsSomething()) {
        oBox.setBounds(SbVec3f(0, 0, 0), SbVec3f(0, 0, 0));
        oCenter.setValue(0.0f, 0.0f, 0.0f);
        return;
    }
    const float fCols = float(m_poGrid->m_nCols);
    const float fRows = float(m_poGrid->m_nRows);
    // For 3 rows and 4 columns the box is 0 to 4 by 0 to 3 in mode 0, and 0.5 to 3.5 by 0.5 to 2.5
    // in mode 1.
    if (m_nDrawMode == 0)
        oBox.setBounds(SbVec3f(0.0f, 0.0f, 0.0f), SbVec3f(fCols, fRows, 0.0f));
    else
        oBox.setBounds(SbVec3f(0.5f, 0.5f, 0.0f), SbVec3f(fCols - 0.5f, fRows - 0.5f, 0.0f));
    oCenter = oBox.getCenter();
}

void CRtdSoQuadMeshGrid::generatePrimitives(SoAction *poAction)
{
    if (!drawsSomething())
        return;
    const uint32_t nRows = vertexRows();
    const uint32_t nCols = vertexColumns();
    const float fOffset = m_nDrawMode == 0 ? 0.0f : 0.5f;
    // The coordinate index of a pick is the cell: column plus row times the grid's columns.
    const uint32_t nStride = m_poGrid->m_nCols;
    // A strip's quads keep pointers to their vertices' details: four in turn keep theirs.
    SoPointDetail aoDetail[4];
    int nNext = 0;
    int nIndex = 0;
    SoPrimitiveVertex oVertex;
    auto emit = [&](float x, float y) {
        SoPointDetail &oDetail = aoDetail[nNext];
        nNext = (nNext + 1) % 4;
        oDetail.setCoordinateIndex(nIndex);
        oVertex.setDetail(&oDetail);
        oVertex.setPoint(SbVec3f(x, y, 0.0f));
        shapeVertex(&oVertex);
    };
    // Each strip joins two neighbouring vertex rows, so 4 rows give 3 strips. Writing i + 1 <
    // nRows avoids the unsigned wrap that nRows - 1 would have at 0, and a single row in mode 1
    // gives no strip.
    for (uint32_t i = 0; i + 1 < nRows; ++i) {
        beginShape(poAction, QUAD_STRIP);
        for (uint32_t j = 0; j < nCols; ++j) {
            emit(float(j) + fOffset, float(i) + fOffset);
            nIndex = int(j + i * nStride);
            emit(float(j) + fOffset, float(i) + 1.0f + fOffset);
        }
        endShape();
    }
}
