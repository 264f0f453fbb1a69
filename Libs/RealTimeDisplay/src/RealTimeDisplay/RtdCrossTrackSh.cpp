/*
 * Wraps one profile node in a shape kit and passes the kit's settings on to it. The constructor
 * makes the node, installs it as the "shape" part and keeps a reference of its own. Style, offsets
 * and offset index are plain members of the node, not fields, so each setter that succeeds touches
 * the node itself to get the scene redrawn.
 */
#include "RealTimeDisplay/RtdCrossTrackSh.h"

#include "RealTimeDisplay/RtdCrossTrackSo.h"

SO_KIT_SOURCE(CRtdCrossTrackSh)

void CRtdCrossTrackSh::initClass()
{
    SO_KIT_INIT_CLASS(CRtdCrossTrackSh, CGfxShShape, "CGfxShShape");
}

CRtdCrossTrackSh::CRtdCrossTrackSh()
{
    SO_KIT_CONSTRUCTOR(CRtdCrossTrackSh);
    SO_KIT_INIT_INSTANCE();
    m_poNode = new CRtdCrossTrackSo;
    // This reference is separate from the one the "shape" part holds, so m_poNode stays valid if
    // that part is replaced. The destructor gives it back.
    m_poNode->ref();
    setPart("shape", m_poNode);
    setOriginRelative(false);
}

CRtdCrossTrackSh::~CRtdCrossTrackSh()
{
    if (m_poNode)
        m_poNode->unref();
}

void CRtdCrossTrackSh::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    const auto *poOther = static_cast<const CRtdCrossTrackSh *>(poFrom);
    if (!poOther->m_poNode)
        return;
    auto *poCopy = static_cast<CRtdCrossTrackSo *>(poOther->m_poNode->copy(TRUE));
    // A copied node starts without a reference, so it gets one before the constructor's node is
    // let go and before setPart installs it in that node's place.
    poCopy->ref();
    if (m_poNode)
        m_poNode->unref();
    m_poNode = poCopy;
    setPart("shape", m_poNode);
}

bool CRtdCrossTrackSh::getFillMode(int &nMode) const
{
    if (!m_poNode)
        return true;
    nMode = m_poNode->m_nStyle;
    return false;
}

bool CRtdCrossTrackSh::setFillMode(int nMode)
{
    if (!m_poNode || nMode < 0 || nMode > 2)
        return true;
    m_poNode->m_nStyle = nMode;
    m_poNode->touch();
    return false;
}

bool CRtdCrossTrackSh::setColorCoding(int nMode)
{
    if (!m_poNode || (nMode != 0 && nMode != 1))
        return true;
    m_poNode->setColorCoding(nMode);
    m_poNode->touch();
    return false;
}

bool CRtdCrossTrackSh::setOffsetIndex(int nIndex)
{
    if (!m_poNode || (nIndex != 0 && nIndex != 1))
        return true;
    m_poNode->m_nOffsetIndex = nIndex;
    m_poNode->touch();
    return false;
}

bool CRtdCrossTrackSh::getOffsetIndex(int &nIndex) const
{
    if (!m_poNode)
        return true;
    nIndex = m_poNode->m_nOffsetIndex;
    return false;
}

bool CRtdCrossTrackSh::setOffset(int nWhich, float fValue)
{
    if (!m_poNode || (nWhich != 0 && nWhich != 1))
        return true;
    m_poNode->m_afOffset[nWhich] = fValue;
    m_poNode->touch();
    return false;
}

bool CRtdCrossTrackSh::getOffset(int nWhich, float &fValue) const
{
    fValue = 0.0f;
    if (!m_poNode || (nWhich != 0 && nWhich != 1))
        return true;
    fValue = m_poNode->m_afOffset[nWhich];
    return false;
}
