/*
 * Tests line nodes that store integer points, and the kits around them. A node keeps points and an
 * origin as integers and subtracts before it converts to float, which keeps small differences
 * exact far from zero; results beyond the int range saturate. Colours come from a flag table, a
 * value map or the node's own colour field, in that order of preference. The kits pass origin and
 * draw mode on to their node, and their setters return true when they refuse.
 */
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxSbHSVColorMap.h"
#include "Graphics/GfxShIntLine.h"
#include "Graphics/GfxSoFlagLine.h"
#include "GfxLineNodeCases.h"
#include "GfxSceneProbes.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/nodes/SoTransform.h>

#include <gtest/gtest.h>

#include <limits>

namespace {
class GfxIntLine : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { initGfxLibrary(false); }
};

} // namespace

// The types are registered under their names but cannot be created through SoType; code has to
// construct the C++ class directly, as the SGfxRef below does.
TEST_F(GfxIntLine, NodesAreShapesWithoutAFactory)
{
    for (const char *szName :
         {"CGfxSoLine2i", "CGfxSoLine3i", "CGfxSoFlagLine2i", "CGfxSoFlagLine3i"}) {
        SCOPED_TRACE(szName);
        const SoType oType = SoType::fromName(szName);
        ASSERT_FALSE(oType.isBad());
        EXPECT_EQ(SoShape::getClassTypeId(), oType.getParent());
        EXPECT_FALSE(oType.canCreateInstance());
    }
    SGfxRef<CGfxSoFlagLine3i> oLine;
    EXPECT_FALSE(oLine.po->m_clShowFlags.getValue());
    EXPECT_EQ(SbColor(0.5f, 0, 0.5f), oLine.po->m_clColor.getValue());
    EXPECT_EQ(SbColor(1, 1, 0), oLine.po->m_clSelectedColor.getValue());
    // Looking the field up by name proves that it is registered with Inventor and not just a C++
    // member.
    EXPECT_NE(nullptr, oLine.po->getField("m_clNumFlags"));
    EXPECT_EQ(1, oLine.po->m_nPickPoints);
    EXPECT_EQ(1, oLine.po->m_nDepthScale);
}

// The origin is subtracted in integers, so far-off projected points stay exact.
TEST_F(GfxIntLine, OriginIsSubtractedBeforeConversion)
{
    SGfxRef<CGfxSoLine2i> oLine;
    const SGfxSbPoint2i aPoints[] = {{1001, 2002}, {1000, 2000}};
    oLine.po->setPoints(aPoints, 2);
    oLine.po->setOrigin(1000, 2000);
    EXPECT_EQ(1, oLine.po->getPointX(0));
    EXPECT_EQ(2, oLine.po->getPointY(0));
    EXPECT_EQ(SbVec3f(1, 2, 0), gfxBoxOf(oLine.po).getMax());

    SGfxRef<CGfxSoFlagLine3i> oFar;
    // Near 123456789 neighbouring floats are 8 apart, so these two x values would become equal if
    // they were converted before the subtraction.
    const SGfxSbFlagPoint3i aFar[] = {{123456789, -98765432, 40, 0}, {123456790, -98765431, 10, 0}};
    oFar.po->setPoints(aFar, 2);
    oFar.po->setOrigin(123456789, -98765432);
    // Depth is scaled and then negated in the geometry: 40 becomes -120 and 10 becomes -30.
    // getPointValue still returns the raw 40.
    oFar.po->m_bNegateDepth = true;
    oFar.po->m_nDepthScale = 3;
    EXPECT_EQ(SbVec3f(0, 0, -120), gfxBoxOf(oFar.po).getMin());
    EXPECT_EQ(SbVec3f(1, 1, -30), gfxBoxOf(oFar.po).getMax());
    EXPECT_EQ(40, oFar.po->getPointValue(0));

    // Differences beyond the int range saturate instead of wrapping.
    const SGfxSbFlagPoint3i aExtreme[] = {
        {std::numeric_limits<std::int32_t>::max(), 0, std::numeric_limits<std::int32_t>::min(), 0}};
    // Taking the origin -10 from the largest int would overflow, and so would negating the
    // smallest one, whose positive counterpart does not exist in 32 bits.
    oFar.po->setPoints(aExtreme, 1);
    oFar.po->setOrigin(-10, 0);
    EXPECT_EQ(std::numeric_limits<int>::max(), oFar.po->getPointX(0));
    EXPECT_EQ(std::numeric_limits<int>::max(), oFar.po->getPointZ(0));
}

TEST_F(GfxIntLine, EmptyOrNullArraysAreNoData) { gfxExpectNullArrayIsNoData<CGfxSoFlagLine2i>(50); }

TEST_F(GfxIntLine, PrimitivesFollowDrawModeAndPickPoints)
{
    const SGfxSbPoint3i aPoints[] = {{0, 0, 0}, {5, 0, 1}, {9, 3, 2}};
    gfxExpectPrimitivesFollowDrawModeAndPickPoints<CGfxSoLine3i>(aPoints);
}

