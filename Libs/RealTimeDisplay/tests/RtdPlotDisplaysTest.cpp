/*
 * Drives the beam intensity, scope and sound-velocity displays directly: data goes in through
 * updateData, updateView or a decoder with its buffer, and the tests read back axis ranges, bar
 * corners, colours, labels and visibility. Each fixture builds a new display of a fixed window
 * size for every test, because margins and plot size decide which value a mouse pixel stands for.
 * Drags are played as mousePressed followed by mouseReleased, whose last argument marks a click.
 * The closing factory test checks that kind numbers lead to the matching displays and that a
 * decoder of the wrong class is not kept.
 */
#include "Graphics/GclLegend.h"
#include "Graphics/GclLineStyle.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxShLine.h"
#include "RealTimeDisplay/RtdBeamIntensityData.h"
#include "RealTimeDisplay/RtdBeamIntensityDecoder.h"
#include "RealTimeDisplay/RtdBeamIntensityDisplay.h"
#include "RealTimeDisplay/RtdChartBridge.h"
#include "RealTimeDisplay/RtdDisplayFactory.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdSVPData.h"
#include "RealTimeDisplay/RtdSVPDecoder.h"
#include "RealTimeDisplay/RtdSVPDisplay.h"
#include "RealTimeDisplay/RtdScopeBuffer.h"
#include "RealTimeDisplay/RtdScopeDecoder.h"
#include "RealTimeDisplay/RtdScopeDisplay.h"
#include "RtdDgmBuilder.h"
#include "RtdSceneTestUtil.h"
#include "RtdTestUtil.h"

#include <Inventor/nodes/SoFaceSet.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace rtdtest;

namespace {

// The derived fixtures inherit the static set-up and GoogleTest runs it once for each suite, so
// both init calls are repeated within one process and have to bear that. They come before SetUp
// because scene-graph node classes must be initialised before a node is created.
class PlotDisplayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        initGfxLibrary(true);
        rtdInitClasses();
    }
};

// numVertices holds one entry for each polygon, so the length of that field is the number of
// faces, whatever the size of the coordinate array.
int faces(CGfxShFaceSet *po) { return po->getShapeNode()->numVertices.getNum(); }

// ---- beam intensity

class BeamIntensityDisplayTest : public PlotDisplayTest
{
protected:
    void SetUp() override
    {
        m_po.reset(new CRtdBeamIntensityDisplay(nullptr));
        m_po->setWindowRegion(0u, 0u, 600u, 300u);
    }
    // Corner 2 is on the upper edge of a bar; corners 0 and 1 are its left and right ends, and the
    // y of corner 0 is the base line.
    float top(int nSeries, unsigned j) const { return m_po->getCorner(nSeries, j, 2)[1]; }
    std::unique_ptr<CRtdBeamIntensityDisplay> m_po;
};

TEST_F(BeamIntensityDisplayTest, FourHundredBeamsSpreadOverTheAxis)
{
    CRtdBeamIntensityData d(2400);
    d.m_nNumBeams = 400;
    m_po->updateData(d);
    float fMin = 0, fMax = 0;
    m_po->getAxisRange(0, fMin, fMax);
    EXPECT_EQ(1.0f, fMin);
    EXPECT_EQ(400.0f, fMax);
    EXPECT_EQ(400u, m_po->getBeamCount());
    float x = 0, y = 0, z = 0;
    m_po->getBars(0)->getPosition(x, y, z);
    EXPECT_EQ(1.0f, x) << "the first bar starts at beam 1";
    // The axis runs from 1 to 400, and each bar is 400/401, about 0.9975, wide. Corners are
    // relative to the position of the shape: the last right edge is 400 * 400/401 = 399.0025,
    // which the offset of 1 brings to 400.0025, the end of the axis.
    const float w = 400.0f / 401.0f;
    for (unsigned j : {0u, 1u, 200u, 399u}) {
        for (int s = 0; s < 3; ++s) {
            EXPECT_NEAR(float(j) * w, m_po->getCorner(s, j, 0)[0], 1e-3) << "bar " << j;
            EXPECT_NEAR(float(j + 1) * w, m_po->getCorner(s, j, 1)[0], 1e-3) << "bar " << j;
            EXPECT_EQ(-1.5f, m_po->getCorner(s, j, 3)[2]);
        }
    }
    // Bars and outlines need the same face count, otherwise outlines of an earlier, longer record
    // would stay on screen.
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(400, faces(m_po->getBars(s)));
        EXPECT_EQ(400, faces(m_po->getOutlines(s)));
    }
}

