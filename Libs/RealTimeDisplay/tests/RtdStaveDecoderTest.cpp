/*
 * Feeds stave datagrams through a double buffer into the stave decoder and checks the grid, labels
 * and ranges it produces for a head. A ping becomes visible to readers only when a datagram of the
 * next ping arrives, so the tests store a small follow-up ping before they decode. The result is
 * read through the static getData, which takes the head index. The tests cover the row limit,
 * redrawing, the freeing of the second head's image, and field values in the datagram that do not
 * fit its size.
 */
#include "RealTimeDisplay/RtdStaveDecoder.h"
#include "RealTimeDisplay/RtdStaveDoubleBuffer.h"
#include "RtdCapturingLogger.h"
#include "RtdPingDgmBuilder.h"
#include "RtdTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rtdtest;

namespace {

struct StaveDecoder : ::testing::Test {
    CRtdCapturingLogger oLog;
    CRtdStaveDoubleBuffer oBuf{4, "PD0_STV_BUF", &oLog, 0x10};
    CRtdStaveDecoder oDec{"STV0_DECODER", &oLog, 0x10};
    // The buffer must be attached before isDirty or decode is called.
    StaveDecoder() { oDec.m_poStaveBuffer = &oBuf; }

    void setHeads(unsigned nHeads, uint16_t nSerial)
    {
        CRtdSonarConfig oConfig;
        oConfig.m_nModel = 2040;
        oConfig.m_nSerial = nSerial;
        oConfig.m_nHeadCount = nHeads;
        oBuf.setSonarConfig(oConfig);
    }
    void storeMst(const SMst &a) { storeCopy(oBuf, buildMst(a)); }
    // Stores the ping, then the next ping's first datagram, so readers see the ping.
    void storeAndPublish(const SMst &a)
    {
        storeMst(a);
        // The follow-up must have a different ping counter, and the next test ping should not
        // reuse it; callers that loop therefore advance by 2.
        storeMst(makeMstPing(64, 8, uint16_t(a.nPingCounter + 1)));
    }
};

} // namespace

TEST_F(StaveDecoder, LongPingFillsEveryRowAndDropsTheRest)
{
    storeAndPublish(makeMstPing(64, 12000, 1));
    ASSERT_TRUE(oDec.isDirty(RTD_CONSUMER_STAVE, 0));
    ASSERT_TRUE(oDec.decode(RTD_CONSUMER_STAVE, 0));
    const CRtdStaveData &d = *CRtdStaveDecoder::getData(0);
    // The grid stops at 9000 rows, while the sample count and the end range still describe the
    // full ping: 12000 * 1500 / 30000 = 600.
    EXPECT_EQ(9000u, d.m_nRowsAdded);
    EXPECT_EQ(64u, d.m_nMaxCells);
    EXPECT_EQ(64u, d.m_nNumStaves);
    EXPECT_EQ(12000u, d.m_nNumSamples);
    EXPECT_FLOAT_EQ(12000 * 1500.0f / 30000.0f, d.m_fEndRange);
    EXPECT_EQ(9000u, d.m_oRowLabels.getCount());
    EXPECT_EQ(8999.0f, d.m_oRowLabels.at(8999).x) << "label = block float * 100";
    CRtdStaveData::SGridCell *c = CRtdStaveDecoder::getData(0)->getCell(8999, 3);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(-30, c->nRaw);
    // Staves are numbered from 1, so column 3 holds stave 4.
    EXPECT_EQ(4, c->nStave);
    EXPECT_FALSE(oDec.isDirty(RTD_CONSUMER_STAVE, 0));
}

TEST_F(StaveDecoder, MakeDirtyRedrawsTheBufferedPing)
{
    storeAndPublish(makeMstPing(64, 20, 1));
    ASSERT_TRUE(oDec.decode(RTD_CONSUMER_STAVE, 0));
    EXPECT_FALSE(oDec.isDirty(RTD_CONSUMER_STAVE, 0));
    // Without a new ping a second decode has nothing to do, until makeDirty offers the same ping
    // again.
    EXPECT_FALSE(oDec.decode(RTD_CONSUMER_STAVE, 0));
    oDec.makeDirty();
    EXPECT_TRUE(oDec.isDirty(RTD_CONSUMER_STAVE, 0));
    EXPECT_TRUE(oDec.decode(RTD_CONSUMER_STAVE, 0));
    EXPECT_EQ(20u, CRtdStaveDecoder::getData(0)->m_nRowsAdded);
    EXPECT_FALSE(oDec.isDirty(RTD_CONSUMER_STAVE, 0));
}

