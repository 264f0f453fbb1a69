/*
 * Drives the scope, sound velocity and sonar image decoders from stored datagrams to the points,
 * profile or picture they produce. A test stores datagrams in a buffer, points the decoder at that
 * buffer, calls decode and reads the result through static getters. Because those results belong
 * to the class and not to a decoder object, they outlive a test, and the sonar image tests
 * therefore reset the picture and use growing dates. The scope and image decoders are asked again
 * only after new data or a reset, while the profile decoder answers true on a repeated call too.
 */
#include "RealTimeDisplay/RtdSVPBuffer.h"
#include "RealTimeDisplay/RtdSVPData.h"
#include "RealTimeDisplay/RtdSVPDecoder.h"
#include "RealTimeDisplay/RtdScopeBuffer.h"
#include "RealTimeDisplay/RtdScopeDecoder.h"
#include "RealTimeDisplay/RtdSonarImageBuffer.h"
#include "RealTimeDisplay/RtdSonarImageDecoder.h"
#include "RtdCapturingLogger.h"
#include "RtdDgmBuilder.h"
#include "RtdTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace rtdtest;

namespace {

struct ScopeDecoder : ::testing::Test {
    CRtdCapturingLogger oLog;
    CRtdScopeBuffer oBuf{4, "PD0_SCP_BUF", &oLog, 0x10};
    CRtdScopeDecoder oDec{"SCD0_DECODER", &oLog, 0x10};
    // The decoder works on whatever buffer this pointer names, so it must be set before the first
    // decode.
    ScopeDecoder() { oDec.m_poScopeBuffer = &oBuf; }

    void storeScope(uint16_t nModel, unsigned nSamples, uint16_t nStart = 100,
                    uint16_t nNominal = 10)
    {
        SScopeLegacy a;
        a.h.nModel = nModel;
        a.nStartSample = nStart;
        a.nNominalRange = nNominal;
        a.nDetectedRange = 150;
        a.nPhaseFactor = 0x85;
        a.aSamples.resize(nSamples);
        // The remainders keep the values inside their types: amplitudes stay within 49 either way,
        // phases below 300. The int cast comes before the minus because negating the unsigned i
        // would wrap.
        for (unsigned i = 0; i < nSamples; ++i)
            a.aSamples[i] = SScopeSample{int8_t(i % 50), int8_t(-(int(i) % 50)), int16_t(i % 300)};
        storeCopy(oBuf, buildScopeLegacy(a));
    }
};

} // namespace

TEST_F(ScopeDecoder, RangesFollowTheNominalRangeOrTheFixedStep)
{
    // fStep is the range between neighbouring points. For model 2040 it is expected to be 0.01,
    // for model 7300 the fixed 0.05 whatever the nominal range says.
    struct SCase {
        const char *szName;
        uint16_t nModel;
        unsigned nSamples;
        unsigned nPoints;
        float fStep;
    };
    const SCase aCases[] = {
        {"2000 samples keep 1024 points", 2040, 2000, 1024, 0.01f},
        {"model 7300 steps 5 cm", 7300, 200, 200, 0.05f},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        storeScope(c.nModel, c.nSamples);
        ASSERT_TRUE(oDec.decode(RTD_CONSUMER_SCOPE, 0));
        const CRtdCoordsS2F &oAmpl = *CRtdScopeDecoder::getAmplitude();
        ASSERT_EQ(c.nPoints, oAmpl.getCount());
        EXPECT_EQ(c.nPoints, CRtdScopeDecoder::getPhase()->getCount());
        // The first point lies at start sample 100 times the step: 1.0 for model 2040 and 5.0 for
        // model 7300. The last of the 1024 points then lies at 1.0 + 1023 * 0.01 = 11.23.
        EXPECT_NEAR(100 * c.fStep, oAmpl.at(0).x, 1e-4f);
        EXPECT_NEAR(100 * c.fStep + (c.nPoints - 1) * c.fStep, oAmpl.at(c.nPoints - 1).x, 1e-3f);
        // Sample 3 holds 3, -3 and 3. Amplitudes count in halves, giving 1.5 and -1.5, and phase
        // in tenths, giving 0.3.
        EXPECT_EQ(3 * 0.5f, oAmpl.at(3).y);
        EXPECT_EQ(-3 * 0.5f, CRtdScopeDecoder::getFiltAmplitude()->at(3).y);
        EXPECT_NEAR(0.3f, CRtdScopeDecoder::getPhase()->at(3).y, 1e-6f);
        // Detected sample 150 is 50 steps past start sample 100, so the marker is at 1.5 for model
        // 2040 and 7.5 for model 7300.
        EXPECT_NEAR(100 * c.fStep + 50 * c.fStep, oDec.m_fDetectRange, 1e-3f);
        // The phase factor byte 0x85 splits in two: the top bit is the phase detection flag and
        // the remaining bits give the factor 5.
        EXPECT_EQ(1, oDec.m_bPhaseDetect);
        EXPECT_EQ(5, oDec.m_nPhaseDetectFactor);
    }
}

