#include "RtdRenderTest.h"

#include "Graphics/GclLineStyle.h"
#include "Graphics/GclAxis.h"
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdTimeSeriesDecoder.h"
#include "RealTimeDisplay/RtdTimeSeriesDisplay.h"
#include "RtdDgmBuilder.h"
#include "../RtdTestUtil.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace rtdtest;
using D = CRtdTimeSeriesDisplay;

namespace {

float heaveAt(int nTenths) { return 0.8f * std::sin(float(nTenths) * 0.1f * 6.2832f / 8.0f); }

class RtdTimeSeriesRender : public CRtdRenderTest
{
protected:
    RtdTimeSeriesRender() : CRtdRenderTest(kWidth, kHeight) {}

    void SetUp() override
    {
        CRtdRenderTest::SetUp();
        if (setUpStopped())
            return;
        m_oDecoder.m_poDepthBuffer = &m_oDepth;
        m_oDecoder.m_poAttitudeBuffer = &m_oAttitude;
        m_oDecoder.reset();
        m_po = std::make_unique<D>(nullptr);
        m_po->setWindowRegion(0u, 0u, unsigned(kWidth), unsigned(kHeight));
        m_po->setDecoder(&m_oDecoder);
        m_po->setActive();
    }

    void TearDown() override
    {
        if (m_po)
            m_oFixture.release(*m_po);
        m_po.reset();
    }

    // One "#SKM" of second s after the builder's time: ten samples at 10 Hz, the motion of
    // each set by fnSet from its index k in the second.
    template <typename Fn>
    void storeSecond(int s, Fn fnSet)
    {
        SSkm a;
        a.h.nSeconds += uint32_t(s);
        for (int k = 0; k < 10; ++k) {
            SSkmSample o;
            o.nSeconds += uint32_t(s);
            o.nNanoSeconds = uint32_t(k) * 100000000u;
            fnSet(o, k);
            a.aSamples.push_back(o);
        }
        storeCopy(m_oAttitude, buildSkm(a));
    }

    // 60 s of motion at 10 Hz: sine heave, pitch and roll, one "#SKM" a second.
    void storeMotion()
    {
        for (int s = 0; s < 60; ++s)
            storeSecond(s, [s](SSkmSample &o, int k) {
                const int n = s * 10 + k;
                o.fHeave = heaveAt(n);
                o.fPitch = 2.0f * std::sin(float(n) * 0.1f * 6.2832f / 6.0f);
                o.fRoll = 4.0f * std::sin(float(n) * 0.1f * 6.2832f / 11.0f);
            });
    }

    // 40 pings a second apart whose depths rise and fall across the swath.
    void storeDepths()
    {
        for (int s = 0; s < 40; ++s) {
            SMpdPing p = makeMpdPing(128, uint16_t(s + 1));
            p.h.nSeconds += uint32_t(s);
            for (size_t j = 0; j < p.aBeams.size(); ++j)
                p.aBeams[j].fDepth = 20.0f + float(j) * 0.05f
                                     + 2.0f * std::sin(float(s) * 0.3f + float(j) * 0.01f);
            storeCopy(m_oDepth, buildMpd(p));
            m_po->update(false);
        }
    }

    void expectGolden(const char *szName)
    {
        CRtdRenderTest::expectGolden(m_oFixture.render(*m_po), szName);
    }

    CRtdDepthBuffer m_oDepth{50, "PD0_DPT_BUF", nullptr, 0, 1};
    CRtdAttitudeBuffer m_oAttitude{60, "PD0_ATT_BUF", nullptr, 0, 1};
    CRtdTimeSeriesDecoder m_oDecoder{"TSD0_DECODER", nullptr, 0};
    std::unique_ptr<D> m_po;
};

} // namespace

TEST_F(RtdTimeSeriesRender, HeaveAndPitchRollOverAMinuteWithBothLegends)
{
    storeMotion();
    ASSERT_TRUE(m_po->update(false));
    float fMin = 0, fMax = 0;
    m_po->getAxisRange(D::kTimeAxis, fMin, fMax);
    EXPECT_FLOAT_EQ(60.0f, fMax - fMin);
    expectGolden("ts_heave_pitch_roll");
}

TEST_F(RtdTimeSeriesRender, DepthOfFourBeamsRunsDownwards)
{
    m_po->setYAxisDataType(0, 0);
    storeDepths();
    EXPECT_TRUE(m_po->getAxis(D::kY1Axis)->isReversed());
    expectGolden("ts_depth_four_beams");
}

TEST_F(RtdTimeSeriesRender, PointsStyle)
{
    for (int nLayer : {0, 1})
        for (int c = 0; c < D::kNumCurves; ++c) {
            CGclLineStyle s;
            m_po->getSeriesStyle(nLayer, c, s);
            s.m_nFillMode = 2;
            s.m_nPointSize = 3;
            s.m_nLineWidth = 3;
            m_po->setSeriesStyle(nLayer, c, s);
        }
    storeMotion();
    ASSERT_TRUE(m_po->update(false));
    expectGolden("ts_points");
}

// A minute of heave across midnight at 10 Hz, drawn red: the line runs through both halves
// of the plot, the half minute before midnight as much as the one after it.
TEST_F(RtdTimeSeriesRender, AMinuteAcrossMidnightDrawsBothHalves)
{
    const int nCurve = D::dataType(4).anCurves[0]; // Heave (Active) on Y1
    m_po->setSeriesColor(0, nCurve, 0xFF000000u);
    const int nMidnight = 12 * 3600; // seconds after the builder's noon
    for (int s = nMidnight - 30; s <= nMidnight + 30; ++s)
        storeSecond(s, [](SSkmSample &o, int) { o.fHeave = 0.5f; });
    ASSERT_TRUE(m_po->update(false));
    const QImage oImage = m_oFixture.render(*m_po);
    // Inside the plot only: the legends above it carry the curve's colour too.
    int anRed[2] = {};
    for (int y = 40; y < kHeight - 30; ++y)
        for (int x = 70; x < kWidth - 70; ++x)
            anRed[x < kWidth / 2 ? 0 : 1] += near(QColor(oImage.pixel(x, y)), QColor(0xFF, 0, 0));
    EXPECT_GT(anRed[0], 50) << "before midnight";
    EXPECT_GT(anRed[1], 50) << "after midnight";
}
