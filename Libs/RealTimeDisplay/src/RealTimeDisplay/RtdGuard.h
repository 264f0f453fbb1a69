#pragma once

#include <exception>

// The one guard of the real-time buffers: every public operation of a buffer or double
// buffer runs its body through rtdGuarded, so that an exception raised inside it is logged
// and answered with the operation's default instead of reaching the caller's thread.

// Where a guarded operation ran, for the warning that a caught exception leaves.
struct SRtdSite {
    const char *szFile;
    int nLine;
    const char *szFunc;
};
#define RTD_SITE (SRtdSite{__FILE__, __LINE__, __func__})

// The log4cplus logger a guarded operation warns on.
enum class ERtdGuardLog {
    eBuffers,       // "RTDPINGDISP_BUF"
    eDoubleBuffers, // "RTDDOUBLEBUF"
};

// Writes "***EXCEPTION***", and the exception's text when there is one, at WARN with the site.
void rtdLogException(ERtdGuardLog eLog, const SRtdSite &oSite, const char *szWhat) noexcept;

// Runs f under a catch-all guard: an exception is logged and fallback returned.
template <typename R, typename F>
R rtdGuarded(ERtdGuardLog eLog, const SRtdSite &oSite, R fallback, F &&f) noexcept
{
    try {
        return f();
    } catch (const std::exception &e) {
        rtdLogException(eLog, oSite, e.what());
    } catch (...) {
        rtdLogException(eLog, oSite, nullptr);
    }
    return fallback;
}

// A store length as the buffers read it: a negative one counts as none, and a datagram
// never counts as longer than the framing checks can take.
inline unsigned rtdStoreLength(long nLen)
{
    return nLen < 0 ? 0u : (nLen > 0x7FFFFFFFL ? 0x7FFFFFFFu : static_cast<unsigned>(nLen));
}
