/*
 * Renders the cross-track display to images and checks them by the colour of chosen pixels and, in
 * several tests, against a golden picture. A test writes soundings straight into the static record
 * that the decoder class hands out, calls update so the display takes them in, then renders.
 * Expected positions come from the display's own axis ranges and margins, so they are worked out
 * after update. The record outlives a test, which is why filling it starts with a clear, and a
 * test that attaches its local decoder detaches it before returning.
 */
#include "RtdRenderTest.h"

#include "Graphics/GfxSbHSVColorMap.h"
#include "RealTimeDisplay/RtdCrossTrackData.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackDisplay.h"

#include <QColor>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A profile of nBeams soundings from -40 m to 40 m across, a shallow arc round 30 m.
void fillProfile(CRtdCrossTrackData &d, unsigned nHeads, unsigned nBeams)
{
    // The record is shared by all tests of the program, so what an earlier one left, extra
    // detections for instance, must go first.
    d.clear();
    d.m_nNumHeads = nHeads;
    for (unsigned h = 0; h < nHeads; ++h) {
        d.m_anNumBeams[h] = nBeams;
        for (unsigned i = 0; i < nBeams; ++i) {
            // t runs from -1 to 1 over the beams of all heads together, so the heads lie side by
            // side: with 2 x 40 beams, beam 9 of the second head is 49 of 79, t = 0.24. The
            // division needs at least two beams in total.
            const float t = (float(h * nBeams + i) / float(nHeads * nBeams - 1)) * 2.0f - 1.0f;
            d.m_aafAcross[h][i] = 40.0f * t;
            d.m_aafDepth[h][i] = 30.0f + 6.0f * t * t;
            // Classes alternate in runs of eight: beams 0 to 7 amplitude, 8 to 15 phase, 16 to 23
            // amplitude. The tests pick their beams by these runs.
            d.m_aanClass[h][i]
                = (i / 8) % 2 == 0 ? CRtdCrossTrackData::kAmplitude : CRtdCrossTrackData::kPhase;
        }
    }
    d.m_bHasNadir = 1;
    d.m_fNadirDepth = 30.4f;
}

// Holds one active display that fills the whole image. It is built anew for each test, so settings
// made on it do not carry over, unlike the static data.
class RtdCrossTrackRender : public CRtdRenderTest
{
protected:
    RtdCrossTrackRender() : CRtdRenderTest(kWidth, kHeight) {}

    void SetUp() override
    {
        CRtdRenderTest::SetUp();
        // A return or skip in the base SetUp does not end this one, so it has to ask. m_po then
        // stays null, which TearDown allows for.
        if (setUpStopped())
            return;
        CRtdCrossTrackDecoder::getData()->clear();
        m_po = std::make_unique<CRtdCrossTrackDisplay>(nullptr);
        m_po->setWindowRegion(0u, 0u, unsigned(kWidth), unsigned(kHeight));
        m_po->setActive();
    }

    void TearDown() override
    {
        // The fixture needs the living display to release it, so this comes before the reset.
        if (m_po)
            m_oFixture.release(*m_po);
        m_po.reset();
    }

    QImage render() { return m_oFixture.render(*m_po); }

    // The image pixel (top row first) of a data point, from the graph's transform: the
    // across axis left to right over the plot, the depth axis downwards.
    QPoint pixelOf(float fAcross, float fDepth) const
    {
        // Ask only after update, as the ranges must be those the picture is drawn with. A range of
        // zero width would divide by zero. The result is cut to whole pixels, which the search
        // radius of hasColorNear absorbs.
        float x0 = 0, x1 = 0, d0 = 0, d1 = 0;
        m_po->getAxisRange(CRtdCrossTrackDisplay::kAcrossAxis, x0, x1);
        m_po->getAxisRange(CRtdCrossTrackDisplay::kDepthAxis, d0, d1);
        const float fLeft = float(m_po->getMargin(CGclGraph::kLeft));
        const float fTop = float(m_po->getMargin(CGclGraph::kTop));
        const float x = fLeft + (fAcross - x0) / (x1 - x0) * m_po->plotWidth();
        const float y = fTop + (fDepth - d0) / (d1 - d0) * m_po->plotHeight();
        return QPoint(int(x), int(y));
    }

    // Names only the pixel at p itself, while hasColorNear searches around it, so a failure
    // message may show a neighbour's background colour.
    static std::string describe(const QImage &oImage, QPoint p)
    {
        const QColor c(oImage.pixel(p));
        return "at (" + std::to_string(p.x()) + ", " + std::to_string(p.y())
               + "): " + c.name().toStdString();
    }

