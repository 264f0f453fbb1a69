#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "QtPingDisplay/PingDgmSignal.h"

// One of the three process-wide hand-overs between the datagram receivers and their
// consumers: 0 ping data, 1 water column, 2 sonar image. Any number of pushers, and the
// consumers of the socket threads that own the queue pop.
//
// A push never waits. The queued datagrams may hold at most maxBytes() together; beyond that
// a datagram is dropped and counted, and the drops are logged at most once a second, so a
// consumer that stalls cannot take the station's memory.
//
// End markers carry the identity of the one consumer they end, so that a consumer that
// takes another's marker hands it back instead of ending.
class CPingDgmQueue
{
public:
    enum : int { Ping = 0, WaterColumn = 1, SonarImage = 2, Count = 3 };
    static constexpr std::size_t kDefaultMaxBytes = std::size_t(256) << 20;

    // A datagram in the records' allocation, so that it passes from the receiver through
    // the consumer into the state machine's signal without another copy.
    struct SItem {
        PingDgmBytes pDgm;
        std::size_t nLen = 0;
        // Set (and pDgm null) for an end marker: the consumer it ends.
        const void *pMarkerOwner = nullptr;
    };

    // The queue of that number; null for any other number.
    static CPingDgmQueue *get(int nQueue);

    CPingDgmQueue();
    ~CPingDgmQueue();
    CPingDgmQueue(const CPingDgmQueue &) = delete;
    CPingDgmQueue &operator=(const CPingDgmQueue &) = delete;

    // Takes the datagram; false when it was dropped because the queue is full.
    bool push(PingDgmBytes pDgm, std::size_t nLen);
    // Takes the first nCount items in order, as push() would one by one, with one wake-up of
    // the consumer; answers how many were kept. The items are left empty.
    std::size_t pushBatch(SItem *pItems, std::size_t nCount);
    // A copy of nLen bytes.
    bool pushCopy(const void *pData, std::size_t nLen);
    // Queues the end marker of one consumer; markers are never dropped.
    void pushMarker(const void *pOwner);
    // Waits for the next item.
    SItem pop();
    // Waits up to nTimeoutMs; false when nothing came.
    bool tryPop(SItem &oItem, int nTimeoutMs);
    // Waits for the next item, then takes it and up to nMax - 1 more that are already
    // queued, in order, up to and including the first end marker. Answers how many.
    std::size_t popBatch(SItem *pItems, std::size_t nMax);

    // Poppers waiting for an item now; for tests that need every consumer asleep.
    std::size_t sleepingPoppers() const;
    std::uint64_t pushedCount() const { return m_nPushed.load(); }
    std::uint64_t droppedCount() const { return m_nDropped.load(); }
    std::size_t queuedBytes() const { return m_nBytes.load(); }
    std::size_t maxBytes() const { return m_nMaxBytes.load(); }
    // For tests and benchmarks that need a smaller cap.
    void setMaxBytes(std::size_t nBytes) { m_nMaxBytes.store(nBytes); }

private:
    struct SRaw;
    class CImpl;
    void noteDrop(std::size_t nSize);
    void take(const SRaw &oRaw, SItem &oItem);
    bool reserve(std::size_t nSize);

    std::unique_ptr<CImpl> m_pImpl;
    std::atomic<std::size_t> m_nBytes{0};
    std::atomic<std::size_t> m_nMaxBytes{kDefaultMaxBytes};
    std::atomic<std::uint64_t> m_nPushed{0};
    std::atomic<std::uint64_t> m_nDropped{0};
    std::atomic<std::int64_t> m_nLastDropLogMs{0};
};
