/*
 * Exercises the stave and water column half buffers, which keep a ring of records for each sonar
 * head. A built datagram is copied into the pool and stored; the buffer picks the ring from the
 * head fields and answers false if a record now owns the bytes, true if the caller still does.
 * Records are read by head and index, where 0 is the oldest. The tests follow this path through
 * routing, refusals, recycling of records, consumer bits, changes of the sonar configuration, the
 * dumps and a failure after the take-over.
 */
#include "RealTimeDisplay/RtdStaveBuffer.h"
#include "RealTimeDisplay/RtdWaterColBuffer.h"
#include "RtdCapturingLogger.h"
#include "RtdPingDgmBuilder.h"
#include "RtdTestUtil.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace rtdtest;

namespace {

CRtdSonarConfig heads(unsigned nHeads)
{
    CRtdSonarConfig o;
    o.m_nModel = 2040;
    o.m_nHeadCount = nHeads;
    // The head count is not compared, so a change of heads comes with a changed serial.
    o.m_nSerial2 = uint16_t(nHeads);
    return o;
}

Bytes halfMwc(uint8_t nVersion, uint8_t nMark, uint8_t nHead, uint16_t nPing = 1)
{
    SMwc a = makeMwcPing(2, 4, nPing, nVersion);
    a.nHeadMark = nMark;
    a.nHeadIndex = nHead;
    return buildMwc(a);
}

} // namespace

TEST(WaterColHalf, RoutesEachDatagramToItsHeadsRing)
{
    // The head index counts only from version 2 on and with a head mark of 2; the rows with mark 0
    // or version 1 land in ring 0 although their index is 1. Where it counts, an index without a
    // ring is not kept: 1 with a single head, or 7 with two.
    struct {
        unsigned nHeads;
        uint8_t nVersion, nMark, nHead;
        int nRing; // -1: not kept
    } aCases[] = {
        {2, 2, 2, 1, 1},  {2, 2, 2, 0, 0}, {2, 2, 0, 1, 0}, {2, 1, 2, 1, 0},
        {1, 2, 2, 1, -1}, {1, 2, 2, 0, 0}, {1, 1, 2, 1, 0}, {2, 2, 2, 7, -1},
    };
    for (const auto &c : aCases) {
        // c has to stay a reference into the array, since the row number is the distance between
        // the two addresses.
        SCOPED_TRACE(testing::Message() << "row " << (&c - aCases));
        CRtdWaterColBuffer b(4, 1, true, "PD0_WCD_BUF_B", nullptr, 0x10);
        b.setSonarConfig(heads(c.nHeads));
        ASSERT_EQ(b.getNumHeads(), c.nHeads);
        const bool bCallerOwns = storeCopy(b, halfMwc(c.nVersion, c.nMark, c.nHead));
        EXPECT_EQ(bCallerOwns, c.nRing < 0)
            << c.nHeads << " heads, v" << int(c.nVersion) << " head " << int(c.nHead);
        // Ring 1 is asked for even with a single head and then has to report no records.
        for (unsigned h = 0; h < 2; ++h)
            EXPECT_EQ(b.getNumRecords(h), c.nRing == int(h) ? 1u : 0u)
                << c.nHeads << " heads, ring " << h;
        if (c.nRing >= 0) {
            EXPECT_EQ(b.getCurrentHead(), unsigned(c.nRing));
        }
    }
}

TEST(StaveHalf, RoutesByHeadMarkAndKeepsOnlyWholePings)
{
    CRtdCapturingLogger oLog;
    CRtdStaveBuffer b(4, 2, true, "PD0_STV_BUF_B", &oLog, 0x10);
    SMst a = makeMstPing(64, 8);
    a.nHeadMark = 2;
    a.nHeadIndex = 1;
    EXPECT_FALSE(storeCopy(b, buildMst(a)));
    // The head index is still 1, but without the mark the ping goes to ring 0.
    a.nHeadMark = 0;
    EXPECT_FALSE(storeCopy(b, buildMst(a)));
    EXPECT_EQ(b.getNumRecords(0), 1u);
    EXPECT_EQ(b.getNumRecords(1), 1u);

    // A ping in parts is not kept, and leaves the half as it was.
    a.nNumDatagrams = 2;
    EXPECT_TRUE(storeCopy(b, buildMst(a)));
    EXPECT_EQ(b.getNumRecords(0), 1u);
    // The partial ping goes back to the caller without a log line, unlike a refusal.
    EXPECT_EQ(oLog.text(), "");

    EXPECT_TRUE(storeCopy(b, buildMwc(makeMwcPing(1, 1))));
    EXPECT_TRUE(storeCopy(b, buildStaveLegacy({})));
    EXPECT_EQ(b.getNumRecords(0), 1u) << "legacy stave datagrams are not kept";
    // Both datagrams above stay with the caller, yet the log holds exactly one refusal for the
    // two.
    EXPECT_EQ(oLog.text(), refusalText("PD0_STV_BUF_B", kBadFormat));

    oLog.clear();
    // With the check on, one flipped bit in the last byte is reported as a bad checksum, for the
    // tagged datagram as well as for the legacy one, which would not be kept anyway.
    b.setCheckDgm(true);
    Bytes d = buildMst(makeMstPing(64, 8));
    d.back() ^= 1;
    EXPECT_TRUE(storeCopy(b, d));
    Bytes l = buildStaveLegacy({});
    l.back() ^= 1;
    EXPECT_TRUE(storeCopy(b, l));
    EXPECT_EQ(oLog.text(), refusalText("PD0_STV_BUF_B", kBadChecksum)
                               + refusalText("PD0_STV_BUF_B", kBadChecksum));

    CRtdStaveBuffer oOne(4, 1, true, "S", nullptr, 0);
    EXPECT_EQ(oOne.getNumRecords(1), 0u);
}

