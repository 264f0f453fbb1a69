#pragma once

#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdBuffer.h"
#include "RealTimeDisplay/RtdRingBuffer.h"
#include "RealTimeDisplay/RtdSonarConfig.h"

#include <algorithm>
#include <memory>
#include <mutex>

// One ring of kept datagrams per receiver head: the common part of the stave and the
// water-column halves of the double buffers. Records take the datagram memory handed to
// store, so store answers false when a record kept it.
//
// Readers walk the records with getRecord while they hold the owning double buffer's read
// lock (or, for a half used alone, the half's own lock).
template <typename T>
class CRtdHeadRingBuffer : public CRtdBuffer
{
public:
    static constexpr unsigned kMaxHeads = 2;

    CRtdHeadRingBuffer(unsigned nCapacity, unsigned nHeads, bool bCreateNow, const char *szName,
                       gcn::ILogger *poLogger, int nDebugFlags)
        : CRtdBuffer(szName, poLogger, nDebugFlags), m_nCapacity(nCapacity),
          m_nNumHeads(std::min(nHeads, kMaxHeads))
    {
        m_oSonarConfig.reset();
        if (bCreateNow)
            createRings();
    }
    ~CRtdHeadRingBuffer() override { deleteRings(); }

    void clear() override
    {
        guardedVoid(RTD_SITE, [&] {
            CRtdBufferLock oLock(*this);
            CRtdBuffer::clear();
            for (auto &poRing : m_apoRings)
                if (poRing)
                    poRing->deleteRecords();
            m_nCurrentHead = 0;
        });
    }

    // True when a record of any head lacks any of nBits.
    bool isDirty(unsigned nBits) override
    {
        return guarded(RTD_SITE, false, [&] {
            CRtdBufferLock oLock(*this);
            return anyRecord([&](T &r) { return (r.m_nConsumerBits & nBits) != nBits; });
        });
    }

    // The newest record of the current head, then the current head's ring, as the debug
    // flags ask.
    void dump() override
    {
        if ((m_nDebugFlags & RTD_DBG_DUMP_RECORD) && ring(getCurrentHead()))
            dumpRecord(getNumRecords(getCurrentHead()) - 1);
        if (m_nDebugFlags & RTD_DBG_DUMP_BUFFER)
            dumpBuffer();
    }
    // The current head's ring; a half with more to show adds its lines.
    virtual void dumpBuffer()
    {
        dumpHeadRing([](const CRing *) {});
    }
    virtual void dumpRecord(unsigned nIndex) = 0;

    unsigned getNumRecords(unsigned nHead) override
    {
        CRtdBufferLock oLock(*this);
        const CRing *poRing = ring(nHead);
        return poRing ? poRing->getCount() : 0;
    }

    // Takes a new sounder description; a changed head count (clamped to the two rings there
    // are) rebuilds the rings and drops their records. The rebuild waits for the outer lock,
    // so no reader of the owning double buffer is inside a ring while it is replaced.
    void setSonarConfig(const CRtdSonarConfig &oConfig)
    {
        std::unique_lock<std::recursive_mutex> oOuter;
        if (m_poOuterLock)
            oOuter = std::unique_lock<std::recursive_mutex>(*m_poOuterLock);
        CRtdBufferLock oLock(*this);
        // The configuration's inequality leaves the head count out; a change of it alone
        // must still rebuild the rings, or the second head's datagrams have nowhere to go.
        if (!(oConfig != m_oSonarConfig) && oConfig.getNumHeads() == m_oSonarConfig.getNumHeads())
            return;
        m_oSonarConfig = oConfig;
        const unsigned nHeads = std::min(oConfig.getNumHeads(), kMaxHeads);
        if (nHeads == m_nNumHeads || nHeads == 0)
            return;
        deleteRings();
        m_nNumHeads = nHeads;
        createRings();
    }

    // The record nIndex positions after the oldest of head nHead; null past the newest or
    // when the head has no ring.
    T *getRecord(unsigned nHead, unsigned nIndex) const
    {
        const CRing *poRing = ring(nHead);
        return poRing ? poRing->getAt(nIndex) : nullptr;
    }

    unsigned getNumHeads() const { return m_nNumHeads; }
    unsigned getCurrentHead() const { return m_nCurrentHead; }
    unsigned getRingCapacity() const { return m_nCapacity; }
    bool areRingsCreated() const { return m_bRingsCreated; }
    const CRtdSonarConfig &getSonarConfig() const { return m_oSonarConfig; }

