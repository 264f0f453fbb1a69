/*
 * Exercises the water column display with images whose extents are set by hand, and reads back
 * axis ranges, margins, scene nodes and return values. updateView sets the axes from the images of
 * both heads, while updateData passes on the picture of a single head. The axis ends follow from
 * the mode of each end, the extents and the fixed range; with the aspect kept, one axis is then
 * widened to suit the plot's shape. The graphics classes must be initialised before the first
 * display is created, and some table tests call SetUp again to give a row an untouched display.
 */
#include "Graphics/GclLegend.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShLine.h"
#include "Graphics/GfxVwPixelOverlay.h"
#include "Graphics/GfxWidget.h"
#include "RealTimeDisplay/RtdCrossTrackSh.h"
#include "RealTimeDisplay/RtdCrossTrackSo.h"
#include "RealTimeDisplay/RtdDisplayFactory.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdWaterColBridge.h"
#include "RealTimeDisplay/RtdWaterColDataSh.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdWaterColDisplay.h"
#include "RtdSceneTestUtil.h"

#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using Wcd = CRtdWaterColDisplay;

// An image with one row and the given extents.
void fill(CRtdWaterColData &d, float fXMin, float fXMax, float fYMin, float fYMax)
{
    // Storage has to exist before a row is added, and the extents come last so that they stand
    // whatever clear and addRow did to them. The one row makes the image count as holding data; an
    // unfilled image counts as empty.
    d.allocate();
    d.clear(false, 0);
    CRtdWaterColData::SGridCell aoRow[2];
    d.addRow(aoRow, 2);
    d.m_fMinAcross = fXMin;
    d.m_fMaxAcross = fXMax;
    d.m_fMinDepth = fYMin;
    d.m_fMaxDepth = fYMax;
}

// A Qt message handler is a plain function that gets no pointer from its installer, so the caught
// lines go to a variable at file level.
QStringList g_lstDebug;

void keepDebug(QtMsgType eType, const QMessageLogContext &, const QString &strText)
{
    if (eType == QtDebugMsg)
        g_lstDebug << strText;
}

class RtdWaterColDisplayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        initGfxLibrary(true);
        rtdInitClasses();
    }

    // Some tests call this again inside a loop; the old display is then replaced by one with
    // default modes and ranges, while m_o1 and m_o2 keep their content.
    void SetUp() override
    {
        m_po = std::make_unique<Wcd>(nullptr);
        // The margins take 90 pixels of the width and 22 + 52 = 74 of the height, which leaves the
        // plot of 310 x 226 pixels that the expected values build on.
        m_po->setWindowRegion(0u, 0u, 400u, 300u);
    }

    void axis(int nAxis, float &a, float &b) { m_po->getAxisRange(nAxis, a, b); }

    // Declared ahead of the display and so destroyed after it, since its image nodes hold pointers
    // to the images they were given.
    CRtdWaterColData m_o1{4, 2};
    CRtdWaterColData m_o2{4, 2};
    std::unique_ptr<Wcd> m_po;
};

} // namespace

TEST_F(RtdWaterColDisplayTest, FreshDisplay)
{
    EXPECT_FALSE(m_po->isActive());
    for (int h : {1, 2}) {
        ASSERT_NE(nullptr, m_po->getImage(h));
        EXPECT_EQ(h, m_po->getImage(h)->getId());
        EXPECT_EQ(1, m_po->getImage(h)->getShapeNode()->getDrawMode());
        EXPECT_FALSE(visible(m_po->getDepthCurve(h)));
        EXPECT_FALSE(visible(m_po->getExtraDetect(h)));
    }
    EXPECT_EQ(nullptr, m_po->getImage(3));
    EXPECT_EQ(0, m_po->getHeadPointCount(3));
    EXPECT_TRUE(m_po->isLegendVisible(0)) << "NOT LOGGING";
    EXPECT_FALSE(m_po->isLegendVisible(1)) << "Paused";
    EXPECT_EQ(22, m_po->getMargin(CGclGraph::kTop));
    EXPECT_EQ(52, m_po->getMargin(CGclGraph::kBottom));
    // Each hidden part gives back its strip: the bottom margin goes from 52 to 20 without the
    // colour scale, and to 5 without the axes as well.
    m_po->setColorScaleLegendVisible(false);
    EXPECT_EQ(20, m_po->getMargin(CGclGraph::kBottom));
    m_po->setAxesVisible(false);
    EXPECT_EQ(5, m_po->getMargin(CGclGraph::kBottom));
    EXPECT_EQ(15, m_po->getMargin(CGclGraph::kLeft));
    // A region of 1 pixel changes nothing.
    m_po->setWindowRegion(0u, 0u, 1u, 300u);
    EXPECT_EQ(400, m_po->getPixelWidth());
}

