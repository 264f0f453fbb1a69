#include "QtPingDisplay/PingDgmQueue.h"

#include "VDSXRuntime/NetworkLog.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

struct CPingDgmQueue::SRaw {
    uint8_t *pDgm;
    std::size_t nLen;
    const void *pMarkerOwner;
};

// Many pushers; usually one popper, though consumers of several socket threads may share a
// queue. A pusher wakes a popper only when more of them sleep than were already woken, so a
// burst costs one wake-up, and a popper asleep behind a busy one is still woken for what
// only it may take (its end marker).
class CPingDgmQueue::CImpl
{
public:
    template <typename F>
    void pushLocked(F fnPush)
    {
        bool bWake = false;
        {
            std::lock_guard<std::mutex> oLock(m_oMutex);
            fnPush(m_oItems);
            if (m_nSleeping > m_nWaking) {
                ++m_nWaking;
                bWake = true;
            }
        }
        if (bWake)
            m_oCondition.notify_one();
    }
    // Waits up to tEnd (forever when bForever) for an item; false when none came.
    bool waitLocked(std::unique_lock<std::mutex> &oLock, bool bForever,
                    std::chrono::steady_clock::time_point tEnd)
    {
        while (m_oItems.empty()) {
            ++m_nSleeping;
            bool bTimedOut = false;
            if (bForever)
                m_oCondition.wait(oLock);
            else
                bTimedOut = m_oCondition.wait_until(oLock, tEnd) == std::cv_status::timeout;
            --m_nSleeping;
            if (m_nWaking > 0)
                --m_nWaking;
            if (bTimedOut && m_oItems.empty())
                return false;
        }
        return true;
    }
    bool tryTake(SRaw &oRaw)
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        if (m_oItems.empty())
            return false;
        oRaw = m_oItems.front();
        m_oItems.pop_front();
        return true;
    }

    std::mutex m_oMutex;
    std::condition_variable m_oCondition;
    std::deque<SRaw> m_oItems;
    std::size_t m_nSleeping = 0;
    std::size_t m_nWaking = 0;
};

CPingDgmQueue *CPingDgmQueue::get(int nQueue)
{
    static CPingDgmQueue aQueues[Count];
    return nQueue >= 0 && nQueue < Count ? &aQueues[nQueue] : nullptr;
}

CPingDgmQueue::CPingDgmQueue() : m_pImpl(std::make_unique<CImpl>()) {}

CPingDgmQueue::~CPingDgmQueue()
{
    SRaw oRaw;
    while (m_pImpl->tryTake(oRaw))
        PingDgmBytes(oRaw.pDgm).reset();
}

bool CPingDgmQueue::pushCopy(const void *pData, std::size_t nLen)
{
    if (m_nBytes.load() + nLen > m_nMaxBytes.load()) {
        noteDrop(nLen); // refused before it is copied
        return false;
    }
    return push(copyPingDgm(pData, nLen), nLen);
}

// Reserves first, so that concurrent pushers cannot overshoot the cap together.
bool CPingDgmQueue::reserve(std::size_t nSize)
{
    const std::size_t nBefore = m_nBytes.fetch_add(nSize);
    if (nBefore + nSize > m_nMaxBytes.load()) {
        m_nBytes.fetch_sub(nSize);
        noteDrop(nSize);
        return false;
    }
    return true;
}

bool CPingDgmQueue::push(PingDgmBytes pDgm, std::size_t nLen)
{
    if (!pDgm || !reserve(nLen))
        return false;
    SRaw oRaw{pDgm.release(), nLen, nullptr};
    m_pImpl->pushLocked([&oRaw](std::deque<SRaw> &oItems) { oItems.push_back(oRaw); });
    m_nPushed.fetch_add(1);
    return true;
}

