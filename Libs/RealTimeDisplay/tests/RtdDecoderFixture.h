#pragma once

#include "RealTimeDisplay/RtdCCDDecoder.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RtdCapturingLogger.h"
#include "RtdDgmBuilder.h"
#include "RtdTestUtil.h"

#include <gtest/gtest.h>

namespace rtdtest {

// A ping of nBeams of one head of a two-head ping (receiver nRx), or of a one-head ping.
inline SMpdPing headPingOf(uint16_t nPing, uint8_t nRx, uint8_t nHeads, unsigned nBeams)
{
    SMpdPing p = makeMpdPing(nBeams, nPing);
    p.nRxIndex = nRx;
    p.nNumHeads = nHeads;
    p.h.nSeconds += nPing;
    return p;
}

// A depth buffer fed with builder datagrams, as the ping-display chain stores them.
struct RtdDepthFixture : ::testing::Test {
    // The CCD decoders of a process draw into one picture: each test starts from the empty one
    // a process starts with, not from the rows an earlier test of the process drew there.
    RtdDepthFixture()
    {
        CRtdCCDDecoder::getData()->resize(CRtdCCDDecoder::kRows, CRtdCCDDecoder::kCols, 0);
    }

    CRtdCapturingLogger oLog;
    CRtdDepthBuffer oDepth{10, "PD0_DPT_BUF", &oLog, 0x10, 1};

    void store(const SMpdPing &p) { storeCopy(oDepth, buildMpd(p)); }
    void storePing(uint16_t nPing, unsigned nBeams) { store(headPingOf(nPing, 0, 1, nBeams)); }
    // Both heads of a ping; it is published when the next ping's first datagram arrives.
    void storeDualPing(uint16_t nPing, unsigned nBeams1, unsigned nBeams2)
    {
        store(headPingOf(nPing, 0, 2, nBeams1));
        store(headPingOf(nPing, 1, 2, nBeams2));
    }
};

} // namespace rtdtest