TEST_F(BeamIntensityDisplayTest, DetectionTypesAndMissingArraysGiveTheirTops)
{
    struct SRow {
        const char *szName;
        int nType;       // -1: no detection array
        bool bIntensity; // intensity array present
        bool bQuality;   // quality arrays present
        bool bQualityMode;
        float fAmplTop, fPhaseTop, fQualTop;
    };
    // Series 0 (amplitude) and 1 (phase) stand on -70, series 2 (quality) on 0. Without a
    // detection the tops fall below the base, to -80 and -5. Type 1 lifts only series 0 to the
    // intensity and type 2 only series 1, while the other one stays flat at -70. A missing
    // intensity array gives 100 in the detected series; missing quality gives 255, or 0 in factor
    // mode.
    const SRow aRows[] = {
        {"no detection", 0, true, true, false, -80, -80, -5},
        {"amplitude", 1, true, true, false, -31, -70, 77},
        {"phase", 2, true, true, false, -70, -31, 77},
        {"other type", 5, true, true, false, -70, -70, 77},
        {"no detection array", -1, true, true, false, -80, -80, -5},
        {"amplitude, no intensity", 1, false, true, false, 100, -70, 77},
        {"phase, no intensity", 2, false, true, false, -70, 100, 77},
        {"amplitude, no quality", 1, true, false, false, -31, -70, 255},
        {"factor mode", 1, true, true, true, -31, -70, 2.5f},
        {"factor mode, no factors", 1, true, false, true, -31, -70, 0},
        {"factor mode, no detection", 0, true, true, true, -80, -80, 2.5f},
    };
    for (const SRow &r : aRows) {
        // Room for four beams but only two in use, so index 1, which the checks read, is the last
        // valid beam.
        CRtdBeamIntensityData d(4);
        d.m_nNumBeams = 2;
        d.m_anDetection.assign(4, r.nType);
        d.m_afReflectivity.assign(4, -31.0f);
        d.m_anQualityFactor.assign(4, 77);
        d.m_afIfremerQuality.assign(4, 2.5f);
        // The -1 assigned above is only a mark in the table; the display has to see an empty
        // array, not an array of -1.
        if (r.nType < 0)
            d.m_anDetection.clear();
        if (!r.bIntensity)
            d.m_afReflectivity.clear();
        if (!r.bQuality) {
            d.m_anQualityFactor.clear();
            d.m_afIfremerQuality.clear();
        }
        // The mode selects the array behind series 2, m_anQualityFactor (77) or m_afIfremerQuality
        // (2.5), so it is set before the data is handed over. It is set in every row because the
        // display is shared by all of them.
        m_po->setAxisRangeMode(r.bQualityMode);
        m_po->updateData(d);
        EXPECT_EQ(r.fAmplTop, top(0, 1)) << r.szName;
        EXPECT_EQ(r.fPhaseTop, top(1, 1)) << r.szName;
        EXPECT_EQ(r.fQualTop, top(2, 1)) << r.szName;
        EXPECT_EQ(-70.0f, m_po->getCorner(0, 1, 0)[1]) << r.szName;
        EXPECT_EQ(0.0f, m_po->getCorner(2, 1, 0)[1]) << r.szName;
    }
}

TEST_F(BeamIntensityDisplayTest, OutlinesOnlyWhenBarsAreTwoPixelsWide)
{
    CRtdBeamIntensityData d(2400);
    d.m_nNumBeams = 100;
    m_po->updateData(d);
    // The rule counts pixels of the plot, not of the window, so the margins are added to the
    // wanted plot width.
    const int nMargins = m_po->getMargin(CGclGraph::kLeft) + m_po->getMargin(CGclGraph::kRight);
    // 199 pixels for 100 beams are 1.99 a bar, just under the limit; 200 pixels below are exactly
    // 2, which is enough.
    m_po->setWindowRegion(0u, 0u, unsigned(nMargins + 199), 300u);
    EXPECT_FALSE(visible(m_po->getOutlines(0)));
    m_po->setWindowRegion(0u, 0u, unsigned(nMargins + 200), 300u);
    for (int s = 0; s < 3; ++s)
        EXPECT_TRUE(visible(m_po->getOutlines(s)));
    // 101 beams in the same 200 pixels give 1.98 a bar, so the outlines must go without any change
    // of the window size.
    d.m_nNumBeams = 101;
    m_po->updateData(d);
    EXPECT_FALSE(visible(m_po->getOutlines(2))) << "a new beam count applies the rule again";
}

