#include "RealTimeDisplay/RtdShQuadMeshGrid.h"

#include "RealTimeDisplay/RtdImageKit.h"

SO_KIT_SOURCE(CRtdShQuadMeshGrid)

void CRtdShQuadMeshGrid::initClass()
{
    SO_KIT_INIT_CLASS(CRtdShQuadMeshGrid, CGfxShShape, "CGfxShShape");
}

CRtdShQuadMeshGrid::CRtdShQuadMeshGrid()
{
    SO_KIT_CONSTRUCTOR(CRtdShQuadMeshGrid);
    SO_KIT_INIT_INSTANCE();
    m_poNode = new CRtdSoQuadMeshGrid;
    m_poNode->ref();
    (void)getPart("shapeHints", TRUE);
    setPart("shape", m_poNode);
}

CRtdShQuadMeshGrid::~CRtdShQuadMeshGrid()
{
    if (m_poNode)
        m_poNode->unref();
}

void CRtdShQuadMeshGrid::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    const auto *poOther = static_cast<const CRtdShQuadMeshGrid *>(poFrom);
    if (!poOther->m_poNode)
        return;
    auto *poCopy = static_cast<CRtdSoQuadMeshGrid *>(poOther->m_poNode->copy(TRUE));
    poCopy->ref();
    if (m_poNode)
        m_poNode->unref();
    m_poNode = poCopy;
    setPart("shape", m_poNode);
}

void CRtdShQuadMeshGrid::setData(CRtdGridData *poGrid) { rtdImageKit::setData(m_poNode, poGrid); }

void CRtdShQuadMeshGrid::setDrawMode(int nMode) { rtdImageKit::setDrawMode(m_poNode, nMode); }
