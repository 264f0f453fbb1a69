/*
 * Wraps one grid node in a shape kit and forwards data, scales and modes to it. The constructor
 * creates the node, takes a reference and installs it as the "shape" part; the destructor gives
 * that reference back. Copying a kit copies its node too, so changing a mode on one kit leaves the
 * other alone. Kinds, sets and modes are range-checked here before they reach the node, which
 * stores a value kind or colouring mode unchecked.
 */
#include "RealTimeDisplay/RtdWaterfallGridSh.h"

#include <Inventor/nodes/SoShapeHints.h>

SO_KIT_SOURCE(CRtdWaterfallGridSh)

void CRtdWaterfallGridSh::initClass()
{
    SO_KIT_INIT_CLASS(CRtdWaterfallGridSh, CGfxShShape, "CGfxShShape");
}

CRtdWaterfallGridSh::CRtdWaterfallGridSh()
{
    SO_KIT_CONSTRUCTOR(CRtdWaterfallGridSh);
    SO_KIT_INIT_INSTANCE();
    m_poNode = new CRtdWaterfallGridSo;
    // A new node starts with a reference count of zero; this one keeps m_poNode valid even if the
    // kit's part is replaced.
    m_poNode->ref();
    (void)getPart("shapeHints", TRUE);
    setPart("shape", m_poNode);
}

CRtdWaterfallGridSh::~CRtdWaterfallGridSh()
{
    if (m_poNode)
        m_poNode->unref();
}

void CRtdWaterfallGridSh::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    const auto *poOther = static_cast<const CRtdWaterfallGridSh *>(poFrom);
    if (!poOther->m_poNode)
        return;
    // The copied node still points at the same cell and index arrays as the original.
    auto *poCopy = static_cast<CRtdWaterfallGridSo *>(poOther->m_poNode->copy(TRUE));
    poCopy->ref();
    if (m_poNode)
        m_poNode->unref();
    m_poNode = poCopy;
    setPart("shape", m_poNode);
}

void CRtdWaterfallGridSh::setData(const CRtdWaterfallGridSo::SPoint *pPoints, int nColumns,
                                  int nRows, const int32_t *pIndex, bool bRecompute)
{
    if (m_poNode)
        m_poNode->setData(pPoints, nColumns, nRows, pIndex, bRecompute);
}

void CRtdWaterfallGridSh::setAcrossScale(float fScale, bool bForce)
{
    if (m_poNode)
        m_poNode->setAcrossScale(fScale, bForce);
}

void CRtdWaterfallGridSh::setHeightScale(float fScale, bool bForce)
{
    if (m_poNode)
        m_poNode->setHeightScale(fScale, bForce);
}

bool CRtdWaterfallGridSh::setCoordinateSet(int nSet)
{
    if (!m_poNode || nSet < 0 || nSet > 2)
        return true;
    // Passing true recomputes the normals when the set changes, as each set gives different
    // points.
    m_poNode->setCoordinateSet(nSet, true);
    return false;
}

bool CRtdWaterfallGridSh::setValueKind(int nKind)
{
    if (!m_poNode || nKind < 0 || nKind > 4)
        return true;
    m_poNode->setValueKind(nKind);
    return false;
}

bool CRtdWaterfallGridSh::setColoringMode(int nMode)
{
    if (!m_poNode || nMode < 0 || nMode > 2)
        return true;
    m_poNode->setColoringMode(nMode);
    // The mode is a plain member and not a field, so storing it notifies nobody; touch() announces
    // the change.
    m_poNode->touch();
    return false;
}

bool CRtdWaterfallGridSh::getValueRange(int nKind, float &fMin, float &fMax) const
{
    if (!m_poNode || nKind < 0 || nKind > 4)
        return true;
    m_poNode->getValueRange(nKind, fMin, fMax);
    return false;
}

bool CRtdWaterfallGridSh::getAcrossRange(int nSet, int &nMin, int &nMax) const
{
    if (!m_poNode || nSet < 0 || nSet > 2)
        return true;
    m_poNode->getAcrossRange(nSet, nMin, nMax);
    return false;
}
