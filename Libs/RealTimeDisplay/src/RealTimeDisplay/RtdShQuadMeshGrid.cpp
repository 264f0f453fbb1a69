/*
 * Wraps a quad-mesh node as a shape kit, creating it in the constructor, releasing it in the
 * destructor and passing data and draw mode on to it. Inventor needs initClass to run before the
 * first instance is made.
 */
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
    m_poNode = rtdImageKit::makeShape<CRtdSoQuadMeshGrid>(*this);
}

CRtdShQuadMeshGrid::~CRtdShQuadMeshGrid() { rtdImageKit::releaseShape(m_poNode); }

void CRtdShQuadMeshGrid::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    // The cast holds because Inventor copies contents between nodes of the same type.
    rtdImageKit::copyShape(*this, m_poNode,
                           static_cast<const CRtdShQuadMeshGrid *>(poFrom)->m_poNode);
}

void CRtdShQuadMeshGrid::setData(CRtdGridData *poGrid) { rtdImageKit::setData(m_poNode, poGrid); }

void CRtdShQuadMeshGrid::setDrawMode(int nMode) { rtdImageKit::setDrawMode(m_poNode, nMode); }