TEST_F(BeamIntensityDisplayTest, NeverMoreThanItsBars)
{
    // All 3000 beams are announced and present, so the only limit left to act is kMaxBars.
    CRtdBeamIntensityData d(3000);
    d.m_nNumBeams = 3000;
    m_po->updateData(d);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(int(CRtdBeamIntensityDisplay::kMaxBars), faces(m_po->getBars(s)));
}

TEST_F(BeamIntensityDisplayTest, HiddenAxesLeaveFourPixelMargins)
{
    m_po->setAxesVisible(false);
    for (int nSide = 0; nSide < 4; ++nSide)
        EXPECT_EQ(4, m_po->getMargin(nSide));
    EXPECT_FALSE(m_po->isAxisVisible(2));
    m_po->setAxesVisible(true);
    // Showing the axes again must bring back the margin that the frame computes for visible axes,
    // not a remembered or fixed number.
    EXPECT_EQ(m_po->frame().margin(CGclGraph::kLeft, true), m_po->getMargin(CGclGraph::kLeft));
}

TEST_F(BeamIntensityDisplayTest, BrightnessScalesTheSeriesColours)
{
    // Brightness scales each channel: the red of series 1 is 254 (0xFE) at 1.0 and 127 (0x7F) at
    // 0.5. At 4.0 the product would be 1016, so it has to stop at 0xFF instead of running over
    // into the neighbouring channel.
    m_po->setScheme(1, 0.5f);
    EXPECT_EQ(0x0F487F00u, m_po->getSeriesColor(0));
    EXPECT_EQ(0x7F000000u, m_po->getSeriesColor(1));
    EXPECT_EQ(0x007F0000u, m_po->getSeriesColor(2));
    std::uint32_t n = 0;
    m_po->getBars(1)->getColorPacked(n);
    // The low byte is masked out, so only the three colour channels of the node are compared with
    // the series colour.
    EXPECT_EQ(0x7F000000u, n & 0xFFFFFF00u);
    m_po->setScheme(1, 0.0f);
    EXPECT_EQ(0x7F000000u, m_po->getSeriesColor(1)) << "a refused brightness changes nothing";
    m_po->setScheme(1, 1.0f);
    EXPECT_EQ(0xFE000000u, m_po->getSeriesColor(1));
    m_po->setScheme(1, 4.0f);
    EXPECT_EQ(0xFF000000u, m_po->getSeriesColor(1)) << "saturates";
}

TEST_F(BeamIntensityDisplayTest, ForcedUpdateDrawsTheRecordData)
{
    // The record data is reached through a static function and outlives the display, so it is
    // cleared here and again at the end; values left in it would leak into other tests.
    CRtdBeamIntensityData &d = *CRtdBeamIntensityDecoder::getRecordData();
    d.clear();
    d.m_nNumBeams = 10;
    // Indexing right after clear() relies on clear() leaving the arrays with elements in them.
    // Type 2 is a phase detection, hence the check on series 1.
    d.m_anDetection[3] = 2;
    d.m_afReflectivity[3] = -12.0f;
    // A forced update needs no decoder and draws the shared record as it stands; the unforced one
    // below has nothing to ask for news and answers false.
    EXPECT_TRUE(m_po->update(true));
    EXPECT_EQ(-12.0f, top(1, 3));
    EXPECT_EQ(10, faces(m_po->getBars(1)));
    EXPECT_FALSE(m_po->update(false)) << "no decoder";
    d.clear();
}

// ---- scope