// A record of no samples has no step between samples: no points, and no division by zero.
TEST_F(ScopeDecoder, RecordOfNoSamplesGivesNoPoints)
{
    // Decoding 50 samples first leaves points in the shared curves, so the zero counts below prove
    // that the empty record cleared them.
    storeScope(2040, 50);
    ASSERT_TRUE(oDec.decode(RTD_CONSUMER_SCOPE, 0));
    storeScope(2040, 0);
    ASSERT_TRUE(oDec.decode(RTD_CONSUMER_SCOPE, 0));
    EXPECT_EQ(0u, CRtdScopeDecoder::getAmplitude()->getCount());
    EXPECT_EQ(0u, CRtdScopeDecoder::getFiltAmplitude()->getCount());
    EXPECT_TRUE(std::isfinite(oDec.m_fDetectRange));
    EXPECT_NEAR(1.0f, oDec.m_fDetectRange, 1e-6f) << "the marker sits on the start range";
}

TEST(SVPDecoder, ProfilesOfNoSamplesAndOfMoreThanTheCapacity)
{
    struct SCase {
        const char *szName;
        unsigned nSamples;
        unsigned nPoints;
    };
    // A profile longer than 2000 samples is cut at 2000 points, keeping the first ones; an empty
    // profile still decodes and delivers its date and time.
    const SCase aCases[] = {{"no samples", 0, 0}, {"2500 samples", 2500, 2000}};
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CRtdCapturingLogger oLog;
        CRtdSVPBuffer oBuf(4, "PD0_SVP_BUF", &oLog, 0x10, 0);
        CRtdSVPDecoder oDec("SVD0_DECODER", &oLog, 0x10);
        oDec.m_poSVPBuffer = &oBuf;
        EXPECT_FALSE(oDec.decode(RTD_CONSUMER_SVP, 0)) << "nothing stored yet";
        SSvpLegacy a;
        a.nSvpDate = 20240311;
        a.nSvpTime = 3600000;
        a.nDepthResolution = 1;
        // Sample i has depth i * 100 and speed 15000 + i, so a point can be traced back to its
        // index.
        for (unsigned i = 0; i < c.nSamples; ++i)
            a.aSamples.push_back(SSvpLegacySample{i * 100, 15000 + i});
        storeCopy(oBuf, buildSvpLegacy(a));
        ASSERT_TRUE(oDec.decode(RTD_CONSUMER_SVP, 0));
        const CRtdSVPData &d = *CRtdSVPDecoder::getData();
        EXPECT_EQ(20240311u, d.m_nDate);
        EXPECT_EQ(3600000u, d.m_nTime);
        EXPECT_EQ(c.nPoints, d.m_oProfile.getCount());
        if (c.nPoints) {
            // x is the speed in tenths of the stored number, 15000 / 10 = 1500. y is the depth:
            // sample 1999 stores 199900, which at resolution 1 comes out as 1999.
            EXPECT_EQ(1500.0f, d.m_oProfile.at(0).x);
            EXPECT_EQ(1999.0f, d.m_oProfile.at(1999).y);
        }
        EXPECT_TRUE(oDec.decode(RTD_CONSUMER_SVP, 0)) << "the profile is redrawn every time";
    }
}