// Modes 1 to 3 lift head 1 from z = -2 to -1.5 and mode 4 does so for head 2; modes 1 and 2 also
// set a transparency of 0.01. Mode 7 does none of this, yet it is stored as given and yields
// transparency type 0.
TEST_F(RtdWaterColDisplayTest, OverlapModes)
{
    struct SRow {
        int nMode;
        float fZ1, fZ2, fTransparency;
        int nType;
    } const aRows[]
        = {{0, -2.0f, -2.0f, 0.0f, 6}, {1, -1.5f, -2.0f, 0.01f, 2}, {2, -1.5f, -2.0f, 0.01f, 6},
           {3, -1.5f, -2.0f, 0.0f, 6}, {4, -2.0f, -1.5f, 0.0f, 6},  {7, -2.0f, -2.0f, 0.0f, 0}};
    for (const SRow &r : aRows) {
        m_po->setOverlapMode(r.nMode);
        EXPECT_EQ(r.nMode, m_po->m_settings.m_nOverlapMode);
        const float afZ[2] = {r.fZ1, r.fZ2};
        for (int h : {1, 2}) {
            float x, y, z, t = -1;
            m_po->getImage(h)->getPosition(x, y, z);
            m_po->getImage(h)->getTransparency(t);
            EXPECT_FLOAT_EQ(afZ[h - 1], z) << "mode " << r.nMode << " head " << h;
            EXPECT_FLOAT_EQ(r.fTransparency, t) << "mode " << r.nMode << " head " << h;
        }
        int nType = -1;
        m_po->getPlotViewport()->getTransparencyType(nType);
        EXPECT_EQ(r.nType, nType) << "mode " << r.nMode;
    }
}

// With both heads shown the across range is their union, min(-30, -5) to max(10, 40). Depth is the
// union too, 2 to 60, except on a forward-looking display, which takes the part both heads cover:
// max(2, 5) = 5 to min(50, 60) = 50.
TEST_F(RtdWaterColDisplayTest, Ranges)
{
    struct SRow {
        const char *szName;
        bool bData1, bData2, bShow2, bFls;
        int nMode; // all four ends
        float afAcross[2], afDepth[2];
        bool bChanged;
    } const aRows[] = {
        {"union", true, true, true, false, Wcd::kAuto, {-30, 40}, {2, 60}, true},
        {"one head shown", true, true, false, false, Wcd::kAuto, {-30, 10}, {2, 50}, true},
        {"one head with data", false, true, true, false, Wcd::kAuto, {-5, 40}, {5, 60}, true},
        {"no data keeps the axes",
         false,
         false,
         true,
         false,
         Wcd::kAuto,
         {-100, 100},
         {0, 100},
         false},
        {"forward-looking: both see", true, true, true, true, Wcd::kAuto, {-30, 40}, {5, 50}, true},
        {"fixed ends without data",
         false,
         false,
         true,
         false,
         Wcd::kFixed,
         {-50, 50},
         {0, 50},
         true},
    };
    for (const SRow &r : aRows) {
        // A new display for each row, because the row without data expects the ranges the axes
        // start with.
        SetUp();
        CRtdWaterColData o1(4, 2), o2(4, 2);
        if (r.bData1)
            fill(o1, -30, 10, 2, 50);
        if (r.bData2)
            fill(o2, -5, 40, 5, 60);
        m_po->setHead2Visible(r.bShow2);
        m_po->setFlsEnabled(r.bFls);
        // Fixed ends come from the default fixed range, -50 to 50 and 0 to 50, and so need no
        // data.
        m_po->m_nXMinMode = m_po->m_nXMaxMode = m_po->m_nYMinMode = m_po->m_nYMaxMode = r.nMode;
        float a = 0, b = 0;
        bool bChanged = false;
        m_po->computeAcrossRange(o1, o2, a, b, bChanged);
        EXPECT_EQ(r.bChanged, bChanged) << r.szName;
        EXPECT_FLOAT_EQ(r.afAcross[0], a) << r.szName;
        EXPECT_FLOAT_EQ(r.afAcross[1], b) << r.szName;
        m_po->computeDepthRange(o1, o2, a, b, bChanged);
        EXPECT_EQ(r.bChanged, bChanged) << r.szName;
        EXPECT_FLOAT_EQ(r.afDepth[0], a) << r.szName;
        EXPECT_FLOAT_EQ(r.afDepth[1], b) << r.szName;
    }
}

