/*
 * Gives the image nodes their shared state handling, rendering and bounding box. The setters store
 * a value and touch the node; drawing and box computation read the image later through the kept
 * pointer, and the concrete node supplies the strips, column count and box.
 */
#include "RealTimeDisplay/RtdImageNode.h"

#include "RealTimeDisplay/RtdGLImageSink.h"
#include "RealTimeDisplay/RtdStaveDataSo.h"
#include "RealTimeDisplay/RtdWaterColDataSo.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/actions/SoGLRenderAction.h>

template <typename TNode, typename TImage>
void CRtdImageNode<TNode, TImage>::setData(TImage *pData)
{
    // The pointer is no Coin field, so without touch the scene would not learn of the change.
    m_pData = pData;
    touch();
}

template <typename TNode, typename TImage>
void CRtdImageNode<TNode, TImage>::setDrawMode(int nMode)
{
    m_nDrawMode = nMode;
    touch();
}

template <typename TNode, typename TImage>
void CRtdImageNode<TNode, TImage>::copyContents(const SoFieldContainer *poFrom,
                                                SbBool bCopyConnections)
{
    SoShape::copyContents(poFrom, bCopyConnections);
    // The base copy handles fields only, so this plain member is carried over by hand.
    m_nDrawMode = static_cast<const TNode *>(poFrom)->m_nDrawMode;
    m_pData = nullptr;
}

template <typename TNode, typename TImage>
uint32_t CRtdImageNode<TNode, TImage>::presentRows() const
{
    if (!m_pData)
        return 0;
    uint32_t r = 0;
    // Stops at the first row without a cell: with rows 0 to 4 present and row 5 missing the answer
    // is 5, whatever follows.
    while (r < m_pData->m_nRows && m_pData->getCell(r, 0))
        ++r;
    return r;
}

template <typename TNode, typename TImage>
bool CRtdImageNode<TNode, TImage>::extent(uint32_t &nRows, uint32_t &nCols) const
{
    nRows = presentRows();
    nCols = node().drawnColumns();
    // One row of 8 columns draws in mode 0 but not in mode 1, which needs two of each.
    return m_nDrawMode == 0 ? nRows >= 1 && nCols >= 1 : nRows >= 2 && nCols >= 2;
}

template <typename TNode, typename TImage>
void CRtdImageNode<TNode, TImage>::GLRender(SoGLRenderAction *poAction)
{
    if (!shouldGLRender(poAction))
        return;
    CRtdGLImageSink oSink(poAction, m_nDrawMode == 0);
    node().drawStrips(oSink);
}

template <typename TNode, typename TImage>
void CRtdImageNode<TNode, TImage>::computeBBox(SoAction *, SbBox3f &oBox, SbVec3f &oCenter)
{
    oBox.makeEmpty();
    oCenter.setValue(0.0f, 0.0f, 0.0f);
    uint32_t nRows = 0;
    uint32_t nCols = 0;
    if (!extent(nRows, nCols))
        return;
    node().boxOf(oBox, nRows, nCols);
    oCenter = oBox.getCenter();
}

// The template bodies live in this source file, so a further node type needs its own instantiation
// here to link.
template class CRtdImageNode<CRtdStaveDataSo, CRtdStaveData>;
template class CRtdImageNode<CRtdWaterColDataSo, CRtdWaterColData>;
