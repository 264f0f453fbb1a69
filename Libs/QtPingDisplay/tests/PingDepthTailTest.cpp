/*
 * Feeds built ping and position datagrams to CQtPingDepthTail and checks the records that reach a
 * recording sink, along with its counters. The cases cover the byte layout, the choice of beams,
 * the rate limit, the pairing of two fans, interpolated positions and the size limits. Records are
 * decoded by two small helpers that read at fixed offsets. The fixture supplies the clock, so time
 * moves only when a test moves it, and it resets the state that the class shares across the
 * process.
 */
#include "QtPingDisplay/PingDepthTail.h"
#include "RecordingTailSink.h"
#include "RtdTailDgmBuilder.h"

#include "Platform/GuiIni.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace rtdtest;

namespace {

// Depths are hundredths of the input unit, relative to the reference: 10.5 less 0.5 gives 1000.
struct SPointOut {
    double dLat, dLon;
    int32_t nDepth, nDepth2;
};

// Copies the bytes because fields in a record need not be aligned for T. There is no bounds check:
// n + sizeof(T) must lie inside the record.
template <typename T>
T at(const QByteArray &r, size_t n)
{
    T v;
    std::memcpy(&v, r.constData() + n, sizeof v);
    return v;
}

// Points start at byte 32 and lie 40 bytes apart. With three points the record has 142 bytes; the
// last point starts at 112 and the 24 bytes read from it end at 136, still inside.
std::vector<SPointOut> points(const QByteArray &r)
{
    std::vector<SPointOut> a;
    const unsigned n = at<uint16_t>(r, 26);
    for (unsigned i = 0; i < n; ++i) {
        const size_t p = 32 + 40 * i;
        // The record ends 10 bytes into the last point's reserved part.
        a.push_back({at<double>(r, p), at<double>(r, p + 8), at<int32_t>(r, p + 16),
                     at<int32_t>(r, p + 20)});
    }
    return a;
}

class DepthTail : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CQtPingDepthTail::resetProcessState();
        // The setting is not part of the object under test, so a value of 1 from another test must
        // not carry over.
        platform::setGuiIniValue("PARAMSETUP", "HiResTail", 0);
        m_oTail.setSink(&m_oSink);
        m_oTail.setClock([this] { return m_nNowMs; });
    }
    void feed(const Bytes &b) { m_oTail.makeTail(b.data(), b.size()); }

    int64_t m_nNowMs = 1700000000000;
    // Declared before m_oTail, so it is destroyed after the object that holds a pointer to it.
    pingtest::CRecordingTailSink m_oSink;
    CQtPingDepthTail m_oTail;
};

// Fan 0 of 1, which gives a record at once without waiting for a partner. The position is the base
// to which the beam offsets are added.
SMpdFan single(unsigned nBeams, uint16_t nCounter = 1)
{
    SMpdFan f = makeMpdFan(nBeams, nCounter, 0, 1);
    f.dLatitude = 60.0;
    f.dLongitude = 5.0;
    return f;
}

} // namespace

TEST_F(DepthTail, RecordLayoutCarriesEveryUsedBeam)
{
    SMpdFan f = single(3);
    f.ping.h.nSystemId = 7;
    f.ping.h.nModel = 2040;
    f.ping.h.nSeconds = 1710504000;
    f.ping.h.nNanoSeconds = 250;
    f.aOffsets = {{0.001f, 0.002f}, {0, 0}, {-0.001f, 0}};
    feed(buildMpdFan(f));
    ASSERT_EQ(m_oSink.count(), 1u);
    const QByteArray r = m_oSink.records()[0];
    EXPECT_EQ(r.size(), 22 + 40 * 3);
    // The length field at the start counts the whole record, itself included.
    EXPECT_EQ(at<uint32_t>(r, 0), 22u + 40 * 3);
    EXPECT_EQ(QByteArray(r.constData() + 4, 4), QByteArray("#TLD"));
    EXPECT_EQ(uint8_t(r[9]), 7);
    EXPECT_EQ(at<uint16_t>(r, 10), 2040);
    EXPECT_EQ(at<uint32_t>(r, 12), 1710504000u);
    EXPECT_EQ(at<uint32_t>(r, 16), 250u);
    EXPECT_EQ(at<uint16_t>(r, 24), 1);
    const auto a = points(r);
    ASSERT_EQ(a.size(), 3u);
    // The offset is widened from float, so the expected value must be formed from 0.001f; the
    // double 0.001 differs.
    EXPECT_DOUBLE_EQ(a[0].dLat, 60.0 + double(0.001f));
    EXPECT_DOUBLE_EQ(a[0].dLon, 5.0 + double(0.002f));
    // 49.5 x 100 = 4950.
    EXPECT_EQ(a[0].nDepth, int32_t(double(50.0f - 0.5f) * 100.0));
    EXPECT_EQ(a[0].nDepth, a[0].nDepth2);
}

