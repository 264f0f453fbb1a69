#include <tbb/concurrent_queue.h>

#include "QtPingDisplay/PingDgmQueue.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <chrono>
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

class CPingDgmQueue::CImpl
{
public:
    tbb::concurrent_bounded_queue<SRaw> m_oQueue;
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
    while (m_pImpl->m_oQueue.try_pop(oRaw))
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

bool CPingDgmQueue::push(PingDgmBytes pDgm, std::size_t nLen)
{
    if (!pDgm)
        return false;
    const std::size_t nSize = nLen;
    // Reserve first, so that concurrent pushers cannot overshoot the cap together.
    const std::size_t nBefore = m_nBytes.fetch_add(nSize);
    if (nBefore + nSize > m_nMaxBytes.load()) {
        m_nBytes.fetch_sub(nSize);
        noteDrop(nSize);
        return false;
    }
    m_pImpl->m_oQueue.push(SRaw{pDgm.release(), nLen, nullptr});
    m_nPushed.fetch_add(1);
    return true;
}

void CPingDgmQueue::pushMarker(const void *pOwner)
{
    m_pImpl->m_oQueue.push(SRaw{nullptr, 0, pOwner});
}

CPingDgmQueue::SItem CPingDgmQueue::pop()
{
    SRaw oRaw;
    m_pImpl->m_oQueue.pop(oRaw);
    SItem oItem;
    take(oRaw, oItem);
    return oItem;
}

bool CPingDgmQueue::tryPop(SItem &oItem, int nTimeoutMs)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    SRaw oRaw;
    while (!m_pImpl->m_oQueue.try_pop(oRaw)) {
        if (std::chrono::steady_clock::now() >= tEnd)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    take(oRaw, oItem);
    return true;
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
    const std::uint64_t nSince = nDropped - m_nDropsLogged.exchange(nDropped);
    static log4cplus::Logger oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("PingDispSock"));
    LOG4CPLUS_WARN_FMT(oLogger,
                       "Datagram queue full (%zu bytes queued): %llu datagrams dropped, "
                       "last of %zu bytes",
                       m_nBytes.load(), static_cast<unsigned long long>(nSince), nSize);
}