    // The owning double buffer's read lock, taken before the half's own by a ring rebuild.
    void setOuterLock(std::recursive_mutex *poLock) { m_poOuterLock = poLock; }

protected:
    class CRing : public CRtdRingBuffer<T>
    {
    public:
        using CRtdRingBuffer<T>::CRtdRingBuffer;
        using CRtdRingBuffer<T>::deleteRecords;
        using CRtdRingBuffer<T>::deleteRecordsInOrder;
    };

    CRing *ring(unsigned nHead) const
    {
        return m_bRingsCreated && nHead < m_nNumHeads ? m_apoRings[nHead].get() : nullptr;
    }

    // Keeps the datagram in a record of head nHead: a new record while the ring fills, the
    // oldest one (its datagram freed) once it is full. Answers the record's set, or true
    // when the head has no ring or nothing could be kept.
    bool storeRecord(void *pData, unsigned nLen, unsigned nHead)
    {
        bool bResult = true;
        guardedVoid(RTD_SITE, [&] {
            CRtdBufferLock oLock(*this);
            CRing *poRing = ring(nHead);
            if (!poRing)
                return;
            T *r = nullptr;
            if (poRing->isFull()) {
                r = poRing->getOldest();
                r->reset();
            } else {
                r = new T;
            }
            bResult = r->set(pData, nLen);
            r->m_nConsumerBits = 0;
            poRing->add(r);
            m_nCurrentHead = nHead;
            recordKept(*r);
        });
        return bResult;
    }

    // The frame of a buffer dump: title, head, size and capacity of the current head's
    // ring, fLines, an empty line; under the guard and the lock.
    template <typename F>
    void dumpHeadRing(F &&fLines)
    {
        if (!m_poLogger)
            return;
        guardedVoid(RTD_SITE, [&] {
            CRtdBufferLock oLock(*this);
            const CRing *poRing = ring(getCurrentHead());
            dumpTitle("\n*RTD: %-13.13s: Buffer", 0, false);
            writeLine("\n Head Number:       %9u", getCurrentHead() + 1);
            writeLine("\n Number of Heads:   %9u", getNumHeads());
            m_poLogger->log("\n");
            writeLine("\n Buf Size:          %9u", poRing ? poRing->getCount() : 0u);
            writeLine("\n Buf Cap:           %9u", poRing ? poRing->getCapacity() : 0u);
            fLines(poRing);
            m_poLogger->log("\n");
        });
    }

    // The frame of a record dump of the current head: nothing past its newest record; else
    // the title and head lines, fLines, an empty line; under the guard and the lock.
    template <typename F>
    void dumpHeadRecord(unsigned nIndex, F &&fLines)
    {
        if (!m_poLogger)
            return;
        guardedVoid(RTD_SITE, [&] {
            CRtdBufferLock oLock(*this);
            const T *r = getRecord(getCurrentHead(), nIndex);
            if (!r)
                return;
            dumpTitle("\n*RTD: %-13.13s: Record: %u", nIndex, true);
            writeLine("\n Head Number:         %9u", getCurrentHead() + 1);
            writeLine("\n Number of Heads:     %9u", getNumHeads());
            m_poLogger->log("\n");
            fLines(*r);
            m_poLogger->log("\n");
        });
    }

    // Called under the lock after a record took a datagram and joined its ring.
    virtual void recordKept(T &) {}

    template <typename F>
    bool anyRecord(F &&f) const
    {
        for (unsigned h = 0; h < kMaxHeads; ++h)
            for (unsigned i = 0; T *r = getRecord(h, i); ++i)
                if (f(*r))
                    return true;
        return false;
    }

private:
    void createRings()
    {
        if (m_bRingsCreated)
            return;
        for (unsigned h = 0; h < m_nNumHeads; ++h)
            m_apoRings[h].reset(new CRing(m_nCapacity));
        m_bRingsCreated = true;
    }

    void deleteRings()
    {
        for (auto &poRing : m_apoRings) {
            if (poRing)
                poRing->deleteRecordsInOrder();
            poRing.reset();
        }
        m_bRingsCreated = false;
    }

    std::unique_ptr<CRing> m_apoRings[kMaxHeads];
    uint32_t m_nCapacity;
    uint32_t m_nNumHeads;
    bool m_bRingsCreated = false;
    uint32_t m_nCurrentHead = 0;
    CRtdSonarConfig m_oSonarConfig;
    std::recursive_mutex *m_poOuterLock = nullptr;
};
