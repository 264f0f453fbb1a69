#include "Graphics/GclLineStyle.h"
#include "Graphics/GclPlot.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxWidget.h"
#include "TestEnvironment.h"

#include <QColor>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {
bool isRed(QRgb n) { return qRed(n) > 180 && qGreen(n) < 80 && qBlue(n) < 80; }

// A plot shown in the OpenGL widget: a red series across the middle of the y range, and a
// part of it outside the x range that the plot area clips.
TEST(GclPlotWidget, SeriesDrawnInsideThePlotArea)
{
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        GTEST_SKIP() << "no DISPLAY: the gl tests need an X server (run them under Xvfb)";
    initGfxLibrary(false);
    CGclPlot oPlot;
    oPlot.setAxisRange(0, 0, 100, false);
    oPlot.setAxisRange(2, 0, 100, false);
    ASSERT_FALSE(oPlot.addSeries(0, 1, "level", CGclPlot::kLine2f, nullptr, true));
    CGclLineStyle oStyle;
    oStyle.m_nColor = 0xFF000000u;
    oStyle.m_nFillMode = 1;
    oStyle.m_nLineWidth = 3;
    ASSERT_FALSE(oPlot.setSeriesStyle(0, 1, oStyle));
    const SGfxSbPoint2f aPoints[2] = {{-50, 50}, {100, 50}};
    ASSERT_FALSE(oPlot.setSeriesData(0, 1, aPoints, 2));
    oPlot.updateGraphics();

    CGfxWidget oWidget;
    oWidget.setViewport(&oPlot);
    oWidget.resize(400, 300);
    oWidget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&oWidget, int(vdsxtest::scaledMs(4000))));
    const QImage oImage = oWidget.grabFramebuffer();
    ASSERT_FALSE(oImage.isNull()) << "no framebuffer: the OpenGL context could not be made";
    const qreal fRatio = oWidget.devicePixelRatioF();
    ASSERT_EQ(qRound(400 * fRatio), oImage.width());
    EXPECT_EQ(oImage.width(), oPlot.getPixelWidth());
    EXPECT_EQ(oImage.height(), oPlot.getPixelHeight());

    // Plot area x 20..380, y 40..260 (bottom up): y = 50 lies at 150 pixels from the bottom.
    const int nRow = oImage.height() - 1 - 150;
    int nRedInside = 0;
    for (int x = 30; x < 370; ++x)
        nRedInside += isRed(oImage.pixel(x, nRow)) ? 1 : 0;
    EXPECT_GT(nRedInside, 300);
    for (int x = 0; x < 15; ++x) {
        SCOPED_TRACE(x);
        for (int dy = -2; dy <= 2; ++dy)
            EXPECT_FALSE(isRed(oImage.pixel(x, nRow + dy)));
    }
    oWidget.setViewport(nullptr);
}
} // namespace
