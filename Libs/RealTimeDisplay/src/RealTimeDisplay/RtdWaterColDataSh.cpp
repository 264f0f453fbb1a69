/*
 * Puts the image node into a shape kit: the constructor makes the node, the destructor releases
 * it, and the setters only pass their argument on to it.
 */
#include "RealTimeDisplay/RtdWaterColDataSh.h"

#include "RealTimeDisplay/RtdImageKit.h"

SO_KIT_SOURCE(CRtdWaterColDataSh)

void CRtdWaterColDataSh::initClass()
{
    SO_KIT_INIT_CLASS(CRtdWaterColDataSh, CGfxShShape, "CGfxShShape");
}

CRtdWaterColDataSh::CRtdWaterColDataSh()
{
    SO_KIT_CONSTRUCTOR(CRtdWaterColDataSh);
    SO_KIT_INIT_INSTANCE();
    m_poNode = rtdImageKit::makeShape<CRtdWaterColDataSo>(*this);
}

CRtdWaterColDataSh::~CRtdWaterColDataSh() { rtdImageKit::releaseShape(m_poNode); }

void CRtdWaterColDataSh::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    // Inventor calls copyContents with a source of the same type, which makes the cast valid.
    rtdImageKit::copyShape(*this, m_poNode,
                           static_cast<const CRtdWaterColDataSh *>(poFrom)->m_poNode);
}

void CRtdWaterColDataSh::setData(CRtdWaterColData *pData) { rtdImageKit::setData(m_poNode, pData); }

void CRtdWaterColDataSh::setDrawMode(int nMode) { rtdImageKit::setDrawMode(m_poNode, nMode); }
