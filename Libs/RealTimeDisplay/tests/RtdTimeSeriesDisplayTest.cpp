/*
 * Drives the time-series chart with real datagrams and checks what it shows: axis ranges, titles,
 * legend rows, curve visibility and colours. STimeSeriesFeed builds attitude and ping datagrams
 * and stores them in two buffers that a real decoder reads. A call to updateData() on the display
 * then pulls the new records through the decoder into the series and rescales the axes. The series
 * are reached by static calls, so they are shared between displays and tests. Data must therefore
 * be stored before updateData(), and each feed resets its decoder before use. The last test checks
 * the attitude buffer alone.
 */
#include "Graphics/GclAxis.h"
#include "Graphics/GclLegend.h"
#include "Graphics/GclLineStyle.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShKits.h"
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdCoordsS2F.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdTimeSeriesDecoder.h"
#include "RealTimeDisplay/RtdTimeSeriesDisplay.h"
#include "RealTimeDisplay/RtdTimeSeriesLegendEntry.h"
#include "RtdDecoderFixture.h"

#include <Inventor/nodes/SoText2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace rtdtest;
using D = CRtdTimeSeriesDisplay;

namespace {

// The builder's datagrams start at 12:00:00 UTC: the series' x is 43200 s plus the offset.
constexpr float kNoon = 43200.0f;

// Several getters here answer true on failure, isVisible() among them. A shape counts as visible
// only if it exists, the call answered false, and the flag it filled in is true. A missing shape
// therefore reads as hidden, not as an error.
bool visibleOk(CGfxShShape *po)
{
    bool b = false;
    return po && !po->isVisible(b) && b;
}

// Reads the first line of the label's text node; the label number must be one the chart has, as
// the pointer is not checked.
std::string labelText(D &o, int nLabel)
{
    return o.getLabel(nLabel)->getShapeNode()->string[0].getString();
}

// A display that records what it hands the chart's automatic range.
class CRecordingDisplay : public D
{
public:
    // Starts without a decoder, so a test can look at the initial state before it attaches one.
    CRecordingDisplay() : D(nullptr) {}
    bool autoRange(int nAxis, float fDataMin, float fDataMax, bool bForce) override
    {
        // Records the arguments, then passes them on unchanged, so the axis still gets its real
        // range and tests can check both.
        m_anAxis.push_back(nAxis);
        m_afMin.push_back(fDataMin);
        m_afMax.push_back(fDataMax);
        return D::autoRange(nAxis, fDataMin, fDataMax, bForce);
    }
    // The three vectors run in parallel, one entry for each call. A test that counts calls clears
    // m_anAxis first, because earlier steps may have added entries.
    std::vector<int> m_anAxis;
    std::vector<float> m_afMin, m_afMax;
};

// The real decoder on a depth and an attitude buffer, fed with builder datagrams.
struct STimeSeriesFeed {
    // Declared first because the buffers and the decoder take its address when they are built, and
    // members are built in order of declaration.
    CRtdCapturingLogger oLog;
    CRtdDepthBuffer oDepth{50, "PD0_DPT_BUF", &oLog, 0x10, 1};
    CRtdAttitudeBuffer oAttitude{60, "PD0_ATT_BUF", &oLog, 0x10, 1};
    CRtdTimeSeriesDecoder oDecoder{"TSD0_DECODER", &oLog, 0x10};

