/*
 * Stores hand-built datagrams in five small record buffers through storeCopy and reads back the
 * records, counters and log text. Two ways of asking for news appear: the height and single depth
 * buffers take a mask of consumer bits, which the reader sets on the records itself, while the
 * position and runtime parameter buffers take the store count the reader last saw. Datagram sizes
 * are tried on both sides of the accepted length, and a refused datagram must leave the record
 * count as it was.
 */
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdHeightBuffer.h"
#include "RealTimeDisplay/RtdPositionBuffer.h"
#include "RealTimeDisplay/RtdRuntimeParamBuffer.h"
#include "RealTimeDisplay/RtdSingleDepthBuffer.h"
#include "RtdCapturingLogger.h"
#include "RtdDgmBuilder.h"
#include "RtdTestUtil.h"

#include <gtest/gtest.h>

using namespace rtdtest;

TEST(HeightBuffer, StoresFromTwentyOneBytesAndAnswersByConsumerBits)
{
    CRtdCapturingLogger oLog;
    CRtdHeightBuffer b(2, "PD0_HGT_BUF", &oLog, 0x10);
    int nMin = 0, nMax = 0;
    // An empty buffer answers with an inverted range, the largest int as minimum and the smallest
    // as maximum, so a caller can recognise it by the minimum exceeding the maximum.
    b.getRangeHeight(nMin, nMax);
    EXPECT_EQ(nMin, 2147483647);
    EXPECT_EQ(nMax, -2147483647 - 1);

    SHeight h{SLegacyHeader{0x68}, -250, 'G'};
    h.h.nTime = 1000;
    Bytes d = buildHeight(h);
    // 20 bytes is one short of the accepted length. A refusal must leave even the last time at 0,
    // although the header carries 1000.
    for (size_t n : {17u, 20u}) {
        storeCopy(b, Bytes(d.begin(), d.begin() + long(n)));
        EXPECT_EQ(b.getCount(), 0u) << n;
        EXPECT_EQ(b.getLastTime(), 0u) << n;
    }
    EXPECT_EQ(oLog.text(),
              refusalText("PD0_HGT_BUF", kBadFormat) + refusalText("PD0_HGT_BUF", kBadFormat));
    storeCopy(b, Bytes(d.begin(), d.begin() + 21));
    EXPECT_EQ(b.getLastTime(), 1000u);
    ASSERT_EQ(b.getCount(), 1u);
    EXPECT_EQ(b.getNewest()->m_nHeight, -250);
    EXPECT_EQ(b.getNewest()->m_nHeightType, 'G');
    // The store count stays 0 after a successful store, so a reader of this buffer has to go by
    // the consumer bits.
    EXPECT_EQ(b.getStoreCount(), 0u);

    EXPECT_TRUE(b.isDirty(0x100u));
    b.getNewest()->m_nConsumerBits |= 0x100;
    EXPECT_FALSE(b.isDirty(0x100u));
    // The new record arrives without the 0x100 bit, and one unmarked record is enough to make the
    // buffer dirty again.
    storeCopy(b, d);
    EXPECT_TRUE(b.isDirty(0x100u)) << "until the consumer marked every record";
    b.getRangeHeight(nMin, nMax);
    EXPECT_EQ(nMin, -250);
    EXPECT_EQ(nMax, -250);
}