TEST(RtdSVPData, SpeedRangeAroundAWindow)
{
    CRtdSVPData d(10);
    // x is the speed and y the depth, ordered from shallow to deep.
    const SGfxSbPoint2f aPoints[] = {{1480, 5}, {1490, 10}, {1470, 20}, {1500, 30}};
    for (unsigned i = 0; i < 4; ++i)
        d.m_oProfile[i] = aPoints[i];
    struct SCase {
        const char *szName;
        float fFrom, fTo, fMin, fMax;
    };
    // The window 8 to 25 holds the speeds 1490 and 1470, yet the maximum is 1500: the first point
    // below the window, at depth 30, counts too. A window above the whole profile gets 1400 to
    // 1700, which no point supplies.
    const SCase aCases[] = {
        {"shallower than the profile stops at the first point", 0, 1, 1400, 1700},
        {"deeper than the profile takes the last point", 40, 50, 1500, 1500},
        {"window inside", 8, 25, 1470, 1500},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        float fMin = 0, fMax = 0;
        EXPECT_TRUE(d.getSpeedRange(c.fFrom, c.fTo, fMin, fMax));
        EXPECT_EQ(c.fMin, fMin);
        EXPECT_EQ(c.fMax, fMax);
    }
}

namespace {

// Dates that only grow, so the process-wide newest time never hides a test's lines.
uint32_t nextTestDate()
{
    static uint32_t s_nDay = 0;
    ++s_nDay;
    // Days run from 1 to 28, so the date is valid in any month: call 1 gives 20300102, call 27
    // gives 20300128, call 28 gives 20300201, and call 336 moves on to 20310101.
    return 20300000u + ((s_nDay / 28) % 12 + 1) * 100u + (s_nDay % 28) + 1u
           + 10000u * (s_nDay / 336);
}

struct SonarImageDecoder : ::testing::Test {
    CRtdCapturingLogger oLog;
    CRtdSonarImageBuffer oBuf{50, "SI0_IMG_BUF", &oLog, 0x10};
    CRtdSonarImageDecoder oDec{"SID0_DEC", &oLog, 0x10};
    uint32_t nDate = nextTestDate();

    SonarImageDecoder()
    {
        oDec.m_poSonarBuffer = &oBuf;
        // The picture is shared between decoders, so each test starts from a known size and then
        // blanks it.
        oDec.resize(20, 100);
        oDec.reset();
    }
    void storeLine(uint32_t nTime, std::vector<int8_t> aCells)
    {
        SSonarImageLine a;
        a.h.nDate = nDate;
        a.h.nTime = nTime;
        a.aCells = std::move(aCells);
        storeCopy(oBuf, buildSonarImage(a));
    }
    float newestGrey(uint32_t nCol)
    {
        // Row 19 is the newest only while the picture has 20 rows; tests that change the height
        // read cells themselves. Red stands for the grey value.
        return CRtdSonarImageDecoder::getData()->getCell(19, nCol)->r;
    }
};

} // namespace

TEST_F(SonarImageDecoder, IntensityOfTheAmplitudeWindow)
{
    struct SCase {
        int8_t nAmplitude;
        float fIntensity;
    };
    // Grey runs against amplitude: -5 and above give 0, -75 and below give 1, and -40 lies halfway
    // at 0.5. The value 127 is an exception that gives 1 although it is above the window.
    const SCase aCases[]
        = {{-5, 0.0f}, {0, 0.0f}, {-75, 1.0f}, {-100, 1.0f}, {127, 1.0f}, {-40, 0.5f}};
    for (const SCase &c : aCases) {
        SCOPED_TRACE(int(c.nAmplitude));
        EXPECT_FLOAT_EQ(c.fIntensity, oDec.intensityOf(c.nAmplitude));
    }
}

