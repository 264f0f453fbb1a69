// The cell-image displays rendered off screen against golden pictures: the CCD image in both
// draw modes, the seabed image in both colour codes with its time marks, and two stave heads
// beside each other with their TVG curves, the colour bar and the "NOT LOGGING" banner. A few
// pixels are checked by hand where the picture must show a cell's own colour.
#include "RtdRenderTest.h"

#include "Graphics/GfxShShapeSet.h"
#include "RealTimeDisplay/RtdCCDDisplay.h"
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RealTimeDisplay/RtdGridData.h"
#include "RealTimeDisplay/RtdShQuadMeshGrid.h"
#include "RealTimeDisplay/RtdSonarImageBuffer.h"
#include "RealTimeDisplay/RtdSonarImageDecoder.h"
#include "RealTimeDisplay/RtdSonarImageDisplay.h"
#include "RealTimeDisplay/RtdStaveData.h"
#include "RealTimeDisplay/RtdStaveDecoder.h"
#include "RealTimeDisplay/RtdStaveDisplay.h"
#include "RtdDgmBuilder.h"

#include <QColor>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const int kCellImageWidth = 320;
const int kCellImageHeight = 240;

class RtdCellImageRender : public CRtdRenderTest
{
protected:
    RtdCellImageRender() : CRtdRenderTest(kCellImageWidth, kCellImageHeight) {}
    void TearDown() override
    {
        if (m_poViewport)
            m_oFixture.release(*m_poViewport);
        m_poCcd.reset();
        m_poSonar.reset();
        m_poStave.reset();
    }
    // A stave display at the test's size, shown and drawn by the fixture.
    CRtdStaveDisplay &makeStave()
    {
        m_poStave = std::make_unique<CRtdStaveDisplay>(nullptr);
        m_poStave->setWindowRegion(0u, 0u, unsigned(kCellImageWidth), unsigned(kCellImageHeight));
        m_poStave->setActive();
        m_poViewport = m_poStave.get();
        return *m_poStave;
    }
    // Pixels of one colour inside and outside the plot area.
    struct SCount {
        int nInside = 0, nOutside = 0;
    };
    SCount countColour(const QImage &oImage, const QColor &oColour) const
    {
        const int nLeft = m_poStave->getMargin(CGclGraph::kLeft);
        const int nRight = kCellImageWidth - m_poStave->getMargin(CGclGraph::kRight);
        const int nTop = m_poStave->getMargin(CGclGraph::kTop);
        const int nBottom = kCellImageHeight - m_poStave->getMargin(CGclGraph::kBottom);
        SCount o;
        for (int y = 0; y < oImage.height(); ++y)
            for (int x = 0; x < oImage.width(); ++x) {
                if (!near(oImage.pixelColor(x, y), oColour))
                    continue;
                const bool bInside = x >= nLeft && x < nRight && y >= nTop && y < nBottom;
                ++(bInside ? o.nInside : o.nOutside);
            }
        return o;
    }
    CGfxVpViewport *m_poViewport = nullptr;
    std::unique_ptr<CRtdCCDDisplay> m_poCcd;
    std::unique_ptr<CRtdSonarImageDisplay> m_poSonar;
    std::unique_ptr<CRtdStaveDisplay> m_poStave;
};

// One head of nSamples samples and nStaves staves, every cell of one colour.
void fillStaveHead(CRtdStaveData &oHead, uint32_t nSamples, uint32_t nStaves, const QColor &oColour)
{
    oHead.ensureAllocated();
    oHead.clear(true, 0);
    std::vector<CRtdStaveData::SGridCell> aRow(nStaves);
    for (CRtdStaveData::SGridCell &c : aRow) {
        c.r = float(oColour.redF());
        c.g = float(oColour.greenF());
        c.b = float(oColour.blueF());
    }
    for (uint32_t s = 0; s < nSamples; ++s)
        oHead.addRow(aRow.data(), nStaves);
    oHead.m_nOne = 1;
    oHead.m_nNumStaves = uint16_t(nStaves);
    oHead.m_nNumSamples = uint16_t(nSamples);
    oHead.m_fSampleRate = 1000.0f;
    oHead.m_fSoundSpeed = 1500.0f;
}

} // namespace

