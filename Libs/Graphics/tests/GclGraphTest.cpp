#include "Graphics/GclAxis.h"
#include "Graphics/GclGraph.h"
#include "Graphics/GclLegend.h"
#include "Graphics/GclLegendEntry.h"
#include "Graphics/GclView3D.h"
#include "Graphics/GclViewLock.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxVwFullViewer.h"
#include "Graphics/GfxVwPixelOverlay.h"

#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoLineSet.h>
#include <Inventor/nodes/SoText2.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace {
// One column of a fixed size: a legend holding one such row of 84 x 30 measures 100 x 40.
class CFixedSizeEntry : public CGclLegendEntry
{
public:
    int getColumnCount() const override { return 1; }
    bool isTextColumn(int) const override { return true; }
    void getColumnSize(float &fWidth, float &fHeight, int, CGfxVwViewer *, float, float) override
    {
        fWidth = 84;
        fHeight = 30;
    }
    void setColumnPosition(float, float, float, int) override {}

private:
    ~CFixedSizeEntry() override = default;
};

// A 500 x 300 pixel graph with axes 0 (range 0..100) and 2 (0..50) shown.
class GclGraphTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { initGfxLibrary(false); }

    void make(bool bClip, bool bAxes = true)
    {
        m_poGraph = std::make_unique<CGclGraph>(bClip);
        if (bAxes) {
            for (int nAxis : {0, 2})
                m_poGraph->setAxisVisible(nAxis, true, false);
            m_poGraph->setAxisRange(0, 0, 100, false);
            m_poGraph->setAxisRange(2, 0, 50, false);
        }
        m_poGraph->setWindowRegion(0, 0, 500, 300);
    }

    // Where a data point of the layer lands in pixels.
    SbVec2f toPixel(int nLayer, float x, float y) const
    {
        float sx = 0, sy = 0, sz = 0, tx = 0, ty = 0, tz = 0;
        m_poGraph->getLayer(nLayer)->getScale(sx, sy, sz);
        m_poGraph->getLayer(nLayer)->getPosition(tx, ty, tz);
        return SbVec2f(x * sx + tx, y * sy + ty);
    }
    static SbVec3f position(CGfxShShape *poShape)
    {
        float x = 0, y = 0, z = 0;
        poShape->getPosition(x, y, z);
        return SbVec3f(x, y, z);
    }
    static bool holds(CGfxShShapeSet *poSet, SoNode *poNode)
    {
        int nIndex = -1;
        poSet->findChild(poNode, nIndex);
        return nIndex >= 0;
    }

    std::unique_ptr<CGclGraph> m_poGraph;
};

TEST_F(GclGraphTest, AxesAndDataTransform)
{
    make(false);
    CGclAxis *poBottom = m_poGraph->getAxis(0);
    CGclAxis *poLeft = m_poGraph->getAxis(2);
    EXPECT_EQ(SbVec3f(20, 40, 460),
              SbVec3f(poBottom->getX(), poBottom->getY(), poBottom->getLength()));
    EXPECT_EQ(SbVec3f(20, 40, 220), SbVec3f(poLeft->getX(), poLeft->getY(), poLeft->getLength()));
    EXPECT_EQ(SbVec2f(250, 150), toPixel(0, 50, 25));
    EXPECT_EQ(SbVec2f(20, 40), toPixel(0, 0, 0));
    EXPECT_EQ(nullptr, m_poGraph->getAxis(1));
    EXPECT_TRUE(m_poGraph->isAxisVisible(0));
    EXPECT_FALSE(m_poGraph->isAxisVisible(1));

    // Reversed: the maximum at the bottom of the plot area, the minimum at its top.
    m_poGraph->setAxisReversed(2, true, true);
    EXPECT_EQ(SbVec2f(20, 40), toPixel(0, 0, 50));
    EXPECT_EQ(SbVec2f(20, 260), toPixel(0, 0, 0));
    EXPECT_TRUE(poLeft->isReversed());

    // An empty range is refused.
    m_poGraph->setAxisRange(0, 5, 5, true);
    float fMin = -1, fMax = -1;
    m_poGraph->getAxisRange(0, fMin, fMax);
    EXPECT_EQ(SbVec2f(0, 100), SbVec2f(fMin, fMax));

    // Layer 1 follows axis 0 across and axis 3 up.
    m_poGraph->setAxisRange(3, -10, 10, true);
    EXPECT_EQ(SbVec2f(250, 150), toPixel(1, 50, 0));
}

