/*
 * Checks how CRtdCrossTrackScaling picks the across-track and depth axis ranges, the label
 * precision and the range after a zoom. A test fills an input struct, calls scaleAcross or
 * scaleDepth, and reads both the returned result and the public state left in the object. That
 * state carries over between calls: pending requests, modes, the last aspect and the run counters,
 * so the order and number of calls matter. Small changes must persist for six calls before they
 * take effect, which is why many tests loop five times and then check a sixth. Zooming goes
 * through press and release, and is undone by beginResetZoom followed by endResetZoom.
 */
#include "RealTimeDisplay/RtdCrossTrackScaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using S = CRtdCrossTrackScaling;

// A settled automatic depth axis: no pending request, the aspect already seen.
S settledDepth(float fAspect)
{
    S s;
    // A default object still has its first rescale pending; left set, it would make the first
    // scaleDepth apply and hide the trigger under test.
    s.m_bDepthRescale = false;
    s.m_fAspect = fAspect;
    return s;
}

// The 400 by 200 plot has aspect 2, the value given to settledDepth(2.0f), so using both together
// raises no change of aspect. The across range of 100 m feeds the coarse depth span.
S::SDepthInput depthInput(float dmin, float dmax, S::SRange oAxis)
{
    S::SDepthInput in;
    in.nDetections = 10;
    in.oData = {dmin, dmax};
    in.oAxis = oAxis;
    in.oAcross = {-50.0f, 50.0f};
    in.fPlotWidth = 400.0f;
    in.fPlotHeight = 200.0f;
    return in;
}

// Of the 300 px height, 20 + 30 are margins, leaving 250 px for depth from y = 20 to y = 270. Of
// the 400 px width, 60 + 20 are margins, so the plot covers x = 60 to x = 380.
S::SPlotGeometry plot400x300()
{
    S::SPlotGeometry g;
    g.fWidth = 400;
    g.fHeight = 300;
    g.fTop = 20;
    g.fBottom = 30;
    g.fLeft = 60;
    g.fRight = 20;
    return g;
}

} // namespace

TEST(RtdCrossTrackScaling, AcrossFollowsEachNewPingAndRedrawsAfterSix)
{
    S s;
    S::SAcrossInput in;
    in.nDetections = 5;
    in.oData = {-40.0f, 38.0f};
    in.bNewData = true;
    in.fAxisMax = 50.0f;
    S::SAcrossResult r = s.scaleAcross(in);
    ASSERT_TRUE(r.bApply);
    EXPECT_FLOAT_EQ(-40.0f / 0.95f, r.oRange.fMin);
    EXPECT_FLOAT_EQ(38.0f / 0.95f, r.oRange.fMax);
    EXPECT_TRUE(r.bClearNewData);
    EXPECT_TRUE(s.m_bAcrossRescaled);

    // With symmetry on, the larger magnitude sets both sides: 40 beats 38, so the limits become
    // -42.1 and 42.1.
    s.m_bAcrossSymmetric = true;
    r = s.scaleAcross(in);
    EXPECT_FLOAT_EQ(-40.0f / 0.95f, r.oRange.fMin);
    EXPECT_FLOAT_EQ(40.0f / 0.95f, r.oRange.fMax);
    s.m_bAcrossSymmetric = false;

    // Redraws of the same data, narrower than 0.9 of the axis: the sixth rescales.
    in.bNewData = false;
    // The data reach 40 at most, under 0.9 * 100 = 90, so the axis counts as too wide. Five calls
    // just add to the run.
    in.fAxisMax = 100.0f;
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(s.scaleAcross(in).bApply);
    }
    EXPECT_TRUE(s.scaleAcross(in).bApply);
}

