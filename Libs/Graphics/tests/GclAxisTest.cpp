/*
 * Builds axes in a pixel overlay and reads back their geometry and label texts. The fixture's
 * make() sets up an axis 460 pixels long from (20, 40); a test then sets the range and either
 * calls rebuild() or passes true to have the axis rebuilt at once. Segment counts, tick
 * coordinates and label positions are then taken from the axis's line set and label nodes. The
 * last test needs no scene and checks the text formatting directly.
 */
#include "Graphics/GclAxis.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxVwPixelOverlay.h"

#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoLineSet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {
// An axis in the annotation overlay of a 500 x 300 pixel view.
class GclAxisTest : public ::testing::Test
{
protected:
    // Inventor must be initialised before its nodes are created, and this runs before the first
    // fixture, with its overlay member, is constructed.
    static void SetUpTestSuite() { initGfxLibrary(false); }

    void SetUp() override { m_oOverlay.setWindowRegion(0, 0, 500, 300); }
    void TearDown() override
    {
        // Drops the reference taken in make(). The overlay is a member and is destroyed after
        // TearDown, so it outlives the axis that points to it.
        if (m_poAxis)
            m_poAxis->unref();
    }

    // The pointer is overwritten without releasing an earlier axis, so a test that calls this more
    // than once must unref the old one first.
    CGclAxis *make(int nOrientation, const CGclAxisStyle &oStyle = CGclAxisStyle())
    {
        m_poAxis = new CGclAxis(nOrientation, &m_oOverlay);
        // Inventor nodes start with a count of zero; without this reference a temporary ref and
        // unref elsewhere would delete the axis.
        m_poAxis->ref();
        m_poAxis->setStyle(oStyle, false);
        m_poAxis->setLength(460, false);
        m_poAxis->setX(20, false);
        m_poAxis->setY(40, false);
        return m_poAxis;
    }

    static SoCoordinate3 *coords(CGfxShLineSet *poSet)
    {
        // TRUE makes the kit create the part if it does not exist yet, so the result can be used
        // without a null check.
        return static_cast<SoCoordinate3 *>(poSet->getPart("coordinate3", TRUE));
    }
    static int segments(CGfxShLineSet *poSet)
    {
        // The line set holds one vertex count for each polyline. The tests rely on two points
        // each, so segment i has points 2i and 2i + 1.
        return poSet->getShapeNode()->numVertices.getNum();
    }
    void labelCentre(int i, float &x, float &y) const
    {
        float fX = 0, fY = 0, fZ = 0, w = 0, h = 0;
        m_poAxis->getLabel(i)->getPosition(fX, fY, fZ);
        // The cast is needed because this method is const while the size query takes a non-const
        // overlay. The point (250, 150) is the middle of the 500 x 300 view.
        CGfxShTextAligned::getSizeInPixels(m_poAxis->getLabel(i),
                                           const_cast<CGfxVwPixelOverlay *>(&m_oOverlay), w, h,
                                           250.0f, 150.0f);
        // The position is the label's lower left corner, so half the size leads to its centre.
        x = fX + w / 2;
        y = fY + h / 2;
    }

    CGfxVwPixelOverlay m_oOverlay;
    CGclAxis *m_poAxis = nullptr;
};

TEST_F(GclAxisTest, DefaultStyleTicksAndLabels)
{
    CGclAxis *poAxis = make(0);
    poAxis->setRange(0, 100, false);
    poAxis->rebuild();
    CGfxShLineSet *poLines = poAxis->getLineSet();
    // One segment for the axis line and one for each of the 11 ticks that bound 10 intervals.
    ASSERT_EQ(1 + 11, segments(poLines));
    const SbVec3f *p = coords(poLines)->point.getValues(0);
    EXPECT_EQ(SbVec3f(20, 40, 1), p[0]);
    EXPECT_EQ(SbVec3f(480, 40, 1), p[1]);
    // Points 0 and 1 belong to the axis line, so tick j has points 2 + 2j and 3 + 2j. Ticks stand
    // 460 / 10 = 46 pixels apart: tick 1 at x = 66, tick 10 at 480.
    for (int j = 0; j <= 10; ++j) {
        SCOPED_TRACE(j);
        // Half extent (8 - 1) / 2 - 1 = 2.5 either side of the line.
        EXPECT_FLOAT_EQ(20.0f + 46.0f * j, p[2 + 2 * j][0]);
        EXPECT_FLOAT_EQ(42.5f, p[2 + 2 * j][1]);
        EXPECT_FLOAT_EQ(37.5f, p[3 + 2 * j][1]);
        EXPECT_EQ(std::to_string(10 * j), poAxis->getLabelText(j));
        float x = 0, y = 0;
        labelCentre(j, x, y);
        EXPECT_NEAR(20.0f + 46.0f * j, x, 0.01f);
    }
    EXPECT_GT(poAxis->getLargestLabelHeight(), 4.0f);
    // The label's top edge is the gap below the line.
    float fX = 0, fY = 0, fZ = 0, w = 0, h = 0;
    poAxis->getLabel(0)->getPosition(fX, fY, fZ);
    CGfxShTextAligned::getSizeInPixels(poAxis->getLabel(0), &m_oOverlay, w, h, 250, 150);
    // fY is the bottom edge, so the height is subtracted as well as the gap of 6 pixels; the top
    // edge lies at 34.
    EXPECT_FLOAT_EQ(40.0f - 6.0f - h, fY);
    // An unused label gives an empty string and not null, which the loops over all labels in other
    // tests depend on.
    EXPECT_STREQ("", poAxis->getLabelText(11));
}

