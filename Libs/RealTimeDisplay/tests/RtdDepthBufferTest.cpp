/*
 * Feeds built depth datagrams to a ring buffer of depth records and checks which pings it
 * publishes, when, and with what contents. A single-head ping is published by its own datagram. A
 * head of a two-head ping stays in a pending record until a datagram of another ping, or a repeat
 * of the same receiver, pushes it out, so several tests store one more ping just for that.
 * Published records are read with getNewest() or getAt(), where index 0 is the oldest. Tests that
 * need another capacity or flag build their own buffer.
 */
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RtdCapturingLogger.h"
#include "RtdDgmBuilder.h"
#include "RtdTestUtil.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace rtdtest;

namespace {

// nRx counts from 0, so the two heads of one ping are nRx 0 and 1 with the same nPing and nHeads
// 2.
SMpdPing headPing(uint16_t nPing, uint8_t nRx, uint8_t nHeads, unsigned nBeams = 4)
{
    SMpdPing p = makeMpdPing(nBeams, nPing);
    p.nRxIndex = nRx;
    p.nNumHeads = nHeads;
    return p;
}

struct DepthBuffer : ::testing::Test {
    CRtdCapturingLogger oLog;
    // With a capacity of 3, a fourth ping already has to reuse a record. The last argument must be
    // 1 for the records to be filled; LegacyFlagPublishesWithoutFilling shows what 0 does.
    CRtdDepthBuffer oBuf{3, "PD0_DPT_BUF", &oLog, 0x10, 1};
};

} // namespace

TEST_F(DepthBuffer, SingleHeadPingIsPublishedAtOnce)
{
    SMpdPing p = headPing(5, 0, 1);
    // 1710504001 is 2024-03-15 12:00:01 UTC, so the time of day is 43201 s * 1000 + 999 ms =
    // 43201999. The nanoseconds are cut to milliseconds; rounding them would give 43202000.
    p.h.nSeconds = 1710504001;
    p.h.nNanoSeconds = 999999999;
    storeCopy(oBuf, buildMpd(p));
    ASSERT_EQ(oBuf.getCount(), 1u);
    EXPECT_EQ(oBuf.getStoreCount(), 1u);
    EXPECT_EQ(oBuf.getLastTime(), 1710504001u);
    const CRtdDepthRecord &r = *oBuf.getNewest();
    EXPECT_EQ(r.getNumHeads(), 1u);
    // getFirstHead() counts from 1, while getHead() counts from 0.
    EXPECT_EQ(r.getFirstHead(), 1u);
    EXPECT_EQ(r.getHead(0).nPingCounter, 5);
    EXPECT_EQ(r.getHead(0).nDate, 20240315u);
    EXPECT_EQ(r.getHead(0).nTime, 43201999u) << "depth records keep the millisecond part";
    EXPECT_EQ(r.m_nConsumerBits, 0u);
    EXPECT_FLOAT_EQ(r.getHead(0).fMetersPerSample, 1500.0f / 30000.0f);
}

TEST_F(DepthBuffer, DualHeadDatagramsJoinAndPublishWithTheNextPing)
{
    storeCopy(oBuf, buildMpd(headPing(7, 0, 2)));
    storeCopy(oBuf, buildMpd(headPing(7, 1, 2, 6)));
    // Even with both heads present the ping is not published yet, and the store count leaves it
    // out too.
    EXPECT_EQ(oBuf.getCount(), 0u);
    EXPECT_EQ(oBuf.getStoreCount(), 0u);
    storeCopy(oBuf, buildMpd(headPing(8, 0, 2)));
    ASSERT_EQ(oBuf.getCount(), 1u);
    EXPECT_EQ(oBuf.getStoreCount(), 1u);
    const CRtdDepthRecord &r = *oBuf.getNewest();
    EXPECT_EQ(r.getNumHeads(), 2u);
    EXPECT_EQ(r.getNumBeams(), 10u);
    // 9 is neither a head nor a beam expected here, so an output that was left unwritten fails the
    // checks.
    unsigned h = 9, j = 9;
    // Beam numbers run on across the heads: head 0 has beams 0 to 3, so beam 5 is beam 5 - 4 = 1
    // of head 1. Number 10 is one past the last beam and gives head 0, beam 0.
    r.getBeamIndex(5, h, j);
    EXPECT_EQ(h, 1u);
    EXPECT_EQ(j, 1u);
    r.getBeamIndex(10, h, j);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(j, 0u);
    EXPECT_EQ(r.m_bDualHead, 1);
}