std::size_t CPingDgmQueue::pushBatch(SItem *pItems, std::size_t nCount)
{
    std::size_t nKept = 0;
    for (std::size_t i = 0; i < nCount; ++i) {
        SItem &oItem = pItems[i];
        if (!oItem.pDgm || !reserve(oItem.nLen)) {
            oItem.pDgm.reset();
            continue;
        }
        if (nKept != i)
            pItems[nKept] = std::move(oItem);
        ++nKept;
    }
    if (nKept == 0)
        return 0;
    m_pImpl->pushLocked([&](std::deque<SRaw> &oItems) {
        for (std::size_t i = 0; i < nKept; ++i)
            oItems.push_back(SRaw{pItems[i].pDgm.release(), pItems[i].nLen, nullptr});
    });
    m_nPushed.fetch_add(nKept);
    return nKept;
}

void CPingDgmQueue::pushMarker(const void *pOwner)
{
    m_pImpl->pushLocked([pOwner](std::deque<SRaw> &oItems) {
        oItems.push_back(SRaw{nullptr, 0, pOwner});
    });
}

CPingDgmQueue::SItem CPingDgmQueue::pop()
{
    SItem oItem;
    popBatch(&oItem, 1);
    return oItem;
}

bool CPingDgmQueue::tryPop(SItem &oItem, int nTimeoutMs)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    SRaw oRaw;
    {
        std::unique_lock<std::mutex> oLock(m_pImpl->m_oMutex);
        if (!m_pImpl->waitLocked(oLock, false, tEnd))
            return false;
        oRaw = m_pImpl->m_oItems.front();
        m_pImpl->m_oItems.pop_front();
    }
    take(oRaw, oItem);
    return true;
}

std::size_t CPingDgmQueue::popBatch(SItem *pItems, std::size_t nMax)
{
    if (nMax == 0)
        return 0;
    std::size_t n = 0;
    std::unique_lock<std::mutex> oLock(m_pImpl->m_oMutex);
    m_pImpl->waitLocked(oLock, true, {});
    std::deque<SRaw> &oItems = m_pImpl->m_oItems;
    while (n < nMax && !oItems.empty()) {
        const SRaw oRaw = oItems.front();
        oItems.pop_front();
        take(oRaw, pItems[n++]);
        if (!oRaw.pDgm)
            break; // a marker: what follows it may belong to the next consumer
    }
    return n;
}

std::size_t CPingDgmQueue::sleepingPoppers() const
{
    std::lock_guard<std::mutex> oLock(m_pImpl->m_oMutex);
    return m_pImpl->m_nSleeping;
}

void CPingDgmQueue::take(const SRaw &oRaw, SItem &oItem)
{
    oItem.pDgm.reset(oRaw.pDgm);
    oItem.nLen = oRaw.nLen;
    oItem.pMarkerOwner = oRaw.pMarkerOwner;
    if (oItem.pDgm)
        m_nBytes.fetch_sub(oRaw.nLen);
}

void CPingDgmQueue::noteDrop(std::size_t nSize)
{
    const std::uint64_t nDropped = m_nDropped.fetch_add(1) + 1;
    const std::int64_t nNow = steadyMs();
    std::int64_t nLast = m_nLastDropLogMs.load();
    if (nLast != 0 && nNow - nLast < 1000)
        return;
    if (!m_nLastDropLogMs.compare_exchange_strong(nLast, nNow))
        return; // another pusher logs this second
    // Past the second's gate, a flood that goes on is still a line a minute; each line
    // carries the count in all, so the last told is the whole of it.
    static CNetworkLog &s_oLog = *new CNetworkLog("PingDispSock", 1);
    s_oLog.write(CNetworkLog::Warn, QStringLiteral("the datagram queues"),
                 QStringLiteral("queue full"),
                 QStringLiteral("Datagram queue full (%1 bytes queued): %2 datagrams dropped in "
                                "all, last of %3 bytes")
                     .arg(m_nBytes.load())
                     .arg(nDropped)
                     .arg(nSize));
}
