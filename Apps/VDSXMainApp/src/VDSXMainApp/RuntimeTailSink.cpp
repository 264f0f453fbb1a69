/*
 * Passes depth-tail records on to the attached link. The mutex stays held during the hand-over, so
 * detach() waits for a running takeDepthTail(); with no link attached, records are dropped.
 */
#include "VDSXMainApp/RuntimeTailSink.h"

#include "VDSXRuntime/RuntimeLink.h"

void CRuntimeTailSink::processRTDepths(const QByteArray &oRecord)
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    if (m_poLink)
        m_poLink->takeDepthTail(oRecord);
}

CRuntimeTailSink &CRuntimeTailSink::instance()
{
    static CRuntimeTailSink s_oSink;
    return s_oSink;
}

void CRuntimeTailSink::attach(CRuntimeLink *poLink)
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_poLink = poLink;
}

void CRuntimeTailSink::detach()
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_poLink = nullptr;
}
