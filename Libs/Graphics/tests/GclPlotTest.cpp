/*
 * Checks that a plot keeps each series' shape, style and legend row in step as series are added,
 * replaced, styled, filled with data and removed. A series is addressed by layer and id, and its
 * type number decides which shape kit is made for it. The calls that change a series return true
 * on failure and false on success, so EXPECT_FALSE marks the calls that must work. Each test
 * starts from a new, empty plot and reads the results back through the layer's children, the shape
 * and the legend.
 */
#include "Graphics/GclLegend.h"
#include "Graphics/GclLineStyle.h"
#include "Graphics/GclPlot.h"
#include "Graphics/GclPlotLegendEntry.h"
#include "Graphics/GclTextLegendEntry.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxShLine.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
class GclPlotTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, since Open Inventor classes have to be
    // initialised before their nodes and kits can be created.
    static void SetUpTestSuite() { initGfxLibrary(false); }
    void SetUp() override
    {
        m_poPlot = std::make_unique<CGclPlot>();
        m_poPlot->setWindowRegion(0, 0, 500, 300);
    }
    std::unique_ptr<CGclPlot> m_poPlot;
};

TEST_F(GclPlotTest, SeriesTypes)
{
    struct SCase {
        unsigned int nType;
        SoType oKit;
    };
    // Open Inventor assigns a class its type id when the class is initialised, so this table is
    // built inside the test, after SetUpTestSuite has run.
    const SCase aCases[] = {
        {19070976u, CGfxShLineSet::getClassTypeId()},
        {19070977u, CGfxShLine2f::getClassTypeId()},
        {19070978u, CGfxShFlagLine2f::getClassTypeId()},
        {19070979u, CGfxShLine3f::getClassTypeId()},
        {19070980u, CGfxShFlagLine3f::getClassTypeId()},
    };
    int nId = 0;
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.nType);
        // The ids follow the table order, 0 to 4, so id 1 below is the CGfxShLine2f series.
        EXPECT_FALSE(m_poPlot->addSeries(0, nId, "s", c.nType, nullptr, true));
        CGfxShShape *poShape = m_poPlot->getShape(0, nId);
        ASSERT_NE(nullptr, poShape);
        EXPECT_EQ(c.oKit, poShape->getTypeId());
        // The shape carries its series type as its user tag, which lets a later test tell which of
        // two series it is looking at.
        EXPECT_EQ(int(c.nType), poShape->getUserTag());
        const char *szName = nullptr;
        poShape->getName(szName);
        EXPECT_STREQ("s", szName);
        ++nId;
    }
    int nChildren = 0;
    m_poPlot->getLayer(0)->getNumChildren(nChildren);
    EXPECT_EQ(5, nChildren);
    // Outside the table, or a bad layer: nothing added, an existing series kept.
    EXPECT_TRUE(m_poPlot->addSeries(0, 1, "bad", 19070981u, nullptr, true));
    // 19070975 and 19070981 lie just outside the two ends of the table, and layer 2 is refused
    // although the type is valid.
    EXPECT_TRUE(m_poPlot->addSeries(0, 9, "bad", 19070975u, nullptr, true));
    EXPECT_TRUE(m_poPlot->addSeries(2, 9, "bad", 19070977u, nullptr, true));
    m_poPlot->getLayer(0)->getNumChildren(nChildren);
    EXPECT_EQ(5, nChildren);
    EXPECT_NE(nullptr, m_poPlot->getShape(0, 1));
    // Each of the five good calls made one legend row and the refused ones made none. Having rows
    // does not make the legend visible.
    EXPECT_EQ(5u, m_poPlot->getLegend(0)->getEntries().size());
    EXPECT_FALSE(m_poPlot->isLegendVisible(0));
    EXPECT_FALSE(m_poPlot->isLegendVisible(1));
}

TEST_F(GclPlotTest, ReplacingAndRemovingASeries)
{
    ASSERT_FALSE(m_poPlot->addSeries(1, 4, "old", 19070977u, nullptr, true));
    CGclLineStyle oStyle;
    oStyle.m_nColor = 0xFF000000u;
    ASSERT_FALSE(m_poPlot->setSeriesStyle(1, 4, oStyle));
    CGclLegendEntry *poOldEntry = m_poPlot->getSeriesLegendEntry(1, 4);
    ASSERT_NE(nullptr, poOldEntry);
    ASSERT_NE(nullptr, m_poPlot->getSeriesStyle(1, 4));

    auto *poEntry = new CGclTextLegendEntry("given", 0u);
    ASSERT_FALSE(m_poPlot->addSeries(1, 4, "new", 19070978u, poEntry, true));
    // Adding under an id in use starts the series afresh: the style set on the old one is gone,
    // and its legend row gives way to the entry passed in. poOldEntry is not used after this
    // point.
    EXPECT_EQ(nullptr, m_poPlot->getSeriesStyle(1, 4));
    EXPECT_EQ(poEntry, m_poPlot->getSeriesLegendEntry(1, 4));
    ASSERT_EQ(1u, m_poPlot->getLegend(1)->getEntries().size());
    // The legend holds the caller's entry object itself, not a copy.
    EXPECT_EQ(poEntry, m_poPlot->getLegend(1)->getEntries()[0]);
    int nChildren = 0;
    m_poPlot->getLayer(1)->getNumChildren(nChildren);
    EXPECT_EQ(1, nChildren);
    EXPECT_EQ(int(19070978u), m_poPlot->getShape(1, 4)->getUserTag());

    // Without an entry and without bMakeEntry the series has no legend row.
    ASSERT_FALSE(m_poPlot->addSeries(1, 5, "quiet", 19070977u, nullptr, false));
    EXPECT_EQ(nullptr, m_poPlot->getSeriesLegendEntry(1, 5));

    EXPECT_FALSE(m_poPlot->removeSeries(1, 4));
    // The second removal finds no series and reports failure.
    EXPECT_TRUE(m_poPlot->removeSeries(1, 4));
    // Series 5 is still in the layer, but it never had a row, so the legend is empty.
    EXPECT_TRUE(m_poPlot->getLegend(1)->getEntries().empty());
    EXPECT_EQ(nullptr, m_poPlot->getShape(1, 4));
    EXPECT_TRUE(m_poPlot->setSeriesStyle(1, 4, oStyle));
    // Has no result to check; on a series that is gone it just has to return.
    m_poPlot->setSeriesVisible(1, 4, false);
}