    STimeSeriesFeed()
    {
        // The decoder reads only through these pointers, so they are set before the reset and
        // before the first datagram is stored.
        oDecoder.m_poDepthBuffer = &oDepth;
        oDecoder.m_poAttitudeBuffer = &oAttitude;
        oDecoder.reset();
    }
    // One "#SKM" of samples 1 s apart from nFirst to nLast seconds after noon; heave, pitch
    // and roll from f(t).
    template <typename F>
    void storeSkm(bool bActive, int nFirst, int nLast, F &&f)
    {
        SSkm a;
        // The low bit decides which curves get the samples: set, they go to the active sensor
        // (types 4 and 10), clear, to the inactive one (types 5 and 11).
        a.nStatus = bActive ? 0x01 : 0x00;
        // The header takes the time of the first sample. Each sample below carries its own full
        // time, counted from noon and not from the header.
        a.h.nSeconds += uint32_t(nFirst);
        // Both ends are included: 0 to 10 gives 11 samples, and equal ends give a single one.
        for (int t = nFirst; t <= nLast; ++t) {
            SSkmSample s;
            s.nSeconds += uint32_t(t);
            s.fHeave = f(t);
            // Pitch and roll are ten times the heave with opposite signs, so one call tests both
            // axes: a heave of 0.95 gives 9.5 and -9.5.
            s.fPitch = 10.0f * f(t);
            s.fRoll = -10.0f * f(t);
            a.aSamples.push_back(s);
        }
        storeCopy(oAttitude, buildSkm(a));
    }
    // Overload for a constant value. The argument must be a float: an int or double would match
    // the template better, which then fails to compile when it calls the number as a function.
    void storeSkm(bool bActive, int nFirst, int nLast, float fValue)
    {
        storeSkm(bActive, nFirst, nLast, [fValue](int) { return fValue; });
    }
    // A ping nSecond after noon with every depth at fDepth and the given sound speed.
    void storePing(uint16_t nPing, int nSecond, float fDepth, float fSoundSpeed = 1500.0f)
    {
        // All beams get the same depth, so the beam a curve plots makes no difference to the
        // expected value.
        SMpdPing p = makeMpdPing(128, nPing);
        p.h.nSeconds += uint32_t(nSecond);
        p.fSoundSpeed = fSoundSpeed;
        for (SMpdBeam &b : p.aBeams)
            b.fDepth = fDepth;
        storeCopy(oDepth, buildMpd(p));
    }
};

class RtdTimeSeriesDisplayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Open Inventor needs its node classes registered before any node is made, so this runs
        // once, ahead of the first display. The general graphics classes come before those of this
        // library.
        initGfxLibrary(true);
        rtdInitClasses();
    }
    void SetUp() override
    {
        m_po = std::make_unique<CRecordingDisplay>();
        m_po->setWindowRegion(0u, 0u, 800u, 600u);
    }
    // Kept out of SetUp() so that tests of the initial state and of plain settings run with no
    // decoder.
    void attach() { m_po->setDecoder(&m_oFeed.oDecoder); }

    // Declared before the display, so it is destroyed after it and the decoder outlives the
    // display that points to it.
    STimeSeriesFeed m_oFeed;
    std::unique_ptr<CRecordingDisplay> m_po;
};

// Whether the chart axis spans fMin .. fMax (as floats compare).
::testing::AssertionResult rangeIs(D &o, int nAxis, double fMin, double fMax)
{
    float a = 0, b = 0;
    o.getAxisRange(nAxis, a, b);
    // The tolerance is relative, with a floor of 1e-6 near zero. At 43200 it is about 0.043 s,
    // well above the float spacing of about 0.004 s there; at 2 it is 0.000002.
    auto same = [](float x, double y) {
        return std::fabs(double(x) - y) <= 1e-6 * std::max(1.0, std::fabs(y));
    };
    if (same(a, fMin) && same(b, fMax))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "axis " << nAxis << " spans " << a << " .. " << b
                                         << ", not " << fMin << " .. " << fMax;
}

} // namespace

TEST_F(RtdTimeSeriesDisplayTest, StartsOnActiveHeaveAndPitchRollWithoutData)
{
    EXPECT_FALSE(m_po->update(false)) << "no decoder, nothing to draw";
    EXPECT_EQ("Active Sensor", labelText(*m_po, 4));
    EXPECT_EQ("Active Sensor", labelText(*m_po, 5));
    EXPECT_EQ(4, m_po->getYAxisDataType(0));
    EXPECT_EQ(10, m_po->getYAxisDataType(1));
    EXPECT_TRUE(rangeIs(*m_po, D::kY1Axis, -2, 2));
    EXPECT_TRUE(rangeIs(*m_po, D::kY2Axis, -10, 10));
    EXPECT_EQ(0x100u, m_po->getConsumerBit());
    EXPECT_EQ(2, m_po->m_nXRangeMode);
    EXPECT_FLOAT_EQ(60.0f, m_po->m_fXWindow);
    // Each layer owns a full set of curves, and the data type of its axis picks those shown: curve
    // 8 for heave, 20 and 22 for pitch and roll.
    EXPECT_TRUE(visibleOk(m_po->getShape(0, 8)));
    EXPECT_TRUE(visibleOk(m_po->getShape(1, 20)));
    EXPECT_TRUE(visibleOk(m_po->getShape(1, 22)));
    EXPECT_FALSE(visibleOk(m_po->getShape(0, 0))) << "only the shown types' curves are visible";
    EXPECT_FALSE(visibleOk(m_po->getShape(1, 8)));
    EXPECT_TRUE(visibleOk(m_po->getLegendRow(0, 8)));
    EXPECT_FALSE(visibleOk(m_po->getLegendRow(0, 20)));
    EXPECT_FALSE(m_po->isLegendVisible(0)) << "the plot's own legends stay hidden";
    CGclLineStyle s;
    // False means success here, so the fields of s are worth reading only after this assertion.
    ASSERT_FALSE(m_po->getSeriesStyle(0, 1, s));
    EXPECT_EQ(0x00CFFF00u, s.m_nColor);
    EXPECT_EQ(0xAAAA, s.m_nLinePattern);
    EXPECT_EQ(2, s.m_nLineWidth);
    EXPECT_EQ(2, s.m_nPointSize);
    EXPECT_EQ(1, s.m_nFillMode);
    EXPECT_TRUE(m_po->getSeriesStyle(0, 25, s)) << "no such curve";
}