class ScopeDisplayTest : public PlotDisplayTest
{
protected:
    void SetUp() override
    {
        m_po.reset(new CRtdScopeDisplay(nullptr));
        m_po->setWindowRegion(0u, 0u, 500u, 300u);
        m_oDecoder.m_fMinRange = 2.5f;
        m_oDecoder.m_fMaxRange = 7.5f;
        m_po->setDecoder(&m_oDecoder);
    }
    void range(float &fMin, float &fMax) { m_po->getAxisRange(0, fMin, fMax); }
    // Sets both ends to fixed mode before refreshView, which then shows m_oRange and does not take
    // the range of the decoder. The zoom flag is left alone, so a test that needs it cleared calls
    // resetZoom first.
    void setFixed(float fMin, float fMax)
    {
        m_po->m_nStartRangeMode = m_po->m_nStopRangeMode = CRtdScopeDisplay::kFixedMode;
        m_po->m_oRange.m_fMin1 = fMin;
        m_po->m_oRange.m_fMax1 = fMax;
        m_po->refreshView();
    }
    int left() const { return m_po->getMargin(CGclGraph::kLeft); }
    int plotWidth() const
    {
        return m_po->getPixelWidth() - left() - m_po->getMargin(CGclGraph::kRight);
    }
    // Maps an axis value to a window column, the inverse of what the display does with a mouse
    // position. Rounding to the nearest column costs up to half a pixel, which is why the zoom
    // test compares the pressed end with a tolerance.
    int xOf(float fValue, float fMin, float fMax) const
    {
        return left() + int(std::lround((fValue - fMin) / (fMax - fMin) * float(plotWidth())));
    }
    // Declared before the display, so it is destroyed after it: the display holds a plain pointer
    // to this decoder.
    CRtdScopeDecoder m_oDecoder{"SCD0_DECODER", nullptr, 0x10};
    std::unique_ptr<CRtdScopeDisplay> m_po;
};

TEST_F(ScopeDisplayTest, AutoOnceTakesOneRecordThenHolds)
{
    m_po->m_nStartRangeMode = m_po->m_nStopRangeMode = CRtdScopeDisplay::kAutoOnceMode;
    m_po->refreshView();
    float fMin = 0, fMax = 0;
    range(fMin, fMax);
    EXPECT_EQ(2.5f, fMin);
    EXPECT_EQ(7.5f, fMax);
    // Taking the range switches both ends to fixed mode, and that switch is what keeps the second
    // record, 1 to 9, from moving the axis.
    EXPECT_EQ(CRtdScopeDisplay::kFixedMode, m_po->m_nStartRangeMode);
    EXPECT_EQ(CRtdScopeDisplay::kFixedMode, m_po->m_nStopRangeMode);
    m_oDecoder.m_fMinRange = 1.0f;
    m_oDecoder.m_fMaxRange = 9.0f;
    m_po->refreshView();
    range(fMin, fMax);
    EXPECT_EQ(2.5f, fMin) << "the next record does not move the held end";
}

TEST_F(ScopeDisplayTest, NoRecordYetKeepsTheAxis)
{
    // A decoder that has seen no record has no range to offer, so the axis keeps its 0 to 10 and
    // the mode must not be used up.
    CRtdScopeDecoder oFresh("SCD0_DECODER", nullptr, 0x10);
    m_po->setDecoder(&oFresh);
    m_po->m_nStartRangeMode = m_po->m_nStopRangeMode = CRtdScopeDisplay::kAutoOnceMode;
    m_po->refreshView();
    float fMin = 0, fMax = 0;
    range(fMin, fMax);
    EXPECT_EQ(0.0f, fMin);
    EXPECT_EQ(10.0f, fMax);
    EXPECT_EQ(CRtdScopeDisplay::kAutoOnceMode, m_po->m_nStartRangeMode) << "still waits";
    // oFresh is a local and dies before the display of the fixture, so the display is pointed back
    // at the longer-lived decoder.
    m_po->setDecoder(&m_oDecoder);
}

