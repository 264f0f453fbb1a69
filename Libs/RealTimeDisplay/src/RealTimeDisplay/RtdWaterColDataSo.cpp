/*
 * Turns the image's cells into coloured strips for rendering, a bounding box, and points for
 * Inventor actions that work on primitives. Drawing and point generation first ask extent how many
 * rows and columns to use, then fetch each cell with getCell, so a new ping shows without copying.
 * The draw mode chooses between a grid laid out by index and bands laid out in metres, while the
 * points use the metre positions in both modes.
 */
#include "RealTimeDisplay/RtdWaterColDataSo.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/details/SoPointDetail.h>

#include <algorithm>

SO_NODE_SOURCE(CRtdWaterColDataSo)

void CRtdWaterColDataSo::initClass()
{
    // With a factory: copying a kit copies its parts, which creates the node by its type.
    SO_NODE_INIT_CLASS(CRtdWaterColDataSo, SoShape, "SoShape");
}

CRtdWaterColDataSo::CRtdWaterColDataSo()
{
    SO_NODE_CONSTRUCTOR(CRtdWaterColDataSo);
    SO_NODE_ADD_FIELD(m_clColor, (0.5f, 0.5f, 0.5f));
}

CRtdWaterColDataSo::~CRtdWaterColDataSo() = default;

int CRtdWaterColDataSo::getColumnCount() const
{
    if (!m_pData)
        return 0;
    const int n = static_cast<int>(m_pData->m_nCols);
    // Grid cells have a vertex column on either side, so 256 beams need 257 columns.
    return m_nDrawMode == 0 && n != 0 ? n + 1 : n;
}

uint32_t CRtdWaterColDataSo::drawnColumns() const
{
    if (!m_pData)
        return 0;
    // Cells past the widest row hold whatever the ring held before: no beam of this ping.
    return m_pData->m_nRowsAdded > 0 ? std::min(m_pData->m_nCols, m_pData->m_nMaxCells)
                                     : m_pData->m_nCols;
}

void CRtdWaterColDataSo::drawStrips(IRtdImageSink &oSink) const
{
    uint32_t nRows = 0;
    uint32_t nCols = 0;
    if (!extent(nRows, nCols))
        return;
    if (m_nDrawMode == 0)
        drawGrid(oSink, nRows, nCols);
    else
        drawBeams(oSink, nRows, nCols);
}

void CRtdWaterColDataSo::drawGrid(IRtdImageSink &oSink, uint32_t nRows, uint32_t nCols) const
{
    oSink.colorBytes(255, 0, 255, 255);
    for (uint32_t r = 0; r < nRows; ++r) {
        oSink.beginStrip();
        for (uint32_t k = 0; k <= nCols; ++k) {
            oSink.vertex(static_cast<float>(k), static_cast<float>(r));
            // The colour of cell k - 1 is set between the two vertices of column k, so it is in
            // force at (k, r + 1), the vertex that completes that unit cell. Column 0 completes
            // none and keeps the start colour.
            if (k >= 1)
                if (const SCell *c = m_pData->getCell(r, k - 1))
                    oSink.colorBytes(c->red, c->green, c->blue, c->alpha);
            oSink.vertex(static_cast<float>(k), static_cast<float>(r + 1));
        }
        oSink.endStrip();
    }
}

void CRtdWaterColDataSo::drawBeams(IRtdImageSink &oSink, uint32_t nRows, uint32_t nCols) const
{
    // Each band joins beams k and k + 1, so a single beam draws nothing. Writing k + 1 < nCols
    // avoids the wrap of nCols - 1 at 0.
    for (uint32_t k = 0; k + 1 < nCols; ++k) {
        const uint32_t nValid = m_pData->getSampleCount(k);
        oSink.beginStrip();
        // Beam k alone sets the length of the band: a count of 3 draws rows 0 to 3, as far as the
        // image has them.
        for (uint32_t r = 0; r < nRows && r <= nValid; ++r)
            for (uint32_t j = k; j <= k + 1; ++j) {
                const SCell *c = m_pData->getCell(r, j);
                if (c) {
                    oSink.colorBytes(c->red, c->green, c->blue, c->alpha);
                    oSink.vertex(c->across, c->depth);
                } else {
                    // A vertex is sent even without a cell; leaving one out would swap the two
                    // sides for the rest of the strip.
                    oSink.vertex(0.0f, 0.0f);
                }
            }
        oSink.endStrip();
    }
}

void CRtdWaterColDataSo::boxOf(SbBox3f &oBox, uint32_t nRows, uint32_t nCols) const
{
    for (uint32_t r = 0; r < nRows; ++r)
        for (uint32_t k = 0; k < nCols; ++k)
            if (const SCell *c = m_pData->getCell(r, k))
                oBox.extendBy(SbVec3f(c->across, c->depth, 0.0f));
    // The grid's extra row and column have no cells: they count as the origin.
    if (m_nDrawMode == 0)
        oBox.extendBy(SbVec3f(0.0f, 0.0f, 0.0f));
}

void CRtdWaterColDataSo::generatePrimitives(SoAction *poAction)
{
    uint32_t nRows = 0;
    uint32_t nCols = 0;
    if (!extent(nRows, nCols))
        return;
    const uint32_t N = m_pData->m_nCols;
    SoPrimitiveVertex oVertex;
    SoPointDetail oDetail;
    oVertex.setDetail(&oDetail);
    oVertex.setNormal(SbVec3f(0.0f, 0.0f, 1.0f));
    beginShape(poAction, POINTS);
    // Rows go out in pairs, so inner rows appear twice and an image of one row gives no points.
    for (uint32_t r = 0; r + 1 < nRows; ++r)
        for (uint32_t k = 0; k < nCols; ++k)
            for (uint32_t q = r; q <= r + 1; ++q) {
                const SCell *c = m_pData->getCell(q, k);
                // The index counts in full image columns, not drawn ones, so index / N is the row
                // and index % N the beam: with N = 256, row 2 and beam 5 give 517.
                oDetail.setCoordinateIndex(static_cast<int>(q * N + k));
                oVertex.setPoint(c ? SbVec3f(c->across, c->depth, 0.0f) : SbVec3f(0, 0, 0));
                shapeVertex(&oVertex);
            }
    endShape();
}
