#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdCoordsS2F.h"
#include "RealTimeDisplay/RtdHeightBuffer.h"
#include "RealTimeDisplay/RtdSingleDepthBuffer.h"
#include "RealTimeDisplay/RtdTimeSeriesDecoder.h"
#include "RtdDecoderFixture.h"

#include "Graphics/GclAxis.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace rtdtest;

namespace {

constexpr uint32_t kSeriesBit = RTD_CONSUMER_TIME_SERIES;
constexpr uint32_t kDepthKind9 = 1u << 9;
constexpr uint32_t kDepthKind10 = 1u << 10;

struct TimeSeriesDecoder : RtdDepthFixture {
    CRtdTimeSeriesDecoder oDec{"TSD0_DECODER", &oLog, 0x10};
    TimeSeriesDecoder()
    {
        oDec.m_poDepthBuffer = &oDepth;
        oDec.reset();
    }
    // A ping at nMs after the builder's start time.
    void storeAt(uint16_t nPing, uint32_t nMs, unsigned nBeams = 100)
    {
        SMpdPing p = makeMpdPing(nBeams, nPing);
        p.h.nSeconds += nMs / 1000;
        p.h.nNanoSeconds = (nMs % 1000) * 1000000u;
        for (unsigned j = 0; j < nBeams; ++j)
            p.aBeams[j].fDepth = 100.0f + j;
        store(p);
    }
    unsigned count(unsigned nKind) { return CRtdTimeSeriesDecoder::getSeries(nKind)->getCount(); }
};

} // namespace

TEST_F(TimeSeriesDecoder, PingsCloserThanTheSpacingGiveOnePoint)
{
    storeAt(1, 1000);
    storeAt(2, 1050);
    EXPECT_TRUE(oDec.isSeriesUpdated(9));
    EXPECT_FALSE(oDec.decode(kSeriesBit, kDepthKind9))
        << "a time-series decode always answers false";
    EXPECT_EQ(1u, count(9));
    EXPECT_FALSE(oDec.isSeriesUpdated(9));
    // Beam 25 of the ping, less the reference offset.
    EXPECT_FLOAT_EQ(124.0f - 0.5f, CRtdTimeSeriesDecoder::getSeries(9)->at(0).y);

    oDec.decode(kSeriesBit, kDepthKind9);
    EXPECT_EQ(1u, count(9)) << "no new records, no new points";
    storeAt(3, 500);
    oDec.decode(kSeriesBit, kDepthKind9);
    EXPECT_EQ(2u, count(9)) << "a ping earlier than the last accepted one is taken";
    EXPECT_EQ(0u, count(10));
    EXPECT_EQ(0u, count(0));
}

TEST_F(TimeSeriesDecoder, ALaterSelectionPicksUpTheRecordsStillUnread)
{
    storeAt(1, 0);
    storeAt(2, 1000);
    oDec.decode(kSeriesBit, kDepthKind9);
    EXPECT_EQ(2u, count(9));
    EXPECT_EQ(0u, count(10));
    oDec.decode(kSeriesBit, kDepthKind10);
    EXPECT_EQ(2u, count(10));
    EXPECT_EQ(2u, count(9));
    EXPECT_EQ(kSeriesBit | (0x10000u << 9) | (0x10000u << 10), oDepth.getNewest()->m_nConsumerBits);
}

TEST_F(TimeSeriesDecoder, SeriesScrollsKeepingTheNewestPoints)
{
    uint32_t nMs = 0;
    uint16_t nPing = 1;
    for (int nRound = 0; nRound < 181; ++nRound) {
        for (int i = 0; i < 10; ++i, nMs += 200)
            storeAt(nPing++, nMs, 30);
        oDec.decode(kSeriesBit, kDepthKind9);
    }
    const CRtdCoordsS2F &s = *CRtdTimeSeriesDecoder::getSeries(9);
    ASSERT_EQ(1800u, s.getCount());
    EXPECT_FLOAT_EQ(43200.0f + 10 * 0.2f, s.at(0).x) << "the first ten points scrolled off";
    EXPECT_FLOAT_EQ(43200.0f + 1809 * 0.2f, s.at(1799).x);
}