TEST_F(GclGraphTest, OnlyTheTopAxis)
{
    make(false, false);
    m_poGraph->setAxisRange(1, 100, 200, true);
    EXPECT_FLOAT_EQ(20.0f, toPixel(0, 100, 0)[0]);
    EXPECT_FLOAT_EQ(480.0f, toPixel(1, 200, 0)[0]);
    CGclAxis *poTop = m_poGraph->getAxis(1);
    EXPECT_FLOAT_EQ(260.0f, poTop->getY());
    EXPECT_FALSE(m_poGraph->isAxisVisible(1));
}

TEST_F(GclGraphTest, LegendAnchors)
{
    make(false);
    auto *poLegend = new CGclLegend(m_poGraph->getAnnotationViewport(), 0u, 0u, true);
    poLegend->addEntry(new CFixedSizeEntry, true);
    ASSERT_FLOAT_EQ(100.0f, poLegend->getWidth());
    ASSERT_FLOAT_EQ(40.0f, poLegend->getHeight());
    m_poGraph->setLegend(poLegend, 0);
    struct SCase {
        int nAnchor;
        float x;
        float y;
    };
    // Plot area x 20..480, y 40..260; offsets (7, -2) on every anchor but the unknown one.
    const SCase aCases[] = {
        {0, 20, 220},  {1, 200, 220}, {2, 380, 220}, {3, 20, 130}, {4, 200, 130},
        {5, 380, 130}, {6, 20, 40},   {7, 200, 40},  {8, 380, 40}, {9, -7, 2},
    };
    m_poGraph->setLegendOffset(7, -2, false, 0);
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.nAnchor);
        m_poGraph->setLegendPosition(c.nAnchor, true, 0);
        EXPECT_EQ(SbVec3f(c.x + 7, c.y - 2, 1.1f), position(poLegend));
    }
    // Out-of-range legend indices are ignored.
    m_poGraph->setLegendPosition(4, true, 2);
    m_poGraph->setLegendOffset(1, 1, true, -1);
    m_poGraph->setLegend(poLegend, 5);
    m_poGraph->setLegendVisible(false, 7);
    EXPECT_FALSE(m_poGraph->isLegendVisible(3));
    EXPECT_EQ(SbVec3f(0, 0, 1.1f), position(poLegend));
    EXPECT_EQ(nullptr, m_poGraph->getLegend(2));

    // Hiding axis group 2 hides what it holds: legend 0 and label 4.
    m_poGraph->setLabelText(4, "Depth", true);
    CGfxShShapeSet *poGroup = m_poGraph->getAxisGroup(2);
    EXPECT_TRUE(holds(poGroup, poLegend));
    EXPECT_TRUE(holds(poGroup, m_poGraph->getLabel(4)));
    EXPECT_TRUE(holds(poGroup, m_poGraph->getAxis(2)));
    m_poGraph->setAxisGroupVisible(2, false, true);
    bool bVisible = true;
    poGroup->isVisible(bVisible);
    EXPECT_FALSE(bVisible);

    // A new legend replaces the old one in the group.
    auto *poOther = new CGclLegend(m_poGraph->getAnnotationViewport(), 0u, 0u, false);
    poLegend->ref();
    m_poGraph->setLegend(poOther, 0);
    EXPECT_FALSE(holds(poGroup, poLegend));
    EXPECT_TRUE(holds(poGroup, poOther));
    poLegend->unref();
}

TEST_F(GclGraphTest, LabelsAndMargins)
{
    make(false);
    for (int i = 0; i < 6; ++i)
        m_poGraph->setLabelText(i, "Title", false);
    m_poGraph->setLabelOffset(4, 9, false);
    // Offsets of labels outside 0..5 are ignored, not written past the table.
    m_poGraph->setLabelOffset(6, 100, false);
    m_poGraph->setLabelOffset(-1, 100, true);
    EXPECT_EQ(SbVec3f(20, 300 - 40 + 9, 0), position(m_poGraph->getLabel(4)));
    const SbVec3f oRight = position(m_poGraph->getLabel(5));
    EXPECT_FLOAT_EQ(265.0f, oRight[1]);
    EXPECT_LT(oRight[0], 480.0f);
    float w = 0, h = 0;
    CGfxShTextAligned::getSizeInPixels(m_poGraph->getLabel(0), m_poGraph->getAnnotationViewport(),
                                       w, h, 250, 150);
    EXPECT_EQ(SbVec3f(250 - w / 2, 300 - 5 - h, 0), position(m_poGraph->getLabel(0)));
    EXPECT_EQ(SbVec3f(250 - w / 2, 5, 0), position(m_poGraph->getLabel(1)));
    EXPECT_EQ(SbVec3f(250 - w / 2, 40 - 5 - h, 0), position(m_poGraph->getLabel(2)));

    // A side whose axis does not exist yet: gap 6 + no labels + half of 8, and the axis is
    // left behind hidden.
    std::unique_ptr<CGclGraph> poBare = std::make_unique<CGclGraph>(false);
    EXPECT_FLOAT_EQ(10.0f, poBare->getAxisMargin(CGclGraph::kLeft));
    ASSERT_NE(nullptr, poBare->getAxis(2));
    EXPECT_FALSE(poBare->isAxisVisible(2));
    // The bottom axis of the graph measured its labels: the margin grows by their height.
    EXPECT_FLOAT_EQ(10.0f + m_poGraph->getAxis(0)->getLargestLabelHeight(),
                    m_poGraph->getAxisMargin(CGclGraph::kBottom));
    EXPECT_GT(m_poGraph->getAxis(0)->getLargestLabelHeight(), 4.0f);
}

