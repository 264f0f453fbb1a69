#include "RealTimeDisplay/RtdWaterColDataSh.h"

#include "RealTimeDisplay/RtdImageKit.h"

#include <Inventor/nodes/SoShapeHints.h>

SO_KIT_SOURCE(CRtdWaterColDataSh)

void CRtdWaterColDataSh::initClass()
{
    SO_KIT_INIT_CLASS(CRtdWaterColDataSh, CGfxShShape, "CGfxShShape");
}

CRtdWaterColDataSh::CRtdWaterColDataSh()
{
    SO_KIT_CONSTRUCTOR(CRtdWaterColDataSh);
    SO_KIT_INIT_INSTANCE();
    m_poNode = new CRtdWaterColDataSo;
    m_poNode->ref();
    m_poShapeHints = static_cast<SoShapeHints *>(getPart("shapeHints", TRUE));
    setPart("shape", m_poNode);
}

CRtdWaterColDataSh::~CRtdWaterColDataSh()
{
    if (m_poNode)
        m_poNode->unref();
}

void CRtdWaterColDataSh::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    const auto *poOther = static_cast<const CRtdWaterColDataSh *>(poFrom);
    if (!poOther->m_poNode)
        return;
    auto *poCopy = static_cast<CRtdWaterColDataSo *>(poOther->m_poNode->copy(TRUE));
    poCopy->ref();
    if (m_poNode)
        m_poNode->unref();
    m_poNode = poCopy;
    setPart("shape", m_poNode);
    m_poShapeHints = static_cast<SoShapeHints *>(getPart("shapeHints", TRUE));
}

void CRtdWaterColDataSh::setData(CRtdWaterColData *pData) { rtdImageKit::setData(m_poNode, pData); }

void CRtdWaterColDataSh::setDrawMode(int nMode) { rtdImageKit::setDrawMode(m_poNode, nMode); }
