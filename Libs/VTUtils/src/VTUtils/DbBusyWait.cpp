/*
 * Decides after a busy answer whether a statement pauses and tries again or gives up. The first
 * busy answer sets one deadline, which the later statements of the same chain share. Once given
 * up, the state holds until the next outermost chain or lone statement restarts it.
 */
#include "VTUtils/DbBusyWait.h"

#include "Platform/SignalPipe.h"

#include <algorithm>
#include <thread>

void CDbBusyWait::restart()
{
    m_bWaiting = false;
    m_bGivenUp = false;
    m_bTerminating = false;
}

void CDbBusyWait::beginChain()
{
    if (m_nDepth++ == 0)
        restart();
}

void CDbBusyWait::endChain()
{
    if (m_nDepth > 0)
        --m_nDepth;
}

void CDbBusyWait::beginStatement()
{
    if (m_nDepth == 0)
        restart();
}

bool CDbBusyWait::again()
{
    if (m_bGivenUp)
        return false;
    // A station asked to end does not wait for anyone's lock: its end would wait with it.
    if (CSignalPipe::isRequested()) {
        m_bGivenUp = m_bTerminating = true;
        return false;
    }
    const auto oNow = std::chrono::steady_clock::now();
    if (!m_bWaiting) {
        m_bWaiting = true;
        // A bound of zero or less makes the first busy answer give up at once, without a pause.
        m_oDeadline = oNow + std::chrono::milliseconds(std::max(m_nBoundMs, 0));
    }
    if (oNow >= m_oDeadline) {
        m_bGivenUp = true;
        return false;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(kPauseMs), m_oDeadline - oNow));
    return true;
}

int CDbBusyWait::sqliteBusyHandler(void *pContext, int)
{
    return static_cast<CDbBusyWait *>(pContext)->again() ? 1 : 0;
}