// Nodes with flags colour by flag first; the plain ones only by value or material.
TEST_F(GfxIntLine, ColourRuleFollowsTheFlags)
{
    const SGfxSoFlagColor aTable[] = {{4, 0xFF0000FFu, 1}};
    CGfxSbHSVColorMap oMap;
    // The expected colour for value 500 is taken from the same map instead of being written out,
    // so the test does not depend on the map's range.
    float fR = 0, fG = 0, fB = 0;
    oMap.getColor(500.0f, fR, fG, fB, false);

    SGfxRef<CGfxSoFlagLine3i> oFlagged;
    // Flag 4 is in the table and gives its red. Flag -100 gives (1, 1, 0), the default of
    // m_clSelectedColor. Flag 9 is not in the table, so the point falls back to the colour of its
    // value.
    const SGfxSbFlagPoint3i aFlagged[]
        = {{0, 0, 500, 4}, {0, 0, 500, std::int8_t(-100)}, {0, 0, 500, 9}};
    oFlagged.po->setPoints(aFlagged, 3);
    oFlagged.po->m_pFlagColors = aTable;
    oFlagged.po->m_clNumFlags = 1;
    oFlagged.po->m_clShowFlags = TRUE;
    oFlagged.po->m_poColorMap = &oMap;
    oFlagged.po->m_nColorByValue = 1;
    EXPECT_EQ(SbColor(1, 0, 0), oFlagged.po->pointColor(0));
    EXPECT_EQ(SbColor(1, 1, 0), oFlagged.po->pointColor(1));
    EXPECT_EQ(SbColor(fR, fG, fB), oFlagged.po->pointColor(2));

    SGfxRef<CGfxSoLine3i> oPlain;
    const SGfxSbPoint3i aPlain[] = {{0, 0, 500}};
    oPlain.po->setPoints(aPlain, 1);
    // These points carry no flag, so turning flags on must change nothing and the node's own
    // colour is used until a map is set.
    oPlain.po->m_clShowFlags = TRUE;
    EXPECT_EQ(oPlain.po->m_clColor.getValue(), oPlain.po->pointColor(0));
    oPlain.po->m_poColorMap = &oMap;
    oPlain.po->m_nColorByValue = 1;
    EXPECT_EQ(SbColor(fR, fG, fB), oPlain.po->pointColor(0));
}

// The kit places itself absolutely and hands the node the truncated origin.
TEST_F(GfxIntLine, KitPassesTheTruncatedOrigin)
{
    SGfxRef<CGfxShLine2i> oKit;
    EXPECT_FALSE(oKit.po->isOriginRelative());
    EXPECT_FALSE(oKit.po->setPosition(5.0f, 6.0f, 0.0f));
    // Truncation goes towards zero: -3.7 becomes -3, where rounding down would give -4. The
    // translation checked below stays at the position that was set, without the origin added.
    EXPECT_FALSE(oKit.po->setOrigin(10.9, -3.7));
    EXPECT_EQ(10, oKit.po->getShapeNode()->m_nOriginX);
    EXPECT_EQ(-3, oKit.po->getShapeNode()->m_nOriginY);
    auto *poTransform = static_cast<SoTransform *>(oKit.po->getPart("transform", TRUE));
    EXPECT_EQ(SbVec3f(5, 6, 0), poTransform->translation.getValue());

    SGfxRef<CGfxShFlagLine3i> oFlag;
    // Converting a double outside the int range is undefined in C++, so the kit has to clamp the
    // origin to the limits first.
    EXPECT_FALSE(oFlag.po->setOrigin(1e12, -1e12));
    EXPECT_EQ(std::numeric_limits<int>::max(), oFlag.po->getShapeNode()->m_nOriginX);
    EXPECT_EQ(std::numeric_limits<int>::min(), oFlag.po->getShapeNode()->m_nOriginY);
}

TEST_F(GfxIntLine, KitFillModeIsTheDrawMode)
{
    SGfxRef<CGfxShFlagLine2i> oKit;
    EXPECT_EQ(SoType::fromName("CGfxShFlagLine2i"), oKit.po->getTypeId());
    EXPECT_FALSE(oKit.po->setFillMode(1));
    EXPECT_EQ(1, oKit.po->getShapeNode()->m_nDrawMode);
    // A draw mode above the fill modes is stored as it is but reads back as fill mode 2. The
    // refused setFillMode(3) then leaves the stored 5 alone.
    oKit.po->setDrawMode(5);
    int nMode = -1;
    oKit.po->getFillMode(nMode);
    EXPECT_EQ(2, nMode);
    EXPECT_TRUE(oKit.po->setFillMode(3));
    EXPECT_EQ(5, oKit.po->getShapeNode()->m_nDrawMode);
}
