// The beam-intensity, scope and sound-velocity-profile displays rendered off screen against
// golden pictures, with a few pixels checked by hand where the picture must show something.
#include "RtdRenderTest.h"

#include "Graphics/GfxShKits.h"
#include "RealTimeDisplay/RtdBeamIntensityData.h"
#include "RealTimeDisplay/RtdBeamIntensityDisplay.h"
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RealTimeDisplay/RtdSVPData.h"
#include "RealTimeDisplay/RtdSVPDecoder.h"
#include "RealTimeDisplay/RtdSVPDisplay.h"
#include "RealTimeDisplay/RtdScopeBuffer.h"
#include "RealTimeDisplay/RtdScopeDecoder.h"
#include "RealTimeDisplay/RtdScopeDisplay.h"
#include "RtdDgmBuilder.h"

#include <QColor>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Each test makes one of the three displays through make, which also notes it for release. The
// members own the displays, so they outlive the test body and are still there in TearDown.
class RtdPlotRender : public CRtdRenderTest
{
protected:
    RtdPlotRender() : CRtdRenderTest(kWidth, kHeight) {}
    template <class T>
    T &make(std::unique_ptr<T> &po)
    {
        // A second call in one test would overwrite m_poViewport, and only the display made last
        // would be released from the fixture.
        po = std::make_unique<T>(nullptr);
        po->setWindowRegion(0u, 0u, unsigned(kWidth), unsigned(kHeight));
        po->setActive();
        m_poViewport = po.get();
        return *po;
    }
    void TearDown() override
    {
        // Null when the test stopped before making a display. The release has to precede the
        // resets, which destroy the object pointed to.
        if (m_poViewport)
            m_oFixture.release(*m_poViewport);
        m_poBeam.reset();
        m_poScope.reset();
        m_poSvp.reset();
    }
    // Does not own; it points at whichever display below was made.
    CGfxVpViewport *m_poViewport = nullptr;
    std::unique_ptr<CRtdBeamIntensityDisplay> m_poBeam;
    std::unique_ptr<CRtdScopeDisplay> m_poScope;
    std::unique_ptr<CRtdSVPDisplay> m_poSvp;
};

} // namespace

// Forty beams, every third by phase, every seventh without detection: bars wide enough for
// their outlines, and the legend.
TEST_F(RtdPlotRender, BeamIntensityWithOutlinesAndLegend)
{
    CRtdBeamIntensityDisplay &d = make(m_poBeam);
    // The qualified name calls the base class's function, whatever the display declares under the
    // same name.
    d.CGclGraph::setLegendVisible(true, 0);
    CRtdBeamIntensityData oData(40);
    for (unsigned j = 0; j < 40; ++j) {
        // The missing detection is tested first, so beams 3 and 24, which are also multiples of 3,
        // have none. Beam 6 gets 2 and beam 1 gets 1.
        oData.m_anDetection[j] = j % 7 == 3 ? 0 : j % 3 == 0 ? 2 : 1;
        // Swings by 12.5 round -35, from about -47.5 to -22.5.
        oData.m_afReflectivity[j] = -45.0f + 25.0f * std::sin(float(j) * 0.3f) * 0.5f + 10.0f;
        oData.m_anQualityFactor[j] = int16_t(20 + j);
    }
    d.updateData(oData);
    d.updateGraphics();
    bool bOutlines = false;
    d.getOutlines(0)->isVisible(bOutlines);
    EXPECT_TRUE(bOutlines);
    const QImage oImage = m_oFixture.render(d);
    ASSERT_FALSE(oImage.isNull());
    expectGolden(oImage, "bi_outlines_legend");
}