// A window whose top equals its bottom has no width to divide by.
TEST_F(SonarImageDecoder, EmptyWindowSplitsAtItsEdge)
{
    oDec.m_nAmplMax = oDec.m_nAmplMin = -40;
    // At or above the single edge the answer is 0, below it 1.
    EXPECT_EQ(0.0f, oDec.intensityOf(-40));
    EXPECT_EQ(0.0f, oDec.intensityOf(-10));
    EXPECT_EQ(1.0f, oDec.intensityOf(-41));
}

TEST_F(SonarImageDecoder, NarrowLineIsCentredAndTheRestIsEmpty)
{
    storeLine(1000, std::vector<int8_t>(60, -5));
    ASSERT_TRUE(oDec.decode(RTD_CONSUMER_SONAR_IMAGE, 0));
    // 60 cells in 100 columns leave (100 - 60) / 2 = 20 empty on either side, so the line fills
    // columns 20 to 79.
    EXPECT_EQ(1.0f, newestGrey(19));
    EXPECT_EQ(0.0f, newestGrey(20));
    EXPECT_EQ(0.0f, newestGrey(79));
    EXPECT_EQ(1.0f, newestGrey(80));
    EXPECT_FALSE(oDec.decode(RTD_CONSUMER_SONAR_IMAGE, 0)) << "every line carries the bit";
}

TEST_F(SonarImageDecoder, LinesAreDrawnInTimeOrderAndLateOnesSkipped)
{
    storeLine(2000, std::vector<int8_t>(100, -75)); // grey 1
    storeLine(1000, std::vector<int8_t>(100, -5));  // grey 0, earlier
    ASSERT_TRUE(oDec.decode(RTD_CONSUMER_SONAR_IMAGE, 0));
    EXPECT_EQ(1.0f, newestGrey(0)) << "the later line is the newest row";
    EXPECT_EQ(2u, oDec.m_nRecordsProcessed);
    // This line is buffered but its time 500 lies before the drawn 2000, so decode has nothing to
    // draw and answers false.
    storeLine(500, std::vector<int8_t>(100, -40));
    EXPECT_FALSE(oDec.decode(RTD_CONSUMER_SONAR_IMAGE, 0)) << "older than the newest drawn";
    EXPECT_EQ(0u, oDec.m_nRecordsProcessed);
    EXPECT_EQ(1u, oDec.m_nRecordsBuffered);
}

// After a reset (a new connection) the image is blank: its marks are gone, and a line older
// than the last image's newest is drawn rather than skipped as late.
TEST_F(SonarImageDecoder, ResetStartsABlankImageThatDrawsOlderLinesAgain)
{
    for (uint32_t nTime = 1000; nTime <= 10000; nTime += 1000)
        storeLine(nTime, std::vector<int8_t>(100, -40));
    ASSERT_TRUE(oDec.decode(RTD_CONSUMER_SONAR_IMAGE, 0));
    ASSERT_EQ(10u, oDec.m_nRecordsProcessed);
    const auto nValidMarks = [] {
        int n = 0;
        for (const CSIDTimeMark &m : CRtdSonarImageDecoder::getData()->m_aoMarks)
            n += m.m_bValid;
        return n;
    };
    // Ten lines on a 20-row picture are just enough for one mark, as the marks come ten pings
    // apart.
    ASSERT_EQ(1, nValidMarks());

    oDec.reset();
    EXPECT_EQ(0, nValidMarks());
    EXPECT_EQ(1.0f, newestGrey(0)) << "blank is white for colour code 0";
    EXPECT_EQ(0, CRtdSonarImageDecoder::getNewestTime());

    storeLine(500, std::vector<int8_t>(100, -5));
    ASSERT_TRUE(oDec.decode(RTD_CONSUMER_SONAR_IMAGE, 0));
    // Only the new line is drawn: the ten lines still in the buffer carry the consumer bit, and
    // reset does not take it away.
    EXPECT_EQ(1u, oDec.m_nRecordsProcessed);
    EXPECT_EQ(0.0f, newestGrey(0)) << "the older line is drawn";
}