    // Whether a pixel within 2 of p is close to the colour.
    static bool hasColorNear(const QImage &oImage, QPoint p, QColor oColor)
    {
        // The search covers 5 x 5 pixels, so p must lie at least 2 pixels inside the image on
        // every side.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QColor c(oImage.pixel(p.x() + dx, p.y() + dy));
                // Each channel may be off by up to 39, which leaves room for blended edges. The
                // colours below stay distinct: phase and extra, the closest pair, differ by 127 in
                // green.
                if (std::abs(c.red() - oColor.red()) < 40
                    && std::abs(c.green() - oColor.green()) < 40
                    && std::abs(c.blue() - oColor.blue()) < 40)
                    return true;
            }
        return false;
    }

    std::unique_ptr<CRtdCrossTrackDisplay> m_po;
};

// The colours the display is expected to use without being told. They are separate from the class
// constants of the same names in CRtdCrossTrackData.
const QColor kAmplitude(0x1E, 0x90, 0xFF);
const QColor kPhase(0xFF, 0x00, 0x00);
const QColor kExtra(0xFF, 0x7F, 0x00);

} // namespace

TEST_F(RtdCrossTrackRender, OneHeadInMetres)
{
    CRtdCrossTrackDecoder oDecoder("CTD0_DECODER", nullptr, 0);
    m_po->setDecoder(&oDecoder);
    m_po->setNumHeads(1);
    m_po->setDepthTextVisible(true);
    m_po->setExtraDetectDisplay(true);
    CRtdCrossTrackData &d = *CRtdCrossTrackDecoder::getRecordData();
    fillProfile(d, 1, 64);
    d.m_aanClass[0][20] = CRtdCrossTrackData::kNone; // a break
    // Extra detections follow the beams in the same arrays, at 64 and 65 here. They land at -10 m
    // and 10 m across and 26 m deep, 4 m above the shallowest part of the arc, so their colour
    // cannot come from the profile.
    d.m_anNumExtra[0] = 2;
    for (unsigned i = 64; i < 66; ++i) {
        d.m_aanClass[0][i] = CRtdCrossTrackData::kExtra;
        d.m_aafAcross[0][i] = -10.0f + 20.0f * float(i - 64);
        d.m_aafDepth[0][i] = 26.0f;
    }
    ASSERT_TRUE(m_po->update(true));
    const QImage oImage = render();
    // Sounding 2 lies in the first amplitude run and sounding 10 in the first phase run, both well
    // away from the break at 20.
    const QPoint oAmplitude = pixelOf(d.m_aafAcross[0][2], d.m_aafDepth[0][2]);
    const QPoint oPhase = pixelOf(d.m_aafAcross[0][10], d.m_aafDepth[0][10]);
    const QPoint oExtraPoint = pixelOf(-10.0f, 26.0f);
    EXPECT_TRUE(hasColorNear(oImage, oAmplitude, kAmplitude)) << describe(oImage, oAmplitude);
    EXPECT_TRUE(hasColorNear(oImage, oPhase, kPhase)) << describe(oImage, oPhase);
    EXPECT_TRUE(hasColorNear(oImage, oExtraPoint, kExtra)) << describe(oImage, oExtraPoint);
    // Between two amplitude soundings the line is in the amplitude colour, between two
    // phase soundings in the phase colour: the line in front changes with the sounding.
    const QPoint oAmplitudeLine = pixelOf((d.m_aafAcross[0][3] + d.m_aafAcross[0][4]) / 2.0f,
                                          (d.m_aafDepth[0][3] + d.m_aafDepth[0][4]) / 2.0f);
    const QPoint oPhaseLine = pixelOf((d.m_aafAcross[0][11] + d.m_aafAcross[0][12]) / 2.0f,
                                      (d.m_aafDepth[0][11] + d.m_aafDepth[0][12]) / 2.0f);
    EXPECT_TRUE(hasColorNear(oImage, oAmplitudeLine, kAmplitude))
        << describe(oImage, oAmplitudeLine);
    // The opposite colour must be absent too, otherwise two lines drawn side by side would pass.
    EXPECT_FALSE(hasColorNear(oImage, oAmplitudeLine, kPhase)) << describe(oImage, oAmplitudeLine);
    EXPECT_TRUE(hasColorNear(oImage, oPhaseLine, kPhase)) << describe(oImage, oPhaseLine);
    EXPECT_FALSE(hasColorNear(oImage, oPhaseLine, kAmplitude)) << describe(oImage, oPhaseLine);
    // The nadir depth in the record is 30.4, shown without decimals.
    EXPECT_EQ("30", m_po->getDepthString());
    expectGolden(oImage, "ct_one_head_metres");
    // The decoder is a local and dies with the test body, while the display lives until TearDown,
    // so it must let go of the pointer here.
    m_po->setDecoder(nullptr);
}

