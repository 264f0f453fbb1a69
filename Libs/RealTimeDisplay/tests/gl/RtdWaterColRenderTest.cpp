#include "RtdRenderTest.h"

#include "RealTimeDisplay/RtdWaterColData.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdWaterColDisplay.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr unsigned kWaterColBeams = 40;
constexpr unsigned kSamples = 60;
constexpr unsigned kSeabed = 45;
const QColor kHead1(200, 60, 60);
const QColor kHead2(60, 60, 220);
const QColor kEcho(255, 230, 0);

// A fan of kWaterColBeams beams from fFirst to fLast degrees, 0.5 m a sample, the seabed echo at
// sample kSeabed, each beam's detection there.
void fillFan(CRtdWaterColData &d, float fFirst, float fLast, float fOffset, const QColor &oWater)
{
    d.resize(kSamples + 10, kWaterColBeams, true, false);
    d.ensureAllocated();
    d.clear(true, 0);
    std::vector<CRtdWaterColData::SGridCell> aoRow(kWaterColBeams);
    for (unsigned r = 0; r < kSamples; ++r) {
        for (unsigned k = 0; k < kWaterColBeams; ++k) {
            const float a = (fFirst + (fLast - fFirst) * float(k) / float(kWaterColBeams - 1))
                            * 3.14159265f / 180.0f;
            const float fRange = 0.5f * float(r);
            const float x = fOffset + std::sin(a) * fRange, y = std::cos(a) * fRange;
            const QColor &c = r + 1 >= kSeabed && r <= kSeabed + 1 ? kEcho : oWater;
            aoRow[k] = {uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), 255, x, y};
            if (r == kSeabed) {
                d.setDetectionAcross(k, x);
                d.setDetectionDepth(k, y);
                d.setDetectionVisible(k, true);
            }
        }
        d.addRow(aoRow.data(), kWaterColBeams);
    }
    for (unsigned k = 0; k < kWaterColBeams; ++k)
        d.setSampleCount(k, uint16_t(kSamples - 1));
    d.m_fMinAcross = fOffset - 30.0f;
    d.m_fMaxAcross = fOffset + 30.0f;
    d.m_fMinDepth = 0.0f;
    d.m_fMaxDepth = 0.5f * float(kSamples);
}

// Asks, while the chart draws, whether a worker could take the images from another thread.
class CWorkerProbeDisplay : public CRtdWaterColDisplay
{
public:
    using CRtdWaterColDisplay::CRtdWaterColDisplay;
    int m_nDrawn = 0;
    int m_nWorkerGotIn = 0;

protected:
    void renderChart() override
    {
        const bool bGotIn = std::async(std::launch::async, [] {
                                auto &oMutex = CRtdWaterColDecoder::recordDataMutex();
                                if (!oMutex.try_lock())
                                    return false;
                                oMutex.unlock();
                                return true;
                            }).get();
        ++m_nDrawn;
        m_nWorkerGotIn += bGotIn ? 1 : 0;
        CRtdWaterColDisplay::renderChart();
    }
};

class RtdWaterColRender : public CRtdRenderTest
{
protected:
    RtdWaterColRender() : CRtdRenderTest(kWidth, kHeight) {}

    void SetUp() override
    {
        CRtdRenderTest::SetUp();
        if (setUpStopped())
            return;
        m_po = std::make_unique<CWorkerProbeDisplay>(nullptr);
        m_po->setWindowRegion(0u, 0u, unsigned(kWidth), unsigned(kHeight));
        m_po->setActive();
        m_oDecoder.m_nNumHeads = 2;
        m_po->setDecoder(&m_oDecoder);
        const std::lock_guard<std::recursive_mutex> oLock(CRtdWaterColDecoder::recordDataMutex());
        fillFan(*CRtdWaterColDecoder::getHeadData(1), -60.0f, 30.0f, -1.0f, kHead1);
        fillFan(*CRtdWaterColDecoder::getHeadData(2), -30.0f, 60.0f, 1.0f, kHead2);
    }

    void TearDown() override
    {
        if (m_po)
            m_oFixture.release(*m_po);
        m_po.reset();
    }

    QImage render() { return m_oFixture.render(*m_po); }

    void expectGolden(const char *szName) { CRtdRenderTest::expectGolden(render(), szName); }