TEST_F(RtdPlotRender, ScopeWithMarkerAndPaused)
{
    CRtdScopeDisplay &d = make(m_poScope);
    // Declared before the decoder, which keeps a plain pointer to it, so that it is destroyed
    // after it.
    CRtdScopeBuffer oBuffer(1, "PD0_SCP_BUF", nullptr, 0x10);
    CRtdScopeDecoder oDecoder("SCD0_DECODER", nullptr, 0x10);
    oDecoder.m_poScopeBuffer = &oBuffer;
    d.setDecoder(&oDecoder);
    rtdtest::SMsc a;
    a.fNominalRange = 0.01f;
    a.nDetectedRange = 300;
    a.nPhaseFactor = 0x80 | 12;
    a.aSamples.resize(512);
    // Both magnitudes peak at -30 on sample 300, the detected one, and fall to -100 and -90 away
    // from it. The phase crosses zero there with 8 per sample; the limit of -1700 holds samples 0
    // to 87, while the upper one is not reached, the last sample being 1688.
    for (unsigned i = 0; i < 512; ++i) {
        const float x = float(int(i) - 300);
        a.aSamples[i]
            = rtdtest::SScopeSample{int8_t(-100 + int(70 * std::exp(-x * x / 600))),
                                    int8_t(-90 + int(60 * std::exp(-x * x / 900))),
                                    int16_t(std::max(-1700.0f, std::min(1700.0f, x * 8)))};
    }
    const rtdtest::Bytes b = rtdtest::buildMsc(a);
    // The buffer is given a pool block, as it may keep it beyond this call. If store returns
    // nonzero the block is left to the caller, who gives it back.
    void *p = CRtdDatagramPool::copy(b.data(), b.size());
    if (oBuffer.store(p, long(b.size())))
        CRtdDatagramPool::release(p);
    ASSERT_TRUE(d.update(false));
    EXPECT_EQ(0xFF000000u, d.getMarkerColor());
    QImage oImage = m_oFixture.render(d);
    ASSERT_FALSE(oImage.isNull());
    expectGolden(oImage, "scope_marker");
    // The marker, red for a phase detection, at the detection at a phase of 150 degrees.
    float r0 = 0, r1 = 0;
    d.getAxisRange(0, r0, r1);
    const int nLeft = d.getMargin(CGclGraph::kLeft), nTop = d.getMargin(CGclGraph::kTop);
    const int nPlotW = kWidth - nLeft - d.getMargin(CGclGraph::kRight);
    const int nPlotH = kHeight - nTop - d.getMargin(CGclGraph::kBottom);
    const int x = nLeft + int((oDecoder.m_fDetectRange - r0) / (r1 - r0) * float(nPlotW));
    // The phase axis spans 360 degrees with 180 at the top, so 150 lies 30 degrees, a twelfth of
    // the plot height, below it.
    const int y = nTop + int(30.0f / 360.0f * float(nPlotH));
    bool bRed = false;
    for (int dy = -4; dy <= 4 && !bRed; ++dy)
        for (int dx = -1; dx <= 1 && !bRed; ++dx)
            bRed = near(QColor(oImage.pixel(x + dx, y + dy)), QColor(0xFF, 0, 0));
    EXPECT_TRUE(bRed);

    d.setLabelVisible(0, true, true);
    // No new update: the second picture differs from the first only by the label and the paused
    // state.
    d.m_bPaused = true;
    oImage = m_oFixture.render(d);
    expectGolden(oImage, "scope_paused");
    // The decoder and its buffer end with this body, before TearDown destroys the display.
    d.setDecoder(nullptr);
}

TEST_F(RtdPlotRender, SvpWithPointsAndDate)
{
    CRtdSVPDisplay &d = make(m_poSvp);
    // Matches the profile's depths, whose 26 points in steps of 20 end exactly at 500.
    d.setAxisRange(2, 0.0f, 500.0f, true);
    CRtdSVPData &oData = *CRtdSVPDecoder::getData();
    oData.clear();
    oData.m_nDate = 20221111;
    // Milliseconds since midnight, 45296000 for 12:34:56.
    oData.m_nTime = ((12 * 60 + 34) * 60 + 56) * 1000;
    // Speeds start at 1500, drop quickly and then creep up by 0.3 a point, to about 1487.6 at the
    // last.
    for (unsigned i = 0; i < 26; ++i)
        oData.m_oProfile[i] = SGfxSbPoint2f{
            1480.0f + 20.0f * std::exp(-float(i) * 0.2f) + 0.3f * float(i), float(i) * 20.0f};
    // Filling by index is followed by an explicit count, which the next line passes on as the
    // number of points.
    oData.m_oProfile.setCount(26);
    d.setSeriesData(0, 0, oData.m_oProfile.data(), int(oData.m_oProfile.getCount()));
    d.updateView(oData);
    EXPECT_EQ("22/11/11 12:34:56", d.getDateLabel());
    const QImage oImage = m_oFixture.render(d);
    ASSERT_FALSE(oImage.isNull());
    expectGolden(oImage, "svp_points_date");
    // The data is static, so it is emptied for the tests that follow.
    oData.clear();
}