TEST_F(DepthBuffer, SameReceiverTwiceStartsANewPing)
{
    storeCopy(oBuf, buildMpd(headPing(7, 0, 2)));
    // Receiver 0 is already filled, so this datagram cannot be the missing head. It publishes the
    // first one as a ping of one head and becomes pending itself, which is why the count is 1 and
    // not 2.
    storeCopy(oBuf, buildMpd(headPing(7, 0, 2)));
    ASSERT_EQ(oBuf.getCount(), 1u);
    EXPECT_EQ(oBuf.getNewest()->getNumHeads(), 1u);
}

TEST_F(DepthBuffer, HeadsItCannotPlaceAreBadFormatAndLeaveThePendingPing)
{
    struct SCase {
        const char *szName;
        uint8_t nNumHeads, nRxIndex;
    } const aCases[] = {
        {"three heads", 3, 1},
        {"255 heads", 255, 1},
        {"two heads, receiver 2", 2, 2},
        {"two heads, receiver 200", 2, 200},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CRtdCapturingLogger oCaseLog;
        CRtdDepthBuffer b(3, "PD0_DPT_BUF", &oCaseLog, 0x10, 1);
        storeCopy(b, buildMpd(headPing(7, 0, 2)));
        SMpdPing p = headPing(7, c.nRxIndex, c.nNumHeads);
        // The depth of 99 marks the refused datagram: had any of its beams reached the pending
        // record, the bound of 51 below would fail.
        for (SMpdBeam &oBeam : p.aBeams)
            oBeam.fDepth = 99.0f;
        storeCopy(b, buildMpd(p));
        EXPECT_EQ(oCaseLog.text(), refusalText("PD0_DPT_BUF", kBadFormat));
        EXPECT_EQ(b.getCount(), 0u) << "the first head stays pending";

        // This single-head ping publishes the pending ping 7 and then itself, hence two records at
        // once.
        storeCopy(b, buildMpd(headPing(8, 0, 1)));
        ASSERT_EQ(b.getCount(), 2u);
        EXPECT_EQ(b.getStoreCount(), 2u);
        // The refused datagram must not make the ring list one record twice; clear() would then
        // delete it twice.
        EXPECT_NE(b.getAt(0), b.getAt(1));
        const CRtdDepthRecord &r = *b.getAt(0);
        EXPECT_EQ(r.getHead(0).nPingCounter, 7);
        EXPECT_EQ(r.getNumHeads(), 1u);
        EXPECT_EQ(r.getHead(0).nRxIndex, 0);
        for (unsigned j = 0; j < 4; ++j)
            EXPECT_LT(r.getDepth(0, j), 51.0f) << "beam " << j << " written by the refused one";
        b.clear(); // deletes each record once
        EXPECT_EQ(b.getCount(), 0u);
    }
}

TEST_F(DepthBuffer, NonZeroByte27ChangesNothing)
{
    SMpdPing p = headPing(1, 0, 1);
    p.nByte27 = 1;
    storeCopy(oBuf, buildMpd(p));
    EXPECT_EQ(oBuf.getCount(), 0u);
    // Unlike an impossible head count, this datagram is dropped without a log line, and its time
    // is not taken over either.
    EXPECT_EQ(oBuf.getLastTime(), 0u);
    EXPECT_TRUE(oLog.lines().empty());
}

