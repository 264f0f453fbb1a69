/*
 * Feeds built datagrams, whole, cut short or altered, to the scope, sound-velocity and sonar image
 * buffers and checks the records they decode. Each case goes through storeCopy, then reads the
 * newest, oldest or current record, the count of records held and the count of stores. Refused
 * datagrams raise neither count and leave one refusal text each in the capturing logger. The cut
 * sizes lie on both sides of a limit, so a check that is off by one byte fails.
 */
#include "RealTimeDisplay/RtdSVPBuffer.h"
#include "RealTimeDisplay/RtdScopeBuffer.h"
#include "RealTimeDisplay/RtdSonarImageBuffer.h"
#include "RtdCapturingLogger.h"
#include "RtdDgmBuilder.h"
#include "RtdTestUtil.h"

#include <gtest/gtest.h>

using namespace rtdtest;

namespace {

// Builds a scope datagram whose phase equals the sample index, so a shifted or missing sample
// shows at once; the 8-bit values repeat every 100 to stay in range. With nAnnounced at -1 the
// datagram announces the number it carries.
SMsc msc(size_t nSamples, int nAnnounced = -1)
{
    SMsc a;
    a.aSamples.resize(nSamples);
    for (size_t i = 0; i < nSamples; ++i)
        a.aSamples[i] = {int8_t(i % 100), int8_t(-int(i % 100)), int16_t(i)};
    a.nNumSamples = nAnnounced;
    return a;
}

} // namespace

TEST(ScopeBuffer, SamplesBoundedByCapacityAndDatagram)
{
    CRtdScopeBuffer b(1, "PD0_SCP_BUF", nullptr, 0x10);
    storeCopy(b, buildMsc(msc(2000)));
    const CRtdScopeRecord &r = *b.getNewest();
    EXPECT_EQ(r.m_nNumSamples, 2000);
    EXPECT_EQ(r.m_anPhase[1023], 1023);

    // Announces 500 samples, carries 10: the rest stay zero.
    storeCopy(b, buildMsc(msc(10, 500)));
    // The scope record keeps the announced count, 500, although only 10 samples came, so the count
    // does not tell how many are real.
    EXPECT_EQ(b.getNewest()->m_nNumSamples, 500);
    EXPECT_EQ(b.getNewest()->m_anPhase[9], 9);
    // The buffer has one slot and the previous record left 10 at this index; zero proves that the
    // slot is cleared before it is refilled.
    EXPECT_EQ(b.getNewest()->m_anPhase[10], 0);
    EXPECT_EQ(b.getNewest()->m_anPhase[499], 0);

    // A datagram without samples is still stored, and the amplitudes of the one before must be
    // gone.
    storeCopy(b, buildMsc(msc(0)));
    EXPECT_EQ(b.getStoreCount(), 3u);
    EXPECT_EQ(b.getNewest()->m_anAmplitude[5], 0);
}

TEST(ScopeBuffer, TrailerIsNeverReadAsSamples)
{
    // Two samples of 0x11 carried, ten announced; the legacy row carries one stray byte
    // before its 3-byte trailer, so that the trailer would complete a fourth sample.
    SMsc t = msc(2, 10);
    SScopeLegacy l;
    l.aSamples.assign(2, SScopeSample{0x11, 0x11, 0x1111});
    l.nNumSamples = 10;
    // Every byte of a sample is 0x11, so a carried sample reads the same whatever the byte order.
    t.aSamples.assign(2, SScopeSample{0x11, 0x11, 0x1111});
    Bytes aLegacy = buildScopeLegacy(l);
    aLegacy.insert(aLegacy.end() - 3, 0x7E);
    struct SCase {
        const char *szName;
        Bytes aDgm;
    } const aCases[] = {
        {"tagged, repeated length after the samples", buildMsc(t)},
        {"legacy, stray byte and trailer after the samples", aLegacy},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CRtdScopeBuffer b(1, "PD0_SCP_BUF", nullptr, 0x10);
        storeCopy(b, c.aDgm);
        ASSERT_EQ(b.getStoreCount(), 1u);
        const CRtdScopeRecord &r = *b.getNewest();
        EXPECT_EQ(r.m_nNumSamples, 10);
        EXPECT_EQ(r.m_anPhase[1], 0x1111);
        // Samples 2 to 9 are announced but not carried; a value other than zero here would come
        // from the bytes behind the samples.
        for (unsigned i = 2; i < 10; ++i) {
            EXPECT_EQ(r.m_anAmplitude[i], 0) << "sample " << i;
            EXPECT_EQ(r.m_anFiltAmplitude[i], 0) << "sample " << i;
            EXPECT_EQ(r.m_anPhase[i], 0) << "sample " << i;
        }
    }
}