// A picture resized by a few cells (its dock resized) keeps the lines drawn: the newest rows
// that fit stay newest, each column takes the old cell under its middle, and rows the old
// picture did not have are blank.
TEST_F(SonarImageDecoder, AResizeKeepsTheLinesDrawn)
{
    struct SCase {
        const char *pszName;
        uint32_t nRows;
        uint32_t nCols;
    };
    const SCase aCases[] = {{"3 rows more", 23, 100},
                            {"3 rows fewer", 17, 100},
                            {"3 columns more", 20, 103},
                            {"3 columns fewer", 20, 97},
                            {"both", 22, 98}};
    // The time keeps growing over the cases, because a line older than the newest drawn would be
    // skipped.
    uint32_t nTime = 1000;
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.pszName);
        // Going back to 20 rows and then drawing 20 lines overwrites whatever the previous case
        // left.
        oDec.resize(20, 100);
        // Dark lines; the newest is dark on the port half, blank on the starboard half.
        for (int n = 0; n < 20; ++n, nTime += 100) {
            std::vector<int8_t> aCells(100, -5);
            if (n == 19)
                std::fill(aCells.begin() + 50, aCells.end(), int8_t(-75));
            storeLine(nTime, aCells);
        }
        ASSERT_TRUE(oDec.decode(RTD_CONSUMER_SONAR_IMAGE, 0));
        oDec.resize(c.nRows, c.nCols);
        CRtdSonarImageData &d = *CRtdSonarImageDecoder::getData();
        ASSERT_EQ(c.nRows, d.m_nRows);
        ASSERT_EQ(c.nCols, d.m_nCols);
        const uint32_t nKept = std::min(20u, c.nRows);
        for (uint32_t r = 0; r < c.nRows; ++r) {
            // The blank rows are at the top: with 23 rows and 20 kept, rows 0 to 2 are blank and
            // rows 3 to 22 hold the lines.
            const float fExpected = r + nKept < c.nRows ? 1.0f : 0.0f;
            // In the newest row only the port half is dark, so the check stops two columns before
            // the middle, at column 49 of 103, where rounding cannot reach the blank half.
            const uint32_t nLast = r + 1 == c.nRows ? c.nCols / 2 - 2 : c.nCols - 1;
            EXPECT_EQ(fExpected, d.getCell(r, 0)->r) << "row " << r;
            EXPECT_EQ(fExpected, d.getCell(r, nLast)->r) << "row " << r;
        }
        EXPECT_EQ(1.0f, d.getCell(c.nRows - 1, c.nCols - 1)->r) << "the newest line's blank half";
    }
}

// The rows a resize keeps keep their time marks, at the same distance from the newest row; a
// mark whose row no longer fits goes with it.
TEST_F(SonarImageDecoder, AResizeKeepsTheMarksOfTheRowsItKeeps)
{
    oDec.resize(20, 100);
    uint32_t nTime = 1000;
    for (int n = 0; n < 20; ++n) {
        storeLine(nTime += 100, std::vector<int8_t>(100, -40));
        oDec.decode(RTD_CONSUMER_SONAR_IMAGE, 0);
    }
    // The marks are sorted because their order in the array does not follow their rows.
    const auto markRows = [] {
        std::vector<int32_t> a;
        for (const CSIDTimeMark &m : CRtdSonarImageDecoder::getData()->m_aoMarks)
            if (m.m_bValid)
                a.push_back(m.m_nRow);
        std::sort(a.begin(), a.end());
        return a;
    };
    // Row numbers of marks start at 1, so 20 is the newest row. The mark set by ping 10 has moved
    // up ten rows since. The extra parentheses keep the macro from splitting the list at its
    // comma.
    ASSERT_EQ((std::vector<int32_t>{10, 20}), markRows());
    struct SCase {
        const char *szName;
        uint32_t nRows, nCols;
        // The cases build on each other. From 20 rows to 17 both marks move by 3, to 7 and 17;
        // going from 20 to 8 would put the older one at 10 - 12 = -2, so it is dropped.
        std::vector<int32_t> aRows;
    } const aCases[] = {
        {"columns only", 20, 97, {10, 20}},
        {"3 rows fewer", 17, 97, {7, 17}},
        {"3 rows more", 20, 97, {10, 20}},
        {"the older mark's row is gone", 8, 97, {8}},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        oDec.resize(c.nRows, c.nCols);
        EXPECT_EQ(c.aRows, markRows());
    }
}