TEST_F(DepthTail, BeamSelectionAndDepthConversion)
{
    const float fNan = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    // nPoints 0 means that no record at all is expected. In the clamping rows 1e12 x 100 is far
    // beyond the int32 limit of 2147483647.
    struct SCase {
        const char *szName;
        uint8_t nKind, nQuality;
        float fDepth;
        int nPoints;
        int32_t nDepth;
        SMpdBeamOffset oOffset = {};
    } aCases[] = {
        {"quality 100 of kind 1 is used", 1, 100, 10.5f, 1, 1000},
        {"quality 101 of kind 1 is rejected", 1, 101, 10.5f, 0, 0},
        {"quality 101 of kind 0 is used", 0, 101, 10.5f, 1, 1000},
        {"kind 2 is rejected", 2, 0, 10.5f, 0, 0},
        {"depth equal to the reference gives no point", 0, 0, 0.5f, 0, 0},
        {"NaN depth gives INT32_MIN", 0, 0, fNan, 1, std::numeric_limits<int32_t>::min()},
        {"a depth beyond int32 clamps", 0, 0, 1e12f, 1, std::numeric_limits<int32_t>::max()},
        {"a negative one too", 0, 0, -1e12f, 1, std::numeric_limits<int32_t>::min()},
        {"a NaN latitude offset gives no point", 0, 0, 10.5f, 0, 0, {fNan, 0.0f}},
        {"an infinite longitude offset gives no point", 0, 0, 10.5f, 0, 0, {0.0f, -fInf}},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        // The clock stands still in this loop, so without the reset the rate limit would hold back
        // the records of later cases.
        CQtPingDepthTail::resetProcessState();
        pingtest::CRecordingTailSink oSink;
        m_oTail.setSink(&oSink);
        SMpdFan f = single(2);
        f.ping.aBeams[0].nType = c.nKind;
        f.ping.aBeams[0].nQuality = c.nQuality;
        f.ping.aBeams[0].fDepth = c.fDepth;
        f.ping.aBeams[1].nType = 2; // only the beam under test may give a point
        f.aOffsets = {c.oOffset};
        feed(buildMpdFan(f));
        if (c.nPoints == 0) {
            EXPECT_EQ(oSink.count(), 0u) << "a record without points is refused by the link";
            continue;
        }
        ASSERT_EQ(oSink.count(), 1u);
        const auto a = points(oSink.records()[0]);
        ASSERT_EQ(int(a.size()), c.nPoints);
        EXPECT_EQ(a[0].nDepth, c.nDepth);
    }
}

// Pings at 0, 200 and 500 ms give records at 0 and 500, so the test pins the limit only to
// somewhere above 200 and up to 500 ms.
TEST_F(DepthTail, RateLimitAndHiResTail)
{
    const Bytes d = buildMpdFan(single(4));
    feed(d);
    m_nNowMs += 200;
    feed(d);
    EXPECT_EQ(m_oSink.count(), 1u) << "two pings 200 ms apart make one record";
    m_nNowMs += 300;
    feed(d);
    EXPECT_EQ(m_oSink.count(), 2u);

    // Also restarts the record counter, which is why the first record below carries 1 again.
    CQtPingDepthTail::resetProcessState();
    platform::setGuiIniValue("PARAMSETUP", "HiResTail", 1);
    pingtest::CRecordingTailSink oSink;
    m_oTail.setSink(&oSink);
    feed(d);
    m_nNowMs += 200;
    feed(d);
    EXPECT_EQ(oSink.count(), 2u) << "HiResTail makes one record per ping";
    const auto r = oSink.records();
    EXPECT_EQ(at<uint16_t>(r[0], 24), 1);
    EXPECT_EQ(at<uint16_t>(r[1], 24), 2) << "the counter runs over all records";
}