    CRtdWaterColDecoder m_oDecoder{"WCD_RENDER", nullptr, 0, 1, 0};
    std::unique_ptr<CWorkerProbeDisplay> m_po;
};

} // namespace

TEST_F(RtdWaterColRender, FanAndColourBar)
{
    ASSERT_TRUE(m_po->update(true));
    expectGolden("wc_fan_bar");
}

// The water-column worker rewrites the decoder's images for the next picture: while the chart
// draws them, the worker must be held off.
TEST_F(RtdWaterColRender, TheWorkerIsHeldOffWhileThePictureIsDrawn)
{
    ASSERT_TRUE(m_po->update(true));
    render();
    EXPECT_GE(m_po->m_nDrawn, 1);
    EXPECT_EQ(m_po->m_nWorkerGotIn, 0);
}

TEST_F(RtdWaterColRender, OverlapModes)
{
    const struct {
        int nMode;
        const char *szGolden;
    } aRows[] = {{0, "wc_overlap_0"}, {4, "wc_overlap_4"}};
    for (const auto &r : aRows) {
        m_po->setOverlapMode(r.nMode);
        ASSERT_TRUE(m_po->update(true));
        expectGolden(r.szGolden);
    }
}

TEST_F(RtdWaterColRender, PausedAndNotLogging)
{
    ASSERT_TRUE(m_po->update(true));
    m_po->m_bPaused = true;
    m_po->setLegendVisible(true, 1);
    EXPECT_FALSE(m_po->update(true));
    expectGolden("wc_paused_not_logging");
}

// Each head's detections as a line in front of its fan, in a colour of its own so its pixels
// are told apart from the fan and the yellow seabed echo. Drawing the same size again is no
// resize: the curves the last picture showed stay.
TEST_F(RtdWaterColRender, DepthCurveDrawsOverTheFan)
{
    const QColor kCurve(0, 255, 0);
    m_po->setDepthCurveColor(0x00FF0000u);
    m_po->setDepthCurveVisible(true);
    ASSERT_TRUE(m_po->update(true));
    const QImage oImage = render();
    ASSERT_FALSE(oImage.isNull());
    int nCurve = 0;
    for (int y = 0; y < oImage.height(); ++y)
        for (int x = 0; x < oImage.width(); ++x)
            nCurve += QColor(oImage.pixel(x, y)) == kCurve ? 1 : 0;
    EXPECT_GT(nCurve, 100) << "two curves of 40 points, 3 pixels wide";
}

// Fixed axis ranges far narrower than the fans: the images are cut at the plot area and
// leave the margins, the axis numbers and the colour bar alone.
TEST_F(RtdWaterColRender, FansAreClippedToThePlotArea)
{
    m_po->m_bKeepAspect = false;
    m_po->m_fixedRange.m_fMin1 = -5.0f;
    m_po->m_fixedRange.m_fMax1 = 5.0f;
    m_po->m_fixedRange.m_fMin2 = 5.0f;
    m_po->m_fixedRange.m_fMax2 = 15.0f;
    m_po->m_nXMinMode = m_po->m_nXMaxMode = CRtdWaterColDisplay::kFixed;
    m_po->m_nYMinMode = m_po->m_nYMaxMode = CRtdWaterColDisplay::kFixed;
    ASSERT_TRUE(m_po->update(true));
    const QImage oImage = render();
    ASSERT_FALSE(oImage.isNull());
    const int nLeft = m_po->getMargin(CGclGraph::kLeft);
    const int nRight = kWidth - m_po->getMargin(CGclGraph::kRight);
    const int nTop = m_po->getMargin(CGclGraph::kTop);
    const int nBottom = kHeight - m_po->getMargin(CGclGraph::kBottom);
    int nInside = 0, nOutside = 0;
    for (int y = 0; y < oImage.height(); ++y)
        for (int x = 0; x < oImage.width(); ++x) {
            const QColor c(oImage.pixel(x, y));
            if (c != kHead1 && c != kHead2)
                continue;
            const bool bInside = x >= nLeft && x < nRight && y >= nTop && y < nBottom;
            ++(bInside ? nInside : nOutside);
        }
    EXPECT_GT(nInside, 1000) << "the plot area is filled";
    EXPECT_EQ(0, nOutside) << "nothing of the fans outside the plot area";
}