TEST_F(TimeSeriesDecoder, BeamNumberPastThePingPlotsTheFirstBeam)
{
    oDec.setSeriesParameter(9, 2000);
    oDec.setSeriesParameter(8, 7); // centre beam kind: ignored
    storeAt(1, 0, 800);
    oDec.decode(kSeriesBit, kDepthKind9 | (1u << 8));
    ASSERT_EQ(1u, count(9));
    EXPECT_FLOAT_EQ(100.0f - 0.5f, CRtdTimeSeriesDecoder::getSeries(9)->at(0).y);
    EXPECT_FLOAT_EQ(-20.0f, CRtdTimeSeriesDecoder::getSeries(8)->at(0).y);
}

// The least depth near nadir is taken over the sound beams within the cone round the sound
// nadir (256 beams over 50 m: those of 49.76 to 49.79 m); a ping without one there has no such
// depth, and makes no point rather than one at 0 m.
TEST_F(TimeSeriesDecoder, LeastDepthNearNadirOnlyFromSoundBeamsInTheCone)
{
    constexpr unsigned kNadirKind = 16;
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct SCase {
        const char *szName;
        std::function<void(unsigned j, SMpdBeam &b)> fnChange;
        bool bSample;
        float fDepth;
    } const aCases[] = {
        {"sound beams", [](unsigned, SMpdBeam &) {}, true, 49.76f},
        {"beam 0 across NaN at 500 m",
         [&](unsigned j, SMpdBeam &b) {
             if (j == 0) {
                 b.fAcross = kNaN;
                 b.fDepth = 500.0f;
             }
         },
         true, 49.76f},
        {"no beam within the cone",
         [](unsigned j, SMpdBeam &b) { b.fAcross = j < 128 ? -5.0f : 5.0f; }, false, 0.0f},
        {"negative depths", [](unsigned, SMpdBeam &b) { b.fDepth = -5.0f; }, false, 0.0f},
        {"every detection NaN in depth and across",
         [&](unsigned, SMpdBeam &b) { b.fDepth = b.fAcross = kNaN; }, false, 0.0f},
    };
    uint16_t nPing = 1;
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CRtdDepthBuffer oBuffer{10, "PD0_DPT_BUF", &oLog, 0x10, 1};
        CRtdTimeSeriesDecoder oDecoder{"TSD0_DECODER", &oLog, 0x10};
        oDecoder.m_poDepthBuffer = &oBuffer;
        oDecoder.reset();
        SMpdPing p = makeMpdPing(256, nPing++);
        for (unsigned j = 0; j < p.aBeams.size(); ++j)
            c.fnChange(j, p.aBeams[j]);
        storeCopy(oBuffer, buildMpd(p));
        oDecoder.decode(kSeriesBit, 1u << kNadirKind);
        const CRtdCoordsS2F &s = *CRtdTimeSeriesDecoder::getSeries(kNadirKind);
        EXPECT_EQ(c.bSample ? 1u : 0u, s.getCount())
            << (s.getCount() ? "a point at " + std::to_string(s.at(0).y) + " m" : "no point");
        if (c.bSample && s.getCount() == 1) {
            EXPECT_NEAR(c.fDepth, s.at(0).y, 0.001f);
        }
    }
}

