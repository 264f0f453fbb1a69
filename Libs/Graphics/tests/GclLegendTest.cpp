/*
 * Checks how a legend stacks its entries and sizes its background and frame, and how text and plot
 * entries measure and draw themselves. The fixture sets a legend on a 500 by 300 overlay; the
 * tests then add entries, have them laid out, and read back sizes, entry positions and polygon
 * corners. Entries of a fixed size give exact numbers, while text entries are measured first and
 * the same layout sums applied to the result.
 */
#include "Graphics/GclLegend.h"
#include "Graphics/GclLineStyle.h"
#include "Graphics/GclPlotLegendEntry.h"
#include "Graphics/GclTextLegendEntry.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxVwPixelOverlay.h"

#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoLineSet.h>

#include <gtest/gtest.h>

namespace {
// A row of one column of a fixed size, so the layout does not depend on a font.
class CFixedEntry : public CGclLegendEntry
{
public:
    CFixedEntry(float fWidth, float fHeight) : m_fWidth(fWidth), m_fHeight(fHeight) {}
    int getColumnCount() const override { return 1; }
    bool isTextColumn(int nColumn) const override { return nColumn == 0; }
    // The unnamed arguments are ignored, so the same size comes back for any column and any
    // viewer.
    void getColumnSize(float &fWidth, float &fHeight, int, CGfxVwViewer *, float, float) override
    {
        fWidth = m_fWidth;
        fHeight = m_fHeight;
    }
    void setColumnPosition(float, float, float, int) override {}

private:
    // Entries are reference counted, and the private destructor keeps a test from putting one on
    // the stack or deleting it directly.
    ~CFixedEntry() override = default;
    float m_fWidth;
    float m_fHeight;
};

class GclLegendTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { initGfxLibrary(false); }
    void SetUp() override
    {
        m_oOverlay.setWindowRegion(0, 0, 500, 300);
        m_poLegend = new CGclLegend(&m_oOverlay, 0xBFBFBF00u, 0u, true);
        m_poLegend->ref();
    }
    // Gives back the reference taken in SetUp while m_oOverlay, which the legend was built on,
    // still exists; the overlay goes only with the fixture.
    void TearDown() override { m_poLegend->unref(); }

    static float entryY(CGclLegendEntry *poEntry)
    {
        float x = 0, y = 0, z = 0;
        poEntry->getPosition(x, y, z);
        return y;
    }
    static SbVec3f corner(CGfxShPolygon *poPolygon, int i)
    {
        // The cast is unchecked, so the part named here has to be an SoCoordinate3. TRUE has the
        // kit create the part if it is not there yet.
        return static_cast<SoCoordinate3 *>(poPolygon->getPart("coordinate3", TRUE))->point[i];
    }

    CGfxVwPixelOverlay m_oOverlay;
    CGclLegend *m_poLegend = nullptr;
};

TEST_F(GclLegendTest, RowsOfFixedSizeEntries)
{
    // The fixed margins of an empty legend, 16 by 12, are the base of the sums below.
    EXPECT_FLOAT_EQ(16.0f, m_poLegend->getWidth());
    EXPECT_FLOAT_EQ(12.0f, m_poLegend->getHeight());

    auto *poFirst = new CFixedEntry(40, 12);
    auto *poSecond = new CFixedEntry(60, 12);
    m_poLegend->addEntry(poFirst, false);
    m_poLegend->addEntry(poSecond, true);
    // The widest row sets the width, 60 + 16 = 76. Each row adds its height less 2, with 1 between
    // rows: 12 + 10 + 1 + 10 = 33.
    EXPECT_FLOAT_EQ(76.0f, m_poLegend->getWidth());
    EXPECT_FLOAT_EQ(33.0f, m_poLegend->getHeight());
    // Rows stack upwards from the last entry: the second starts at 6, the first at 6 + 10 + 1 =
    // 17.
    EXPECT_FLOAT_EQ(17.0f, entryY(poFirst));
    EXPECT_FLOAT_EQ(6.0f, entryY(poSecond));
    EXPECT_EQ(SbVec3f(76, 33, 0), corner(m_poLegend->getBackground(), 2));
    EXPECT_EQ(SbVec3f(74, 31, 0.1f), corner(m_poLegend->getFrame(), 2));

    // A hidden entry takes no row.
    poSecond->setVisible(false);
    m_poLegend->relayout();
    EXPECT_FLOAT_EQ(56.0f, m_poLegend->getWidth());
    EXPECT_FLOAT_EQ(22.0f, m_poLegend->getHeight());
    EXPECT_FLOAT_EQ(6.0f, entryY(poFirst));

    // The border moves the frame at once, the entries only at the next full layout.
    poSecond->setVisible(true);
    m_poLegend->relayout();
    m_poLegend->setSpacing(4, false);
    EXPECT_EQ(SbVec3f(4, 4, 0.1f), corner(m_poLegend->getFrame(), 0));
    // The legend is still 76 by 33 at this point, so the far corner is 76 - 4 and 33 - 4.
    EXPECT_EQ(SbVec3f(72, 29, 0.1f), corner(m_poLegend->getFrame(), 2));
    EXPECT_FLOAT_EQ(6.0f, entryY(poSecond));
    m_poLegend->setSpacing(4, true);
    // Going from 2 to 4 adds 2 on each side: the lowest row moves from 6 to 8 and the width from
    // 76 to 80.
    EXPECT_FLOAT_EQ(8.0f, entryY(poSecond));
    EXPECT_FLOAT_EQ(80.0f, m_poLegend->getWidth());

    m_poLegend->removeEntry(poFirst, true);
    ASSERT_EQ(1u, m_poLegend->getEntries().size());
    // With a spacing of 4 the fixed height is 16, and the one remaining row adds 12 - 2.
    EXPECT_FLOAT_EQ(26.0f, m_poLegend->getHeight());
    m_poLegend->removeAllEntries(true);
    EXPECT_TRUE(m_poLegend->getEntries().empty());
    EXPECT_FLOAT_EQ(16.0f, m_poLegend->getHeight());
}