// Walks one display through the data types, so each row also checks that the previous type was
// fully taken down.
TEST_F(RtdTimeSeriesDisplayTest, DataTypeTable)
{
    // The title label depends on the type and not on the axis: type 2 on Y2 still writes label 4,
    // and type 8 on Y1 writes label 5. The ranges are those a type starts with on that axis; heave
    // begins at 0.5 on Y2 but at 2 on Y1. Curves are listed in column order, which for type 3 is 7
    // before 6.
    struct SRow {
        int nType;
        int nAxis;
        std::vector<int> anCurves;
        std::vector<std::string> astrLegend;
        int nTitleLabel; // -1: no title written
        const char *szTitle;
        bool bReversed;
        float fMin, fMax;
    } const aRows[] = {
        {0, 0, {0, 1, 2, 3}, {"25", " 50", " 75", " 100"}, 4, "Depth", true, 0, 5},
        {1, 0, {4}, {"Below Keel"}, 4, "Depth", true, 0, 5},
        {2, 1, {5}, {"Center Beam"}, 4, "Depth", true, 0, 5},
        {3, 0, {7, 6}, {"MX", " SX"}, 4, "Depth", true, 0, 5},
        {5, 0, {9}, {"Heave"}, 4, "Inctive Sensor", false, -0.5f, 0.5f},
        {6, 1, {10, 11, 12, 13}, {"25", " 50", " 75", " 100"}, 5, "Across", false, 0, 2.5f},
        {7, 1, {14, 15, 16, 17}, {"25", " 50", " 75", " 100"}, 5, "Backscatter", false, -80, 0},
        {8, 0, {18}, {"Backscatter Center Beam"}, 5, "Backscatter", false, -80, 0},
        {9, 0, {19}, {"Height"}, -1, nullptr, false, -2, 2},
        {11, 1, {21, 23}, {"Pitch", " Roll"}, 5, "Inactive Sensor", false, -1, 1},
        {12, 1, {24}, {"SvAtTr"}, 5, "Sv. at Tr.", false, 1400, 1700},
        {4, 1, {8}, {"Heave"}, 4, "Active Sensor", false, -0.5f, 0.5f},
    };
    for (const SRow &r : aRows) {
        SCOPED_TRACE("type " + std::to_string(r.nType) + " on Y" + std::to_string(r.nAxis + 1));
        // The dash marks a label as untouched, which shows that a type writes its own title label
        // and leaves the other alone. Type 9 must leave both.
        m_po->setLabelText(4, "-", false);
        m_po->setLabelText(5, "-", false);
        m_po->setYAxisDataType(r.nAxis, r.nType);
        const int nChart = r.nAxis == 0 ? D::kY1Axis : D::kY2Axis;
        EXPECT_EQ(r.nType, m_po->getYAxisDataType(r.nAxis));
        for (int nLabel : {4, 5}) {
            const bool bWritten = nLabel == r.nTitleLabel;
            EXPECT_EQ(bWritten ? std::string(r.szTitle) : std::string("-"),
                      labelText(*m_po, nLabel))
                << "label " << nLabel;
        }
        EXPECT_EQ(r.bReversed, m_po->getAxis(nChart)->isReversed());
        EXPECT_TRUE(rangeIs(*m_po, nChart, r.fMin, r.fMax));
        CRtdTimeSeriesLegendEntry *poRow = m_po->getLegendRow(r.nAxis, r.anCurves[0]);
        ASSERT_NE(nullptr, poRow);
        // Fatal, because the loop below uses the same count to index the columns.
        ASSERT_EQ(int(r.astrLegend.size()), poRow->getColumnCount());
        EXPECT_TRUE(visibleOk(poRow));
        for (size_t i = 0; i < r.anCurves.size(); ++i) {
            EXPECT_EQ(r.astrLegend[i], poRow->getColumnText(int(i))) << "column " << i;
            // Curves of one type share a single legend row, one column each, so every curve must
            // lead to the same pointer.
            EXPECT_EQ(poRow, m_po->getLegendRow(r.nAxis, r.anCurves[i]));
            EXPECT_TRUE(visibleOk(m_po->getShape(r.nAxis, r.anCurves[i]))) << r.anCurves[i];
        }
        // Counting over all curves catches one left visible by an earlier type, which the checks
        // on the expected curves would miss.
        int nShown = 0;
        for (int c = 0; c < D::kNumCurves; ++c)
            nShown += visibleOk(m_po->getShape(r.nAxis, c)) ? 1 : 0;
        EXPECT_EQ(int(r.anCurves.size()), nShown) << "the other types' curves are hidden";
    }
}