TEST_F(RtdWaterColDisplayTest, AutomaticOnceCapturesTheFirstData)
{
    // Without the aspect correction the axes can be compared directly with the captured extents.
    m_po->m_bKeepAspect = false;
    m_po->m_nXMinMode = m_po->m_nXMaxMode = m_po->m_nYMinMode = m_po->m_nYMaxMode = Wcd::kAutoOnce;
    m_po->updateView(m_o1, m_o2);
    EXPECT_EQ(Wcd::kAutoOnce, m_po->m_nXMinMode) << "no data: nothing captured";
    EXPECT_EQ(Wcd::kAutoOnce, m_po->m_nYMaxMode) << "no data: nothing captured";
    fill(m_o1, -30, 10, 2, 50);
    m_po->updateView(m_o1, m_o2);
    for (int n : {m_po->m_nXMinMode, m_po->m_nXMaxMode, m_po->m_nYMinMode, m_po->m_nYMaxMode})
        EXPECT_EQ(Wcd::kFixed, n);
    EXPECT_FLOAT_EQ(-30, m_po->m_fixedRange.m_fMin1);
    EXPECT_FLOAT_EQ(50, m_po->m_fixedRange.m_fMax2);
    // This much smaller extent, 20 to 25 deep, must no longer move the axis from the captured 2 to
    // 50.
    fill(m_o1, -3, 1, 20, 25);
    m_po->updateView(m_o1, m_o2);
    float a, b;
    axis(Wcd::kDepthAxis, a, b);
    EXPECT_FLOAT_EQ(2, a);
    EXPECT_FLOAT_EQ(50, b);
}

// The axis too short for the plot's shape gets longer and the other is not touched. A free across
// axis grows evenly to 68.6 on either side; with the maximum held all growth goes to the minimum,
// 50 - 137.2 = -87.2. Depth grows down from 10 to 228.7, or up to 20 - 218.7 = -198.7 when
// forward-looking. If both ends of the short axis are held, or its span is zero, nothing changes.
TEST_F(RtdWaterColDisplayTest, AspectWidensOneAxis)
{
    // Plot 310 x 226 pixels.
    const float W = 310.0f, H = 226.0f;
    // For square metres, 100 m over 226 pixels of height need 100 / 226 * 310 = 137.2 m of width,
    // and 300 m over 310 pixels need 300 / 310 * 226 = 218.7 m of depth.
    const float fAcross = 100.0f / H * W, fDepth = 300.0f / W * H;
    struct SRow {
        const char *szName;
        // In the order across min, across max, depth min, depth max, like the values below. An end
        // with 0 is free to move, one with 2 is held.
        int anModes[4];
        bool bFls;
        float afIn[4], afOut[4];
    } const aRows[] = {
        {"across centred",
         {0, 0, 0, 0},
         false,
         {-50, 50, 0, 100},
         {-fAcross / 2, fAcross / 2, 0, 100}},
        {"across from a held max",
         {0, 2, 0, 0},
         false,
         {-50, 50, 0, 100},
         {50 - fAcross, 50, 0, 100}},
        {"across from a held min",
         {2, 0, 0, 0},
         false,
         {-50, 50, 0, 100},
         {-50, -50 + fAcross, 0, 100}},
        {"across both held", {2, 2, 0, 0}, false, {-50, 50, 0, 100}, {-50, 50, 0, 100}},
        {"depth down", {0, 0, 1, 0}, false, {0, 300, 10, 20}, {0, 300, 10, 10 + fDepth}},
        {"depth up when forward-looking",
         {0, 0, 0, 0},
         true,
         {0, 300, 10, 20},
         {0, 300, 20 - fDepth, 20}},
        {"depth centred", {0, 0, 2, 2}, false, {0, 300, 10, 20}, {0, 300, 10, 20}},
        {"zero span", {0, 0, 0, 0}, false, {5, 5, 0, 100}, {5, 5, 0, 100}},
    };
    for (const SRow &r : aRows) {
        m_po->m_nXMinMode = r.anModes[0];
        m_po->m_nXMaxMode = r.anModes[1];
        m_po->m_nYMinMode = r.anModes[2];
        m_po->m_nYMaxMode = r.anModes[3];
        m_po->setFlsEnabled(r.bFls);
        // adjustAspect changes its arguments in place, hence the copy of the constant row.
        float f[4] = {r.afIn[0], r.afIn[1], r.afIn[2], r.afIn[3]};
        m_po->adjustAspect(f[0], f[1], f[2], f[3]);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(r.afOut[i], f[i], 1e-3f) << r.szName << " value " << i;
    }
    // A plot smaller than its margins has no ratio to keep.
    m_po->setWindowRegion(0u, 0u, 60u, 60u);
    // All ends are free, so the size alone has to stop the widening: the margins need 90 x 74
    // pixels and the view has 60 x 60.
    m_po->m_nXMinMode = m_po->m_nXMaxMode = m_po->m_nYMinMode = m_po->m_nYMaxMode = 0;
    float f[4] = {-50, 50, 0, 100};
    m_po->adjustAspect(f[0], f[1], f[2], f[3]);
    EXPECT_FLOAT_EQ(-50, f[0]);
    EXPECT_FLOAT_EQ(50, f[1]);
    EXPECT_FLOAT_EQ(100, f[3]);
}