TEST(ScopeBuffer, FixedBlockThresholds)
{
    CRtdCapturingLogger oLog;
    CRtdScopeBuffer b(1, "PD0_SCP_BUF", &oLog, 0x10);
    const Bytes t = buildMsc(msc(0));
    // A datagram of exactly the fixed size is accepted, and one byte less is refused. The same
    // pair follows for the legacy layout, which gives two stores and two refusals.
    storeCopy(b, Bytes(t.begin(), t.begin() + CRtdScopeBuffer::kNdfFixedSize));
    storeCopy(b, Bytes(t.begin(), t.begin() + CRtdScopeBuffer::kNdfFixedSize - 1));
    SScopeLegacy l;
    const Bytes d = buildScopeLegacy(l);
    storeCopy(b, Bytes(d.begin(), d.begin() + CRtdScopeBuffer::kLegacyFixedSize));
    storeCopy(b, Bytes(d.begin(), d.begin() + CRtdScopeBuffer::kLegacyFixedSize - 1));
    EXPECT_EQ(b.getStoreCount(), 2u);
    EXPECT_EQ(oLog.text(),
              refusalText("PD0_SCP_BUF", kBadFormat) + refusalText("PD0_SCP_BUF", kBadFormat));

    oLog.clear();
    Bytes e = d;
    e[0] = 0x03; // type 's' without the start byte
    storeCopy(b, e);
    EXPECT_EQ(b.getStoreCount(), 2u);
    EXPECT_EQ(oLog.text(), refusalText("PD0_SCP_BUF", kBadFormat));
}

TEST(ScopeBuffer, TaggedTimeAndSharedCounter)
{
    CRtdScopeBuffer b(1, "PD0_SCP_BUF", nullptr, 0x10);
    SMsc a = msc(4);
    // The second past midnight gives 1000 ms and the 2500000 ns add 2.5, cut to 2, hence 1002. The
    // nominal range is cut in the same way: 0.0257 becomes 25, not 26.
    a.h.nSeconds = 1710460801; // 00:00:01 UTC
    a.h.nNanoSeconds = 2500000;
    a.fNominalRange = 0.0257f;
    storeCopy(b, buildMsc(a));
    const uint16_t nFirst = b.getNewest()->m_nSeqCount;
    EXPECT_EQ(b.getNewest()->m_nTime, 1002u);
    EXPECT_EQ(b.getNewest()->m_nDate, 20240315u);
    EXPECT_EQ(b.getLastTime(), 1002u);
    EXPECT_EQ(b.getNewest()->m_nNominalSampleRange, 25);
    storeCopy(b, buildMsc(a));
    storeCopy(b, buildMsc(a));
    EXPECT_EQ(b.getCount(), 1u);
    // Tagged datagrams are numbered by a running counter whose start depends on what was stored
    // before, so only the difference is checked. The cast lets the 16-bit number wrap: 65535 + 2
    // is 1.
    EXPECT_EQ(b.getNewest()->m_nSeqCount, uint16_t(nFirst + 2));
    EXPECT_EQ(b.getStoreCount(), 3u);

    SScopeLegacy l;
    l.h.nCounter = 77;
    l.aSamples.resize(3);
    storeCopy(b, buildScopeLegacy(l));
    // A legacy datagram brings its own counter, which is taken as it is.
    EXPECT_EQ(b.getNewest()->m_nSeqCount, 77);
}

TEST(SvpBuffer, TaggedSizeChecksAndConversion)
{
    CRtdCapturingLogger oLog;
    CRtdSVPBuffer b(10, "PD0_SVP_BUF", &oLog, 0x10, 1);
    SSvpNdf a;
    a.aSamples = {{12.345f, 1500.0f}, {20.0f, 1490.5f}};
    Bytes d = buildSvpNdf(a);
    storeCopy(b, Bytes(d.begin(), d.begin() + 29));
    SSvpNdf ten;
    ten.aSamples.resize(10);
    Bytes e = buildSvpNdf(ten);
    // Ten samples need 248 bytes: 247 cut into the last sample and are refused, while 248 are
    // enough even without the rest of the datagram.
    storeCopy(b, Bytes(e.begin(), e.begin() + 247));
    EXPECT_EQ(b.getCount(), 0u);
    EXPECT_EQ(oLog.text(),
              refusalText("PD0_SVP_BUF", kBadFormat) + refusalText("PD0_SVP_BUF", kBadFormat));
    storeCopy(b, Bytes(e.begin(), e.begin() + 248));
    EXPECT_EQ(b.getCount(), 1u);

    // Same sounder as the profile just stored, so its slot is refilled: the count stays 1 while
    // the store count goes to 2.
    storeCopy(b, d);
    const CRtdSVPRecord &r = *b.getCurrentSVP();
    // 12.345 m is 1234.5 cm and is stored as 1234; speeds are kept in tenths, so 1490.5 becomes
    // 14905.
    EXPECT_EQ(r.m_anDepth[0], 1234) << "truncated, not rounded";
    EXPECT_EQ(r.m_anSpeed[0], 15000);
    EXPECT_EQ(r.m_anSpeed[1], 14905);
    EXPECT_EQ(r.m_nDepthResolution, 1);
    EXPECT_EQ(r.m_nSvpDate, r.m_nDate) << "profile time 0 takes the datagram time";
    EXPECT_EQ(r.m_nSvpTime, r.m_nTime);
    EXPECT_EQ(b.getCount(), 1u);
    EXPECT_EQ(b.getStoreCount(), 2u);
}