TEST_F(RtdTimeSeriesDisplayTest, TimeAxisFollowsTheModes)
{
    // The window ends at the newest sample and reaches back 60 s: 120 gives 60 to 120. Sync takes
    // the overlap of the two sensors, from the later start to the earlier end: 0 to 50 and 10 to
    // 60 give 10 to 50. The extent takes the union, 0 to 60.
    struct SRow {
        const char *szName;
        int nMode;
        int nFirst1, nLast1, nFirst2, nLast2;
        float fMin, fMax; // seconds after noon
    } const aRows[] = {
        {"window", 2, 40, 100, 60, 120, 60, 120},
        {"sync", 1, 0, 50, 10, 60, 10, 50},
        {"extent", 0, 0, 50, 10, 60, 0, 60},
        {"other codes act as the extent", 7, 0, 50, 10, 60, 0, 60},
    };
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.szName);
        STimeSeriesFeed oFeed;
        CRecordingDisplay o;
        o.setWindowRegion(0u, 0u, 800u, 600u);
        o.setDecoder(&oFeed.oDecoder);
        // Y1 stays on the active sensor, so the two layers have different time spans and the modes
        // give different results.
        o.setYAxisDataType(1, 11); // Pitch/Roll (Inactive)
        o.m_nXRangeMode = r.nMode;
        oFeed.storeSkm(true, r.nFirst1, r.nLast1, 0.2f);
        oFeed.storeSkm(false, r.nFirst2, r.nLast2, 0.2f);
        EXPECT_TRUE(o.updateData(&oFeed.oDecoder, false));
        float fMin = 0, fMax = 0;
        o.getAxisRange(D::kTimeAxis, fMin, fMax);
        EXPECT_FLOAT_EQ(kNoon + r.fMin, fMin);
        EXPECT_FLOAT_EQ(kNoon + r.fMax, fMax);
        o.setDecoder(nullptr);
    }
}

// One attitude sample dated hours late (a bad clock) leaves the window on the data that
// follows it, in every time-axis mode, and is counted.
TEST_F(RtdTimeSeriesDisplayTest, ASampleDatedFarAheadLeavesTheWindowOnTheData)
{
    // The last good sample is at 80 s, so the window is 20 to 80 and the extent 0 to 80. Had the
    // stray sample counted as the newest, the window would end at 10000 s.
    struct SRow {
        const char *szName;
        int nMode;
        float fMin, fMax; // seconds after noon
    } const aRows[] = {{"window", 2, 20, 80}, {"extent", 0, 0, 80}};
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.szName);
        STimeSeriesFeed oFeed;
        CRecordingDisplay o;
        o.setWindowRegion(0u, 0u, 800u, 600u);
        o.setDecoder(&oFeed.oDecoder);
        o.m_nXRangeMode = r.nMode;
        oFeed.storeSkm(true, 0, 50, 0.2f);
        // The stray comes between two good runs, so the series has to carry on with samples
        // earlier than the one before.
        oFeed.storeSkm(true, 10000, 10000, 0.2f);
        oFeed.storeSkm(true, 51, 80, 0.2f);
        EXPECT_TRUE(o.updateData(&oFeed.oDecoder, false));
        EXPECT_TRUE(rangeIs(o, D::kTimeAxis, kNoon + r.fMin, kNoon + r.fMax));
        // Only a lower bound, as the one sample goes into the heave, pitch and roll curves alike.
        EXPECT_GE(o.m_nSamplesAhead, 1u);
        o.setDecoder(nullptr);
    }
}