// The ends come from the ping and the settings; the dock's shape only widens one of them so
// that a metre across is as long as a metre down. Resized back and forth with no new ping in
// between (a dock dragged, or one squeezed by a web dock), every size gets the ranges of
// that ping, and its fan fills the plot's width or its height: it neither shrinks to a
// sliver under a growing depth axis nor keeps a range an earlier size gave.
TEST_F(RtdWaterColDisplayTest, EverySizeShowsTheRangesOfThePing)
{
    CRtdWaterColDecoder oDecoder("WCD_TEST", nullptr, 0, 1, 0);
    m_po->setDecoder(&oDecoder);
    fill(m_o1, -75, 75, 0, 87);
    m_po->updateView(m_o1, m_o2);
    // The decoder's buffered pair is not the picture on screen: an old one, a few
    // centimetres across, gives a resize nothing.
    fill(*oDecoder.getData(1), -0.1f, 0.1f, 0.0f, 0.05f);
    struct SSize {
        const char *szName;
        unsigned nWidth, nHeight;
    } const aSizes[] = {{"first", 400, 300},        {"narrow", 160, 300},
                        {"wide and low", 900, 122}, {"narrow and low", 160, 122},
                        {"first again", 400, 300},  {"narrow again", 160, 300},
                        {"tall", 400, 900}};
    for (const SSize &z : aSizes) {
        SCOPED_TRACE(z.szName);
        m_po->setWindowRegion(0u, 0u, z.nWidth, z.nHeight);
        const float W = m_po->plotWidth(), H = m_po->plotHeight();
        ASSERT_GT(W, 0.0f);
        ASSERT_GT(H, 0.0f);
        float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        axis(Wcd::kAcrossAxis, x0, x1);
        axis(Wcd::kDepthAxis, y0, y1);
        EXPECT_FLOAT_EQ(0.0f, y0) << "the depth axis starts at the ping's top";
        // The ping's own ratio is 150 / 87 = 1.72. With margins of 90 x 74, a view of 900 x 122
        // leaves a plot of 810 x 48, ratio 16.9, so the depth fills it and across is widened. A
        // view of 400 x 300 leaves 310 x 226, ratio 1.37, so across fills it and the depth is
        // widened.
        if (W / H > 150.0f / 87.0f) {
            EXPECT_NEAR(87.0f, y1, 0.01f) << "the ping's depth";
            EXPECT_NEAR(0.0f, x0 + x1, 0.01f) << "across centred on the ping";
        } else {
            EXPECT_NEAR(-75.0f, x0, 0.01f) << "the ping's across";
            EXPECT_NEAR(75.0f, x1, 0.01f) << "the ping's across";
        }
        // The fan's extent in the plot's pixels; metres are square.
        const float fFanW = 150.0f / (x1 - x0) * W, fFanH = 87.0f / (y1 - y0) * H;
        // Compares pixels per metre in both directions: at 400 x 300 the width gives 310 / 150 =
        // 2.07, so 87 m of depth take about 180 of the 226 pixels.
        EXPECT_NEAR(fFanW / 150.0f, fFanH / 87.0f, 0.01f * fFanW / 150.0f) << "square metres";
        EXPECT_NEAR(1.0f, std::max(fFanW / W, fFanH / H), 0.01f)
            << "the fan is " << fFanW << " x " << fFanH << " px in a " << W << " x " << H
            << " px plot";
    }
    // m_po outlives this local decoder, so the pointer is taken back before the decoder is
    // destroyed.
    m_po->setDecoder(nullptr);
}