TEST_F(StaveDecoder, SingleHeadPingFreesTheSecondHeadsImage)
{
    setHeads(2, 7);
    // Both datagrams keep ping counter 1 and differ only in the head index, so they form one ping;
    // the second is the one followed by the publishing datagram.
    SMst a = makeMstPing(64, 10, 1);
    a.nHeadMark = 2;
    storeMst(a);
    a.nHeadIndex = 1;
    storeAndPublish(a);
    ASSERT_TRUE(oDec.decode(RTD_CONSUMER_STAVE, 0));
    EXPECT_EQ(10u, CRtdStaveDecoder::getData(1)->m_nRowsAdded);
    EXPECT_TRUE(CRtdStaveDecoder::getData(1)->m_bAllocated);

    // Now a sounder with one head takes over. Decoding its ping must release image 1, which the
    // two-head ping had allocated.
    setHeads(1, 8);
    storeAndPublish(makeMstPing(64, 10, 5));
    ASSERT_TRUE(oDec.decode(RTD_CONSUMER_STAVE, 0));
    EXPECT_FALSE(CRtdStaveDecoder::getData(1)->m_bAllocated);
    EXPECT_EQ(10u, CRtdStaveDecoder::getData(0)->m_nRowsAdded);
}

// Counts in the datagram are not trusted: staves are bounded by the block size and blocks
// by the bytes received, and a block size of 0 draws nothing.
TEST_F(StaveDecoder, BlocksAreBoundedByTheDatagramAndTheirSize)
{
    struct SCase {
        const char *szName;
        uint16_t nBlockBytes;
        uint32_t nSamples;
        uint32_t nRows, nCells;
    };
    // 64 staves by 20 samples: 132-byte blocks.
    const SCase aCases[] = {
        {"as sent", 132, 20, 20, 64},
        {"small blocks hold few staves", 8, 20, 20, 2},
        {"more samples than bytes", 132, 100000, 20, 64},
        {"block size 0", 0, 20, 0, 0},
        {"block size below the label", 3, 20, 0, 0},
    };
    uint16_t nPing = 1;
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        Bytes d = buildMst(makeMstPing(64, 20, nPing));
        // The fields are overwritten in the finished datagram, low byte first, while its length
        // stays as built. 100000 samples become the bytes A0 86 01 00.
        d[CRtdStaveDecoder::kBlockBytesAt] = uint8_t(c.nBlockBytes);
        d[CRtdStaveDecoder::kBlockBytesAt + 1] = uint8_t(c.nBlockBytes >> 8);
        for (int i = 0; i < 4; ++i)
            d[CRtdStaveDecoder::kNumSamplesAt + i] = uint8_t(c.nSamples >> (8 * i));
        storeCopy(oBuf, d);
        storeMst(makeMstPing(64, 8, uint16_t(nPing + 1)));
        nPing = uint16_t(nPing + 2);
        // Decode answers true even when no row could be drawn.
        EXPECT_TRUE(oDec.decode(RTD_CONSUMER_STAVE, 0));
        EXPECT_EQ(c.nRows, CRtdStaveDecoder::getData(0)->m_nRowsAdded);
        EXPECT_EQ(c.nCells, CRtdStaveDecoder::getData(0)->m_nMaxCells);
    }
}

// A sample rate that gives no distance per sample leaves the ranges 0; the samples are still
// drawn.
TEST_F(StaveDecoder, UnusableSampleRateLeavesTheRangesZero)
{
    // At 15 kHz one sample spans 1500 / 30000 = 0.05, so start sample 10 gives 0.5 and the end, 20
    // samples later, 1.5.
    struct SRow {
        const char *szName;
        float fRate;
        float fStart, fEnd;
    } const aRows[] = {
        {"15 kHz", 15000.0f, 10 * 1500.0f / 30000.0f, 30 * 1500.0f / 30000.0f},
        {"zero", 0.0f, 0.0f, 0.0f},
        {"negative zero", -0.0f, 0.0f, 0.0f},
        {"no number", std::nanf(""), 0.0f, 0.0f},
        {"infinite", std::numeric_limits<float>::infinity(), 0.0f, 0.0f},
        {"minus infinite", -std::numeric_limits<float>::infinity(), 0.0f, 0.0f},
    };
    uint16_t nPing = 1;
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.szName);
        SMst a = makeMstPing(64, 20, nPing);
        a.nStartSample = 10;
        a.fSampleRate = r.fRate;
        storeAndPublish(a);
        nPing = uint16_t(nPing + 2);
        ASSERT_TRUE(oDec.decode(RTD_CONSUMER_STAVE, 0));
        const CRtdStaveData &d = *CRtdStaveDecoder::getData(0);
        // A NaN compares unequal to everything, so one that reached the ranges would fail here.
        EXPECT_FLOAT_EQ(r.fStart, d.m_fStartRange);
        EXPECT_FLOAT_EQ(r.fEnd, d.m_fEndRange);
        // The rows do not depend on the rate, so all 20 are drawn in each case.
        EXPECT_EQ(20u, d.m_nRowsAdded);
    }
}