TEST_F(DepthBuffer, BeamsBeyondCapacityOrDatagramAreSkipped)
{
    storeCopy(oBuf, buildMpd(makeMpdPing(1500)));
    const CRtdDepthRecord &r = *oBuf.getNewest();
    // The header keeps the count of the datagram although the record holds only 1200 beams of a
    // head. Beam 1199 is the last one stored, and reading beam 1200 gives 0.
    EXPECT_EQ(r.getHead(0).nNumBeams, 1500u);
    EXPECT_NE(r.getDetectionType(0, 1199), 0);
    EXPECT_EQ(r.getDepth(0, 1200), 0.0f);

    // Cut inside entry 10: entries 0 to 9 only.
    Bytes d = buildMpd(makeMpdPing(20, 2));
    // An entry takes 44 bytes, so ten whole entries and 20 bytes of the next one remain of a ping
    // built with 20 beams.
    d.resize(CRtdDepthBuffer::kFixedSize + 44 * 10 + 20);
    storeCopy(oBuf, d);
    const CRtdDepthRecord &c = *oBuf.getNewest();
    EXPECT_EQ(c.getHead(0).nPingCounter, 2);
    EXPECT_NE(c.getDetectionType(0, 9), 0);
    EXPECT_EQ(c.getDetectionType(0, 10), 0);
    EXPECT_FALSE(c.isValidBeam(0, 10));
}

TEST_F(DepthBuffer, ShorterThanTheFixedBlockIsBadFormat)
{
    Bytes d = buildMpd(makeMpdPing(0));
    // The fixed block alone is the shortest accepted datagram and gives a ping without beams; one
    // byte less is refused and leaves the count at 1.
    d.resize(CRtdDepthBuffer::kFixedSize);
    storeCopy(oBuf, d);
    EXPECT_EQ(oBuf.getCount(), 1u);
    EXPECT_TRUE(oLog.lines().empty());
    d.resize(CRtdDepthBuffer::kFixedSize - 1);
    storeCopy(oBuf, d);
    EXPECT_EQ(oBuf.getCount(), 1u);
    EXPECT_EQ(oLog.text(), refusalText("PD0_DPT_BUF", kBadFormat));
}

TEST_F(DepthBuffer, DetectionClasses)
{
    // Type 0 takes its class from the method: 1 gives 1, 2 gives 2 and 3 gives none. Type 1 gives
    // class 3 at quality 99 but none at 100, and type 2 gives none. A beam is valid exactly when
    // its class is not 0.
    struct SCase {
        uint8_t nType, nMethod, nQuality;
        int32_t nClass;
    } const aCases[]
        = {{0, 1, 0, 1}, {0, 2, 0, 2}, {0, 3, 0, 0}, {1, 1, 99, 3}, {1, 1, 100, 0}, {2, 1, 0, 0}};
    SMpdPing p = makeMpdPing(0);
    for (const SCase &c : aCases) {
        SMpdBeam b;
        b.nType = c.nType;
        b.nMethod = c.nMethod;
        b.nQuality = c.nQuality;
        p.aBeams.push_back(b);
    }
    storeCopy(oBuf, buildMpd(p));
    const CRtdDepthRecord &r = *oBuf.getNewest();
    for (unsigned j = 0; j < std::size(aCases); ++j) {
        EXPECT_EQ(r.getDetectionType(0, j), aCases[j].nClass) << j;
        EXPECT_EQ(r.isValidBeam(0, j), aCases[j].nClass != 0) << j;
    }
}