// Six pings of eight beams, each cell a colour of its own; the newest ping on top.
TEST_F(RtdCellImageRender, CcdSquaresAndCentres)
{
    m_poCcd = std::make_unique<CRtdCCDDisplay>(nullptr);
    CRtdCCDDisplay &d = *m_poCcd;
    d.setWindowRegion(0u, 0u, unsigned(kCellImageWidth), unsigned(kCellImageHeight));
    d.setActive();
    m_poViewport = &d;
    CRtdCCDData oGrid(6, 8);
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t c = 0; c < 8; ++c) {
            CRtdGridData::SGridCell *p = oGrid.getCell(r, c);
            p->r = float(c) / 7.0f;
            p->g = float(r) / 5.0f;
            p->b = float((r + c) % 2);
        }
    d.updateData(oGrid);
    d.updateView(oGrid);
    QImage oImage = m_oFixture.render(d);
    ASSERT_FALSE(oImage.isNull());
    expectGolden(oImage, "ccd_squares");
    // The top row of pixels shows the newest ping, the left column its first beam.
    const CRtdGridData::SGridCell *p = oGrid.getCell(5, 0);
    EXPECT_TRUE(near(QColor(oImage.pixel(5, 5)),
                     QColor(int(p->r * 255), int(p->g * 255), int(p->b * 255))));
    d.getMesh()->setDrawMode(1);
    oImage = m_oFixture.render(d);
    expectGolden(oImage, "ccd_centres");
}

TEST_F(RtdCellImageRender, SeabedInBothColourCodesWithTimeMarks)
{
    m_poSonar = std::make_unique<CRtdSonarImageDisplay>(nullptr);
    CRtdSonarImageDisplay &d = *m_poSonar;
    CRtdSonarImageBuffer oBuffer(300, "SID0_BUF", nullptr, 0x10);
    CRtdSonarImageDecoder oDecoder("SID0_DEC", nullptr, 0x10);
    oDecoder.m_poSonarBuffer = &oBuffer;
    d.setDecoder(&oDecoder);
    d.setCellSize(2);
    d.setWindowRegion(0u, 0u, unsigned(kCellImageWidth), unsigned(kCellImageHeight));
    d.setActive();
    m_poViewport = &d;
    oDecoder.reset();
    for (int n = 0; n < 100; ++n) {
        rtdtest::SSonarImageLine a;
        a.h.nCounter = uint16_t(n + 1);
        a.h.nDate = 20240131;
        a.h.nTime = uint32_t(((12 * 60 + 34) * 60 + 56) * 1000 + n * 100);
        a.aCells.resize(160);
        for (int i = 0; i < 160; ++i)
            a.aCells[size_t(i)] = int8_t(-70 + (i * 3 + n * 2) % 60);
        const rtdtest::Bytes b = rtdtest::buildSonarImage(a);
        void *p = CRtdDatagramPool::copy(b.data(), b.size());
        if (oBuffer.store(p, long(b.size())))
            CRtdDatagramPool::release(p);
    }
    d.setColorCode(1);
    ASSERT_TRUE(d.update(false));
    bool bSetShown = false;
    d.getTimeMarks()->isVisible(bSetShown);
    EXPECT_TRUE(bSetShown) << "the marks show without the dock's setting";
    ASSERT_GE(d.timeMarkCount(), 2);
    int nShown = 0;
    for (int i = 0; i < d.timeMarkCount(); ++i) {
        bool bShown = false;
        d.getTimeMarks()->getShape(i)->isVisible(bShown);
        nShown += bShown ? 1 : 0;
    }
    EXPECT_EQ(3, nShown) << "a mark every 30 pings of 100";
    // The other colour code inverts the picture in place: no new ping is needed.
    for (int nCode : {1, 0}) {
        SCOPED_TRACE(nCode);
        d.setColorCode(nCode);
        const QImage oImage = m_oFixture.render(d);
        ASSERT_FALSE(oImage.isNull());
        expectGolden(oImage, nCode == 1 ? "seabed_light" : "seabed_dark");
        // Drawing the same size again is no resize: the marks stay, ticks and labels.
        d.setTimeMarksVisible(false);
        const QImage oBare = m_oFixture.render(d);
        d.setTimeMarksVisible(true);
        int nMarked = 0;
        for (int y = 0; y < oImage.height(); ++y)
            for (int x = 0; x < oImage.width(); ++x)
                nMarked += oImage.pixel(x, y) != oBare.pixel(x, y) ? 1 : 0;
        EXPECT_GT(nMarked, 3 * 5 * 9) << "three marks of five ticks with their labels";
    }
}