TEST_F(DepthTail, ShortAndOversizedInput)
{
    const Bytes d = buildMpdFan(single(2));
    // 79 is one byte short of the smallest accepted length.
    for (size_t n : {size_t(0), size_t(40), size_t(79)})
        m_oTail.makeTail(d.data(), n);
    EXPECT_EQ(m_oSink.count(), 0u) << "under 80 bytes there is no beam header to read";
    EXPECT_EQ(m_oTail.counts().nTooShort, 3u);

    // Beams announced but cut off: only the beams wholly inside are read.
    m_oTail.makeTail(d.data(), 80 + 44 + 10);
    // The 134 bytes hold the 80 before the beams, one whole beam of 44 and 10 bytes of the second.
    // The clock has not moved, so this also shows that the short inputs did not use up the rate
    // limit.
    ASSERT_EQ(m_oSink.count(), 1u);
    EXPECT_EQ(points(m_oSink.records()[0]).size(), 1u);
}

TEST_F(DepthTail, PointCountLimit)
{
    // Rules out the rate limit as the reason for a missing record, since both fans arrive at the
    // same time.
    platform::setGuiIniValue("PARAMSETUP", "HiResTail", 1);
    feed(buildMpdFan(single(1200)));
    EXPECT_EQ(m_oSink.count(), 0u) << "the link refuses 1200 points";
    EXPECT_EQ(m_oTail.counts().nTooManyPoints, 1u);
    feed(buildMpdFan(single(1199)));
    ASSERT_EQ(m_oSink.count(), 1u);
    EXPECT_EQ(m_oSink.records()[0].size(), 22 + 40 * 1199);
}

TEST_F(DepthTail, TwoHeadFansPair)
{
    SMpdFan f0 = makeMpdFan(2, 17, 0, 2);
    SMpdFan f1 = makeMpdFan(3, 17, 1, 2);
    f0.ping.aBeams[0].fDepth = 10.5f;
    f1.ping.aBeams[0].fDepth = 20.5f;
    // Makes the two fans differ in time, so that the check on the record's time can tell which one
    // was used.
    f1.ping.h.nSeconds += 1;
    feed(buildMpdFan(f0));
    EXPECT_EQ(m_oSink.count(), 0u);
    EXPECT_EQ(m_oTail.pendingFans(), 1u) << "fan 0 of ping 17 waits";
    feed(buildMpdFan(f1));
    ASSERT_EQ(m_oSink.count(), 1u);
    const QByteArray r = m_oSink.records()[0];
    const auto a = points(r);
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0].nDepth, 1000) << "fan 0 first";
    // Fan 0 has two beams, so index 2 is the first beam of fan 1: 20.5 less 0.5 gives 2000.
    EXPECT_EQ(a[2].nDepth, 2000);
    EXPECT_EQ(at<uint32_t>(r, 12), f1.ping.h.nSeconds) << "time of the newest fan";
    EXPECT_EQ(m_oTail.pendingFans(), 0u);
}

TEST_F(DepthTail, NinthUnpairedFanDropsTheOldest)
{
    // With one record per ping, a missing record can only come from the pairing.
    platform::setGuiIniValue("PARAMSETUP", "HiResTail", 1);
    for (uint16_t n = 1; n <= 9; ++n)
        feed(buildMpdFan(makeMpdFan(2, n, 0, 2)));
    EXPECT_EQ(m_oTail.pendingFans(), 8u);
    feed(buildMpdFan(makeMpdFan(2, 1, 1, 2)));
    EXPECT_EQ(m_oSink.count(), 0u) << "ping 1's first fan was dropped";
    // Ping 9 was the last to arrive, so its first fan is still waiting.
    feed(buildMpdFan(makeMpdFan(2, 9, 1, 2)));
    EXPECT_EQ(m_oSink.count(), 1u);

    SMpdFan oOdd = makeMpdFan(2, 30, 0, 2);
    oOdd.nFanIndex = 4;
    feed(buildMpdFan(oOdd));
    EXPECT_EQ(m_oTail.counts().nUnpairedFanIndex, 1u) << "a fan index above 3 has no partner";
}