// Depths of 3e38 m (a sounder's "no value" as a float): each tick names its own value.
TEST_F(GclAxisTest, TicksFarOutReadTheirOwnValues)
{
    for (int nFormat : {0, 1}) {
        SCOPED_TRACE(nFormat);
        CGclAxisStyle oStyle;
        oStyle.m_nLabelFormat = nFormat;
        // The axis of the previous round gives up its reference before make() replaces the
        // pointer; in the first round there is none.
        if (m_poAxis)
            m_poAxis->unref();
        CGclAxis *poAxis = make(1, oStyle);
        // Both ends lie just under the largest float, about 3.4e38. A tick step is 2e36, so label
        // 1 stands for 3.02e38 and needs three significant digits to differ from label 0.
        poAxis->setRange(3.0e38f, 3.2e38f, false);
        poAxis->rebuild();
        EXPECT_STREQ("3e+38", poAxis->getLabelText(0));
        EXPECT_STREQ("3.2e+38", poAxis->getLabelText(10));
        for (int i = 1; i <= 10; ++i)
            EXPECT_STRNE(poAxis->getLabelText(i - 1), poAxis->getLabelText(i)) << "label " << i;
    }
}

TEST_F(GclAxisTest, IntervalCases)
{
    struct SCase {
        const char *szName;
        int nIntervals;
        bool bMajor;
        bool bMinor;
        int nSegments;
        int nUsedLabels;
    };
    // Segments are the axis line, then one more major tick than intervals, then six minor ticks
    // for each interval. Both kinds with 4 intervals give 1 + 5 + 24 = 30. Zero or negative
    // intervals leave the line alone.
    const SCase aCases[] = {
        {"30 intervals: 31 ticks, 25 labels", 30, true, false, 1 + 31, 25},
        {"minor ticks alone", 10, false, true, 1 + 10 * 6, 11},
        {"both kinds", 4, true, true, 1 + 5 + 4 * 6, 5},
        {"no interval: the line alone, no labels", 0, true, true, 1, 0},
        {"negative intervals", -3, true, true, 1, 0},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CGclAxisStyle oStyle;
        oStyle.m_nMajorIntervals = c.nIntervals;
        oStyle.m_bShowMajorTicks = c.bMajor;
        oStyle.m_bShowMinorTicks = c.bMinor;
        if (m_poAxis)
            m_poAxis->unref();
        CGclAxis *poAxis = make(0, oStyle);
        poAxis->setRange(0, 240, false);
        poAxis->rebuild();
        EXPECT_EQ(c.nSegments, segments(poAxis->getLineSet()));
        // Checks both sides at once: labels below the used count must have text, and the rest must
        // be empty.
        for (int i = 0; i < CGclAxis::kMaxLabels; ++i)
            EXPECT_EQ(i < c.nUsedLabels, *poAxis->getLabelText(i) != '\0') << "label " << i;
        // Beyond the label limit the labels no longer match the ticks: 30 intervals put ticks 8
        // units apart, but 25 labels divide the range 240 into 24 steps of 10.
        if (c.nIntervals == 30) {
            EXPECT_STREQ("10", poAxis->getLabelText(1));
            EXPECT_STREQ("240", poAxis->getLabelText(24));
            float x = 0, y = 0;
            labelCentre(24, x, y);
            EXPECT_NEAR(480.0f, x, 0.01f);
        }
        if (c.nIntervals == 10 && !c.bMajor) {
            // The minor ticks still span the whole axis.
            const SbVec3f *p = coords(poAxis->getLineSet())->point.getValues(0);
            EXPECT_FLOAT_EQ(20.0f, p[2][0]);
            // Segment 60 is the last of the 61, so its first point has index 120.
            EXPECT_FLOAT_EQ(480.0f, p[2 * 60][0]);
        }
    }
}

