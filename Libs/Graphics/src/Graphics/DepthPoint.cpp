/*
 * Feeds records held by pointer to the line drawing through index accessors, and wraps the drawing
 * node in a kit. getNumPoints() is the gate: it gives 0 without an array or with an unusable depth
 * index, and the accessors rely on that. The kit holds its own reference to the node until its
 * destructor runs.
 */
#include "Graphics/DepthPoint.h"

SO_NODE_ABSTRACT_SOURCE(CDepthPointSo)

void CDepthPointSo::initClass() { SO_NODE_INIT_ABSTRACT_CLASS(CDepthPointSo, SoShape, "SoShape"); }

CDepthPointSo::CDepthPointSo()
{
    SO_NODE_CONSTRUCTOR(CDepthPointSo);
    SO_NODE_ADD_FIELD(m_clShowFlags, (FALSE));
    SO_NODE_ADD_FIELD(m_clColor, (0.5f, 0.0f, 0.5f));
    SO_NODE_ADD_FIELD(m_clSelectedColor, (1.0f, 1.0f, 0.0f));
    SO_NODE_ADD_FIELD(m_clNumFlags, (0));
}

// None of these accessors checks i or the array, so i must lie between 0 and getNumPoints() - 1.
int CDepthPointSo::getPointX(int i) const { return relativeX(m_pPoints[i].x); }

int CDepthPointSo::getPointY(int i) const { return relativeY(m_pPoints[i].y); }

int CDepthPointSo::getPointValue(int i) const { return m_pPoints[i].depth[m_nDepthIndex]; }

int CDepthPointSo::getPointZ(int i) const { return scaledDepth(m_pPoints[i].depth[m_nDepthIndex]); }

int CDepthPointSo::getNumPoints() const
{
    // A record holds five depths; any other index would read past it.
    if (!m_pPoints || m_nDepthIndex < 0 || m_nDepthIndex > 4)
        return 0;
    return m_nNumPoints;
}

void CDepthPointSo::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    // inherited is SoShape here, not the direct base CGfxSoIntLine, so the line settings need
    // their own copy below.
    inherited::copyContents(poFrom, bCopyConnections);
    copyLineSettings(*static_cast<const CDepthPointSo *>(poFrom));
}

SO_KIT_SOURCE(CDepthPointSh)

void CDepthPointSh::initClass() { SO_KIT_INIT_CLASS(CDepthPointSh, CGfxShShape, "CGfxShShape"); }

CDepthPointSh::CDepthPointSh()
{
    SO_KIT_CONSTRUCTOR(CDepthPointSh);
    SO_KIT_INIT_INSTANCE();
    m_poShapeNode = new CDepthPointSo;
    m_poShapeNode->ref();
    setPart("shape", m_poShapeNode);
    setOriginRelative(false);
}

CDepthPointSh::~CDepthPointSh() { m_poShapeNode->unref(); }

void CDepthPointSh::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    CGfxShShape::copyContents(poFrom, bCopyConnections);
    auto *poCopy = static_cast<CDepthPointSo *>(
        static_cast<const CDepthPointSh *>(poFrom)->m_poShapeNode->copy());
    // Referenced before the old node is let go, so the member stays counted and the destructor's
    // unref() balances.
    poCopy->ref();
    m_poShapeNode->unref();
    m_poShapeNode = poCopy;
}