TEST(RtdCrossTrackScaling, AcrossModesAndEmptyData)
{
    S s;
    S::SAcrossInput in;
    // A minimum above the maximum is how a min/max search that met no value would end. nDetections
    // is left at its default here.
    in.oData = {100000.0f, -100000.0f};
    in.bNewData = true;
    in.fAxisMax = 50.0f;
    S::SAcrossResult r = s.scaleAcross(in);
    EXPECT_FALSE(r.bApply) << "no detection: no rescale";
    EXPECT_FALSE(r.bClearNewData) << "and no flag cleared";
    // The request has to survive the refusal, or the first ping with detections would find nothing
    // pending.
    EXPECT_TRUE(s.m_bAcrossRescale);

    in.nDetections = 3;
    in.oData = {-10.0f, std::numeric_limits<float>::infinity()};
    EXPECT_FALSE(s.scaleAcross(in).bApply) << "a non-finite extent never reaches the axis";

    // Automatic once: one range, then fixed.
    s.m_nAcrossMode = 1;
    // 19 / 0.95 = 20, so the single automatic range is -20 to 20. It is stored in m_oAcrossFixed
    // as mode 1 turns into mode 2.
    in.oData = {-19.0f, 19.0f};
    r = s.scaleAcross(in);
    EXPECT_TRUE(r.bApply);
    EXPECT_EQ(2, s.m_nAcrossMode);
    EXPECT_FLOAT_EQ(20.0f, s.m_oAcrossFixed.fMax);
    r = s.scaleAcross(in);
    EXPECT_TRUE(r.bApply) << "mode 2 applies the fixed range once";
    EXPECT_FLOAT_EQ(20.0f, r.oRange.fMax);
    // bNewData is still set, yet nothing is applied: in mode 2 new pings no longer move the axis.
    EXPECT_FALSE(s.scaleAcross(in).bApply);
}

TEST(RtdCrossTrackScaling, DepthSpan)
{
    // Coarse span: across width times height over width, over the factor, so 100 * 200 / 400 / 1 =
    // 50, or 25 with factor 2. Fine span: spread over factor, 5 / 0.5 = 10. Compress: 70 / 3.5 =
    // 20 is doubled to 40 and then 80, the first value that covers the spread of 70.
    struct SCase {
        const char *szName;
        int nScalingRange;
        float fFactor;
        bool bCompress;
        float dmin, dmax;
        float fPlotWidth, fPlotHeight;
        float fExpectedSpan;
    } const aCases[] = {
        {"coarse, factor 1, plot twice as wide", 0, 1.0f, false, 40, 45, 400, 200, 50},
        {"coarse, factor 2", 0, 2.0f, false, 40, 45, 400, 200, 25},
        {"fine: the spread over the factor", 1, 0.5f, false, 40, 45, 400, 200, 10},
        {"other range: 100 m", 7, 1.0f, false, 140, 145, 400, 200, 100},
        {"compress doubles up to the spread", 1, 3.5f, true, 30, 100, 400, 200, 80},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        S s;
        s.m_nScalingRange = c.nScalingRange;
        s.m_fFactor = c.fFactor;
        s.m_bCompress = c.bCompress;
        S::SDepthInput in = depthInput(c.dmin, c.dmax, {0, 50});
        in.fPlotWidth = c.fPlotWidth;
        in.fPlotHeight = c.fPlotHeight;
        const S::SDepthResult r = s.scaleDepth(in); // a pending request: placement 1
        ASSERT_TRUE(r.bApply);
        // Placement 1 keeps lo at the middle minus half a span; the span shows in lo.
        const float r0 = c.dmin + (c.dmax - c.dmin) / 2.0f;
        // For the compress case r0 = 65, so lo = 65 - 80 / 2 = 25. The depths are chosen so that
        // lo stays positive in all rows; a negative lo would be lifted and no longer show the
        // span.
        EXPECT_FLOAT_EQ(r0 - c.fExpectedSpan / 2.0f, r.oRange.fMin);
    }
}