TEST_F(GclGraphTest, GridLinesAndClipping)
{
    make(true);
    m_poGraph->setGridVisible(0, true);
    m_poGraph->setGridVisible(2, true);
    CGclAxisStyle oStyle;
    oStyle.m_nMajorIntervals = 4;
    m_poGraph->setAxisStyle(2, oStyle, true);
    auto lines = [&](int nAxis) {
        return m_poGraph->getGridLines(nAxis)->getShapeNode()->numVertices.getNum();
    };
    auto point = [&](int nAxis, int i) {
        auto *poCoords = static_cast<SoCoordinate3 *>(
            m_poGraph->getGridLines(nAxis)->getPart("coordinate3", TRUE));
        return poCoords->point[i];
    };
    EXPECT_EQ(11, lines(0));
    EXPECT_EQ(SbVec3f(66, 40, -1), point(0, 2));
    EXPECT_EQ(SbVec3f(66, 260, -1), point(0, 3));
    EXPECT_EQ(5, lines(2));
    EXPECT_EQ(SbVec3f(480, 95, -1), point(2, 3));

    // No major interval: no grid lines and no tick labels (nothing to divide by).
    oStyle.m_nMajorIntervals = 0;
    m_poGraph->setAxisStyle(0, oStyle, true);
    EXPECT_EQ(0, lines(0));
    EXPECT_STREQ("", m_poGraph->getAxis(0)->getLabelText(0));

    const float afExpected[4] = {19.99f, 480.0f, 260.0f, 39.99f};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        bool bOn = false;
        float fValue = 0;
        m_poGraph->getPlotViewport()->isClipPlaneOn(i + 2, bOn);
        m_poGraph->getPlotViewport()->getClipPlane(i + 2, fValue);
        EXPECT_TRUE(bOn);
        EXPECT_FLOAT_EQ(afExpected[i], fValue);
    }
    std::unique_ptr<CGclGraph> poUnclipped = std::make_unique<CGclGraph>(false);
    poUnclipped->setWindowRegion(0, 0, 500, 300);
    bool bOn = true;
    poUnclipped->getPlotViewport()->isClipPlaneOn(2, bOn);
    EXPECT_FALSE(bOn);

    auto *poCoords
        = static_cast<SoCoordinate3 *>(m_poGraph->getBackground()->getPart("coordinate3", TRUE));
    EXPECT_EQ(SbVec3f(500, 300, -4), poCoords->point[2]);
}

// However many divisions an axis is given, its grid draws a bounded number of lines that
// still reach from one side of the plot area to the other.
TEST_F(GclGraphTest, HugeDivisionCountsDrawABoundedGrid)
{
    struct SCase {
        const char *szName;
        int nAxis;
        int nIntervals;
    };
    const SCase aCases[] = {
        {"two million across", 0, 2000000},
        {"two million down", 2, 2000000},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        make(true);
        m_poGraph->setGridVisible(c.nAxis, true);
        CGclAxisStyle oStyle;
        oStyle.m_nMajorIntervals = c.nIntervals;
        m_poGraph->setAxisStyle(c.nAxis, oStyle, true);
        SoLineSet *poLines = m_poGraph->getGridLines(c.nAxis)->getShapeNode();
        EXPECT_EQ(CGclAxis::kMaxMajorIntervals + 1, poLines->numVertices.getNum());
        auto *poCoords = static_cast<SoCoordinate3 *>(
            m_poGraph->getGridLines(c.nAxis)->getPart("coordinate3", TRUE));
        const int nLast = poCoords->point.getNum() - 1;
        const SbVec3f oFirst = poCoords->point[0], oLast = poCoords->point[nLast];
        if (c.nAxis == 0) {
            EXPECT_FLOAT_EQ(20.0f, oFirst[0]);
            EXPECT_FLOAT_EQ(480.0f, oLast[0]);
        } else {
            EXPECT_FLOAT_EQ(40.0f, oFirst[1]);
            EXPECT_FLOAT_EQ(260.0f, oLast[1]);
        }
    }
}

