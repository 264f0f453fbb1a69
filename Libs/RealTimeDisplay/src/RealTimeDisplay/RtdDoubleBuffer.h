#pragma once

#include "RealTimeDisplay/RtdBuffer.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

// A pair of halves for pings that arrive as several large datagrams: the writer fills half
// B while readers read the previous, complete ping in half A. A new ping swaps the halves.
//
// Every operation on a half runs under the read lock, and readers reach a half only through
// a CReadLock, which holds that lock for its whole life: no reader can see a half that the
// writer is swapping, clearing or filling.
class CRtdDoubleBuffer
{
public:
    // A fixed type: a caller may pass any selector, and only 0 and 1 reach a half.
    enum EBuffer : int { eBufferA = 0, eBufferB = 1 };

    // Holds the read lock from construction to destruction, on one thread.
    class CReadLock
    {
    public:
        explicit CReadLock(CRtdDoubleBuffer &oOwner);
        ~CReadLock();
        CReadLock(const CReadLock &) = delete;
        CReadLock &operator=(const CReadLock &) = delete;

        // Half A or B; null for any other selector.
        CRtdBuffer *getBuffer(EBuffer e) const;

    private:
        CRtdDoubleBuffer &m_oOwner;
    };

    // The halves are owned by the derived class.
    CRtdDoubleBuffer(CRtdBuffer *poA, CRtdBuffer *poB);
    virtual ~CRtdDoubleBuffer();
    CRtdDoubleBuffer(const CRtdDoubleBuffer &) = delete;
    CRtdDoubleBuffer &operator=(const CRtdDoubleBuffer &) = delete;

    virtual void clear(EBuffer e);
    virtual void dump(EBuffer e);
    // The half written last.
    virtual void dump();
    virtual bool isDirty(EBuffer e, unsigned nBits);
    // B's store; false when a record of B kept the datagram (the caller must not free it).
    virtual bool store(void *pData, long nLen);
    // The selected half's record counts of head 0 and head 1.
    virtual std::pair<uint32_t, uint32_t> getCounts(EBuffer e);
    // Exchanges A and B; returns false.
    virtual bool swap();

protected:
    // For a derived class whose halves are members, once they are built.
    void setHalves(CRtdBuffer *poA, CRtdBuffer *poB);
    std::recursive_mutex &readLock() { return m_oReadLock; }
    // For halves that are members: hands them over, names them "<name>_A" and "<name>_B",
    // and gives them the read lock to take before their own when they rebuild their rings.
    template <typename H>
    void attachHalves(H &oA, H &oB, const char *szName)
    {
        setHalves(&oA, &oB);
        const std::string strName(szName ? szName : "");
        oA.setName((strName + "_A").c_str());
        oB.setName((strName + "_B").c_str());
        oA.setOuterLock(&readLock());
        oB.setOuterLock(&readLock());
    }
    // Half A or B, null otherwise; only with the read lock held.
    CRtdBuffer *half(EBuffer e) const;
    // Runs f under the double buffers' guard (RtdGuard.h), with the read lock held around f
    // in the Locked form.
    template <typename R, typename F>
    static R guarded(const SRtdSite &oSite, R fallback, F &&f) noexcept
    {
        return rtdGuarded(ERtdGuardLog::eDoubleBuffers, oSite, fallback, std::forward<F>(f));
    }
    template <typename R, typename F>
    R guardedLocked(const SRtdSite &oSite, R fallback, F &&f) noexcept
    {
        return guarded(oSite, fallback, [&] {
            std::lock_guard<std::recursive_mutex> oLock(m_oReadLock);
            return f();
        });
    }

private:
    CRtdBuffer *m_poA;
    CRtdBuffer *m_poB;
    CRtdBuffer *m_poCurrent;
    // Recursive: a writer's ping change takes it around its own swap, clear and store.
    std::recursive_mutex m_oReadLock;
};