// A minute across midnight: the window holds the half minute before it beside the half minute
// after it, reads as those times of day, and the heave before midnight scales the axis.
TEST_F(RtdTimeSeriesDisplayTest, TheWindowSpansMidnight)
{
    attach();
    const int nMidnight = 12 * 3600; // seconds after the builder's noon
    auto heave = [nMidnight](int t) { return t < nMidnight ? 2.0f : 0.3f; };
    // Six datagrams of ten samples, each decoded before the next is stored, cover 30 s before
    // midnight up to 29 s after it.
    for (int t = nMidnight - 30; t < nMidnight + 30; t += 10) {
        m_oFeed.storeSkm(true, t, t + 9, heave);
        m_po->updateData(&m_oFeed.oDecoder, false);
    }
    // The closing sample at 30 s after midnight makes the span exactly the 60 s of the window, so
    // its first sample is still inside.
    m_oFeed.storeSkm(true, nMidnight + 30, nMidnight + 30, heave);
    ASSERT_TRUE(m_po->updateData(&m_oFeed.oDecoder, false));
    float fMin = 0, fMax = 0;
    m_po->getAxisRange(D::kTimeAxis, fMin, fMax);
    char szFrom[32] = {}, szTo[32] = {};
    CGclAxis::formatLabel(szFrom, sizeof szFrom, fMin, 4);
    CGclAxis::formatLabel(szTo, sizeof szTo, fMax, 4);
    EXPECT_STREQ("23:59:30", szFrom);
    EXPECT_STREQ("00:00:30", szTo);
    EXPECT_FLOAT_EQ(60.0f, fMax - fMin);
    EXPECT_EQ(0u, m_po->m_nSamplesAhead) << "no sample before midnight counts as ahead";
    // With only the 0.3 from after midnight the axis would fall to 1; a range of 2.5 shows that
    // the earlier samples were taken into account.
    EXPECT_TRUE(rangeIs(*m_po, D::kY1Axis, -2.5, 2.5)) << "the heave of 2 before midnight";
}

TEST_F(RtdTimeSeriesDisplayTest, ASinglePointIsNoData)
{
    attach();
    m_oFeed.storeSkm(true, 5, 5, 0.3f);
    EXPECT_TRUE(m_po->updateData(&m_oFeed.oDecoder, false)) << "the layer took part";
    // The time axis still has the range it started with, since one point gives no span to show.
    EXPECT_TRUE(rangeIs(*m_po, D::kTimeAxis, 0, 1));
    EXPECT_TRUE(rangeIs(*m_po, D::kY1Axis, -2, 2)) << "no scaling on one point";
    m_oFeed.storeSkm(true, 6, 6, 0.3f);
    EXPECT_TRUE(m_po->updateData(&m_oFeed.oDecoder, false));
    // The window keeps its full 60 s although the data covers only one, so it starts 54 s before
    // noon.
    EXPECT_TRUE(rangeIs(*m_po, D::kTimeAxis, kNoon + 6 - 60, kNoon + 6));
    EXPECT_TRUE(rangeIs(*m_po, D::kY1Axis, -1, 1))
        << "0.3 on an axis at 2, no heave step: the first step";
    EXPECT_FALSE(m_po->updateData(&m_oFeed.oDecoder, false)) << "nothing changed";
}

TEST(RtdTimeSeriesSteps, SymmetricStepTable)
{
    // An axis that is too small goes to the first step that holds the value: 2.6 on 2.5 gives 5.
    // Going down waits until the value is clear of the next lower step, which keeps the axis from
    // flickering: at 10, a value of 6.75 (nine tenths of 7.5) stays and 6.7 drops to 7.5. Values
    // beyond the largest step get that step: 10 for heave, 200 for pitch and roll.
    struct SRow {
        bool bHeave;
        float h, m, fExpected;
    } const aRows[] = {
        {true, 0.3f, 2.0f, 1.0f},       {true, 0.95f, 2.5f, 2.5f},
        {true, 0.85f, 2.5f, 1.0f},      {true, 2.6f, 2.5f, 5.0f},
        {true, 1.0f, 1.0f, 1.0f},       {true, 50.0f, 10.0f, 10.0f},
        {true, 6.75f, 10.0f, 10.0f},    {true, 6.7f, 10.0f, 7.5f},
        {false, 95.0f, 200.0f, 200.0f}, {false, 80.0f, 200.0f, 100.0f},
        {false, 300.0f, 2.5f, 200.0f},  {false, 3.0f, 5.0f, 5.0f},
    };
    for (const SRow &r : aRows)
        EXPECT_FLOAT_EQ(r.fExpected, D::symmetricStep(r.bHeave, r.h, r.m))
            << (r.bHeave ? "heave" : "pitch/roll") << " h " << r.h << " at " << r.m;
}

TEST(RtdTimeSeriesSteps, MarginHysteresisTable)
{
    // A wanted margin close to the current one is ignored, so the plot does not shift with every
    // small change: 4 and 5.5 away keep 60, while 7 away in either direction is taken as it is.
    EXPECT_EQ(60, D::marginWithHysteresis(60, 64.0f));
    EXPECT_EQ(67, D::marginWithHysteresis(60, 67.0f));
    EXPECT_EQ(53, D::marginWithHysteresis(60, 53.0f));
    EXPECT_EQ(60, D::marginWithHysteresis(60, 54.5f));
}