// The across axis writes its end values centred under the plot's corners: the right one,
// with as many figures as a wide swath gives it, is written whole inside the view, and a
// column of background is left beside its last digit.
TEST_F(RtdCrossTrackRender, TheRightEndOfTheAcrossAxisIsWrittenWhole)
{
    CRtdCrossTrackDecoder oDecoder("CTD0_DECODER", nullptr, 0);
    m_po->setDecoder(&oDecoder);
    m_po->setNumHeads(1);
    CRtdCrossTrackData &d = *CRtdCrossTrackDecoder::getRecordData();
    fillProfile(d, 1, 64);
    // Stretches the swath to 143.9 m on either side and leaves the depths as they were.
    for (unsigned i = 0; i < 64; ++i)
        d.m_aafAcross[0][i] *= 143.9f / 40.0f;
    ASSERT_TRUE(m_po->update(true));
    float x0 = 0, x1 = 0;
    m_po->getAxisRange(CRtdCrossTrackDisplay::kAcrossAxis, x0, x1);
    // A narrower axis would have a shorter end label and the check below would prove little.
    ASSERT_GE(x1, 100.0f) << "an end label of at least five characters";
    const QImage oImage = render();
    std::uint32_t nFore = 0, nBack = 0, nMargin = 0, nGrid = 0;
    m_po->getColors(nFore, nBack, nMargin, nGrid);
    // Colours are packed with red in the top byte, then green, blue and a last byte not used here.
    const QColor oText(int(nFore >> 24), int((nFore >> 16) & 0xFF), int((nFore >> 8) & 0xFF));
    const int nBottom = m_po->getMargin(CGclGraph::kBottom);
    int nTextRight = -1;
    // Searches the corner below the plot, from five rows under its lower edge and over the last 40
    // columns, for the rightmost text pixel. -1 means none was found.
    for (int y = kHeight - nBottom + 5; y < kHeight; ++y)
        for (int x = kWidth - 40; x < kWidth; ++x)
            if (near(QColor(oImage.pixel(x, y)), oText))
                nTextRight = std::max(nTextRight, x);
    ASSERT_GE(nTextRight, 0) << "no end label under the plot's right corner";
    // The last column is kWidth - 1, so this bound keeps one column free.
    EXPECT_LE(nTextRight, kWidth - 2) << "the last digit reaches the view's edge";
    m_po->setDecoder(nullptr);
}

TEST_F(RtdCrossTrackRender, TwoHeadsInBeamsWithLegend)
{
    m_po->setAcrossUnits(0, false);
    m_po->setLegendVisible(true, false);
    // Green in the packed order, red byte 00 and green byte FF, so the second head's phase
    // soundings differ from the default red.
    m_po->setPhaseColor(1, 0x00FF0000u);
    CRtdCrossTrackData &d = *CRtdCrossTrackDecoder::getRecordData();
    fillProfile(d, 2, 40);
    ASSERT_TRUE(m_po->update(true));
    const QImage oImage = render();
    // Beam 9 of the second head (a phase sounding) at n/(n+1) x (40 + 9) + 1.5.
    const float fBeam = 80.0f / 81.0f * 49.0f + 1.5f;
    EXPECT_TRUE(hasColorNear(oImage, pixelOf(fBeam, d.m_aafDepth[1][9]), QColor(0, 255, 0)));
    expectGolden(oImage, "ct_two_heads_beams_legend");
}

TEST_F(RtdCrossTrackRender, DepthColouringWithColourScale)
{
    CGfxSbHSVColorMap oMap;
    // The map works in centimetres: the profile's 30 to 36 m become 3000 to 3600, inside this
    // range.
    oMap.setRange(2800.0f, 3700.0f);
    CGfxSbHSVColorMap *poSlot = &oMap;
    m_po->setColorMap(&poSlot);
    m_po->setLegendVisible(true, false);
    m_po->setColorCoding(1, false);
    CRtdCrossTrackData &d = *CRtdCrossTrackDecoder::getRecordData();
    fillProfile(d, 1, 64);
    ASSERT_TRUE(m_po->update(true));
    const QImage oImage = render();
    float r = 0, g = 0, b = 0;
    // Sounding 0 is at t = -1, 36 m deep, so the map is asked for 3600. Taking the expected colour
    // from the map keeps the test independent of its palette.
    oMap.getColor(100.0f * d.m_aafDepth[0][0], r, g, b, false);
    EXPECT_TRUE(hasColorNear(oImage, pixelOf(d.m_aafAcross[0][0], d.m_aafDepth[0][0]),
                             QColor::fromRgbF(double(r), double(g), double(b))));
    expectGolden(oImage, "ct_depth_colour_scale");
}