TEST_F(ScopeDisplayTest, PausedOrDraggingAnswersFalse)
{
    CRtdScopeBuffer oBuffer(1, "PD0_SCP_BUF", nullptr, 0x10);
    m_oDecoder.m_poScopeBuffer = &oBuffer;
    SMsc a;
    a.aSamples.assign(16, SScopeSample{-20, -30, 100});
    // One record is stored for all three updates. Neither refused update may consume it, otherwise
    // the last one would find nothing new.
    storeCopy(oBuffer, buildMsc(a));
    m_po->m_bPaused = true;
    EXPECT_FALSE(m_po->update(false));
    m_po->m_bPaused = false;
    m_po->mousePressed(100, 100);
    EXPECT_FALSE(m_po->update(false));
    // Released as a click, so the end of the drag leaves the axis alone and only the waiting
    // record matters.
    m_po->mouseReleased(100, 100, true);
    EXPECT_TRUE(m_po->update(false)) << "the record waited for the end of the drag";
    // The buffer is a local, so the decoder of the fixture must let go of it before the test
    // returns.
    m_oDecoder.m_poScopeBuffer = nullptr;
}

TEST_F(ScopeDisplayTest, MarkerAndVarianceFollowTheDetection)
{
    CRtdScopeBuffer oBuffer(1, "PD0_SCP_BUF", nullptr, 0x10);
    m_oDecoder.m_poScopeBuffer = &oBuffer;
    struct SRow {
        const char *szName;
        uint16_t nPhaseFactor;
        std::uint32_t nMarker;
        const char *szVariance;
    };
    // Bit 0x80 of the phase factor marks a phase detection and the lower bits carry the variance:
    // 0x80 | 0x15 gives the phase colour and 0x15 = 21. With 0x05 the bit is clear, so the marker
    // takes the amplitude colour and no variance is shown.
    const SRow aRows[] = {{"amplitude", 0x05, 0x1E90FF00u, "Phas Var: n/a"},
                          {"phase", 0x80 | 0x15, 0xFF000000u, "Phas Var: 21"}};
    for (const SRow &r : aRows) {
        SMsc a;
        a.nBeam = 77;
        a.nDetectedRange = 5;
        a.nAmplFactor = 33;
        a.nPhaseFactor = r.nPhaseFactor;
        a.aSamples.assign(16, SScopeSample{-20, -30, 100});
        storeCopy(oBuffer, buildMsc(a));
        ASSERT_TRUE(m_po->update(false)) << r.szName;
        EXPECT_EQ(r.nMarker, m_po->getMarkerColor()) << r.szName;
        EXPECT_EQ(r.szVariance, m_po->getInfoText(CRtdScopeDisplay::kPhasVar)) << r.szName;
        EXPECT_EQ("Beam Num: 77", m_po->getInfoText(CRtdScopeDisplay::kBeamNum)) << r.szName;
        EXPECT_EQ(m_oDecoder.m_fDetectRange, m_po->getMarkerPoints()[0].x) << r.szName;
        // The marker is a vertical line at the detected range, with its two end points at y -165
        // and 165.
        EXPECT_EQ(-165.0f, m_po->getMarkerPoints()[0].y);
        EXPECT_EQ(165.0f, m_po->getMarkerPoints()[1].y);
        EXPECT_EQ(16, m_po->getLine(CRtdScopeDisplay::kPhase)->getShapeNode()->getNumPoints());
    }
    m_oDecoder.m_poScopeBuffer = nullptr;
}

