#include "RealTimeDisplay/RtdWaterColDataSo.h"

#include "RealTimeDisplay/RtdGLImageSink.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoGLRenderAction.h>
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

void CRtdWaterColDataSo::setData(CRtdWaterColData *pData)
{
    m_pData = pData;
    touch();
}

void CRtdWaterColDataSo::setDrawMode(int nMode)
{
    m_nDrawMode = nMode;
    touch();
}

int CRtdWaterColDataSo::getColumnCount() const
{
    if (!m_pData)
        return 0;
    const int n = static_cast<int>(m_pData->m_nCols);
    return m_nDrawMode == 0 && n != 0 ? n + 1 : n;
}

void CRtdWaterColDataSo::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    m_nDrawMode = static_cast<const CRtdWaterColDataSo *>(poFrom)->m_nDrawMode;
    m_pData = nullptr;
}

uint32_t CRtdWaterColDataSo::presentRows() const
{
    if (!m_pData)
        return 0;
    uint32_t r = 0;
    while (r < m_pData->m_nRows && m_pData->getCell(r, 0))
        ++r;
    return r;
}

uint32_t CRtdWaterColDataSo::drawnColumns() const
{
    if (!m_pData)
        return 0;
    // Cells past the widest row hold whatever the ring held before: no beam of this ping.
    return m_pData->m_nRowsAdded > 0 ? std::min(m_pData->m_nCols, m_pData->m_nMaxCells)
                                     : m_pData->m_nCols;
}

bool CRtdWaterColDataSo::drawsSomething(uint32_t nRows, uint32_t nCols) const
{
    return m_nDrawMode == 0 ? nRows >= 1 && nCols >= 1 : nRows >= 2 && nCols >= 2;
}

void CRtdWaterColDataSo::drawStrips(IRtdImageSink &oSink) const
{
    const uint32_t nRows = presentRows();
    const uint32_t nCols = drawnColumns();
    if (!drawsSomething(nRows, nCols))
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
    for (uint32_t k = 0; k + 1 < nCols; ++k) {
        const uint32_t nValid = m_pData->getSampleCount(k);
        oSink.beginStrip();
        for (uint32_t r = 0; r < nRows && r <= nValid; ++r)
            for (uint32_t j = k; j <= k + 1; ++j) {
                const SCell *c = m_pData->getCell(r, j);
                if (c) {
                    oSink.colorBytes(c->red, c->green, c->blue, c->alpha);
                    oSink.vertex(c->across, c->depth);
                } else {
                    oSink.vertex(0.0f, 0.0f);
                }
            }
        oSink.endStrip();
    }
}

void CRtdWaterColDataSo::GLRender(SoGLRenderAction *poAction)
{
    if (!shouldGLRender(poAction))
        return;
    CRtdGLImageSink oSink(poAction, m_nDrawMode == 0);
    drawStrips(oSink);
}

void CRtdWaterColDataSo::computeBBox(SoAction *, SbBox3f &oBox, SbVec3f &oCenter)
{
    oBox.makeEmpty();
    oCenter.setValue(0.0f, 0.0f, 0.0f);
    const uint32_t nRows = presentRows();
    const uint32_t nCols = drawnColumns();
    if (!drawsSomething(nRows, nCols))
        return;
    for (uint32_t r = 0; r < nRows; ++r)
        for (uint32_t k = 0; k < nCols; ++k)
            if (const SCell *c = m_pData->getCell(r, k))
                oBox.extendBy(SbVec3f(c->across, c->depth, 0.0f));
    // The grid's extra row and column have no cells: they count as the origin.
    if (m_nDrawMode == 0)
        oBox.extendBy(SbVec3f(0.0f, 0.0f, 0.0f));
    oCenter = oBox.getCenter();
}

void CRtdWaterColDataSo::generatePrimitives(SoAction *poAction)
{
    const uint32_t nRows = presentRows();
    const uint32_t nCols = drawnColumns();
    if (!drawsSomething(nRows, nCols))
        return;
    const uint32_t N = m_pData->m_nCols;
    SoPrimitiveVertex oVertex;
    SoPointDetail oDetail;
    oVertex.setDetail(&oDetail);
    oVertex.setNormal(SbVec3f(0.0f, 0.0f, 1.0f));
    beginShape(poAction, POINTS);
    for (uint32_t r = 0; r + 1 < nRows; ++r)
        for (uint32_t k = 0; k < nCols; ++k)
            for (uint32_t q = r; q <= r + 1; ++q) {
                const SCell *c = m_pData->getCell(q, k);
                oDetail.setCoordinateIndex(static_cast<int>(q * N + k));
                oVertex.setPoint(c ? SbVec3f(c->across, c->depth, 0.0f) : SbVec3f(0, 0, 0));
                shapeVertex(&oVertex);
            }
    endShape();
}