// Lines the unit made for a wider picture, as it sends them before it hears of the picture's
// width, then lines of the picture's own width: every row of the picture shows the whole
// swath, both bright outer edges and the dark band under the keel in the middle.
TEST_F(RtdCellImageRender, SeabedLinesOfAnotherWidthShowTheWholeSwathWithNadirInTheMiddle)
{
    m_poSonar = std::make_unique<CRtdSonarImageDisplay>(nullptr);
    CRtdSonarImageDisplay &d = *m_poSonar;
    CRtdSonarImageBuffer oBuffer(300, "SID0_BUF", nullptr, 0x10);
    CRtdSonarImageDecoder oDecoder("SID0_DEC", nullptr, 0x10);
    oDecoder.m_poSonarBuffer = &oBuffer;
    d.setDecoder(&oDecoder);
    d.setCellSize(2);
    d.setWindowRegion(0u, 0u, unsigned(kCellImageWidth), unsigned(kCellImageHeight));
    d.setActive();
    d.setTimeMarksVisible(false);
    m_poViewport = &d;
    oDecoder.reset();
    std::uint32_t nRows = 0, nColumns = 0;
    ASSERT_FALSE(d.getImageSize(nRows, nColumns));
    ASSERT_EQ(160u, nColumns);
    // The swath across k cells: the outer tenths strong, the middle tenth silent.
    auto line = [](int n, int k) {
        rtdtest::SSonarImageLine a;
        a.h.nCounter = uint16_t(n + 1);
        a.h.nDate = 20240201;
        a.h.nTime = uint32_t(((8 * 60) * 60) * 1000 + n * 100);
        a.aCells.resize(size_t(k));
        for (int i = 0; i < k; ++i) {
            const double f = (i + 0.5) / k;
            a.aCells[size_t(i)] = int8_t(f < 0.1 || f > 0.9          ? -5
                                         : std::fabs(f - 0.5) < 0.05 ? -75
                                                                     : -40);
        }
        return rtdtest::buildSonarImage(a);
    };
    for (int n = 0; n < int(nRows); ++n) {
        const rtdtest::Bytes b = line(n, n < int(nRows) / 2 ? 400 : int(nColumns));
        void *p = CRtdDatagramPool::copy(b.data(), b.size());
        if (oBuffer.store(p, long(b.size())))
            CRtdDatagramPool::release(p);
    }
    d.setColorCode(1);
    ASSERT_TRUE(d.update(false));
    const QImage oImage = m_oFixture.render(d);
    ASSERT_FALSE(oImage.isNull());
    const QColor oBright(255, 255, 255), oMid(127, 127, 127), oDark(0, 0, 0);
    struct SSpot {
        const char *szWhere;
        int x;
        QColor oColour;
    };
    const SSpot aSpots[] = {{"port edge", 8, oBright},
                            {"port side", 80, oMid},
                            {"under the keel", 160, oDark},
                            {"starboard side", 240, oMid},
                            {"starboard edge", 310, oBright}};
    int nWrong = 0;
    for (int y = 2; y < oImage.height() - 2; y += 4)
        for (const SSpot &o : aSpots) {
            const QColor c = oImage.pixelColor(o.x, y);
            if (!near(c, o.oColour) && ++nWrong <= 10)
                ADD_FAILURE() << o.szWhere << " at row y " << y << " shows "
                              << c.name().toStdString() << ", not "
                              << o.oColour.name().toStdString();
        }
    EXPECT_EQ(0, nWrong) << "spots showing another part of the swath";
}