// The largest count an int holds: the grid's loop ends, with the capped count of lines.
TEST_F(GclGraphTest, LargestDivisionCountDrawsTheCappedGrid)
{
    make(true);
    m_poGraph->setGridVisible(2, true);
    CGclAxisStyle oStyle;
    oStyle.m_nMajorIntervals = std::numeric_limits<int>::max();
    m_poGraph->setAxisStyle(2, oStyle, true);
    EXPECT_EQ(CGclAxis::kMaxMajorIntervals + 1,
              m_poGraph->getGridLines(2)->getShapeNode()->numVertices.getNum());
}

TEST_F(GclGraphTest, ShapesAndAutoRange)
{
    make(false);
    auto *poA = new CGfxShLineSet;
    auto *poB = new CGfxShLineSet;
    auto *poC = new CGfxShLineSet;
    poA->setId(7);
    poB->setId(7);
    poC->setId(3);
    m_poGraph->addShape(0, poA);
    m_poGraph->addShape(0, poB);
    m_poGraph->addShape(1, poC);
    m_poGraph->addShape(2, poC);
    EXPECT_EQ(poA, m_poGraph->getShape(0, 7));
    EXPECT_EQ(nullptr, m_poGraph->getShape(0, 3));
    EXPECT_EQ(poC, m_poGraph->getShape(1, 3));
    EXPECT_TRUE(m_poGraph->removeShape(2, poC));
    EXPECT_FALSE(m_poGraph->removeShape(0, poA));
    EXPECT_EQ(poB, m_poGraph->getShape(0, 7));
    m_poGraph->setLayerVisible(1, false, false);
    EXPECT_FALSE(m_poGraph->isLayerVisible(1));
    EXPECT_TRUE(m_poGraph->isLayerVisible(0));
    EXPECT_FALSE(m_poGraph->isLayerVisible(5));

    // A first extent rebuilds the range; unforced, the layout waits for updateGraphics.
    EXPECT_TRUE(m_poGraph->autoRange(0, 10, 20, false));
    float fMin = 0, fMax = 0;
    m_poGraph->getAxisRange(0, fMin, fMax);
    EXPECT_EQ(SbVec2f(5, 25), SbVec2f(fMin, fMax));
    EXPECT_EQ(SbVec2f(250, 150), toPixel(0, 50, 25));
    EXPECT_TRUE(m_poGraph->updateGraphics());
    EXPECT_EQ(SbVec2f(20, 40), toPixel(0, 5, 0));
    EXPECT_STREQ("25", m_poGraph->getAxis(0)->getLabelText(10));
    // Axes outside 0..3 have no range state: ignored.
    EXPECT_FALSE(m_poGraph->autoRange(4, 10, 20, true));
    EXPECT_FALSE(m_poGraph->autoRange(-1, 10, 20, true));
}

// A lock that counts its depth: every scene change is bracketed, and nesting unwinds.
class CCountingLock : public CGclViewLock
{
public:
    CCountingLock(int &nDepth, int &nCalls) : m_nDepth(nDepth), m_nCalls(nCalls) {}
    void lock() override
    {
        ++m_nDepth;
        ++m_nCalls;
    }
    void unlock() override { --m_nDepth; }

private:
    int &m_nDepth;
    int &m_nCalls;
};

TEST_F(GclGraphTest, SceneChangesTakeTheLock)
{
    make(false);
    int nDepth = 0, nCalls = 0;
    m_poGraph->setLock(new CCountingLock(nDepth, nCalls));
    m_poGraph->setAxisRange(1, 0, 10, true);
    m_poGraph->setLabelText(3, "x", true);
    m_poGraph->autoRange(3, 1, 2, true);
    m_poGraph->updateGraphics();
    EXPECT_GT(nCalls, 4);
    EXPECT_EQ(0, nDepth);
}

