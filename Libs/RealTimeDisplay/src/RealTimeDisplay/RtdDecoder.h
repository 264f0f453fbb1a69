#pragma once

#include "RealTimeDisplay/RtdBuffer.h"

#include <cstdint>
#include <exception>

namespace gcn {
class ILogger;
}

// The consumer bit of each display kind; a display ORs its own into the records it decoded.
enum ERtdConsumerBit : uint32_t {
    RTD_CONSUMER_BEAM_INTENSITY = 0x1,
    RTD_CONSUMER_CCD = 0x2,
    RTD_CONSUMER_CROSS_TRACK = 0x4,
    RTD_CONSUMER_SCOPE = 0x10,
    RTD_CONSUMER_STAVE = 0x20,
    RTD_CONSUMER_SONAR_IMAGE = 0x40,
    RTD_CONSUMER_SVP = 0x80,
    RTD_CONSUMER_TIME_SERIES = 0x100,
    RTD_CONSUMER_WATERFALL = 0x200,
    RTD_CONSUMER_WATER_COLUMN = 0x400,
};

// Writes "***EXCEPTION***" (plus szSuffix and the reason) at WARN to the decoders' logger.
void rtdLogDecoderException(const SRtdSite &oSite, const char *szWhat, const char *szSuffix = "");

// Base of the decoders: turns the newest records of its buffers into a process-wide data
// object that a display or a ping-image worker draws. A display asks isDirty with its
// consumer bit and, when true, calls decode and reads the data object. Input buffers are
// assigned by the owner after construction and never owned.
class CRtdDecoder
{
public:
    // A logData line longer than this is cut.
    static constexpr unsigned kLogLineSize = 1008;

    CRtdDecoder(const char *szName, gcn::ILogger *poLogger, uint32_t nDebugFlags);
    virtual ~CRtdDecoder();
    CRtdDecoder(const CRtdDecoder &) = delete;
    CRtdDecoder &operator=(const CRtdDecoder &) = delete;

    virtual void reset() {}
    // True when the data object changed (a record was decoded or a reset is pending).
    virtual bool decode(uint32_t nConsumerBit, uint32_t nSelect)
    {
        m_bForce = 0;
        return false;
    }
    virtual bool isDirty(uint32_t nConsumerBit, uint32_t nSelect) { return false; }
    // Asks for a full redraw from the buffered records (honoured by the ping-image decoders).
    virtual void makeDirty() { m_bForce = 1; }
    virtual void dump() {}
    virtual void logData(const char *szFormat, ...);

    const char *getName() const { return m_pszName ? m_pszName : ""; }
    uint32_t getDebugFlags() const { return m_nDebugFlags; }
    void setDebugFlags(uint32_t nFlags) { m_nDebugFlags = nFlags; }

protected:
    // The dump frame: title, fLines (through writeLine), closing line; flag 0x02 only.
    template <typename F>
    void dumpWith(const char *szTitle, F &&fLines)
    {
        if (!(m_nDebugFlags & RTD_DBG_DUMP_BUFFER) || !m_poLogger)
            return;
        dumpHead(szTitle);
        fLines();
        writeText("\n");
    }
    void dumpHead(const char *szTitle) const;
    void writeLine(const char *szFormat, ...) const;
    void writeText(const char *szText) const;

    // Runs f under a catch-all guard: an exception is logged and fallback returned.
    template <typename R, typename F>
    static R guarded(const SRtdSite &oSite, R fallback, F &&f, const char *szSuffix = "") noexcept
    {
        try {
            return f();
        } catch (const std::exception &e) {
            rtdLogDecoderException(oSite, e.what(), szSuffix);
        } catch (...) {
            rtdLogDecoderException(oSite, nullptr, szSuffix);
        }
        return fallback;
    }
    template <typename F>
    static void guardedVoid(const SRtdSite &oSite, F &&f, const char *szSuffix = "") noexcept
    {
        guarded(
            oSite, 0,
            [&] {
                f();
                return 0;
            },
            szSuffix);
    }

    gcn::ILogger *m_poLogger;
    char *m_pszName = nullptr;
    CRtdRefusals m_oRefusals;
    uint32_t m_nDebugFlags;
    uint8_t m_bForce = 0;
};