TEST(RtdCrossTrackScaling, DepthPlacements)
{
    // The spans are spread over factor: 10 / 0.5 = 20, 2 / 0.2 = 10 and 2 / 0.1 = 20. In the
    // second row lo = 60 - 5 = 55 while dmin + m = 40, so hi becomes 55 + 10 = 65. In the third lo
    // = 3 - 10 = -7, and dmin - 0.2 m = -2 is negative too; the expected window is the full span
    // from 0 to 20.
    struct SCase {
        const char *szName;
        float dmin, dmax, fMiddle;
        S::SRange oAxis;
        int nScalingRange;
        float fFactor;
        float fLo, fHi;
    } const aCases[] = {
        // m = 20: lo = r - m/2 = 35, hi = dmin + m = 50 (not r + m/2 = 55).
        {"placement 1 as specified", 30, 40, 45, {0, 10}, 1, 0.5f, 35, 50},
        // r far below dmin + m: hi = dmin + m would lie above lo; the span goes below lo.
        {"placement 1 that would invert", 30, 32, 60, {0, 10}, 1, 0.2f, 55, 65},
        // Shallow data: lo would be negative, so the window starts at dmin - 0.2 m.
        {"negative lo lifted", 2, 4, 3, {0, 10}, 1, 0.1f, 0, 20},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        S s;
        s.m_nScalingRange = c.nScalingRange;
        s.m_fFactor = c.fFactor;
        s.m_bCompress = false;
        S::SDepthInput in = depthInput(c.dmin, c.dmax, c.oAxis);
        // A valid middle depth replaces the middle of the data. In the first row the data middle
        // is 35 and would give lo = 25 instead of 35.
        in.bMiddleValid = true;
        in.fMiddleDepth = c.fMiddle;
        const S::SDepthResult r = s.scaleDepth(in);
        ASSERT_TRUE(r.bApply);
        EXPECT_FLOAT_EQ(c.fLo, r.oRange.fMin);
        EXPECT_FLOAT_EQ(c.fHi, r.oRange.fMax);
        EXPECT_LT(r.oRange.fMin, r.oRange.fMax);
        EXPECT_FALSE(s.m_bDepthRescale) << "the request is cleared";
    }
}

TEST(RtdCrossTrackScaling, DepthHysteresisAndAspect)
{
    // Data inside the axis but above its top for five updates: the sixth rescales.
    S s = settledDepth(2.0f);
    // The shallowest point, 10, lies above the axis top of 12 while the rest is visible, so the
    // change can wait. The input axis is not updated between calls, so the same condition is
    // counted each time.
    S::SDepthInput in = depthInput(10, 20, {12, 40});
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(s.scaleDepth(in).bApply);
    }
    EXPECT_TRUE(s.scaleDepth(in).bApply);
    // The counter restarts after the rescale; otherwise the next small excursion would trigger at
    // once.
    EXPECT_EQ(0, s.m_nDepthUp);

    // Data wholly outside the axis rescale at once; so does a new aspect.
    s = settledDepth(2.0f);
    EXPECT_TRUE(s.scaleDepth(depthInput(100, 110, {0, 50})).bApply);
    s = settledDepth(2.0f);
    in = depthInput(20, 30, {0, 50});
    // 300 / 200 = 1.5 differs from the remembered 2.0. The data lie well inside the axis, so the
    // aspect is the sole reason to rescale.
    in.fPlotWidth = 300.0f;
    EXPECT_TRUE(s.scaleDepth(in).bApply);
    EXPECT_FLOAT_EQ(1.5f, s.m_fAspect);
    EXPECT_FALSE(s.scaleDepth(in).bApply) << "the aspect is remembered";
}