// The 3-D view: a full viewer clearing the whole window under a depth-only annotation
// overlay; both follow the window region.
TEST(GclView3DTest, ViewportsAndSize)
{
    initGfxLibrary(false);
    CGclView3D oView;
    ASSERT_EQ(2u, oView.children().size());
    EXPECT_EQ(oView.getDataViewport(), oView.children()[0]);
    EXPECT_FALSE(oView.getDataViewport()->isSubViewport());
    EXPECT_TRUE(oView.getDataViewport()->getClearColor());
    EXPECT_FALSE(oView.getAnnotationViewport()->getClearColor());
    EXPECT_TRUE(oView.getAnnotationViewport()->getClearDepth());
    oView.setWindowRegion(0, 0, 640, 480);
    EXPECT_EQ(640, oView.getPixelWidth());
    EXPECT_EQ(480, oView.getPixelHeight());
    EXPECT_FLOAT_EQ(640.0f, oView.getAnnotationViewport()->getWidth(0));

    CGclViewOrtho2D oFlat;
    EXPECT_TRUE(oFlat.getPlotViewport()->getClearColor());
    EXPECT_FALSE(oFlat.getAnnotationViewport()->getClearColor());
    EXPECT_FALSE(oFlat.getAnnotationViewport()->getClearDepth());
}
} // namespace

// The two axis titles stand in the upper corners of the plot area while they fit there; on
// a narrower view they move out over the axes, a title the same as the other is said once,
// over the middle, and a different one goes a line up when there is no room beside it.
TEST_F(GclGraphTest, AxisTitlesStayApart)
{
    struct SCase {
        const char *szName;
        int nWidth, nOffset;
        const char *szLeft, *szRight;
        bool bRightShown;
        bool bSameLine;
    };
    const SCase aCases[] = {
        {"room in the corners", 500, 5, "Phase", "Ampl.", true, true},
        {"moved out over the axes", 100, 5, "Phase", "Ampl.", true, true},
        {"said once", 100, 5, "Active Sensor", "Active Sensor", false, true},
        {"a line up", 100, 5, "Active Sensor", "Depth Sensor", true, false},
        {"left out without the room", 100, 25, "Active Sensor", "Depth Sensor", false, true},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        make(false);
        m_poGraph->setLabelText(4, c.szLeft, false);
        m_poGraph->setLabelText(5, c.szRight, false);
        m_poGraph->setLabelVisible(4, true, false);
        m_poGraph->setLabelVisible(5, true, false);
        m_poGraph->setLabelOffset(4, c.nOffset, false);
        m_poGraph->setLabelOffset(5, c.nOffset, false);
        const int nHeight = 300;
        m_poGraph->setWindowRegion(0, 0, c.nWidth, nHeight);
        CGfxShTextAligned *poLeft = m_poGraph->getLabel(4), *poRight = m_poGraph->getLabel(5);
        const float fHalfW = c.nWidth / 2.0f, fHalfH = nHeight / 2.0f;
        float wl = 0, hl = 0, wr = 0, hr = 0;
        CGfxShTextAligned::getSizeInPixels(poLeft, m_poGraph->getAnnotationViewport(), wl, hl,
                                           fHalfW, fHalfH);
        CGfxShTextAligned::getSizeInPixels(poRight, m_poGraph->getAnnotationViewport(), wr, hr,
                                           fHalfW, fHalfH);
        const SbVec3f oLeft = position(poLeft), oRight = position(poRight);
        // The left title always reads in full inside the view.
        EXPECT_EQ(std::string(c.szLeft), poLeft->getShapeNode()->string[0].getString());
        EXPECT_GE(oLeft[0], 0.0f);
        EXPECT_LE(oLeft[0] + wl, float(c.nWidth));
        const bool bRightShown = poRight->getShapeNode()->string[0].getLength() > 0;
        EXPECT_EQ(c.bRightShown, bRightShown);
        if (!bRightShown)
            continue;
        EXPECT_GE(oRight[0], 0.0f);
        EXPECT_LE(oRight[0] + wr, float(c.nWidth));
        EXPECT_LE(oRight[1] + hr, float(nHeight));
        EXPECT_EQ(c.bSameLine, oLeft[1] == oRight[1]);
        if (c.bSameLine) {
            EXPECT_LE(oLeft[0] + wl, oRight[0]);
        }
    }
    // Widened again, the dropped title comes back in its corner.
    m_poGraph->setLabelText(5, "Active Sensor", false);
    m_poGraph->setLabelText(4, "Active Sensor", false);
    m_poGraph->setWindowRegion(0, 0, 100, 300);
    m_poGraph->setWindowRegion(0, 0, 500, 300);
    EXPECT_EQ(std::string("Active Sensor"),
              m_poGraph->getLabel(5)->getShapeNode()->string[0].getString());
}