TEST(StaveHalf, FullRingRecyclesItsOldestRecordObject)
{
    CRtdStaveBuffer b(20, 1, true, "PD0_STV_BUF_B", nullptr, 0);
    const Bytes d = buildMst(makeMstPing(64, 8));
    // The buffer owns these datagrams. The addresses are kept for comparison only and must not be
    // read through, since the first one is freed by the last store.
    std::vector<void *> apKept;
    const CRtdStaveRecordNDF *poOldest = nullptr;
    for (int i = 0; i < 21; ++i) {
        // The ring holds its 20 records at this point, so index 0 is the record that the next
        // store has to reuse.
        if (i == 20)
            poOldest = b.getRecord(0, 0);
        void *p = poolCopy(d);
        ASSERT_FALSE(b.store(p, long(d.size())));
        apKept.push_back(p);
    }
    EXPECT_EQ(b.getNumRecords(0), 20u);
    EXPECT_EQ(b.getRecord(0, 19), poOldest) << "the same record object, now the newest";
    EXPECT_EQ(b.getRecord(0, 0)->getBytes(), apKept[1]) << "the first datagram was freed";
    EXPECT_EQ(b.getRecord(0, 19)->getBytes(), apKept[20]);
}

TEST(WaterColHalf, ConsumerBitsAndMakeDirty)
{
    CRtdWaterColBuffer b(4, 2, true, "PD0_WCD_BUF_B", nullptr, 0);
    EXPECT_FALSE(b.isDirty(0x4));
    storeCopy(b, halfMwc(2, 0, 0));
    storeCopy(b, halfMwc(2, 2, 1));
    EXPECT_TRUE(b.isDirty(0x4));
    // A half stays dirty for a mask until the record of each head has all of the mask's bits. That
    // is why setting 0x4 on head 0 alone changes nothing, and why 0x400 on head 1 alone is not
    // enough further down.
    b.getRecord(0, 0)->m_nConsumerBits |= 0x4;
    EXPECT_TRUE(b.isDirty(0x4)) << "head 1 still lacks the bit";
    b.getRecord(1, 0)->m_nConsumerBits |= 0x4 | 0x400;
    EXPECT_FALSE(b.isDirty(0x4));
    EXPECT_TRUE(b.isDirty(0x4 | 0x400));
    b.makeDirty(0x4);
    EXPECT_TRUE(b.isDirty(0x4));
    // makeDirty clears only the bits it is given, so the other consumer's 0x400 survives.
    EXPECT_EQ(b.getRecord(1, 0)->m_nConsumerBits, 0x400u);
    EXPECT_EQ(b.getStoreCount(), 0u) << "the halves do not count stores";
}

TEST(WaterColHalf, SonarConfigRebuildsRingsOnlyForAnotherHeadCount)
{
    CRtdWaterColBuffer b(4, 1, true, "PD0_WCD_BUF_B", nullptr, 0);
    const CRtdSonarConfig oOne = heads(1);
    b.setSonarConfig(oOne);
    storeCopy(b, halfMwc(2, 0, 0));
    CRtdSonarConfig oOther = oOne;
    oOther.m_nSerial = 77; // another sounder with the same head count
    // The new configuration is taken over although the ring and its record stay.
    b.setSonarConfig(oOther);
    EXPECT_EQ(b.getNumRecords(0), 1u);
    EXPECT_EQ(b.getSonarConfig().m_nSerial, 77);

    b.setSonarConfig(heads(0));
    EXPECT_EQ(b.getNumHeads(), 1u);
    EXPECT_EQ(b.getNumRecords(0), 1u) << "no heads keeps the rings";

    b.setSonarConfig(heads(3));
    EXPECT_EQ(b.getNumHeads(), 2u) << "clamped to the two rings there are";
    // Going from one head to two rebuilds the rings, which drops the record stored before.
    EXPECT_EQ(b.getNumRecords(0), 0u);
    EXPECT_FALSE(storeCopy(b, halfMwc(2, 2, 1)));
    EXPECT_EQ(b.getNumRecords(1), 1u);

    // The last store went to head 1, so the 0 expected below shows that clear resets the current
    // head. The rings themselves stay and are only emptied.
    b.clear();
    EXPECT_TRUE(b.areRingsCreated());
    EXPECT_EQ(b.getNumRecords(1), 0u);
    EXPECT_EQ(b.getCurrentHead(), 0u);
}

