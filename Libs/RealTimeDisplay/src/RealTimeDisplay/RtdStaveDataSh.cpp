/*
 * Wraps the image node in a shape kit: construction creates the node, and the setters pass the
 * data pointer and draw mode on to it through the shared kit helpers.
 */
#include "RealTimeDisplay/RtdStaveDataSh.h"

#include "RealTimeDisplay/RtdImageKit.h"

SO_KIT_SOURCE(CRtdStaveDataSh)

void CRtdStaveDataSh::initClass()
{
    SO_KIT_INIT_CLASS(CRtdStaveDataSh, CGfxShShape, "CGfxShShape");
}

CRtdStaveDataSh::CRtdStaveDataSh()
{
    SO_KIT_CONSTRUCTOR(CRtdStaveDataSh);
    SO_KIT_INIT_INSTANCE();
    m_poNode = rtdImageKit::makeShape<CRtdStaveDataSo>(*this);
}

CRtdStaveDataSh::~CRtdStaveDataSh() { rtdImageKit::releaseShape(m_poNode); }

void CRtdStaveDataSh::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    // Follows the inherited copy, which handles the kit's fields and parts but knows nothing of
    // the plain member m_poNode.
    rtdImageKit::copyShape(*this, m_poNode, static_cast<const CRtdStaveDataSh *>(poFrom)->m_poNode);
}

void CRtdStaveDataSh::setData(CRtdStaveData *pData) { rtdImageKit::setData(m_poNode, pData); }

void CRtdStaveDataSh::setDrawMode(int nMode) { rtdImageKit::setDrawMode(m_poNode, nMode); }