TEST_F(DepthTail, InterpolatedPosition)
{
    // Latitude runs from 60 to 62 within one second, so a quarter of a second gives 60 + 0.25 x 2
    // = 60.5. A time step of 256 ns moves it by about 5e-7 degrees, which is inside the tolerance
    // of 1e-6.
    struct SCase {
        const char *szName;
        uint32_t nPingNs;
        double dExpectedLat;
    } aCases[] = {
        {"half way", 500000000, 61.0},
        {"at the earlier position (weight 1)", 0, 60.0},
        {"a quarter", 250000000, 60.5},
    };
    const uint32_t nSec = 1710504000;
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CQtPingDepthTail::resetProcessState();
        // A tail of its own per case, so no depth or position entry is left from the one before.
        CQtPingDepthTail oTail;
        pingtest::CRecordingTailSink oSink;
        oTail.setSink(&oSink);
        SMpdFan f = single(2);
        f.ping.h.nSeconds = nSec;
        f.ping.h.nNanoSeconds = c.nPingNs;
        const Bytes d = buildMpdFan(f);
        oTail.keepDepth(d.data(), d.size());
        SSpo p1, p2;
        p1.h.nSeconds = nSec;
        p1.dLatitude = 60.0;
        p1.dLongitude = 5.0;
        p2.h.nSeconds = nSec + 1;
        p2.dLatitude = 62.0;
        p2.dLongitude = 5.0;
        const Bytes s1 = buildSpo(p1), s2 = buildSpo(p2);
        // One position is not enough: the ping needs a position on the later side too, so the
        // record comes with the second.
        oTail.keepPosition(s1.data(), s1.size());
        EXPECT_EQ(oSink.count(), 0u);
        oTail.keepPosition(s2.data(), s2.size());
        ASSERT_EQ(oSink.count(), 1u);
        // Times are formed in double precision: 256 ns steps at this size.
        EXPECT_NEAR(points(oSink.records()[0])[0].dLat, c.dExpectedLat, 1e-6);
        // The depth entry is removed once its record is made.
        EXPECT_EQ(oTail.depthEntries(), 0u);
    }
}

TEST_F(DepthTail, InterpolationMapsStayBounded)
{
    // Depth entries that never see a later position, and positions with tails off.
    for (unsigned n = 0; n < CQtPingDepthTail::kMaxDepthEntries + 20; ++n) {
        // A different ping counter per entry, so that they do not count as the same ping.
        const Bytes d = buildMpdFan(single(1, uint16_t(n)));
        m_oTail.keepDepth(d.data(), d.size());
    }
    EXPECT_EQ(m_oTail.depthEntries(), CQtPingDepthTail::kMaxDepthEntries);
    for (unsigned n = 0; n < CQtPingDepthTail::kMaxPositionEntries + 20; ++n) {
        SSpo s;
        s.h.nSeconds = 1 + n;
        const Bytes b = buildSpo(s);
        m_oTail.keepPosition(b.data(), b.size());
    }
    // An upper bound only: the test leaves open how many positions are kept below the limit.
    EXPECT_LE(m_oTail.positionEntries(), CQtPingDepthTail::kMaxPositionEntries);

    // An entry over 800000 bytes is not kept, so it cannot stop later pairing steps.
    SMpdFan oBig = single(18200, 9999);
    const Bytes big = buildMpdFan(oBig);
    // Guards the test itself: 18200 beams of 44 bytes are 800800 bytes, and a smaller input would
    // not reach the check.
    ASSERT_GT(big.size(), CQtPingDepthTail::kMaxEntryBytes);
    CQtPingDepthTail oTail;
    oTail.keepDepth(big.data(), big.size());
    EXPECT_EQ(oTail.depthEntries(), 0u);
    EXPECT_EQ(oTail.counts().nOversize, 1u);
}