// A division count from a damaged settings file draws a bounded number of ticks that still
// span the whole axis, with labels from its minimum to its maximum.
TEST_F(GclAxisTest, HugeDivisionCountsDrawABoundedAxis)
{
    struct SCase {
        const char *szName;
        int nIntervals;
        int nMinor;
        bool bMajor;
        bool bMinor;
        int nSegments;
    };
    const int kMajor = CGclAxis::kMaxMajorIntervals;
    // The minor limit is shared out over the intervals: 10 intervals get kMaxMinorTicks / 10 each,
    // plus one tick to close the interval. In the third case the interval count is capped first,
    // and the share is worked out from kMajor.
    const SCase aCases[] = {
        {"two million major intervals", 2000000, 5, true, false, 1 + kMajor + 1},
        {"a hundred thousand minor ticks an interval", 10, 100000, false, true,
         1 + 10 * (CGclAxis::kMaxMinorTicks / 10 + 1)},
        {"half a million intervals with minor ticks", 500000, 5, true, true,
         1 + kMajor + 1 + kMajor * (CGclAxis::kMaxMinorTicks / kMajor + 1)},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CGclAxisStyle oStyle;
        oStyle.m_nMajorIntervals = c.nIntervals;
        oStyle.m_nMinorTicks = c.nMinor;
        oStyle.m_bShowMajorTicks = c.bMajor;
        oStyle.m_bShowMinorTicks = c.bMinor;
        if (m_poAxis)
            m_poAxis->unref();
        CGclAxis *poAxis = make(0, oStyle);
        poAxis->setRange(0, 240, false);
        poAxis->rebuild();
        const int nSegments = segments(poAxis->getLineSet());
        EXPECT_EQ(c.nSegments, nSegments);
        const SbVec3f *p = coords(poAxis->getLineSet())->point.getValues(0);
        EXPECT_FLOAT_EQ(20.0f, p[2][0]);
        // The last point of the last segment. Capping by cutting the loop short, and not by
        // widening the steps, would leave it before 480.
        EXPECT_FLOAT_EQ(480.0f, p[2 * nSegments - 1][0]) << "the last tick ends the axis";
        EXPECT_STREQ("0", poAxis->getLabelText(0));
        // With 10 intervals the last label is number 10; with the huge counts it is the last label
        // there is. Either way it must read the maximum.
        const int nLastLabel = std::min(c.nIntervals, CGclAxis::kMaxLabels - 1);
        EXPECT_STREQ("240", poAxis->getLabelText(nLastLabel));
    }
}

// The largest count an int holds: no count one past it, and no endless loop.
TEST_F(GclAxisTest, LargestDivisionCountDrawsTheCappedAxis)
{
    CGclAxisStyle oStyle;
    // At this value intervals + 1 overflows an int, and a loop running up to and including the
    // count would never end, so the cap has to come before either.
    oStyle.m_nMajorIntervals = std::numeric_limits<int>::max();
    oStyle.m_nMinorTicks = std::numeric_limits<int>::max();
    oStyle.m_bShowMinorTicks = true;
    CGclAxis *poAxis = make(1, oStyle);
    poAxis->setRange(0, 50, false);
    poAxis->rebuild();
    const int kMajor = CGclAxis::kMaxMajorIntervals;
    EXPECT_EQ(1 + kMajor + 1 + kMajor * (CGclAxis::kMaxMinorTicks / kMajor + 1),
              segments(poAxis->getLineSet()));
    EXPECT_STREQ("0", poAxis->getLabelText(0));
    EXPECT_STREQ("50", poAxis->getLabelText(CGclAxis::kMaxLabels - 1));
}

