#pragma once

#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RtdDgmBuilder.h"

#include <cstring>
#include <new>
#include <string>

namespace rtdtest {

// A copy as the ping-display chain hands it to the buffers (a block of the datagram pool).
inline void *poolCopy(const Bytes &d) { return CRtdDatagramPool::copy(d.data(), d.size()); }

// Stores a pooled copy and gives it back unless a record kept it; returns store's answer.
template <typename B>
bool storeCopy(B &oBuffer, const Bytes &d)
{
    void *p = poolCopy(d);
    const bool bCallerOwns = oBuffer.store(p, long(d.size()));
    if (bCallerOwns)
        CRtdDatagramPool::release(p);
    return bCallerOwns;
}

// The four refusal lines for a buffer name and reason.
inline std::string refusalText(const char *szName, const char *szReason)
{
    char szLine[64];
    std::snprintf(szLine, sizeof szLine, "\n*RTD: %-13.13s: Buffer", szName);
    return std::string("\n") + szLine + "\n" + szReason;
}

constexpr const char *kBadFormat = "\n BAD FORMAT: Datagram Discarded.";
constexpr const char *kBadChecksum = "\n BAD CHECKSUM: Datagram Discarded.";

} // namespace rtdtest