// With the data stretched to fill the view, every size shows exactly the ping's ends.
TEST_F(RtdWaterColDisplayTest, StretchedDataKeepsThePingsRangesAtEverySize)
{
    CRtdWaterColDecoder oDecoder("WCD_TEST", nullptr, 0, 1, 0);
    m_po->setDecoder(&oDecoder);
    // With the aspect kept, the width of 160 would lengthen the depth axis; switched off, the ends
    // must be the ping's at every width.
    m_po->m_bKeepAspect = false;
    fill(m_o1, -75, 75, 0, 87);
    m_po->updateView(m_o1, m_o2);
    // If a resize read the decoder's image, the across axis would shrink to -0.1 to 0.1 and the
    // checks below would fail.
    fill(*oDecoder.getData(1), -0.1f, 0.1f, 0.0f, 0.05f);
    for (const unsigned nWidth : {400u, 160u, 900u, 400u}) {
        m_po->setWindowRegion(0u, 0u, nWidth, 200u);
        float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        axis(Wcd::kAcrossAxis, x0, x1);
        axis(Wcd::kDepthAxis, y0, y1);
        EXPECT_FLOAT_EQ(-75.0f, x0) << "at a width of " << nWidth;
        EXPECT_FLOAT_EQ(75.0f, x1) << "at a width of " << nWidth;
        EXPECT_FLOAT_EQ(0.0f, y0) << "at a width of " << nWidth;
        EXPECT_FLOAT_EQ(87.0f, y1) << "at a width of " << nWidth;
    }
    m_po->setDecoder(nullptr);
}

// The smallest view the dock may shrink the display to holds the margins and the banners, at
// whatever width it has now: a minimum that followed the width (the "Paused" banner centred
// by an offset of half the plot) held a wide dock at over half its width, so a web dock
// docked beside it could not narrow it.
TEST_F(RtdWaterColDisplayTest, MinimumSizeDoesNotFollowTheWidth)
{
    int nMinW = 0, nMinH = 0;
    m_po->setWindowRegion(0u, 0u, 300u, 200u);
    m_po->getMinimumViewSize(CGfxWidget::kMinPlotPixels, nMinW, nMinH);
    // The reference has to come from a view that is not already narrower than its own minimum.
    ASSERT_LE(nMinW, 300);
    for (const unsigned nWidth : {600u, 1200u, 1600u}) {
        m_po->setWindowRegion(0u, 0u, nWidth, 200u);
        int nW = 0, nH = 0;
        m_po->getMinimumViewSize(CGfxWidget::kMinPlotPixels, nW, nH);
        // A pixel either way: the banners' widths come out of the font a little apart.
        EXPECT_NEAR(nMinW, nW, 1) << "at a width of " << nWidth;
        EXPECT_NEAR(nMinH, nH, 1) << "at a width of " << nWidth;
        // "Paused" still stands centred over the plot, at the top of the view.
        const CGclLegend *poPaused = m_po->getLegend(1);
        ASSERT_NE(nullptr, poPaused);
        float x = 0, y = 0, z = 0;
        poPaused->getPosition(x, y, z);
        // At a width of 600 the left margin is 50 and the plot 600 - 90 = 510 wide, so the
        // banner's centre belongs at 50 + 255 = 305.
        EXPECT_NEAR(float(m_po->getMargin(CGclGraph::kLeft)) + m_po->plotWidth() / 2.0f,
                    x + poPaused->getWidth() / 2.0f, 0.5f)
            << "at a width of " << nWidth;
        // Legend positions count upwards from the bottom of the view, so the banner's upper edge,
        // y plus its height, meets the view's height of 200.
        EXPECT_NEAR(200.0f, y + poPaused->getHeight(), 0.5f) << "at a width of " << nWidth;
    }
}

