// The waterfall display rendered off screen against golden images: the same rolling seabed
// with a few holes, filled and lit with the depth bar, grey, as lines, as points, from view
// points 0 and 3, and with a hole-riddled surface.
#include "RtdRenderTest.h"

#include "RealTimeDisplay/RtdWaterfallData.h"
#include "RealTimeDisplay/RtdWaterfallDecoder.h"
#include "RealTimeDisplay/RtdWaterfallDisplay.h"
#include "RealTimeDisplay/RtdWaterfallGridSh.h"

#include <QColor>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

const unsigned kBeams = 64;

// Fifty pings over a seabed 40 to 50 m deep, rolling across and along; every nHoleEvery-th
// beam of each ping (shifted from ping to ping) without a detection.
void fillSeabed(unsigned nHoleEvery)
{
    CRtdWaterfallData &d = *CRtdWaterfallDecoder::getData(true);
    d.setSize(CRtdWaterfallDecoder::kRows, kBeams);
    std::vector<uint8_t> anValid(kBeams);
    std::vector<int32_t> anDepth(kBeams), anAcross(kBeams);
    for (unsigned p = 0; p < CRtdWaterfallDecoder::kRows; ++p) {
        for (unsigned j = 0; j < kBeams; ++j) {
            const double t = double(j) / (kBeams - 1) * 2.0 - 1.0;
            anAcross[j] = int32_t(t * 6000.0);
            anDepth[j] = int32_t(4500.0 + 300.0 * std::sin(3.0 * t + 0.25 * p)
                                 + 200.0 * std::cos(0.3 * p));
            anValid[j] = (j + p) % nHoleEvery == 0 ? 0 : 1;
        }
        d.pushRow(anValid.data(), anDepth.data(), anAcross.data());
    }
}

class RtdWaterfallRender : public CRtdRenderTest
{
protected:
    RtdWaterfallRender() : CRtdRenderTest(kWidth, kHeight) {}
    void TearDown() override
    {
        if (m_po)
            m_oFixture.release(*m_po);
        m_po.reset();
    }
    std::unique_ptr<CRtdWaterfallDisplay> m_po;
};

} // namespace

TEST_F(RtdWaterfallRender, LooksMatchTheirGoldens)
{
    struct SLook {
        const char *szName;
        unsigned nHoleEvery;
        std::function<void(CRtdWaterfallDisplay &)> fnSet;
    };
    const SLook aLooks[] = {
        {"waterfall_filled_lit_bar", 29,
         [](CRtdWaterfallDisplay &d) { d.setColorScaleVisible(true); }},
        {"waterfall_grey", 29, [](CRtdWaterfallDisplay &d) { d.setGrayScale(0); }},
        {"waterfall_lines", 29, [](CRtdWaterfallDisplay &d) { d.setWaterStyle(1); }},
        {"waterfall_points", 29, [](CRtdWaterfallDisplay &d) { d.setWaterStyle(0); }},
        {"waterfall_view0", 29, [](CRtdWaterfallDisplay &d) { d.setViewPoint(0); }},
        {"waterfall_view3", 29, [](CRtdWaterfallDisplay &d) { d.setViewPoint(3); }},
        {"waterfall_holes", 3, [](CRtdWaterfallDisplay &) {}},
    };
    for (const SLook &l : aLooks) {
        SCOPED_TRACE(l.szName);
        if (m_po)
            m_oFixture.release(*m_po);
        fillSeabed(l.nHoleEvery);
        m_po = std::make_unique<CRtdWaterfallDisplay>(nullptr);
        m_po->setWindowRegion(0u, 0u, unsigned(kWidth), unsigned(kHeight));
        m_po->setActive();
        l.fnSet(*m_po);
        m_po->update(true);
        // The view point's pan is in pixels: applied again at the window's size.
        m_po->setViewPoint(m_po->getViewPoint());
        expectGolden(m_oFixture.render(*m_po), l.szName);
    }
}

// Colour-map colouring without a map, unlit: every vertex is sent mid-grey, not whatever
// colour came last nor the material's.
TEST_F(RtdWaterfallRender, ColourModeWithoutItsSourceDrawsMidGrey)
{
    fillSeabed(1000);
    m_po = std::make_unique<CRtdWaterfallDisplay>(nullptr);
    m_po->setWindowRegion(0u, 0u, unsigned(kWidth), unsigned(kHeight));
    m_po->setActive();
    m_po->setLighting(false);
    m_po->update(true);
    m_po->getGrid()->getShapeNode()->setColorMap(nullptr);
    const QImage oImage = m_oFixture.render(*m_po);
    int nGrey = 0, nMaterial = 0;
    for (int y = 0; y < oImage.height(); ++y)
        for (int x = 0; x < oImage.width(); ++x) {
            const QColor c(oImage.pixel(x, y));
            nGrey += std::abs(c.red() - 0x80) < 8 && std::abs(c.green() - 0x80) < 8
                             && std::abs(c.blue() - 0x80) < 8
                         ? 1
                         : 0;
            nMaterial += c.red() > 0xD0 && c.green() > 0xD0 && c.blue() > 0xD0 ? 1 : 0;
        }
    EXPECT_GT(nGrey, 1000);
    EXPECT_EQ(0, nMaterial);
}
