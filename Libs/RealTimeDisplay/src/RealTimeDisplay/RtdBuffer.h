#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "RealTimeDisplay/RtdGuard.h"
#include "RealTimeDisplay/RtdRefusals.h"

namespace gcn {
class ILogger;
}

// Debug flags shared by every buffer.
enum ERtdDebugFlags : uint32_t {
    RTD_DBG_LOGDATA = 0x01,
    RTD_DBG_DUMP_BUFFER = 0x02,
    RTD_DBG_DUMP_RECORD = 0x04,
    RTD_DBG_REFUSALS = 0x10,
    RTD_DBG_CSV = 0x80,
};

class CRtdBuffer;

// Holds the buffer's lock for a scope, so an exception cannot leave it locked.
class CRtdBufferLock
{
public:
    explicit CRtdBufferLock(CRtdBuffer &oBuffer);
    ~CRtdBufferLock();
    CRtdBufferLock(const CRtdBufferLock &) = delete;
    CRtdBufferLock &operator=(const CRtdBufferLock &) = delete;

private:
    CRtdBuffer &m_oBuffer;
};

// Base of every real-time buffer: its name, logger, debug flags, newest time, store
// counter and recursive mutex, plus the framing checks of both datagram forms.
class CRtdBuffer
{
public:
    CRtdBuffer(const char *szName, gcn::ILogger *poLogger, int nDebugFlags);
    virtual ~CRtdBuffer();
    CRtdBuffer(const CRtdBuffer &) = delete;
    CRtdBuffer &operator=(const CRtdBuffer &) = delete;

    virtual void clear();
    virtual void dump() {}
    virtual bool isDirty(unsigned nLast);
    // False when one of the buffer's records took the bytes over; see each buffer.
    virtual bool store(void *pData, long nLen);
    virtual unsigned getNumRecords(unsigned nHead) { return 0; }
    virtual void logData(const char *szFormat, ...);

    virtual bool isLegacyDgm(char cType, const void *pData, unsigned nLen);
    virtual bool isNdfDgm(const char *szType, const void *pData, unsigned nLen);
    virtual bool checkNdfHeaderWord(unsigned nValue, const void *pData, unsigned nLen);
    virtual bool checkLegacyChecksum(const void *pData, int nLen);
    virtual bool checkNdfLength(const void *pData, int nLen);

    void lock();
    void unlock();
    void setName(const char *szName);
    const char *getName() const { return m_pszName ? m_pszName : ""; }

    uint32_t getLastTime() const { return m_nLastTime; }
    uint32_t getStoreCount() const { return m_nStoreCount; }
    uint32_t getDebugFlags() const { return m_nDebugFlags; }

    // Integrity checks of the checksum or the repeated length; off unless asked for.
    void setCheckDgm(bool bCheck) { m_bCheckDgm = bCheck ? 1 : 0; }
    bool getCheckDgm() const { return m_bCheckDgm != 0; }

protected:
    static const char *const kBadFormat;
    static const char *const kBadChecksum;
    static const char *const kBadSize;

    // The refusal lines, with flag 0x10 and a logger only.
    // A datagram refused, in a few lines however many a peer sends (CRtdRefusals).
    void refuse(const char *szReason, const char *szWhat = "Buffer");
    // One printf-style line to the logger, when there is one.
    void writeLine(const char *szFormat, ...) const;
    void dumpTitle(const char *szFormat, unsigned nIndex, bool bIndexed) const;

    // Runs f under the buffers' guard (RtdGuard.h), with the buffer's lock held around f in
    // the Locked forms.
    template <typename R, typename F>
    R guarded(const SRtdSite &oSite, R fallback, F &&f) noexcept
    {
        return rtdGuarded(ERtdGuardLog::eBuffers, oSite, fallback, std::forward<F>(f));
    }
    template <typename F>
    void guardedVoid(const SRtdSite &oSite, F &&f) noexcept
    {
        guarded(oSite, 0, [&] {
            f();
            return 0;
        });
    }
    template <typename R, typename F>
    R guardedLocked(const SRtdSite &oSite, R fallback, F &&f) noexcept
    {
        return guarded(oSite, fallback, [&] {
            CRtdBufferLock oLock(*this);
            return f();
        });
    }
    template <typename F>
    void guardedLockedVoid(const SRtdSite &oSite, F &&f) noexcept
    {
        guardedVoid(oSite, [&] {
            CRtdBufferLock oLock(*this);
            f();
        });
    }

    // The framing checks of a store: the type and a minimum size, then, when asked for, the
    // checksum of a legacy datagram or the repeated length of a tagged one. Refuses the
    // datagram and answers false when one fails.
    bool acceptFraming(bool bIsType, bool bLegacy, const void *pData, unsigned nSize,
                       unsigned nMinSize);
    bool acceptLegacy(bool bIsType, const void *pData, unsigned nSize, unsigned nMinSize)
    {
        return acceptFraming(bIsType, true, pData, nSize, nMinSize);
    }
    bool acceptNdf(bool bIsType, const void *pData, unsigned nSize, unsigned nMinSize)
    {
        return acceptFraming(bIsType, false, pData, nSize, nMinSize);
    }

    char *m_pszName = nullptr;
    gcn::ILogger *m_poLogger = nullptr;
    uint32_t m_nDebugFlags = 0;
    uint32_t m_nLastTime = 0;
    uint32_t m_nStoreCount = 0;
    // Recursive: a reader holds it around calls that lock it again. A standard mutex, so
    // that the thread checker sees every hand-over.
    std::unique_ptr<std::recursive_mutex> m_poMutex;
    CRtdRefusals m_oRefusals;
    uint8_t m_bCheckDgm = 0;
};

inline CRtdBufferLock::CRtdBufferLock(CRtdBuffer &oBuffer) : m_oBuffer(oBuffer)
{
    m_oBuffer.lock();
}
inline CRtdBufferLock::~CRtdBufferLock() { m_oBuffer.unlock(); }