TEST(RtdCrossTrackScaling, DepthModesAndRefusedInputs)
{
    S s;
    // Mode 1 computes one range, stores it in m_oDepthFixed and moves to mode 2.
    // m_bDepthRangeChanged then makes the next call apply that stored range, once.
    s.m_nDepthMode = 1;
    S::SDepthInput in = depthInput(20, 30, {0, 50});
    S::SDepthResult r = s.scaleDepth(in);
    ASSERT_TRUE(r.bApply);
    EXPECT_EQ(2, s.m_nDepthMode) << "automatic once turns fixed";
    EXPECT_FLOAT_EQ(r.oRange.fMin, s.m_oDepthFixed.fMin);
    EXPECT_TRUE(s.m_bDepthRangeChanged);
    r = s.scaleDepth(in);
    EXPECT_TRUE(r.bApply);
    EXPECT_FALSE(s.scaleDepth(in).bApply) << "fixed range applied once";

    S s3;
    s3.m_nDepthMode = 3;
    // Mode 3 places the window relative to the nadir. The default limits reach 5 m to either side,
    // so 42 gives 37 to 47.
    in.fNadirDepth = 42.0f;
    r = s3.scaleDepth(in);
    ASSERT_TRUE(r.bApply);
    EXPECT_FLOAT_EQ(37.0f, r.oRange.fMin);
    EXPECT_FLOAT_EQ(47.0f, r.oRange.fMax);
    in.bHasNadir = false;
    // If the missing nadir were used as depth 0, the window would jump to -5 to 5.
    in.fNadirDepth = 0.0f;
    EXPECT_FALSE(s3.scaleDepth(in).bApply) << "a ping without a nadir keeps the window";

    struct SBad {
        const char *szName;
        float fWidth, fHeight, dmin, dmax;
    } const aBad[] = {
        {"zero plot height", 400, 0, 20, 30},
        {"negative plot width", -5, 200, 20, 30},
        {"NaN depth", 400, 200, std::nanf(""), 30},
        {"infinite depth", 400, 200, 20, std::numeric_limits<float>::infinity()},
    };
    for (const SBad &b : aBad) {
        SCOPED_TRACE(b.szName);
        // A new object has its request pending and would rescale on good input, so a refusal here
        // comes from the bad value alone.
        S sb;
        S::SDepthInput bi = depthInput(b.dmin, b.dmax, {0, 50});
        bi.fPlotWidth = b.fWidth;
        bi.fPlotHeight = b.fHeight;
        EXPECT_FALSE(sb.scaleDepth(bi).bApply);
    }
}

TEST(RtdCrossTrackScaling, LabelPrecisionChangesOnTheSixthAsking)
{
    S s;
    s.m_nDepthMode = 2;
    // With mode 2 and no changed range the axis is left alone, so the calls exercise just the
    // label precision.
    s.m_bDepthRangeChanged = false;
    S::SDepthInput in = depthInput(20, 30, {0, 400}); // step 100: precision 0 asked
    for (int i = 1; i <= 5; ++i)
        EXPECT_FALSE(s.scaleDepth(in).bPrecision) << i;
    const S::SDepthResult r = s.scaleDepth(in);
    EXPECT_TRUE(r.bPrecision);
    EXPECT_EQ(0, r.nPrecision);
    // A run broken by one update asking the value in use starts again.
    in.oAxis = {0, 1.6f}; // step 0.4: precision 2
    // Four askings for precision 2 are followed by one for the 0 in use. Had the count been kept,
    // the second call of the next run would already be the sixth and the loop of five would fail.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(s.scaleDepth(in).bPrecision);
    in.oAxis = {0, 400};
    EXPECT_FALSE(s.scaleDepth(in).bPrecision);
    in.oAxis = {0, 1.6f};
    for (int i = 1; i <= 5; ++i)
        EXPECT_FALSE(s.scaleDepth(in).bPrecision) << i;
    EXPECT_EQ(2, s.scaleDepth(in).nPrecision);
}