TEST_F(ScopeDisplayTest, DragZoomsTheRangeAxis)
{
    struct SRow {
        const char *szName;
        float fFixedMin, fFixedMax;
        float fPressValue; // < 0: left of the plot
        bool bReleaseOutsideRight;
        bool bClick;
        bool bZooms;
        float fMin, fMax;
    };
    // An end of the drag that falls outside the plot takes the old limit cut to a whole number:
    // 7.5 becomes 7. That is done only if the other end is inside and the cut value stays beyond
    // it; with 0.5 to 0.9 pressed at 0.6, 0.9 would become 0, so 0.9 is kept.
    const SRow aRows[] = {
        {"inside to beyond the right edge", 2.5f, 7.5f, 5.0f, true, false, true, 5.0f, 7.0f},
        {"a click", 2.5f, 7.5f, 5.0f, true, true, false, 2.5f, 7.5f},
        // Truncating both ends turned a fixed 0.5..2.0 into 0..2.
        {"neither edge inside", 0.5f, 2.0f, -1.0f, true, false, false, 0.5f, 2.0f},
        // The truncated end 0 lay below the start 0.6: a range of no width.
        {"truncation past the other end", 0.5f, 0.9f, 0.6f, true, false, true, 0.6f, 0.9f},
    };
    for (const SRow &r : aRows) {
        // Drops the zoom of the row before, so m_bZoomed afterwards tells only what this drag did.
        m_po->resetZoom(false);
        setFixed(r.fFixedMin, r.fFixedMax);
        const int xPress
            = r.fPressValue < 0 ? left() - 3 : xOf(r.fPressValue, r.fFixedMin, r.fFixedMax);
        // Two pixels from the window edge lies in the right margin, so the release is always
        // outside the plot.
        const int xRelease = m_po->getPixelWidth() - 2;
        m_po->mousePressed(xPress, 100);
        m_po->mouseReleased(xRelease, 150, r.bClick);
        EXPECT_FALSE(m_po->m_bDragging) << r.szName;
        EXPECT_EQ(r.bZooms, m_po->m_bZoomed) << r.szName;
        // The start comes from a rounded pixel and needs the tolerance; the end comes from the old
        // limit, not from a pixel, and is compared closely.
        EXPECT_NEAR(r.fMin, m_po->m_oRange.m_fMin1, 0.02) << r.szName;
        EXPECT_FLOAT_EQ(r.fMax, m_po->m_oRange.m_fMax1) << r.szName;
    }
    // The last row zoomed from 0.5..0.9 to 0.6..0.9, so the reset has to bring back 0.5.
    m_po->resetZoom(true);
    float fMin = 0, fMax = 0;
    range(fMin, fMax);
    EXPECT_EQ(0.5f, fMin) << "reset shows the range the zoom replaced";
    EXPECT_EQ(0.9f, fMax);
    EXPECT_FALSE(m_po->m_bZoomed);
}

TEST_F(ScopeDisplayTest, ReleaseOnAPlotOfNoWidthIsIgnored)
{
    setFixed(0.5f, 2.0f);
    m_po->setWindowRegion(0u, 0u, 60u, 300u);
    // Guards the premise: with smaller margins a plot would remain and the drag below would be a
    // normal zoom. Without a width, a column cannot be turned into a range value.
    ASSERT_LE(plotWidth(), 0);
    m_po->mousePressed(10, 100);
    m_po->mouseReleased(50, 150, false);
    EXPECT_FALSE(m_po->m_bZoomed);
    EXPECT_EQ(0.5f, m_po->m_oRange.m_fMin1);
    EXPECT_EQ(2.0f, m_po->m_oRange.m_fMax1);
}

// ---- sound-velocity profile

class SvpDisplayTest : public PlotDisplayTest
{
protected:
    void SetUp() override
    {
        m_po.reset(new CRtdSVPDisplay(nullptr));
        m_po->setWindowRegion(0u, 0u, 400u, 600u);
    }
    // Axis 2 carries the depth; the speed is on axes 0 and 1, which share their limits.
    void depth(float &fMin, float &fMax) { m_po->getAxisRange(2, fMin, fMax); }
    std::unique_ptr<CRtdSVPDisplay> m_po;
};

TEST_F(SvpDisplayTest, StartsOnTheWholeRange)
{
    float fMin = 0, fMax = 0;
    depth(fMin, fMax);
    EXPECT_EQ(0.0f, fMin);
    EXPECT_EQ(12000.0f, fMax);
    m_po->getAxisRange(1, fMin, fMax);
    EXPECT_EQ(1400.0f, fMin);
    EXPECT_EQ(1700.0f, fMax);
    EXPECT_EQ(" ", m_po->getDateLabel());
    // Step 22 shows the whole 0 to 12000 range, and zooming in counts down towards step 0.
    EXPECT_EQ(22, m_po->getZoomIndex());
    const CGclLineStyle *poStyle = m_po->getSeriesStyle(0);
    ASSERT_NE(nullptr, poStyle);
    EXPECT_EQ(0x0000FF00u, poStyle->m_nColor);
    EXPECT_EQ(0, poStyle->m_nFillMode);
    EXPECT_EQ(4, poStyle->m_nPointSize);
}