TEST_F(RtdTimeSeriesDisplayTest, HeaveAndPitchRollScaleByTheirSteps)
{
    attach();
    // Both axes start on a wide step, because the hold on the way down can be seen only from a
    // step above the data.
    m_po->setAxisRange(D::kY1Axis, -2.5f, 2.5f, false);
    m_po->setAxisRange(D::kY2Axis, -200.0f, 200.0f, false);
    // Heave 0.95, pitch 9.5 and roll -9.5: heave keeps 2.5, pitch and roll go to 10.
    m_oFeed.storeSkm(true, 0, 10, 0.95f);
    m_po->updateData(&m_oFeed.oDecoder, false);
    EXPECT_TRUE(rangeIs(*m_po, D::kY1Axis, -2.5f, 2.5f));
    // From 200 the axis goes straight to 10, although 9.5 is above nine tenths of it; the hold
    // works only against the next step down.
    EXPECT_TRUE(rangeIs(*m_po, D::kY2Axis, -10, 10));
    // One negative peak is enough, as the size of the value counts and not its sign: 2.6 is above
    // 2.5, so heave goes to 5.
    m_oFeed.storeSkm(true, 11, 20, [](int t) { return t == 15 ? -2.6f : 0.0f; });
    m_po->updateData(&m_oFeed.oDecoder, false);
    EXPECT_TRUE(rangeIs(*m_po, D::kY1Axis, -5, 5));
    EXPECT_TRUE(rangeIs(*m_po, D::kY2Axis, -50, 50))
        << "26 lies above 10's band: the first step above it";
}

TEST_F(RtdTimeSeriesDisplayTest, SoundSpeedGetsTheAutomaticRangeWithAMetreEachSide)
{
    attach();
    m_po->setYAxisDataType(1, 12);
    // Drops the calls made so far, so that the count below covers this update alone.
    m_po->m_anAxis.clear();
    m_oFeed.storePing(1, 0, 20.0f, 1480.0f);
    // A second ping is needed because a single point counts as no data. The speeds 1480 and 1500
    // widen by 1 on each side to 1479 and 1501.
    m_oFeed.storePing(2, 1, 20.0f, 1500.0f);
    ASSERT_TRUE(m_po->updateData(&m_oFeed.oDecoder, false));
    ASSERT_EQ(1u, m_po->m_anAxis.size());
    EXPECT_EQ(D::kY2Axis, m_po->m_anAxis[0]);
    EXPECT_FLOAT_EQ(1479.0f, m_po->m_afMin[0]);
    EXPECT_FLOAT_EQ(1501.0f, m_po->m_afMax[0]);
}

TEST_F(RtdTimeSeriesDisplayTest, AutoOnceCapturesTheExtentAndHoldsIt)
{
    attach();
    // The range mode is kept per axis and data type, here for Y1 and active heave.
    m_po->m_aanYRangeMode[0][4] = D::kAutoOnce;
    // Runs from -0.2 at 0 s to 0.3 at 10 s, so the two ends of the extent differ in size and
    // cannot be mistaken for a symmetric step.
    m_oFeed.storeSkm(true, 0, 10, [](int t) { return 0.05f * float(t) - 0.2f; });
    m_po->updateData(&m_oFeed.oDecoder, false);
    // The first update with data turns the mode into the fixed one. What is stored is the plain
    // extent of the data, not the step of 1 that the axis shows.
    EXPECT_EQ(D::kFixed, m_po->m_aanYRangeMode[0][4]);
    EXPECT_FLOAT_EQ(-0.2f, m_po->m_aaafStoredRange[0][4][0]);
    EXPECT_FLOAT_EQ(0.3f, m_po->m_aaafStoredRange[0][4][1]);
    EXPECT_TRUE(rangeIs(*m_po, D::kY1Axis, -1, 1)) << "the axis keeps the range the scaling chose";
    // A heave of 4 would call for the step of 5 if the axis were still scaling.
    m_oFeed.storeSkm(true, 11, 20, 4.0f);
    m_po->updateData(&m_oFeed.oDecoder, false);
    EXPECT_TRUE(rangeIs(*m_po, D::kY1Axis, -1, 1)) << "held from then on";
}