TEST(RtdCrossTrackScaling, ZoomRectangles)
{
    // The axis spans 49.6 m over 250 px, or 0.1984 m per pixel. y = 70 is 50 px below the plot
    // top: 10.4 + 9.92 = 20.32. y = 120 is 100 px below: 10.4 + 19.84 = 30.24. Relative to the
    // nadir at 25 these become -4.68 and 5.24. A start above the plot takes the axis top, 10.4,
    // cut to 10.
    struct SCase {
        const char *szName;
        int x0, y0, x1, y1;
        bool bClick;
        bool bRelative;
        bool bChanged;
        float fLo, fHi;
    } const aCases[] = {
        // Plot 400 x 300 with margins top 20, bottom 30: 250 px for the axis 10.4..60.
        {"inside", 100, 70, 200, 120, false, false, true, 20.32f, 30.24f},
        {"equal y", 100, 70, 200, 70, false, false, false, 0, 0},
        {"a click", 100, 70, 101, 71, true, false, false, 0, 0},
        {"above the plot", 100, 2, 200, 15, false, false, false, 0, 0},
        {"right of the plot", 390, 70, 399, 120, false, false, false, 0, 0},
        {"top edge outside: lo truncated", 100, 5, 200, 120, false, false, true, 10, 30.24f},
        {"relative: limits round the nadir", 100, 70, 200, 120, false, true, true, -4.68f, 5.24f},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        S s;
        // press also receives the current axis, since the first press saves what a later reset
        // brings back.
        s.press(c.x0, c.y0, {10.4f, 60.0f});
        const S::SRange oAxis{10.4f, 60.0f};
        const bool bChanged
            = s.release(c.x1, c.y1, c.bRelative, c.bClick, plot400x300(), oAxis, true, 25.0f);
        EXPECT_EQ(c.bChanged, bChanged);
        EXPECT_EQ(c.bChanged, s.m_bZoomed);
        if (!c.bChanged)
            continue;
        // A relative zoom writes the limits used by mode 3, an absolute one the fixed range used
        // by mode 2. Checking the wrong pair would read values the zoom never touched.
        const S::SRange &r = c.bRelative ? s.m_oDepthLimits : s.m_oDepthFixed;
        EXPECT_EQ(c.bRelative ? 3 : 2, s.m_nDepthMode);
        EXPECT_NEAR(c.fLo, r.fMin, 0.01f);
        EXPECT_NEAR(c.fHi, r.fMax, 0.01f);
    }
}

TEST(RtdCrossTrackScaling, ResetZoomRestoresWhatTheFirstPressSaved)
{
    S s;
    EXPECT_FALSE(s.beginResetZoom()) << "nothing to reset";
    // On the axis 0 to 50 a pixel is 0.2 m, so this zoom selects 10 to 20. The second, on 4 to 14,
    // selects 6 to 8. The reset must go back to 0 to 50, not to the range between the two.
    s.press(100, 70, {0, 50});
    ASSERT_TRUE(s.release(200, 120, false, false, plot400x300(), {0, 50}, false, 0));
    // A second zoom inside the first does not overwrite what was saved.
    s.press(100, 70, {4, 14});
    ASSERT_TRUE(s.release(200, 120, false, false, plot400x300(), {4, 14}, false, 0));
    ASSERT_TRUE(s.beginResetZoom());
    s.endResetZoom();
    EXPECT_EQ(0, s.m_nDepthMode);
    EXPECT_FLOAT_EQ(0.0f, s.m_oDepthFixed.fMin);
    EXPECT_FLOAT_EQ(50.0f, s.m_oDepthFixed.fMax);
    EXPECT_FALSE(s.m_bZoomed);
    // The restored mode is automatic, so a new request is needed for the next scaleDepth to
    // replace the zoomed axis.
    EXPECT_TRUE(s.m_bDepthRescale);

    // Relative zoom without a nadir: zoomed but the mode stays.
    S r;
    r.press(100, 70, {0, 50});
    EXPECT_TRUE(r.release(200, 120, true, false, plot400x300(), {0, 50}, false, 0));
    EXPECT_EQ(0, r.m_nDepthMode);
}