TEST_F(TimeSeriesDecoder, OtherSourcesFillTheirOwnSeries)
{
    CRtdAttitudeBuffer oAttitude(10, "PD0_ATT_BUF", &oLog, 0x10, 0);
    CRtdHeightBuffer oHeight(10, "PD0_HGT_BUF", &oLog, 0x10);
    CRtdSingleDepthBuffer oSingle(10, "PD0_SBD_BUF", &oLog, 0x10);
    oDec.m_poAttitudeBuffer = &oAttitude;
    oDec.m_poHeightBuffer = &oHeight;
    oDec.m_poSingleDepthBuffer = &oSingle;

    SAttitudeLegacy a;
    a.nDescriptor = 0x08; // heave of the second sensor state; pitch and roll of the first
    for (uint16_t i = 0; i < 5; ++i)
        a.aSamples.push_back(SAttitudeSample{uint16_t(i * 200), 0, 100, -200, int16_t(50 + i), 0});
    storeCopy(oAttitude, buildAttitudeLegacy(a));
    SHeight h;
    h.nHeight = 1234;
    storeCopy(oHeight, buildHeight(h));
    SSingleDepth d;
    d.nDepth = 4321;
    storeCopy(oSingle, buildSingleDepth(d));

    EXPECT_TRUE(oDec.isSeriesUpdated(18));
    EXPECT_TRUE(oDec.isSeriesUpdated(15));
    oDec.decode(kSeriesBit, 0xFFFFFFFF);
    EXPECT_EQ(0u, count(17));
    ASSERT_EQ(5u, count(18));
    EXPECT_FLOAT_EQ(0.54f, CRtdTimeSeriesDecoder::getSeries(18)->at(4).y);
    EXPECT_EQ(5u, count(20));
    EXPECT_FLOAT_EQ(-2.0f, CRtdTimeSeriesDecoder::getSeries(20)->at(0).y);
    EXPECT_EQ(0u, count(21));
    EXPECT_EQ(5u, count(22));
    ASSERT_EQ(1u, count(19));
    EXPECT_FLOAT_EQ(12.34f, CRtdTimeSeriesDecoder::getSeries(19)->at(0).y);
    ASSERT_EQ(1u, count(15));
    EXPECT_FLOAT_EQ(43.21f, CRtdTimeSeriesDecoder::getSeries(15)->at(0).y);
    EXPECT_FALSE(oDec.isSeriesUpdated(18));
    EXPECT_FALSE(oDec.isSeriesUpdated(15));
    EXPECT_FALSE(oDec.isSeriesUpdated(25));
}

// Records that hold no samples ask for no room; the scratch series must not double for them.
TEST_F(TimeSeriesDecoder, RecordsWithoutSamplesDoNotGrowTheScratchSeries)
{
    CRtdAttitudeBuffer oAttitude(10, "PD0_ATT_BUF", &oLog, 0x10, 0);
    oDec.m_poAttitudeBuffer = &oAttitude;
    storeCopy(oAttitude, buildAttitudeLegacy(SAttitudeLegacy{}));
    const unsigned nBefore = CRtdTimeSeriesDecoder::getSeries(99)->getCapacity();
    for (int i = 0; i < 40; ++i)
        oDec.decode(kSeriesBit | (0x2000u << (i % 2)), 1u << 17);
    EXPECT_EQ(nBefore, CRtdTimeSeriesDecoder::getSeries(99)->getCapacity());
    EXPECT_EQ(0u, count(17));
}

namespace {

// The builder's pings start at noon: midnight comes twelve hours later.
constexpr uint32_t kToMidnightMs = 12u * 3600u * 1000u;

std::string timeOfDay(float x)
{
    char sz[32] = {};
    CGclAxis::formatLabel(sz, sizeof sz, x, 4);
    return sz;
}

} // namespace