TEST(PositionBuffer, KeepsOnlyTheActiveSystem)
{
    CRtdPositionBuffer b(40, "HED_POS_BUF", nullptr, 0);
    // Descriptors 0x80 and 0x81 are stored and 0x7F is not, so the top bit decides. The last row
    // ends at 33 bytes, the shortest position accepted here.
    struct SCase {
        uint8_t nType, nDescriptor;
        size_t nCutTo; // 0: whole datagram
        bool bStored;
    } const aCases[] = {
        {0x50, 0x7F, 0, false},
        {0x50, 0x81, 0, true},
        {0x51, 0x80, 0, true},
        {0x50, 0x81, 33, true},
    };
    uint32_t nTime = 0;
    for (const SCase &c : aCases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - aCases));
        SPosition p;
        p.h.nType = c.nType;
        p.h.nTime = ++nTime;
        p.nDescriptor = c.nDescriptor;
        p.nLatitude = 1200000000;
        Bytes d = buildPosition(p);
        if (c.nCutTo)
            d.resize(c.nCutTo);
        const uint32_t nBefore = b.getStoreCount();
        storeCopy(b, d);
        // The time advances even for the 0x7F row, which adds no record.
        EXPECT_EQ(b.getLastTime(), nTime);
        EXPECT_EQ(b.getStoreCount() - nBefore, c.bStored ? 1u : 0u)
            << int(c.nDescriptor) << " " << c.nCutTo;
    }
    // The newest record is the one cut to 33 bytes, so this also shows that the latitude lies
    // before the cut.
    EXPECT_EQ(b.getNewest()->m_nLatitude, 1200000000);
    Bytes e = buildPosition({});
    e.resize(32);
    storeCopy(b, e);
    EXPECT_EQ(b.getLastTime(), nTime) << "a position cut before its descriptor changes nothing";
    // Three rows were stored: a reader that last saw 0 has news, one that last saw 3 has none.
    EXPECT_TRUE(b.isDirty(0));
    EXPECT_FALSE(b.isDirty(b.getStoreCount()));
}

TEST(RuntimeParamBuffer, ExactlyFiftyTwoBytesOneRecordPerSounder)
{
    CRtdCapturingLogger oLog;
    CRtdRuntimeParamBuffer b(2, "PD0_RP__BUF", &oLog, 0x10);
    EXPECT_EQ(b.getRecord(), nullptr);
    EXPECT_FALSE(b.isDirty(0));
    Bytes d = buildRuntimeParam({SLegacyHeader{0x52}, 0x37});
    for (size_t n : {51u, 53u}) {
        SCOPED_TRACE(testing::Message() << "size " << n);
        Bytes e = d;
        e.resize(n);
        // True means that no record took the datagram over; an accepted one answers false.
        EXPECT_TRUE(storeCopy(b, e));
    }
    EXPECT_EQ(b.getStoreCount(), 0u);
    EXPECT_EQ(oLog.text(),
              refusalText("PD0_RP__BUF", kBadFormat) + refusalText("PD0_RP__BUF", kBadFormat));

    EXPECT_FALSE(storeCopy(b, d)) << "the record keeps the datagram";
    EXPECT_FALSE(storeCopy(b, d));
    // Both datagrams name the same sounder, so the second reuses the record while the store count
    // still rises to 2.
    EXPECT_EQ(b.getCount(), 1u);
    EXPECT_EQ(b.getStoreCount(), 2u);
    EXPECT_TRUE(b.isDirty(1));
    EXPECT_FALSE(b.isDirty(2));

    // getRecord without arguments looks up the sounder named in m_oSonarConfig, so the model and
    // serial must be set first.
    b.m_oSonarConfig.m_nModel = 2040;
    b.m_oSonarConfig.m_nSerial = 101;
    ASSERT_NE(b.getRecord(), nullptr);
    EXPECT_EQ(b.getRecord()->getMode2(), 0x37);

    // With room for two sounders, 102 takes the free record and 103 pushes out 101, the one
    // configured above.
    for (uint16_t nSerial : {102, 103}) {
        SRuntimeParam r;
        r.h.nSerial = nSerial;
        storeCopy(b, buildRuntimeParam(r));
    }
    EXPECT_EQ(b.getRecord(), nullptr) << "the oldest sounder was replaced";
    EXPECT_NE(b.getRecord(2040, 103), nullptr);
    b.clear();
    EXPECT_EQ(b.getRecord(2040, 103), nullptr);
}