// A drag sets the fixed range by scaling pixels to axis values. In the row "inside", x 112 is 62
// pixels into the plot, 0.5 + 62 / 310 * 49 = 10.3, and y 135 is 113 of 226 pixels down, 20 of 40.
// A click, a drag without width and one wholly beside the plot leave the default range.
TEST_F(RtdWaterColDisplayTest, Zoom)
{
    // Plot: x 50 .. 360, y 22 .. 248 (widget pixels, y down).
    struct SRow {
        const char *szName;
        int x0, y0, x1, y1;
        bool bClick;
        float afFixed[4];
        bool bZoomed;
    } const aRows[] = {
        {"click", 100, 100, 200, 200, true, {-50, 50, 0, 50}, false},
        {"no width", 100, 100, 100, 200, false, {-50, 50, 0, 50}, false},
        {"outside the plot", 10, 100, 40, 200, false, {-50, 50, 0, 50}, false},
        {"inside",
         112,
         135,
         205,
         191,
         false,
         {0.5f + 62.0f / 310 * 49, 0.5f + 155.0f / 310 * 49, 113.0f / 226 * 40, 169.0f / 226 * 40},
         true},
        {"right edge outside: truncated",
         205,
         135,
         390,
         191,
         false,
         {0.5f + 155.0f / 310 * 49, 49, 113.0f / 226 * 40, 169.0f / 226 * 40},
         true},
        {"both across ends outside: across stays",
         20,
         135,
         390,
         191,
         false,
         {-50, 50, 113.0f / 226 * 40, 169.0f / 226 * 40},
         true},
    };
    for (const SRow &r : aRows) {
        SetUp();
        // The ends 0.5 and 49.5 make the truncation visible: a drag past the right edge gets the
        // axis end cut to the whole number 49. With both across ends outside, across keeps its
        // fixed range and just the depth is zoomed.
        m_po->setAxisRange(Wcd::kAcrossAxis, 0.5f, 49.5f, false);
        m_po->setAxisRange(Wcd::kDepthAxis, 0.0f, 40.0f, true);
        m_po->mousePressed(r.x0, r.y0);
        m_po->mouseMove(r.x1, r.y1);
        m_po->mouseReleased(r.x1, r.y1, r.bClick);
        const CRtdRegion &o = m_po->m_fixedRange;
        const float af[4] = {o.m_fMin1, o.m_fMax1, o.m_fMin2, o.m_fMax2};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(r.afFixed[i], af[i], 1e-3f) << r.szName << " value " << i;
        EXPECT_EQ(r.bZoomed, m_po->isZoomed()) << r.szName;
        // A reset brings back the default fixed range and automatic ends, also in rows where
        // nothing was zoomed.
        m_po->resetZoom(false);
        EXPECT_FALSE(m_po->isZoomed()) << r.szName;
        EXPECT_FLOAT_EQ(-50, m_po->m_fixedRange.m_fMin1) << r.szName;
        EXPECT_FLOAT_EQ(50, m_po->m_fixedRange.m_fMax2) << r.szName;
        EXPECT_EQ(Wcd::kAuto, m_po->m_nXMinMode) << r.szName;
        EXPECT_EQ(Wcd::kAuto, m_po->m_nYMaxMode) << r.szName;
    }
}