TEST_F(SvpDisplayTest, SpeedAxisFollowsTheProfileInStepsOfTen)
{
    struct SRow {
        const char *szName;
        float fSlowest, fFastest;
        float fLower, fUpper;
    };
    // Limits go to a multiple of ten strictly outside the profile: 1482.2 goes down to 1480, but
    // 1480 itself goes to 1470, and 1530 goes up to 1540. They stay within 1400 to 1700, and a
    // profile wholly outside keeps one step of ten at the nearer end, such as 1690 to 1700.
    const SRow aRows[] = {
        {"0.2 above a multiple", 1482.2f, 1530.0f, 1480.0f, 1540.0f},
        {"on a multiple", 1480.0f, 1529.5f, 1470.0f, 1530.0f},
        {"above the range", 1720.0f, 1750.0f, 1690.0f, 1700.0f},
        {"below the range", 1350.0f, 1380.0f, 1400.0f, 1410.0f},
    };
    for (const SRow &r : aRows) {
        CRtdSVPData d(8);
        d.m_oProfile[0] = SGfxSbPoint2f{r.fSlowest, 10.0f};
        d.m_oProfile[1] = SGfxSbPoint2f{r.fFastest, 20.0f};
        // The points are written first; the count then tells the display how many of the eight
        // places belong to the profile.
        d.m_oProfile.setCount(2);
        m_po->updateView(d);
        float fMin = 0, fMax = 0;
        m_po->getAxisRange(1, fMin, fMax);
        EXPECT_EQ(r.fLower, fMin) << r.szName;
        EXPECT_EQ(r.fUpper, fMax) << r.szName;
        m_po->getAxisRange(0, fMin, fMax);
        EXPECT_EQ(r.fLower, fMin) << r.szName;
    }
}

TEST_F(SvpDisplayTest, DateAndTimeLabel)
{
    CRtdSVPData d(8);
    d.m_nDate = 20221111;
    // Milliseconds since midnight, 45296789 here. The label drops the last 789 and the century of
    // the date.
    d.m_nTime = ((12 * 60 + 34) * 60 + 56) * 1000 + 789;
    m_po->updateView(d);
    EXPECT_EQ("22/11/11 12:34:56", m_po->getDateLabel());
    EXPECT_EQ("    22/11/11    00:00:00", CRtdSVPDisplay::dateText(20221111, nullptr));
}

TEST_F(SvpDisplayTest, ZoomAndScrollSteps)
{
    float fMin = 0, fMax = 0;
    m_po->zoomIn();
    depth(fMin, fMax);
    EXPECT_EQ(11000.0f, fMax);
    m_po->zoomIn();
    depth(fMin, fMax);
    EXPECT_EQ(0.0f, fMin);
    EXPECT_EQ(10000.0f, fMax);
    // Two steps in from 22 leaves 20, so thirty more calls run past the end and must stop at step
    // 0 with its span of 20.
    for (int i = 0; i < 30; ++i)
        m_po->zoomIn();
    depth(fMin, fMax);
    EXPECT_EQ(20.0f, fMax - fMin) << "the first step keeps its span";
    EXPECT_EQ(0, m_po->getZoomIndex());

    struct SRow {
        const char *szName;
        bool bUp;
        float fFrom, fTo, fMin, fMax;
    };
    // A span of 500 scrolls by 50. At the ends the window is shifted, not cut: 30..530 moved up
    // would start at -20, so it becomes 0..500 and keeps its span.
    const SRow aRows[] = {
        {"up at the top", true, 0, 500, 0, 500},
        {"up", true, 100, 600, 50, 550},
        {"up to the top", true, 30, 530, 0, 500},
        {"down at the bottom", false, 11000, 12000, 11000, 12000},
        {"down to the bottom", false, 10950, 11950, 11000, 12000},
        {"down", false, 100, 600, 150, 650},
    };
    for (const SRow &r : aRows) {
        // Sets the window directly, so a row does not depend on where the previous one scrolled
        // to.
        m_po->setAxisRange(2, r.fFrom, r.fTo, true);
        if (r.bUp)
            m_po->scrollUp();
        else
            m_po->scrollDown();
        depth(fMin, fMax);
        EXPECT_EQ(r.fMin, fMin) << r.szName;
        EXPECT_EQ(r.fMax, fMax) << r.szName;
    }
    m_po->resetZoom();
    depth(fMin, fMax);
    EXPECT_EQ(0.0f, fMin);
    EXPECT_EQ(12000.0f, fMax);
}