TEST(PingInfoBuffer, FortyByteBlocksByKey)
{
    CRtdPingInfoBuffer b(10, "PD0_PIF_BUF", nullptr, 0x10);
    Bytes d = buildPingInfo({2040, 5, 1.5f});
    for (size_t n : {39u, 41u}) {
        SCOPED_TRACE(testing::Message() << "size " << n);
        Bytes e = d;
        e.resize(n);
        EXPECT_TRUE(storeCopy(b, e));
    }
    EXPECT_EQ(b.getCount(), 0u);
    EXPECT_FALSE(storeCopy(b, d));
    EXPECT_FALSE(storeCopy(b, buildPingInfo({2040, 5, 2.5f})));
    EXPECT_EQ(b.getCount(), 1u);
    b.m_oSonarConfig.m_nModel = 2040;
    b.m_oSonarConfig.m_nSerial = 5;
    ASSERT_NE(b.getRecord(), nullptr);
    const CRtdByteReader oKept(b.getRecord()->getBytes(), b.getRecord()->getSize());
    EXPECT_FLOAT_EQ(oKept.f32(28), 2.5f) << "the newer block replaced the first in place";
}

TEST(SingleDepthBuffer, ConsumerBitsRangesAndEviction)
{
    CRtdSingleDepthBuffer b(60, "PD0_SGL_BUF", nullptr, 0x10);
    unsigned short c0 = 0, c1 = 0;
    b.getRangeCounter(c0, c1);
    EXPECT_EQ(c0, 0xFFFF);
    EXPECT_EQ(c1, 0);
    EXPECT_FALSE(b.isDirty(0x8u));
    // The counters are stored as 7, then 3, so the range must come from comparing records and not
    // from the first and last.
    for (uint16_t n : {7, 3}) {
        SSingleDepth s;
        s.h.nCounter = n;
        s.nDepth = 1000u + n;
        storeCopy(b, buildSingleDepth(s));
    }
    b.getRangeCounter(c0, c1);
    EXPECT_EQ(c0, 3);
    EXPECT_EQ(c1, 7);
    // Starting at 9 shows that the call really writes the zeros.
    unsigned t0 = 9, t1 = 9;
    b.getRangeTimeInput(t0, t1);
    EXPECT_EQ(t0, 0u);
    EXPECT_EQ(t1, 0u);
    EXPECT_TRUE(b.isDirty(0x8u));
    for (uint32_t i = 0; i < b.getCount(); ++i)
        b.getAt(i)->m_nConsumerBits |= 0x8;
    EXPECT_FALSE(b.isDirty(0x8u));
    // The records carry 0x8 but not 0x10, and a mask counts as seen only when its bits are all
    // set.
    EXPECT_TRUE(b.isDirty(0x18u));
    // 2 + 59 = 61 stores in 60 places, so the record with counter 7 drops out and 3 becomes the
    // oldest.
    for (int i = 0; i < 59; ++i)
        storeCopy(b, buildSingleDepth({}));
    EXPECT_EQ(b.getCount(), 60u);
    EXPECT_EQ(b.getOldest()->m_nSeqCount, 3) << "the 61st replaced the oldest";
    EXPECT_EQ(b.getStoreCount(), 0u);
}

TEST(SingleDepthBuffer, DepthAndSourceMustBeInside)
{
    CRtdCapturingLogger oLog;
    CRtdSingleDepthBuffer b(4, "PD0_SGL_BUF", &oLog, 0x10);
    Bytes d = buildSingleDepth({SLegacyHeader{0x45}, 4321, 2});
    storeCopy(b, Bytes(d.begin(), d.begin() + CRtdSingleDepthBuffer::kFixedSize));
    ASSERT_EQ(b.getCount(), 1u);
    EXPECT_EQ(b.getNewest()->m_nDepth, 4321u);
    EXPECT_EQ(b.getNewest()->m_nSourceId, 2);
    // One byte below kFixedSize is refused and logged, and the record stored before stays.
    storeCopy(b, Bytes(d.begin(), d.begin() + CRtdSingleDepthBuffer::kFixedSize - 1));
    EXPECT_EQ(b.getCount(), 1u);
    EXPECT_EQ(oLog.text(), refusalText("PD0_SGL_BUF", kBadFormat));
}