// The series keep time carried across midnight: samples either side of it lie one after the
// other, a second apart, and read as the times of day they were taken at.
TEST_F(TimeSeriesDecoder, SamplesEitherSideOfMidnightLieSideBySide)
{
    struct SRow {
        const char *szName;
        std::vector<std::vector<int>> aanDecodes; // ms from midnight, one list per decode
        std::vector<std::string> astrExpected;    // the series' points in order
        std::vector<double> adFromFirst;          // their x, seconds from the first point
    } const aRows[] = {
        {"one decode",
         {{-2000, -1000, 0, 1000}},
         {"23:59:58", "23:59:59", "00:00:00", "00:00:01"},
         {0, 1, 2, 3}},
        {"a decode each side",
         {{-2000, -1000}, {0, 1000}},
         {"23:59:58", "23:59:59", "00:00:00", "00:00:01"},
         {0, 1, 2, 3}},
        {"a ping from before midnight comes late",
         {{0, 1000}, {-1000}},
         {"00:00:00", "00:00:01", "23:59:59"},
         {0, 1, -1}},
    };
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.szName);
        CRtdDepthBuffer oBuffer{10, "PD0_DPT_BUF", &oLog, 0x10, 1};
        CRtdTimeSeriesDecoder oDecoder{"TSD0_DECODER", &oLog, 0x10};
        oDecoder.m_poDepthBuffer = &oBuffer;
        oDecoder.reset();
        uint16_t nPing = 1;
        for (const std::vector<int> &anDecode : r.aanDecodes) {
            for (int nMs : anDecode) {
                SMpdPing p = makeMpdPing(30, nPing++);
                const uint32_t nAt = kToMidnightMs + uint32_t(nMs);
                p.h.nSeconds += nAt / 1000;
                p.h.nNanoSeconds = (nAt % 1000) * 1000000u;
                storeCopy(oBuffer, buildMpd(p));
            }
            oDecoder.decode(kSeriesBit, kDepthKind9);
        }
        const CRtdCoordsS2F &s = *CRtdTimeSeriesDecoder::getSeries(9);
        ASSERT_EQ(r.astrExpected.size(), s.getCount());
        std::vector<std::string> astrRead;
        for (unsigned i = 0; i < s.getCount(); ++i)
            astrRead.push_back(timeOfDay(s.at(i).x));
        EXPECT_EQ(r.astrExpected, astrRead);
        // Midnight is no step: the points lie as far apart as the times they were taken at.
        for (unsigned i = 0; i < s.getCount(); ++i)
            EXPECT_NEAR(r.adFromFirst[i], double(s.at(i).x) - double(s.at(0).x), 0.01)
                << "point " << i;
    }
}

// Days on end: the time base follows, the points keep their spacing and their times of day,
// and x stays small enough for a float to hold a hundredth of a second.
TEST_F(TimeSeriesDecoder, TheTimeBaseFollowsDaysOnEnd)
{
    CRtdDepthBuffer oBuffer{10, "PD0_DPT_BUF", &oLog, 0x10, 1};
    CRtdTimeSeriesDecoder oDecoder{"TSD0_DECODER", &oLog, 0x10};
    oDecoder.m_poDepthBuffer = &oBuffer;
    oDecoder.reset();
    // Every five hours for five days, from noon on.
    const int nSteps = 24;
    for (int i = 0; i < nSteps; ++i) {
        SMpdPing p = makeMpdPing(30, uint16_t(i + 1));
        p.h.nSeconds += uint32_t(i) * 5u * 3600u;
        p.h.nNanoSeconds = 250000000u;
        storeCopy(oBuffer, buildMpd(p));
        oDecoder.decode(kSeriesBit, kDepthKind9);
    }
    const CRtdCoordsS2F &s = *CRtdTimeSeriesDecoder::getSeries(9);
    ASSERT_EQ(unsigned(nSteps), s.getCount());
    for (unsigned i = 1; i < s.getCount(); ++i)
        EXPECT_NEAR(5.0 * 3600.0, double(s.at(i).x) - double(s.at(i - 1).x), 0.02) << i;
    const float fLast = s.at(s.getCount() - 1).x;
    EXPECT_LT(fLast, 3.0f * 86400.0f);
    // Noon plus 23 x 5 hours: 07:00 on the fifth day.
    EXPECT_EQ("07:00:00", timeOfDay(fLast));
    EXPECT_NEAR(0.25, double(fLast) - std::floor(double(fLast)), 0.01);
}
