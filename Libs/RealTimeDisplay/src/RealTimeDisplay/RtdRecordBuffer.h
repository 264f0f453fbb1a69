#pragma once

#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdBuffer.h"
#include "RealTimeDisplay/RtdRingBuffer.h"

#include <utility>

// A buffer that keeps its records of type T in one ring. What every such buffer does the
// same way lives here: emptying, the dirty check by store count, the dump frame, and the
// choice of the record the next datagram goes to. A concrete buffer keeps its checks, its
// field reads and its dump lines.
template <typename T>
class CRtdRecordBuffer : public CRtdBuffer, public CRtdRingBuffer<T>
{
public:
    CRtdRecordBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger,
                     int nDebugFlags)
        : CRtdBuffer(szName, poLogger, nDebugFlags), CRtdRingBuffer<T>(nCapacity)
    {}
    ~CRtdRecordBuffer() override { this->deleteRecordsInOrder(); }

    void clear() override
    {
        guardedLockedVoid(RTD_SITE, [&] { clearLocked(); });
    }

    // True when the buffer stored since the reader saw store count nLast.
    bool isDirty(unsigned nLast) override
    {
        return guardedLocked(RTD_SITE, false, [&] { return nLast != m_nStoreCount; });
    }

    void dump() override
    {
        if (m_nDebugFlags & RTD_DBG_DUMP_RECORD)
            dumpRecord(this->getCount() - 1);
        if (m_nDebugFlags & RTD_DBG_DUMP_BUFFER)
            dumpBuffer();
    }

    // The ring's size and capacity; buffers with ranges to show add their lines.
    virtual void dumpBuffer()
    {
        dumpRing("\n Buf Size:    % 9u", "\n Buf Cap:     % 9u", [] {});
    }

    // The record's title; buffers with fields to show add their lines.
    virtual void dumpRecord(unsigned nIndex)
    {
        dumpRecordWith(nIndex, [](T &) {});
    }

protected:
    // Empties the ring; called under the lock. Buffers with more state reset it as well.
    virtual void clearLocked()
    {
        CRtdBuffer::clear();
        this->deleteRecords();
    }

    // The dirty check of the buffers read by consumer bits: some record lacks one of nBits.
    bool lacksConsumerBits(unsigned nBits)
    {
        return guardedLocked(RTD_SITE, false, [&] {
            for (uint32_t i = 0; i < this->getCount(); ++i)
                if ((this->getAt(i)->m_nConsumerBits & nBits) != nBits)
                    return true;
            return false;
        });
    }

    // The record the next datagram goes to: the oldest, emptied, once the ring is full, else
    // a new one built from aArgs. The caller fills it and adds it.
    template <typename... A>
    T *nextRecord(A &&...aArgs)
    {
        if (!this->isFull())
            return new T(std::forward<A>(aArgs)...);
        T *r = this->getOldest();
        r->reset();
        return r;
    }

    // The frame of a buffer dump: the title, the size and capacity lines in the buffer's
    // formats, fLines, an empty line; under the guard and the lock.
    template <typename F>
    void dumpRing(const char *szSize, const char *szCap, F &&fLines)
    {
        if (!m_poLogger)
            return;
        guardedLockedVoid(RTD_SITE, [&] {
            dumpTitle("\n*RTD: %-12.12s: Buffer", 0, false);
            writeLine(szSize, this->getCount());
            writeLine(szCap, this->getCapacity());
            fLines();
            m_poLogger->log("\n");
        });
    }

    // The frame of a record dump: nothing past the newest record; else the title, fLines
    // and, unless bEndLine is false, an empty line; under the guard and the lock.
    template <typename F>
    void dumpRecordWith(unsigned nIndex, F &&fLines, bool bEndLine = true)
    {
        if (!m_poLogger)
            return;
        guardedLockedVoid(RTD_SITE, [&] {
            T *r = this->getAt(nIndex);
            if (!r)
                return;
            dumpTitle("\n*RTD: %-12.12s: Record: %u", nIndex, true);
            fLines(*r);
            if (bEndLine)
                m_poLogger->log("\n");
        });
    }
};