TEST_F(DepthBuffer, ComputedValuesAndNadir)
{
    SMpdPing p = makeMpdPing(0);
    p.fRefOffset = 0.5f;
    p.fTxDepth = 3.0f;
    // The depths become 30, 42, 39 and 41. Beams 2 and 3 are both 1 from the middle, which makes
    // the tie for the nadir beam.
    for (float fAcross : {-10.0f, 2.0f, -1.0f, 1.0f}) {
        SMpdBeam b;
        b.fAcross = fAcross;
        b.fDepth = 40.0f + fAcross;
        p.aBeams.push_back(b);
    }
    storeCopy(oBuf, buildMpd(p));
    CRtdDepthRecord &r = *oBuf.getNewest();
    unsigned h = 9, j = 9;
    r.getNadirBeam(h, j);
    EXPECT_EQ(j, 2u) << "first of the equally near beams";
    // 30 less the reference offset of 0.5 is 29.5, and less the transducer depth of 3 it is 26.5.
    EXPECT_FLOAT_EQ(r.getComputedDepth(0, 0), 29.5f);
    EXPECT_FLOAT_EQ(r.getDepthBelowTransducer(0, 0), 26.5f);
    float a = 0, b = 0;
    r.getRangeComputedAcross(a, b, true);
    EXPECT_FLOAT_EQ(a, 0.0f) << "the absolute range starts at 0";
    EXPECT_FLOAT_EQ(b, 10.0f);
    // This range is over the depths as stored, 30 to 42, without the reference offset taken off.
    oBuf.getRangeDepth(a, b);
    EXPECT_FLOAT_EQ(a, 30.0f);
    EXPECT_FLOAT_EQ(b, 42.0f);
    // The centre goes by beam number and not by across distance: of four beams it is the lower of
    // the two middle ones.
    r.getCenterBeam(h, j);
    EXPECT_EQ(j, 1u);
}

TEST_F(DepthBuffer, RefilledRecordIsNeverNewToAConsumer)
{
    for (uint16_t n = 1; n <= 3; ++n)
        storeCopy(oBuf, buildMpd(headPing(n, 0, 1)));
    // Marks each published record as already seen by the consumer of bit 0x4.
    for (uint32_t i = 0; i < oBuf.getCount(); ++i)
        oBuf.getAt(i)->m_nConsumerBits |= 0x4;
    // A dual-head datagram on a full ring reuses the oldest record and keeps it pending.
    storeCopy(oBuf, buildMpd(headPing(4, 0, 2)));
    // The pending ping is not counted, and no record still listed may have lost the bit, or the
    // consumer would take a half-filled record for a new ping.
    EXPECT_EQ(oBuf.getStoreCount(), 3u);
    for (uint32_t i = 0; i < oBuf.getCount(); ++i)
        EXPECT_EQ(oBuf.getAt(i)->m_nConsumerBits & 0x4, 0x4u) << i;
    storeCopy(oBuf, buildMpd(headPing(5, 0, 1)));
    // Ping 5 publishes the pending ping 4 and then itself: 3 + 2 = 5.
    EXPECT_EQ(oBuf.getStoreCount(), 5u);
    EXPECT_EQ(oBuf.getAt(1)->getHead(0).nPingCounter, 4);
    EXPECT_EQ(oBuf.getNewest()->getHead(0).nPingCounter, 5);
}

TEST(DepthBufferReuse, RefilledRecordKeepsNothingOfTheEarlierPing)
{
    CRtdDepthBuffer b(1, "PD0_DPT_BUF", nullptr, 0x10, 1);
    SMpdPing p = makeMpdPing(8);
    p.nNumHeads = 2;
    p.nRxIndex = 1;
    storeCopy(b, buildMpd(p));                 // pending, head 1
    storeCopy(b, buildMpd(makeMpdPing(8, 2))); // publishes it, then single head
    storeCopy(b, buildMpd(makeMpdPing(4, 3))); // refills the one record with fewer beams
    const CRtdDepthRecord &r = *b.getNewest();
    EXPECT_EQ(r.getHead(0).nPingCounter, 3);
    EXPECT_NE(r.getDetectionType(0, 3), 0);
    // Beams 0 to 3 of head 0 belong to ping 3. The rest of head 0 was last filled by ping 2 and
    // head 1 by the first ping, so both must be back at their empty values.
    for (unsigned h = 0; h < 2; ++h) {
        for (unsigned j = (h == 0 ? 4 : 0); j < 8; ++j) {
            EXPECT_EQ(r.getDetectionType(h, j), 0) << h << "/" << j;
            EXPECT_EQ(r.getDepth(h, j), 0.0f) << h << "/" << j;
            EXPECT_EQ(r.getQualityFactorNDF(h, j), -1.0f) << h << "/" << j;
            // An empty reflectivity is -128 kept in 16 unsigned bits, which reads as 65536 - 128 =
            // 65408.
            EXPECT_EQ(r.getReflectivity(h, j), uint16_t(-128)) << h << "/" << j;
        }
    }
}