// Here the plot covers x 49 to 358 and y 21 to 246, both included, which makes 310 x 226 pixels; x
// 48, x 359 and y 247 are already outside. Row 134 is 113 pixels down, so its depth is 10 + 113 /
// 226 * 110 = 65. The last row, 246, gives 119.5, since the full 120 would fall on row 247.
TEST_F(RtdWaterColDisplayTest, PixelToValue)
{
    m_po->setAxisRange(Wcd::kDepthAxis, 10.0f, 120.0f, true);
    struct SRow {
        int x, y;
        bool bInside;
        float fDepth;
    } const aRows[] = {{48, 100, false, 0},
                       {49, 21, true, 10},
                       {100, 134, true, 10 + 113.0f / 226 * 110},
                       {358, 246, true, 10 + 225.0f / 226 * 110},
                       {359, 100, false, 0},
                       {100, 247, false, 0}};
    for (const SRow &r : aRows) {
        float f = -1;
        EXPECT_EQ(r.bInside, m_po->pixelToValue(r.x, r.y, f)) << r.x << "," << r.y;
        if (r.bInside) {
            EXPECT_NEAR(r.fDepth, f, 1e-3f) << r.x << "," << r.y;
        }
    }
}

TEST_F(RtdWaterColDisplayTest, ExtraDetectionsFillAtMostTheStore)
{
    m_po->setExtraDetectDisplay(true);
    fill(m_o1, -30, 10, 2, 50);
    m_o1.m_oExtraDetections.reserve(1500);
    // The x value repeats the index, so a stored point shows which detection it came from.
    for (unsigned i = 0; i < 1500; ++i)
        m_o1.setExtraDetection(i, float(i), 3.0f);
    m_po->updateData(m_o1, 1);
    CRtdCrossTrackSo *poNode = m_po->getExtraDetect(1)->getShapeNode();
    // 1500 detections are more than the display keeps: the first ones are stored in order, point
    // 1199 being detection 1199, and the surplus is left out.
    ASSERT_EQ(int(Wcd::kMaxExtraPoints), poNode->getNumPoints());
    EXPECT_FLOAT_EQ(1199.0f, poNode->getX(1199));
    // The node refers to the caller's image and not to a copy, so the image must live on while it
    // is shown.
    EXPECT_EQ(&m_o1, m_po->getImage(1)->getShapeNode()->getData());
}

TEST_F(RtdWaterColDisplayTest, PausedIgnoresUpdatesAndFactoryMakesKindSeven)
{
    std::unique_ptr<IRtdDisplay> po(CRtdDisplayFactory().createDisplay(7, nullptr));
    ASSERT_NE(nullptr, po);
    EXPECT_EQ(7, po->kind());
    // The cast checks nothing at run time; it rests on kind 7 being built as this bridge type.
    auto *poBridge = static_cast<CRtdWaterColBridge *>(po.get());
    CRtdWaterColDecoder oDecoder("WCD_TEST", nullptr, 0, 1, 0);
    po->setDecoder(&oDecoder);
    EXPECT_EQ(&oDecoder, poBridge->display()->getDecoder());
    EXPECT_EQ(&oDecoder.m_oColorMap, poBridge->display()->getColorMap());
    po->setDecoder(nullptr);
    EXPECT_EQ(nullptr, poBridge->display()->getDecoder());
    EXPECT_FALSE(poBridge->display()->update(true)) << "no decoder";
    po->setDecoder(&oDecoder);
    // No buffers are attached to the decoder, yet update succeeds: with true, having a decoder is
    // enough and new data is not needed.
    EXPECT_TRUE(poBridge->display()->update(true));
    poBridge->display()->m_bPaused = true;
    EXPECT_FALSE(poBridge->display()->update(true));
    EXPECT_FALSE(poBridge->display()->update(false));
}

// Every head's data that reaches the image leaves "wc upd view" on the debug stream; a paused
// display takes no data and writes nothing.
TEST_F(RtdWaterColDisplayTest, DataUpdateWritesItsDebugLine)
{
    fill(m_o1, -30, 10, 2, 50);
    g_lstDebug.clear();
    // The former handler is kept and put back before the check, so that later debug output goes
    // its usual way again.
    const QtMessageHandler pfnOld = qInstallMessageHandler(keepDebug);
    m_po->updateData(m_o1, 1);
    m_po->updateData(m_o1, 2);
    m_po->m_bPaused = true;
    m_po->updateData(m_o1, 1);
    qInstallMessageHandler(pfnOld);
    // The two calls before the pause, one for each head, leave a line each and the third adds
    // none. Filtering by the text leaves out other debug lines.
    EXPECT_EQ(g_lstDebug.filter(QStringLiteral("wc upd view")).size(), 2);
}