TEST(PingHalves, DumpLines)
{
    CRtdCapturingLogger oLog;
    CRtdWaterColBuffer b(4, 1, true, "PD0_WCD_BUF_B", &oLog, 0x06);
    // The values are picked so that the conversions show: 100 s and 250000000 ns print as 100250
    // ms, 1480.6 and 12345.9 lose their fraction, and a heave of -0.257 appears as 25. The 9 beams
    // in total differ from the 3 in the datagram, so swapped lines would be noticed.
    SMwc a = makeMwcPing(3, 4, 42);
    a.h.nSeconds = 100;
    a.h.nNanoSeconds = 250000000;
    a.fHeave = -0.257f;
    a.nTotalRxBeams = 9;
    a.fSampleFreq = 12345.9f;
    a.fSoundSpeed = 1480.6f;
    storeCopy(b, buildMwc(a));
    b.dump();
    EXPECT_EQ(oLog.text(), "\n\n*RTD: PD0_WCD_BUF_B: Record: 0\n"
                           "\n Head Number:                 1"
                           "\n Number of Heads:             1\n"
                           "\n Model Number:             2040"
                           "\n Time:                   100250"
                           "\n Ping Counter:               42"
                           "\n Serial Number:               1"
                           "\n Datagram Number:             1"
                           "\n Number of Datagrams:         1"
                           "\n Num Tx Sectors:              1"
                           "\n Total Num Rx Beams:          9"
                           "\n Num Rx Beams:                3"
                           "\n Sound Speed:              1480"
                           "\n Rx Sample Freq:          12345"
                           "\n Tx Time Heave:              25\n\n"
                           "\n\n*RTD: PD0_WCD_BUF_B: Buffer\n"
                           "\n Head Number:               1"
                           "\n Number of Heads:           1\n"
                           "\n Buf Size:                  1"
                           "\n Buf Cap:                   4"
                           "\n Min Time:             100250"
                           "\n Max Time:             100250\n");

    oLog.clear();
    CRtdStaveBuffer s(4, 1, true, "PD0_STV_BUF_B", &oLog, 0x04);
    SMst m = makeMstPing(64, 8, 7);
    m.nStartSample = 12;
    m.fSampleRate = 9999.7f;
    storeCopy(s, buildMst(m));
    s.dump();
    // The search text includes the label's spelling and padding, so both are pinned; 9999.7 prints
    // as 9999.
    EXPECT_NE(oLog.text().find("\n RX Sample Freqency:       9999"), std::string::npos)
        << oLog.text();
    EXPECT_NE(oLog.text().find("\n Number of Staves:           64"), std::string::npos);
    EXPECT_NE(oLog.text().find("\n Start Range:                12"), std::string::npos);
}

namespace {

// A half whose work after a record took the datagram fails.
class CFailingHalf : public CRtdWaterColBuffer
{
public:
    using CRtdWaterColBuffer::CRtdWaterColBuffer;

protected:
    // This hook runs when the record already owns the datagram, so an exception from it must not
    // turn the answer of store into true.
    void recordKept(CRtdWaterColRecordNDF &) override
    {
        throw std::runtime_error("after the take-over");
    }
};

} // namespace

TEST(WaterColHalf, FailureAfterTheTakeOverStillReportsTheRecordAsOwner)
{
    // With room for two records, the third store also takes the failure through a full ring.
    CFailingHalf b(2, 1, true, "PD0_WCD_BUF_B", nullptr, 0);
    const Bytes d = halfMwc(2, 0, 0);
    for (int i = 0; i < 3; ++i) {
        void *p = poolCopy(d);
        // True here would make the caller free memory the record still holds.
        ASSERT_FALSE(b.store(p, long(d.size())));
        // The newest record holds exactly the pointer passed in, so it stays in the ring despite
        // the exception.
        EXPECT_EQ(b.getRecord(0, b.getNumRecords(0) - 1)->getBytes(), p);
    }
    EXPECT_EQ(b.getNumRecords(0), 2u);
}