TEST(SvpBuffer, LongProfilesAndSequenceNumbers)
{
    CRtdSVPBuffer b(10, "PD0_SVP_BUF", nullptr, 0x10, 1);
    SSvpNdf a;
    a.aSamples.resize(2500);
    a.aSamples[1999].fDepth = 1.0f;
    // The last second of 29 February 2024 UTC, so the date must handle the leap day and the time
    // is 86399 * 1000 ms.
    a.nProfileTime = 1709251199;
    storeCopy(b, buildSvpNdf(a));
    const uint16_t nFirst = b.getNewest()->m_nSeqCount;
    storeCopy(b, buildSvpNdf(a));
    const CRtdSVPRecord &r = *b.getNewest();
    EXPECT_EQ(r.m_nNumSamples, 2500);
    EXPECT_EQ(r.m_anDepth[1999], 100);
    EXPECT_EQ(r.m_nSeqCount, uint16_t(nFirst + 1));
    EXPECT_EQ(r.m_nSvpDate, 20240229u);
    EXPECT_EQ(r.m_nSvpTime, 86399000u);
}

TEST(SvpBuffer, LegacyProfileAndKeys)
{
    CRtdCapturingLogger oLog;
    CRtdSVPBuffer b(10, "PD0_SVP_BUF", &oLog, 0x10, 0);
    SSvpLegacy a;
    a.h.nSerial = 300; // the legacy key is the 16-bit serial
    a.nDepthResolution = 2;
    a.aSamples = {{10, 14900}, {20, 14950}};
    Bytes d = buildSvpLegacy(a);
    storeCopy(b, Bytes(d.begin(), d.begin() + 43));
    EXPECT_EQ(b.getCount(), 0u);
    EXPECT_EQ(oLog.text(), refusalText("PD0_SVP_BUF", kBadFormat));
    storeCopy(b, Bytes(d.begin(), d.begin() + 44));
    ASSERT_EQ(b.getCount(), 1u);
    EXPECT_EQ(b.getNewest()->m_anSpeed[1], 14950);
    EXPECT_EQ(b.getNewest()->m_nDepthResolution, 2);
    SSvpNdf t;
    // 300 % 256 is 44, the low byte of the legacy serial. A match on that byte alone would
    // overwrite the legacy profile; instead a second record appears.
    t.h.nSystemId = 300 % 256;
    t.h.nModel = a.h.nModel;
    storeCopy(b, buildSvpNdf(t));
    EXPECT_EQ(b.getCount(), 2u) << "the tagged profile matches on the 8-bit system id";
    a.aSamples[1].nSpeed = 14990;
    storeCopy(b, buildSvpLegacy(a));
    EXPECT_EQ(b.getCount(), 2u);
    EXPECT_EQ(b.getOldest()->m_anSpeed[1], 14990) << "refilled in its slot";
}

TEST(SvpBuffer, CurrentProfileIsTheConfiguredSounders)
{
    CRtdSVPBuffer b(10, "PD0_SVP_BUF", nullptr, 0x10, 1);
    EXPECT_EQ(b.getCurrentSVP(), nullptr);
    // The third store refills the slot of sounder 1 and does not make it the newest, so sounder 2
    // remains the fallback for an unknown serial.
    for (uint8_t nId : {1, 2, 1}) {
        SSvpNdf a;
        a.h.nSystemId = nId;
        a.aSamples = {{float(nId), 1500}};
        storeCopy(b, buildSvpNdf(a));
    }
    b.m_oSonarConfig.m_nModel = 2040;
    b.m_oSonarConfig.m_nSerial = 2;
    ASSERT_NE(b.getCurrentSVP(), nullptr);
    EXPECT_EQ(b.getCurrentSVP()->m_nSerial, 2);
    b.m_oSonarConfig.m_nSerial = 9;
    EXPECT_EQ(b.getCurrentSVP()->m_nSerial, 2) << "unknown sounder: the newest profile";
    b.m_oSonarConfig.m_nSerial = 1;
    EXPECT_EQ(b.getCurrentSVP()->m_anDepth[0], 100);
    b.clear();
    EXPECT_EQ(b.getCurrentSVP(), nullptr);
}