TEST_F(GclPlotTest, SeriesDataOnlyForPlainLines)
{
    ASSERT_FALSE(m_poPlot->addSeries(0, 1, "line", 19070977u, nullptr, true));
    ASSERT_FALSE(m_poPlot->addSeries(0, 2, "flags", 19070978u, nullptr, true));
    const SGfxSbPoint2f aPoints[3] = {{0, 1}, {2, 3}, {4, 5}};
    EXPECT_FALSE(m_poPlot->setSeriesData(0, 1, aPoints, 3));
    auto *poLine = static_cast<CGfxShLine2f *>(m_poPlot->getShape(0, 1));
    // Compares addresses: the shape node refers to the caller's array and copies nothing, so the
    // points must live as long as the shape may use them.
    EXPECT_EQ(aPoints, poLine->getShapeNode()->m_pPoints);
    EXPECT_EQ(3, poLine->getShapeNode()->getNumPoints());

    // The flag line kit is refused and its node left without points. The two calls further down
    // fail because layer 0 has no series 3 and layer 1 has no series 1.
    EXPECT_TRUE(m_poPlot->setSeriesData(0, 2, aPoints, 3));
    auto *poFlags = static_cast<CGfxShFlagLine2f *>(m_poPlot->getShape(0, 2));
    EXPECT_EQ(nullptr, poFlags->getShapeNode()->m_pPoints);
    EXPECT_EQ(0, poFlags->getShapeNode()->getNumPoints());
    EXPECT_TRUE(m_poPlot->setSeriesData(0, 3, aPoints, 3));
    EXPECT_TRUE(m_poPlot->setSeriesData(1, 1, aPoints, 3));
}

// Fill mode 0 fills the series (line and points for a line kit) while its legend symbol
// shows points.
TEST_F(GclPlotTest, StyleReachesShapeAndSymbol)
{
    ASSERT_FALSE(m_poPlot->addSeries(0, 1, "line", 19070976u, nullptr, true));
    CGclLineStyle oStyle;
    oStyle.m_nColor = 0x00FF0000u;
    oStyle.m_nFillMode = 0;
    oStyle.m_nLineWidth = 3;
    oStyle.m_nPointSize = 5;
    ASSERT_FALSE(m_poPlot->setSeriesStyle(0, 1, oStyle));
    CGfxShShape *poShape = m_poPlot->getShape(0, 1);
    int nMode = -1, nWidth = 0, nSize = 0;
    poShape->getFillMode(nMode);
    poShape->getLineWidth(nWidth);
    poShape->getPointSize(nSize);
    EXPECT_EQ(0, nMode);
    EXPECT_EQ(3, nWidth);
    EXPECT_EQ(5, nSize);
    std::uint32_t nColor = 0;
    poShape->getColorPacked(nColor);
    // Only the upper three bytes are compared; the lowest one is masked off.
    EXPECT_EQ(0x00FF0000u, nColor & 0xFFFFFF00u);
    auto *poEntry = static_cast<CGclPlotLegendEntry *>(m_poPlot->getSeriesLegendEntry(0, 1));
    poEntry->getSymbol()->getFillMode(nMode);
    EXPECT_EQ(2, nMode);
    // The stored style keeps the mode as given, while shape and symbol each derive their own from
    // it: 0 on the shape, 2 on the symbol.
    EXPECT_EQ(0, m_poPlot->getSeriesStyle(0, 1)->m_nFillMode);

    // A mode the shape does not take over as it is: 7 reads back from the shape as 1.
    oStyle.m_nFillMode = 7;
    m_poPlot->setSeriesStyle(0, 1, oStyle);
    poShape->getFillMode(nMode);
    EXPECT_EQ(1, nMode);

    m_poPlot->setSeriesVisible(0, 1, false);
    // Hiding a series is recorded in its stored style as well as on the shape, so the two agree.
    EXPECT_FALSE(m_poPlot->getSeriesStyle(0, 1)->m_bVisible);
    bool bVisible = true;
    poShape->isVisible(bVisible);
    EXPECT_FALSE(bVisible);
}
} // namespace