TEST_F(DepthBuffer, TimeRangeFallsBackToTheSecondHead)
{
    // Only the second head of ping 1 is ever sent, so head 0 of its record has no time to offer.
    SMpdPing p = headPing(1, 1, 2);
    p.h.nSeconds = 1000;
    p.h.nNanoSeconds = 5000000;
    storeCopy(oBuf, buildMpd(p));
    storeCopy(oBuf, buildMpd(headPing(2, 0, 1)));
    unsigned long long a = 0, b = 0;
    oBuf.getRangeTimeNDF(a, b);
    // 1000 s * 1000 + 5 ms = 1000005.
    EXPECT_EQ(a, 1000005ull);
    EXPECT_EQ(oBuf.getAt(0)->getFirstHead(), 2u);
    unsigned h = 9, j = 9;
    oBuf.getAt(0)->getCenterBeam(h, j);
    EXPECT_EQ(h, 1u) << "the one head with data gives the centre";
    EXPECT_EQ(j, 1u);
}

TEST_F(DepthBuffer, ClearDropsThePendingPing)
{
    storeCopy(oBuf, buildMpd(headPing(1, 0, 1)));
    storeCopy(oBuf, buildMpd(headPing(2, 0, 2)));
    oBuf.clear();
    EXPECT_EQ(oBuf.getCount(), 0u);
    EXPECT_FALSE(oBuf.isDirty(0));
    // Had ping 2 survived the clear, this datagram would publish it as well and the count would be
    // 2.
    storeCopy(oBuf, buildMpd(headPing(3, 0, 1)));
    EXPECT_EQ(oBuf.getCount(), 1u);
    EXPECT_EQ(oBuf.getNewest()->getHead(0).nPingCounter, 3);
}

TEST(DepthBufferFraming, LegacyFlagPublishesWithoutFilling)
{
    // With the last argument 0 the datagram still adds a record, but neither its heads nor the
    // last time are filled in.
    CRtdDepthBuffer b(2, "D", nullptr, 0, 0);
    storeCopy(b, buildMpd(makeMpdPing(4)));
    ASSERT_EQ(b.getCount(), 1u);
    EXPECT_EQ(b.getNewest()->getNumHeads(), 0u);
    EXPECT_EQ(b.getLastTime(), 0u);
    EXPECT_THROW(CRtdDepthBuffer(0, "D", nullptr, 0, 1), std::invalid_argument);
}

TEST(DepthBufferFraming, DumpsWriteTheirLines)
{
    CRtdCapturingLogger oLog;
    CRtdDepthBuffer b(2, "PD0_DPT_BUF", &oLog, 0x06, 1);
    // The first dump runs on an empty buffer and has to cope without a record.
    b.dump();
    storeCopy(b, buildMpd(makeMpdPing(8)));
    b.dump();
    const std::string s = oLog.text();
    EXPECT_NE(s.find("\n*RTD: PD0_DPT_BUF : Record: 0"), std::string::npos);
    EXPECT_NE(s.find("\n Num Beams Max:            8"), std::string::npos);
    // The size printed is the one record held, not the capacity of 2.
    EXPECT_NE(s.find("\n Buf Size:                  1"), std::string::npos);
}