TEST(SonarImageBuffer, CellsBoundedByCapacityAnnouncementAndDatagram)
{
    CRtdSonarImageBuffer b(300, "SID0_BUF", nullptr, 0x10);
    SSonarImageLine a;
    a.aCells.assign(3500, -30);
    storeCopy(b, buildSonarImage(a));
    EXPECT_EQ(b.getNewest()->m_nNumCells, 3000);
    EXPECT_EQ(b.getNewest()->getCell(2999), -30);
    // A cell index at or past the count answers 127 instead of reading on.
    EXPECT_EQ(b.getNewest()->getCell(3000), 127);

    SSonarImageLine c;
    c.aCells.assign(10, -5);
    storeCopy(b, buildSonarImage(c));
    EXPECT_EQ(b.getNewest()->getCell(10), 127);

    // Announces 100 cells, carries 10: the 3-byte trailer is not read as cells.
    c.nNumCells = 100;
    storeCopy(b, buildSonarImage(c));
    // Unlike the scope record, the line cuts its count down to the cells that really came.
    EXPECT_EQ(b.getNewest()->m_nNumCells, 10);
    EXPECT_EQ(b.getNewest()->getCell(10), 127);
}

TEST(SonarImageBuffer, TrailerIsNeverReadAsCells)
{
    struct SCase {
        const char *szName;
        size_t nCarried;
        int nAnnounced;
        uint16_t nCells;
    } const aCases[] = {
        {"announces 100, carries 10", 10, 100, 10},
        {"announces 5, carries none", 0, 5, 0},
        {"announces 3000, carries 2999", 2999, 3000, 2999},
        {"announces what it carries", 7, -1, 7},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CRtdSonarImageBuffer b(1, "SID0_BUF", nullptr, 0x10);
        SSonarImageLine a;
        a.aCells.assign(c.nCarried, -7);
        a.nNumCells = c.nAnnounced;
        storeCopy(b, buildSonarImage(a));
        ASSERT_EQ(b.getCount(), 1u);
        const CRtdSonarImageRecord &r = *b.getNewest();
        EXPECT_EQ(r.m_nNumCells, c.nCells);
        for (uint16_t i = 0; i < r.m_nNumCells; ++i)
            ASSERT_EQ(r.getCell(i), -7) << "cell " << i;
    }
}

TEST(SonarImageBuffer, AmplitudeRangesAndEviction)
{
    CRtdCapturingLogger oLog;
    CRtdSonarImageBuffer b(300, "SID0_BUF", &oLog, 0x10);
    unsigned short n0 = 0, n1 = 0;
    b.getRangeNumCells(n0, n1);
    // An empty buffer answers with a minimum above its maximum, so a caller can tell that there is
    // no line yet.
    EXPECT_EQ(n0, 0xFFFF);
    EXPECT_EQ(n1, 0);
    struct SCase {
        std::vector<int8_t> aCells;
        char nMin, nMax;
    } const aCases[] = {{{-20, 0, -5}, -20, 0}, {{5, 9}, -1, 9}};
    for (const SCase &c : aCases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - aCases));
        SSonarImageLine a;
        a.aCells = c.aCells;
        storeCopy(b, buildSonarImage(a));
        char a0 = 0, a1 = 0;
        b.getNewest()->getRangeAmplitude(a0, a1);
        EXPECT_EQ(a0, c.nMin);
        EXPECT_EQ(a1, c.nMax);
    }
    // With the two rows above this makes 301 stores for 300 places. Only the first line, of 3
    // cells, is displaced, which leaves the one of 2 cells as the oldest.
    for (int i = 0; i < 299; ++i)
        storeCopy(b, buildSonarImage({}));
    EXPECT_EQ(b.getCount(), 300u);
    EXPECT_EQ(b.getStoreCount(), 301u);
    EXPECT_EQ(b.getOldest()->m_nNumCells, 2) << "the first line is gone";
    Bytes e = buildSonarImage({});
    // One byte short of the fixed part: the line is refused and logged, and it displaces nothing.
    e.resize(CRtdSonarImageBuffer::kFixedSize - 1);
    storeCopy(b, e);
    EXPECT_EQ(b.getStoreCount(), 301u);
    EXPECT_EQ(oLog.text(), refusalText("SID0_BUF", kBadFormat));
}
