#include "RealTimeDisplay/RtdStaveDataSh.h"

#include "RealTimeDisplay/RtdImageKit.h"

#include <Inventor/nodes/SoShapeHints.h>

SO_KIT_SOURCE(CRtdStaveDataSh)

void CRtdStaveDataSh::initClass()
{
    SO_KIT_INIT_CLASS(CRtdStaveDataSh, CGfxShShape, "CGfxShShape");
}

CRtdStaveDataSh::CRtdStaveDataSh()
{
    SO_KIT_CONSTRUCTOR(CRtdStaveDataSh);
    SO_KIT_INIT_INSTANCE();
    m_poNode = new CRtdStaveDataSo;
    m_poNode->ref();
    m_poShapeHints = static_cast<SoShapeHints *>(getPart("shapeHints", TRUE));
    setPart("shape", m_poNode);
}

CRtdStaveDataSh::~CRtdStaveDataSh()
{
    if (m_poNode)
        m_poNode->unref();
}

void CRtdStaveDataSh::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    const auto *poOther = static_cast<const CRtdStaveDataSh *>(poFrom);
    if (!poOther->m_poNode)
        return;
    auto *poCopy = static_cast<CRtdStaveDataSo *>(poOther->m_poNode->copy(TRUE));
    poCopy->ref();
    if (m_poNode)
        m_poNode->unref();
    m_poNode = poCopy;
    setPart("shape", m_poNode);
    m_poShapeHints = static_cast<SoShapeHints *>(getPart("shapeHints", TRUE));
}

void CRtdStaveDataSh::setData(CRtdStaveData *pData) { rtdImageKit::setData(m_poNode, pData); }

void CRtdStaveDataSh::setDrawMode(int nMode) { rtdImageKit::setDrawMode(m_poNode, nMode); }