TEST_F(RtdTimeSeriesDisplayTest, SwitchingBackRestoresTheTypesRange)
{
    m_po->setYAxisDataType(0, 0);
    // Differs from the starting range of 0 to 5, so the check after switching back can tell a
    // restored range from a default one.
    m_po->setAxisRange(D::kY1Axis, 3.0f, 9.0f, true);
    m_po->setYAxisDataType(0, 9);
    EXPECT_TRUE(rangeIs(*m_po, D::kY1Axis, -2, 2));
    EXPECT_FALSE(m_po->getAxis(D::kY1Axis)->isReversed());
    m_po->setYAxisDataType(0, 0);
    EXPECT_TRUE(rangeIs(*m_po, D::kY1Axis, 3, 9));
    EXPECT_TRUE(m_po->getAxis(D::kY1Axis)->isReversed());
}

// Y1's data lies outside the window the newer Y2 data sets: Y1 has data but no extent.
TEST_F(RtdTimeSeriesDisplayTest, AnEmptyExtentLeavesTheAxisAlone)
{
    attach();
    m_po->setYAxisDataType(1, 11);
    m_oFeed.storeSkm(true, 0, 10, 0.3f);
    m_oFeed.storeSkm(false, 100, 200, 0.3f);
    m_po->updateData(&m_oFeed.oDecoder, false);
    // The newest sample, at 200 s on Y2, sets the window for both layers; the samples of Y1 end at
    // 10 s, long before it opens at 140 s.
    EXPECT_TRUE(rangeIs(*m_po, D::kTimeAxis, kNoon + 140, kNoon + 200));
    EXPECT_TRUE(rangeIs(*m_po, D::kY1Axis, -2, 2)) << "not thrown to the largest heave step";
    // A heave of 0.3 means a pitch of 3, and the first step that holds it is 5.
    EXPECT_TRUE(rangeIs(*m_po, D::kY2Axis, -5, 5));

    // Depths: the chart's automatic range, which must not be handed the empty extent.
    m_po->setYAxisDataType(0, 0);
    // Six pings give Y1 more than one point, yet all lie before the window. This is the case of
    // data without an extent, not of too little data.
    for (int t = 0; t <= 5; ++t)
        m_oFeed.storePing(uint16_t(t + 1), t, 20.0f);
    m_po->m_anAxis.clear();
    m_po->updateData(&m_oFeed.oDecoder, true);
    for (int nAxis : m_po->m_anAxis)
        EXPECT_NE(D::kY1Axis, nAxis);
    EXPECT_TRUE(rangeIs(*m_po, D::kY1Axis, 0, 5));
}

TEST_F(RtdTimeSeriesDisplayTest, BeamRelabelsTheRowNotTheCurve)
{
    m_po->setYAxisDataType(0, 0);
    // The beam number belongs to the curve and is shared by the layers, while the legend text
    // changes only in the layer named here. The shape keeps the name it was built with.
    m_po->setSeriesBeam(0, 2, 60);
    EXPECT_EQ(" 60", m_po->getLegendRow(0, 2)->getColumnText(2));
    EXPECT_EQ(60, m_po->getBeamNumber(2));
    const char *szName = nullptr;
    ASSERT_FALSE(m_po->getShape(0, 2)->getName(szName)) << "getName answers true on failure";
    EXPECT_STREQ("Depth #75", szName);
    EXPECT_EQ(" 75", m_po->getLegendRow(1, 2)->getColumnText(2)) << "layer 1's row keeps it";
    // Curve 5 plots the centre beam and has no beam number to choose, so the call must leave its
    // text alone.
    m_po->setSeriesBeam(0, 5, 10);
    EXPECT_EQ("Center Beam", m_po->getLegendRow(0, 5)->getColumnText(0));
    for (int c : {0, 1, 3})
        EXPECT_EQ(25 * (c + 1), m_po->getBeamNumber(c));
}

TEST_F(RtdTimeSeriesDisplayTest, LegendColumnsCarryTheirCurvesColours)
{
    // Asked for by curve 7, whose type lists 7 before 6, so column 0 has the colour of curve 7 and
    // column 1 that of curve 6.
    CRtdTimeSeriesLegendEntry *poRow = m_po->getLegendRow(0, 7);
    EXPECT_EQ("MX", poRow->getColumnText(0));
    EXPECT_EQ(0x009FFF00u, poRow->getColumnColor(0));
    EXPECT_EQ(" SX", poRow->getColumnText(1));
    EXPECT_EQ(0x00FFFF00u, poRow->getColumnColor(1));
    m_po->setSeriesColor(1, 22, 0x12345600u);
    // Curve 22 is the second column of the pitch and roll row, so only column 1 changes.
    EXPECT_EQ(0x12345600u, m_po->getLegendRow(1, 22)->getColumnColor(1));
    EXPECT_EQ(0xFF000000u, m_po->getLegendRow(1, 22)->getColumnColor(0));
    EXPECT_EQ(0x00FF0000u, m_po->getSeriesColor(0, 22)) << "the other layer keeps its colour";
}

