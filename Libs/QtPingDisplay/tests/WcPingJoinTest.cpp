/*
 * Tests joinWaterColumnPing, which takes the datagrams in half A of a water column double buffer,
 * passes them through a CQtWcFragmentMap and returns one joined datagram per head. SFixture owns
 * the buffer and the map; its fill() must run first, since the datagrams reach half A only when a
 * following ping swaps the halves. The tests then check handOver(), the two head datagrams, the
 * logged line and that the map is left empty.
 */
#include "PingBytes.h"
#include "PingTestUtil.h"
#include "RtdMwcSplit.h"
#include "RtdPingDgmBuilder.h"

#include "QtPingDisplay/QtWcFragmentMap.h"
#include "QtPingDisplay/QtWcPingJoin.h"
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RealTimeDisplay/RtdSonarConfig.h"
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"
#include "RealTimeDisplay/RtdWaterColBuffer.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

using namespace rtdtest;

namespace {

// The nanoseconds derive from the counter alone, so both heads of ping 1 carry 1000 and ping 2
// carries 2000: heads of one ping share a stamp, and successive pings do not.
SMwc headPing(uint16_t nCounter, uint8_t nHead, uint8_t nVersion = 2)
{
    SMwc a = makeMwcPing(10, 30, nCounter, nVersion);
    a.nHeadIndex = nHead;
    a.nHeadMark = 2;
    a.h.nNanoSeconds = nCounter * 1000u;
    return a;
}

// A buffer whose half A holds the given partitions of ping 1: a second ping's first datagram
// swaps the halves.
struct SFixture {
    CRtdWaterColDoubleBuffer oBuffer{20, "PD0_WCD_BUF", nullptr, 0x10};
    CQtWcFragmentMap oMap;

    // The head count is set before any datagram is stored, because the buffer lays out its rings
    // by it.
    explicit SFixture(unsigned nHeads)
    {
        CRtdSonarConfig oConfig;
        oConfig.m_nHeadCount = nHeads;
        oBuffer.setSonarConfig(oConfig);
    }
    void fill(const std::vector<Bytes> &aDatagrams, uint8_t nVersion = 2)
    {
        for (const Bytes &d : aDatagrams)
            storeCopy(oBuffer, d);
        // Without this datagram of ping 2 the partitions just stored would not be in half A, where
        // the join looks for them.
        storeCopy(oBuffer, buildMwcParts(headPing(2, 0, nVersion), 1).front());
    }
};

} // namespace

// A missing partition stops the hand-over, but a missing second head does not: head 0 alone of two
// is still handed over, with oHead2 empty.
TEST(WcPingJoin, HeadsOfHalfAJoinOrHandNothingOver)
{
    const Bytes oHead0 = buildMwc(headPing(1, 0));
    const Bytes oHead1 = buildMwc(headPing(1, 1));
    const std::vector<Bytes> aHead0 = splitMwc(oHead0, 3);
    const std::vector<Bytes> aHead1 = splitMwc(oHead1, 2);
    struct SCase {
        const char *szName;
        unsigned nHeads;
        std::vector<Bytes> aIn;
        bool bHandOver;
        bool bHead2;
        const char *szLine;
    };
    const SCase aCases[] = {
        {"one head, one part", 1, {oHead0}, true, false, "MWC OK"},
        {"one head, three parts", 1, aHead0, true, false, "MWC OK"},
        {"two heads",
         2,
         {aHead0[0], aHead0[1], aHead0[2], aHead1[0], aHead1[1]},
         true,
         true,
         "MWC OK"},
        {"parts 1 and 3 of 3",
         1,
         {aHead0[0], aHead0[2]},
         false,
         false,
         "Faulty MWC, missing fragments"},
        {"head 0 alone of two", 2, aHead0, true, false, "MWC OK"},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        // Must exist before the join runs, to catch the line it logs.
        pingtest::CLogCapture oLog("CQtPingDisplayInterface");
        SFixture f(c.nHeads);
        f.fill(c.aIn);
        const SWcJoinedPing oPing = joinWaterColumnPing(f.oBuffer, f.oMap);
        EXPECT_EQ(oPing.handOver(), c.bHandOver);
        if (c.bHandOver) {
            EXPECT_EQ(oPing.oHead1, joinedForm(oHead0));
        }
        EXPECT_EQ(oPing.oHead2.isEmpty(), !c.bHead2);
        if (c.bHead2) {
            EXPECT_EQ(oPing.oHead2, joinedForm(oHead1));
        }
        EXPECT_TRUE(oLog.contains(c.szLine));
        // Holds for the faulty case too: partitions 1 and 3 of an incomplete set are dropped after
        // the join, so they cannot join with those of a later ping.
        EXPECT_EQ(f.oMap.size(), 0u);
    }
}

// Version 1 partitions of one ping with differing time stamps are not one set.
TEST(WcPingJoin, VersionOnePartsOfDifferingTimesAreFaulty)
{
    pingtest::CLogCapture oLog("CQtPingDisplayInterface");
    SFixture f(1);
    std::vector<Bytes> aParts = splitMwc(buildMwc(headPing(1, 0, 1)), 3);
    for (size_t i = 0; i < aParts.size(); ++i) {
        // Stamps of 0, 7 and 14 ns within the same ping.
        const uint32_t nNs = uint32_t(i) * 7;
        std::memcpy(&aParts[i][CQtWcFragmentMap::kNanoSecondsAt], &nNs, 4);
    }
    // The ping that swaps the halves is built as version 1 too, like the partitions before it.
    f.fill(aParts, 1);
    const SWcJoinedPing oPing = joinWaterColumnPing(f.oBuffer, f.oMap);
    EXPECT_FALSE(oPing.handOver());
    EXPECT_TRUE(oLog.contains("Faulty MWC"));
    EXPECT_EQ(f.oMap.size(), 0u);
}

// With nothing stored there has been no swap either; the join must cope with a half that holds no
// ping.
TEST(WcPingJoin, EmptyBufferHandsNothingOver)
{
    SFixture f(1);
    EXPECT_FALSE(joinWaterColumnPing(f.oBuffer, f.oMap).handOver());
}
// A sounder description that changes only the head count gives the halves a ring per head.
TEST(WcPingJoin, HeadCountChangeAloneRebuildsTheRings)
{
    SFixture f(1);
    CRtdSonarConfig oTwo;
    oTwo.m_nHeadCount = 2;
    // The fixture has already configured one head, so this second call differs from the first in
    // the head count only.
    f.oBuffer.setSonarConfig(oTwo);
    f.fill({buildMwc(headPing(1, 0)), buildMwc(headPing(1, 1))});
    // Held to the end of the test, so poHalf is read only under the lock.
    CRtdDoubleBuffer::CReadLock oLock(f.oBuffer);
    auto *poHalf = dynamic_cast<CRtdWaterColBuffer *>(oLock.getBuffer(CRtdDoubleBuffer::eBufferA));
    ASSERT_NE(poHalf, nullptr);
    EXPECT_EQ(poHalf->getNumHeads(), 2u);
    // Heads count from 0 here, so index 1 is the second head, whose single datagram must have
    // landed in its own ring.
    EXPECT_EQ(poHalf->getNumRecords(1), 1u);
}