TEST_F(RtdCellImageRender, StaveHeadsBesideWithTvgBarAndBanner)
{
    m_poStave = std::make_unique<CRtdStaveDisplay>(nullptr);
    CRtdStaveDisplay &d = *m_poStave;
    d.setWindowRegion(0u, 0u, unsigned(kCellImageWidth), unsigned(kCellImageHeight));
    d.setActive();
    m_poViewport = &d;
    d.setTvgCurveVisible(true);
    CRtdStaveData oHead0(40, 16), oHead1(40, 16);
    for (CRtdStaveData *po : {&oHead0, &oHead1}) {
        po->ensureAllocated();
        po->clear(true, 0);
        std::vector<CRtdStaveData::SGridCell> aRow(16);
        for (uint32_t s = 0; s < 40; ++s) {
            for (uint32_t l = 0; l < 16; ++l) {
                const bool bEcho = s >= 18 && s <= 21;
                aRow[l].r = bEcho ? 1.0f : 0.1f;
                aRow[l].g = bEcho ? 0.9f : float(l) / 20.0f;
                aRow[l].b = po == &oHead1 ? 0.8f : 0.3f;
            }
            po->addRow(aRow.data(), 16);
            po->setRowLabel(s, 500.0f + 40.0f * float(s));
        }
        po->m_nOne = 1;
        po->m_nNumStaves = 16;
        po->m_nNumSamples = 40;
        po->m_fSampleRate = 1000.0f;
        po->m_fSoundSpeed = 1500.0f;
    }
    oHead1.m_bHeadsBeside = 1;
    d.updateData(oHead0, oHead1);
    d.updateView(oHead0, oHead1);
    EXPECT_TRUE(d.isLegendVisible(1)) << "NOT LOGGING while logging is off";
    const QImage oImage = m_oFixture.render(d);
    ASSERT_FALSE(oImage.isNull());
    expectGolden(oImage, "stave_two_heads");
}

// A sample window shorter than the data: the image stays inside the plot area and leaves the
// margins, the axis numbers and the colour bar alone.
TEST_F(RtdCellImageRender, StaveImageIsClippedToThePlotArea)
{
    CRtdStaveDisplay &d = makeStave();
    const QColor oMagenta(255, 0, 255);
    CRtdStaveData oHead0(40, 16), oHead1(40, 16);
    fillStaveHead(oHead0, 40, 16, oMagenta);
    oHead1.clear(true, 0);
    d.m_nFixedSampleMin = 0;
    d.m_nFixedSampleMax = 10;
    d.m_nSampleMinMode = 3;
    d.m_nSampleMaxMode = 2;
    d.updateData(oHead0, oHead1);
    d.updateView(oHead0, oHead1);
    const QImage oImage = m_oFixture.render(d);
    ASSERT_FALSE(oImage.isNull());
    const SCount o = countColour(oImage, oMagenta);
    EXPECT_GT(o.nInside, 1000) << "the window is filled";
    EXPECT_EQ(0, o.nOutside) << "nothing of the image outside the plot area";
}

// Two heads with data lie side by side: head 0 on the left half of the staves, head 1 on the
// right, neither drawn over the other.
TEST_F(RtdCellImageRender, StaveHeadsWithDataLieSideBySide)
{
    CRtdStaveDisplay &d = makeStave();
    const QColor oRed(255, 0, 0), oBlue(0, 0, 255);
    CRtdStaveData oHead0(40, 16), oHead1(40, 16);
    fillStaveHead(oHead0, 40, 16, oRed);
    fillStaveHead(oHead1, 40, 16, oBlue);
    d.setLegendVisible(false, 1); // "NOT LOGGING" would cover part of head 0
    d.updateData(oHead0, oHead1);
    d.updateView(oHead0, oHead1);
    float fMin = 0, fMax = 0;
    d.getAxisRange(0, fMin, fMax); // staves
    EXPECT_EQ(0.0f, fMin);
    EXPECT_EQ(32.0f, fMax) << "the stave axis spans both heads";
    const QImage oImage = m_oFixture.render(d);
    ASSERT_FALSE(oImage.isNull());
    const int nLeft = d.getMargin(CGclGraph::kLeft);
    const int nRight = kCellImageWidth - d.getMargin(CGclGraph::kRight);
    const int y
        = (d.getMargin(CGclGraph::kTop) + kCellImageHeight - d.getMargin(CGclGraph::kBottom)) / 2;
    const int nQuarter = (nRight - nLeft) / 4;
    EXPECT_TRUE(near(oImage.pixelColor(nLeft + nQuarter, y), oRed)) << "head 0 on the left";
    EXPECT_TRUE(near(oImage.pixelColor(nRight - nQuarter, y), oBlue)) << "head 1 on the right";
    const SCount oRedCount = countColour(oImage, oRed), oBlueCount = countColour(oImage, oBlue);
    EXPECT_GT(oRedCount.nInside, 1000);
    EXPECT_LT(std::abs(oRedCount.nInside - oBlueCount.nInside), oRedCount.nInside / 10)
        << "each head covers half";
}