TEST_F(RtdTimeSeriesDisplayTest, HidingAnAxisHidesItsLayerLegendAndTheTopAxis)
{
    attach();
    m_po->setYAxisVisible(0, false);
    EXPECT_FALSE(m_po->isLayerVisible(0));
    EXPECT_FALSE(visibleOk(m_po->getAxisGroup(D::kY1Axis)));
    EXPECT_FALSE(visibleOk(m_po->getAxisGroup(D::kTopAxis)));
    EXPECT_TRUE(visibleOk(m_po->getAxisGroup(D::kY2Axis)));
    m_oFeed.storeSkm(true, 0, 10, 0.3f);
    m_po->updateData(&m_oFeed.oDecoder, false);
    // With the layer shown, a heave of 0.3 would have moved the axis from 2 to 1.
    EXPECT_TRUE(rangeIs(*m_po, D::kY1Axis, -2, 2)) << "a hidden layer takes no data";
    m_po->setYAxisVisible(0, true);
    EXPECT_TRUE(m_po->isLayerVisible(0));
    EXPECT_TRUE(visibleOk(m_po->getAxisGroup(D::kY1Axis)));
    EXPECT_TRUE(visibleOk(m_po->getAxisGroup(D::kTopAxis)));
    // Showing Y1 again while Y2 is hidden must not bring the top axis back.
    m_po->setYAxisVisible(1, false);
    m_po->setYAxisVisible(0, true);
    EXPECT_FALSE(visibleOk(m_po->getAxisGroup(D::kTopAxis))) << "only while both are shown";
}

TEST_F(RtdTimeSeriesDisplayTest, SchemeScalesEveryCurveColour)
{
    m_po->setScheme(3, 0.5f);
    for (int nLayer : {0, 1}) {
        // Each channel is scaled on its own and the fraction is cut: 0xFF at 0.5 is 127.5 and
        // becomes 0x7F. The colour, the line style and the legend column must all agree
        // afterwards.
        EXPECT_EQ(0x007F7F00u, m_po->getSeriesColor(nLayer, 0)) << nLayer;
        EXPECT_EQ(0x7F7F0000u, m_po->getSeriesColor(nLayer, 8)) << nLayer;
        CGclLineStyle s;
        m_po->getSeriesStyle(nLayer, 0, s);
        EXPECT_EQ(0x007F7F00u, s.m_nColor);
        EXPECT_EQ(0x007F7F00u, m_po->getLegendRow(nLayer, 0)->getColumnColor(0));
    }
}

TEST_F(RtdTimeSeriesDisplayTest, ClearEmptiesTheSeriesAndTheNextRecordRestarts)
{
    attach();
    m_oFeed.storeSkm(true, 0, 10, 0.3f);
    m_po->updateData(&m_oFeed.oDecoder, false);
    // Makes sure there is something to clear, or the zero below would prove nothing.
    ASSERT_GT(CRtdTimeSeriesDecoder::getSeries(17)->getCount(), 1u);
    m_po->clearHistory();
    EXPECT_EQ(0u, CRtdTimeSeriesDecoder::getSeries(17)->getCount());
    EXPECT_TRUE(m_po->clearPlot(true));
    m_oFeed.storeSkm(true, 11, 20, 0.3f);
    m_po->updateData(&m_oFeed.oDecoder, false);
    // Exactly the ten samples from 11 to 20 s: the records read before the clear are not read
    // again, although the buffer has room to keep them.
    EXPECT_EQ(10u, CRtdTimeSeriesDecoder::getSeries(17)->getCount());
    m_po->setDecoder(nullptr);
    // The answer of clearPlot() depends on the decoder: true with one attached, false without.
    EXPECT_FALSE(m_po->clearPlot(true));
}

TEST(RtdTimeSeriesAttitudeStep, AStepBelowOneIsTakenAsOne)
{
    CRtdAttitudeBuffer b(4, "PD0_ATT_BUF", nullptr, 0x10, 1);
    for (uint32_t nStep : {0u, 1u, 3u}) {
        // Set before the store, because thinning happens as the record is stored. Steps of 0 and 1
        // keep all nine samples, and a step of 3 keeps three.
        b.setSampleStep(nStep);
        EXPECT_EQ(std::max(1u, nStep), b.getSampleStep());
        SSkm a;
        a.aSamples.resize(9);
        storeCopy(b, buildSkm(a)); // a step of 0 never ended this store
        EXPECT_EQ(9u / std::max(1u, nStep), b.getNewest()->m_nNumSamples) << nStep;
    }
}