TEST_F(SvpDisplayTest, DragPicksTheStepThatHoldsTheBand)
{
    const int t = m_po->getMargin(CGclGraph::kTop);
    const int b = m_po->getMargin(CGclGraph::kBottom);
    const int nPlot = m_po->getPixelHeight() - t - b;
    ASSERT_GE(nPlot, 452);
    // One metre a pixel: the band's top row maps to 137 m, its span is 315 m.
    m_po->setAxisRange(2, 0.0f, float(nPlot), true);
    const int y0 = t + 136;
    m_po->mousePressed(50, y0);
    // The band covers 137 to 137 + 315 = 452 m. Step 5 spans 400 m, and its window from 120 to 520
    // holds the whole band.
    m_po->mouseReleased(50, y0 + 315, false);
    float fMin = 0, fMax = 0;
    depth(fMin, fMax);
    EXPECT_EQ(120.0f, fMin);
    EXPECT_EQ(520.0f, fMax);
    EXPECT_EQ(5, m_po->getZoomIndex());

    m_po->mousePressed(50, y0);
    // The rows would make a valid band of 200 m; only the click flag keeps the window as it is.
    m_po->mouseReleased(52, y0 + 200, true);
    depth(fMin, fMax);
    EXPECT_EQ(120.0f, fMin) << "a click never changes the window";
    m_po->mousePressed(50, 1);
    m_po->mouseReleased(50, t - 1, false);
    depth(fMin, fMax);
    EXPECT_EQ(120.0f, fMin) << "rows above the plot";
}

TEST_F(SvpDisplayTest, ReleaseOnAPlotOfNoHeightIsIgnored)
{
    // Taller margins than the widget: the rows of the plot run backwards.
    m_po->setWindowRegion(0u, 0u, 400u, 40u);
    const int t = m_po->getMargin(CGclGraph::kTop);
    // Guards the premise, as a plot with some height would make this an ordinary drag.
    ASSERT_LE(m_po->getPixelHeight() - t - m_po->getMargin(CGclGraph::kBottom), 0);
    m_po->setAxisRange(2, 0.0f, 1000.0f, true);
    m_po->mousePressed(50, 2);
    m_po->mouseReleased(50, t + 5, false);
    float fMin = 0, fMax = 0;
    depth(fMin, fMax);
    EXPECT_EQ(0.0f, fMin);
    EXPECT_EQ(1000.0f, fMax);
    EXPECT_EQ(22, m_po->getZoomIndex()) << "no step chosen from a backwards band";
}

// ---- the factory

TEST(PlotDisplayFactory, MakesTheChartKindsWithTheirDecoders)
{
    // A plain TEST has no fixture to inherit the set-up from, so the init calls are made here.
    initGfxLibrary(true);
    rtdInitClasses();
    CRtdDisplayFactory oFactory;
    std::unique_ptr<IRtdDisplay> poBeam(oFactory.createDisplay(0, nullptr));
    std::unique_ptr<IRtdDisplay> poScope(oFactory.createDisplay(3, nullptr));
    std::unique_ptr<IRtdDisplay> poSvp(oFactory.createDisplay(5, nullptr));
    ASSERT_TRUE(poBeam && poScope && poSvp);
    EXPECT_EQ(0, poBeam->kind());
    EXPECT_EQ(3, poScope->kind());
    EXPECT_EQ(5, poSvp->kind());
    // Both decoders are declared after the displays and so are destroyed first. That does no harm
    // here, because the last attachDecoder leaves the display without a decoder.
    CRtdSVPDecoder oSvp("SVD0_DECODER", nullptr, 0x10);
    CRtdScopeDecoder oScope("SCD0_DECODER", nullptr, 0x10);
    poSvp->attachDecoder(&oSvp);
    EXPECT_EQ(&oSvp, static_cast<CRtdSVPBridge *>(poSvp.get())->display()->getDecoder());
    // A mismatch must also detach the decoder that fitted; keeping the old one would leave the
    // display on a source the caller has replaced.
    poSvp->attachDecoder(&oScope);
    EXPECT_EQ(nullptr, static_cast<CRtdSVPBridge *>(poSvp.get())->display()->getDecoder())
        << "a decoder of another class";
}

} // namespace