TEST_F(GclAxisTest, LabelTexts)
{
    struct SCase {
        const char *szName;
        int nFormat;
        float fMin;
        float fMax;
        int nIntervals;
        bool bZero;
        bool bReversed;
        int nLabel;
        const char *szText;
    };
    // A label's value is the minimum plus its share of the range: label 1 of two intervals on
    // [3600, 7200] is 5400 seconds, so 01:30:00. On [-50, 50] with 10 intervals label 5 is exactly
    // zero, the one the zero switch hides, and label 6 is 10.
    const SCase aCases[] = {
        {"clock time", 4, 3600, 7200, 2, true, false, 1, "01:30:00"},
        {"clock end", 4, 3600, 7200, 2, true, false, 2, "02:00:00"},
        {"milliseconds", 5, 0, 1.5f, 2, true, false, 1, "00:00:00.750"},
        {"zero label hidden", 0, -50, 50, 10, false, false, 5, ""},
        {"zero label neighbour kept", 0, -50, 50, 10, false, false, 6, "10"},
        {"zero label shown", 0, -50, 50, 10, true, false, 5, "0"},
        {"two decimals", 2, 0, 1, 4, true, false, 1, "0.25"},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CGclAxisStyle oStyle;
        oStyle.m_nLabelFormat = c.nFormat;
        oStyle.m_nMajorIntervals = c.nIntervals;
        oStyle.m_bShowZeroLabel = c.bZero;
        if (m_poAxis)
            m_poAxis->unref();
        CGclAxis *poAxis = make(0, oStyle);
        // Passing true rebuilds the axis within the call, so the texts can be read straight away.
        poAxis->setRange(c.fMin, c.fMax, true);
        EXPECT_STREQ(c.szText, poAxis->getLabelText(c.nLabel));
    }
}

// A reversed axis shows its maximum at its start; a vertical one right-aligns its labels.
TEST_F(GclAxisTest, ReversedAndVertical)
{
    CGclAxis *poAxis = make(0);
    poAxis->setReversed(true, false);
    poAxis->setRange(0, 100, true);
    float x = 0, y = 0;
    // Reversing moves the labels and not their numbering: label 10 still reads 100, but now sits
    // at x = 20 where label 0 would normally be.
    labelCentre(10, x, y);
    EXPECT_STREQ("100", poAxis->getLabelText(10));
    EXPECT_NEAR(20.0f, x, 0.01f);
    labelCentre(0, x, y);
    EXPECT_NEAR(480.0f, x, 0.01f);

    m_poAxis->unref();
    CGclAxisStyle oStyle;
    oStyle.m_nLabelSide = 0;
    poAxis = make(1, oStyle);
    poAxis->setRange(0, 100, true);
    // The right edge is shared by all labels: line at 20, gap 6, then the widest label's width.
    // The narrow "0" therefore starts further right than "100" but ends at the same x.
    const float fLargest = poAxis->getLargestLabelWidth();
    for (int i : {0, 10}) {
        float fX = 0, fY = 0, fZ = 0, w = 0, h = 0;
        poAxis->getLabel(i)->getPosition(fX, fY, fZ);
        CGfxShTextAligned::getSizeInPixels(poAxis->getLabel(i), &m_oOverlay, w, h, 250, 150);
        EXPECT_FLOAT_EQ(20.0f + 6.0f + fLargest, fX + w) << "label " << i;
    }
}

// Labels always fit their 24 characters; a number that a whole number or the decimals cannot
// hold is written with its exponent, and a time that cannot be converted reads 0.
TEST(GclAxisFormat, ExtremeValues)
{
    const float fInf = std::numeric_limits<float>::infinity();
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct SCase {
        const char *szName;
        float v;
        int nFormat;
        const char *szText;
    };
    // 2147483520 is the largest float below 2^31, the last that converts to a 32-bit int. 1e19f
    // has 19 digits, which with the point and three decimals make 23 characters and still fit,
    // while 1e38 would need 39 digits. A time of -1 second wraps to the end of the day.
    const SCase aCases[] = {
        {"NaN as int", fNaN, 0, "0"},
        {"+inf as int", fInf, 0, "inf"},
        {"-inf as int", -fInf, 7, "-inf"},
        {"1e38 as int", 1e38f, 0, "1e+38"},
        {"-1e10 as int", -1e10f, 0, "-1e+10"},
        {"largest int", 2147483520.0f, 0, "2147483520"},
        {"1e38 with 3 decimals", 1e38f, 3, "1e+38"},
        {"19 digits with 3 decimals fit", 1e19f, 3, "9999999980506447872.000"},
        {"NaN as time", fNaN, 4, "00:00:00"},
        {"inf as time", fInf, 5, "00:00:00.000"},
        {"1e38 as time", 1e38f, 4, "00:00:00"},
        {"negative time", -1.0f, 4, "23:59:59"},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        // One more than the label length, for the terminating null.
        char szBuffer[CGclAxis::kLabelChars + 1];
        CGclAxis::formatLabel(szBuffer, sizeof szBuffer, c.v, c.nFormat);
        EXPECT_STREQ(c.szText, szBuffer);
    }
}
} // namespace