TEST_F(RtdCrossTrackRender, InactiveBanner)
{
    m_po->setInactive();
    const QImage oImage = render();
    // The banner's word is yellow at the middle of the region.
    bool bYellow = false;
    // One yellow pixel in the 60 x 16 block round the centre is enough, and both loops stop at it.
    for (int x = kWidth / 2 - 30; x < kWidth / 2 + 30 && !bYellow; ++x)
        for (int y = kHeight / 2 - 8; y < kHeight / 2 + 8 && !bYellow; ++y) {
            const QColor c(oImage.pixel(x, y));
            bYellow = c.red() > 200 && c.green() > 200 && c.blue() < 60;
        }
    EXPECT_TRUE(bYellow);
    expectGolden(oImage, "ct_inactive");
}

TEST_F(RtdCrossTrackRender, ZoomRectangleMidDrag)
{
    CRtdCrossTrackData &d = *CRtdCrossTrackDecoder::getRecordData();
    fillProfile(d, 1, 64);
    ASSERT_TRUE(m_po->update(true));
    m_po->mousePressed(120, 80);
    m_po->mouseMove(260, 180);
    // Taken before the release, while the drag is still going on.
    const QImage oImage = render();
    // The outline runs along the press row from the press to the pointer (dotted).
    int nLit = 0;
    // 130 columns by 4 rows, kept 5 pixels clear of the rectangle's corners. As the line is
    // dotted, more than 20 lit pixels of the 520 suffice.
    for (int x = 125; x < 255; ++x)
        for (int y = 79; y <= 82; ++y)
            nLit += QColor(oImage.pixel(x, y)).value() > 100;
    EXPECT_GT(nLit, 20);
    // (190, 130) is the middle of the rectangle from (120, 80) to (260, 180).
    EXPECT_LT(QColor(oImage.pixel(190, 130)).value(), 60) << "the inside stays clear";
    expectGolden(oImage, "ct_zoom_drag");
    m_po->mouseReleased(260, 180, false, false);
    EXPECT_TRUE(m_po->getScaling().m_bZoomed);
}

TEST_F(RtdCrossTrackRender, DepthAlarmTurnsThePlotRedAndBack)
{
    CRtdCrossTrackDecoder oDecoder("CTD0_DECODER", nullptr, 0);
    m_po->setDecoder(&oDecoder);
    m_po->setNumHeads(1);
    // A black background gives the second step a known colour to return to.
    m_po->setBackground(0x00000000u);
    m_po->setDepthAlarms(true, 10, 0, 0);
    CRtdCrossTrackData &d = *CRtdCrossTrackDecoder::getRecordData();
    fillProfile(d, 1, 64);
    const QPoint oPlotCorner(m_po->getMargin(CGclGraph::kLeft) + 4,
                             m_po->getMargin(CGclGraph::kTop) + 4);
    // The nearest point to the corner that hasColorNear can search without leaving the image.
    const QPoint oMargin(2, 2);
    // The order matters: the same display goes through both steps, so the second also proves that
    // the red is taken back. 10.0 equals the minimum and must not raise the alarm.
    struct SStep {
        const char *szName;
        float fNadirBelowTx;
        QColor oPlot;
    } const aSteps[] = {
        {"9.5 below the transducer breaks the minimum of 10", 9.5f, QColor(0xFF, 0, 0)},
        {"10.0 does not", 10.0f, QColor(0, 0, 0)},
    };
    for (const SStep &s : aSteps) {
        SCOPED_TRACE(s.szName);
        d.m_fNadirDepthBelowTx = s.fNadirBelowTx;
        ASSERT_TRUE(m_po->update(true));
        const QImage oImage = render();
        EXPECT_TRUE(hasColorNear(oImage, oPlotCorner, s.oPlot)) << describe(oImage, oPlotCorner);
        EXPECT_FALSE(hasColorNear(oImage, oMargin, QColor(0xFF, 0, 0)))
            << "red stays inside the plot " << describe(oImage, oMargin);
    }
    m_po->setDepthAlarms(false, 10, 0, 0);
    m_po->setDecoder(nullptr);
}
