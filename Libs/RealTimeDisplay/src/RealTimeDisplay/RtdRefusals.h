#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace gcn {
class ILogger;
}
class CRefusalLog;

// The datagrams a buffer or decoder refuses, written to its logger in a few lines however
// many a peer sends: the first ten of each reason, then their count once a minute, when the
// flood ends and at close. Safe from any thread; the logger must outlive it.
class CRtdRefusals
{
public:
    CRtdRefusals();
    ~CRtdRefusals();
    CRtdRefusals(const CRtdRefusals &) = delete;
    CRtdRefusals &operator=(const CRtdRefusals &) = delete;

    // "\n", "\n*RTD: <name>: <szWhat>", "\n" and szReason (a text that lives as long as the
    // program), with " (N times)" when the line stands for more than one. With the debug
    // flags of a full trace (logData on), where each datagram has its line anyway, every
    // refusal is written.
    void refuse(gcn::ILogger *poLogger, uint32_t nDebugFlags, const char *szName,
                const char *szWhat, const char *szReason);

private:
    void write(const char *szWhat, const char *szReason, int nCount) const;

    // The receiving thread sets them; the counts held are told from the thread that drives
    // the log, so they, and each block written, are taken under the lock.
    mutable std::mutex m_oMutex;
    gcn::ILogger *m_poLogger = nullptr;
    char m_szName[16] = {};
    std::unique_ptr<CRefusalLog> m_ptrLog;
};