TEST_F(SonarImageDecoder, MarksComeEveryFewPings)
{
    struct SCase {
        const char *szName;
        uint32_t nRows, nCols, nSpacing;
    };
    const SCase aCases[] = {
        {"20 by 100", 20, 100, 10},
        {"3 rows (spacing at least 1)", 3, 100, 1},
        {"square", 50, 50, 10},
    };
    uint32_t nTime = 0;
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        oDec.reset(); // a blank picture: the marks a resize keeps are another case's
        oDec.resize(c.nRows, c.nCols);
        EXPECT_EQ(c.nSpacing, oDec.markSpacing());
        // Twice the spacing in pings, decoded one by one, gives exactly two marks, and the second
        // falls on the last ping.
        for (uint32_t i = 0; i < c.nSpacing * 2; ++i) {
            storeLine(nTime += 100, std::vector<int8_t>(10, -40));
            oDec.decode(RTD_CONSUMER_SONAR_IMAGE, 0);
        }
        int nValid = 0;
        for (const CSIDTimeMark &m : CRtdSonarImageDecoder::getData()->m_aoMarks)
            nValid += m.m_bValid;
        EXPECT_EQ(2, nValid);
        const CRtdSonarImageData &d = *CRtdSonarImageDecoder::getData();
        const CSIDTimeMark &m = d.m_aoMarks[d.m_nLastMark];
        // The last mark therefore sits on the newest row and carries the date and time of the last
        // line.
        EXPECT_EQ(int32_t(c.nRows), m.m_nRow);
        EXPECT_EQ(nDate, m.m_nDate);
        EXPECT_EQ(nTime, m.m_nTime);
    }
}

TEST_F(SonarImageDecoder, ColourCodeRoundTripAndBrightness)
{
    storeLine(1000, std::vector<int8_t>(100, -40));
    ASSERT_TRUE(oDec.decode(RTD_CONSUMER_SONAR_IMAGE, 0));
    // 0.5 is its own inverse and stays the same under both colour codes, so the oldest row, still
    // blank, shows whether the colours were turned round.
    EXPECT_FLOAT_EQ(0.5f, newestGrey(3));
    const float fOldest = CRtdSonarImageDecoder::getData()->getCell(0, 3)->r;
    oDec.setColorCode(1);
    EXPECT_FLOAT_EQ(0.5f, newestGrey(3));
    EXPECT_FLOAT_EQ(1.0f - fOldest, CRtdSonarImageDecoder::getData()->getCell(0, 3)->r);
    oDec.setColorCode(0);
    EXPECT_FLOAT_EQ(fOldest, CRtdSonarImageDecoder::getData()->getCell(0, 3)->r);

    oDec.setBrightness(0.5f);
    // Brightness scales the cells already drawn: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(0.25f, newestGrey(3));
    // From a brightness of 0 nothing can be scaled back; the cells stay finite.
    oDec.setBrightness(0.0f);
    oDec.setBrightness(1.0f);
    EXPECT_TRUE(std::isfinite(newestGrey(3)));
    EXPECT_EQ(0.0f, newestGrey(3));
}