TEST_F(GclLegendTest, TextEntryMeasuresItsText)
{
    auto *poShort = new CGclTextLegendEntry("Depth", 0xFF000000u);
    auto *poLong = new CGclTextLegendEntry("Depth below keel", 0xFF000000u);
    m_poLegend->addEntry(poShort, false);
    m_poLegend->addEntry(poLong, true);
    float w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    poShort->getColumnSize(w1, h1, 0, &m_oOverlay, 250, 150);
    poLong->getColumnSize(w2, h2, 0, &m_oOverlay, 250, 150);
    EXPECT_GT(w2, w1);
    EXPECT_GT(h1, 4.0f);
    EXPECT_FLOAT_EQ(w2 + 16.0f, m_poLegend->getWidth());
    // The same sum as for fixed entries, with measured heights in place of 12.
    EXPECT_FLOAT_EQ(12.0f + (h1 - 2) + 1 + (h2 - 2), m_poLegend->getHeight());
}

// The symbol draws the style: lines for fill mode 1, points for any other mode.
TEST_F(GclLegendTest, PlotEntrySymbolFollowsTheStyle)
{
    CGclLineStyle oStyle;
    oStyle.m_nColor = 0xFF000000u;
    oStyle.m_nLinePattern = 0x1F0F0F;
    auto *poEntry = new CGclPlotLegendEntry("Series", 0xBFBFBF00u, oStyle, false);
    // This entry is never added to a legend, so the test holds its own reference until the unref
    // below.
    poEntry->ref();
    const float h = float(getDefaultFontSize()) * 0.5f - 2.0f;
    CGfxShLineSet *poSymbol = poEntry->getSymbol();
    auto *poCoords = static_cast<SoCoordinate3 *>(poSymbol->getPart("coordinate3", TRUE));
    ASSERT_EQ(3, poCoords->point.getNum());
    EXPECT_EQ(SbVec3f(10, h, 0), poCoords->point[2]);
    float w = 0, fH = 0;
    poEntry->getColumnSize(w, fH, 0, &m_oOverlay, 250, 150);
    EXPECT_FLOAT_EQ(15.0f, w);
    EXPECT_FLOAT_EQ(h, fH);
    int nMode = -1;
    std::uint16_t nPattern = 0;
    poSymbol->getFillMode(nMode);
    poSymbol->getLinePattern(nPattern);
    EXPECT_EQ(1, nMode);
    // Only the low 16 bits of m_nLinePattern reach the symbol: 0x1F0F0F reads back as 0x0F0F.
    EXPECT_EQ(0x0F0F, nPattern);

    oStyle.m_nFillMode = 0;
    poEntry->setLineStyle(oStyle);
    // poSymbol was fetched before the style changed, so this also shows that the existing kit is
    // restyled rather than replaced.
    poSymbol->getFillMode(nMode);
    EXPECT_EQ(2, nMode);
    CGclLineStyle oBack;
    poEntry->getLineStyle(oBack);
    // The entry hands back the style as it was given, mode 0, not the mode 2 it turned that into
    // for the symbol.
    EXPECT_EQ(0, oBack.m_nFillMode);
    EXPECT_FALSE(poEntry->isTextColumn(0));
    EXPECT_TRUE(poEntry->isTextColumn(1));
    poEntry->unref();

    auto *poPoint = new CGclPlotLegendEntry("P", 0u, CGclLineStyle(), true);
    poPoint->ref();
    poCoords = static_cast<SoCoordinate3 *>(poPoint->getSymbol()->getPart("coordinate3", TRUE));
    ASSERT_EQ(2, poCoords->point.getNum());
    // With true as the last argument the symbol has two coordinates on the same spot instead of
    // three along a line.
    EXPECT_EQ(SbVec3f(6, h, 0), poCoords->point[0]);
    EXPECT_EQ(SbVec3f(6, h, 0), poCoords->point[1]);
    poPoint->unref();
}
} // namespace
