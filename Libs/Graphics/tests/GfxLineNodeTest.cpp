/*
 * Checks the line nodes from colour choice to picking. The colour rule is a plain function and is
 * tested without a scene; the other tests build a node, feed it points and read the result back
 * through a probe or a viewer. Depth settings act on what is drawn and boxed, not on the stored
 * values. Two tests only pass a node type and its points to shared templates, which hold the
 * expectations.
 */
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxSbHSVColorMap.h"
#include "Graphics/GfxShShape.h"
#include "Graphics/GfxSoFlagLine.h"
#include "Graphics/GfxVwViewer.h"
#include "GfxLineNodeCases.h"
#include "GfxSceneProbes.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>

#include <gtest/gtest.h>

namespace {
class GfxLineNode : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { initGfxLibrary(false); }
};

} // namespace

TEST_F(GfxLineNode, PointColourRule)
{
    // Flag 3 is listed twice and its first entry is switched off by the trailing 0, so the red
    // result proves that the lookup skips a disabled entry and goes on. The -128 entry is enabled
    // and green, yet must lose to the selection colour.
    const SGfxSoFlagColor aTable[]
        = {{-128, 0x00FF00FFu, 1}, {3, 0x0000FFFFu, 0}, {3, 0xFF0000FFu, 1}};
    CGfxSbHSVColorMap oMap;
    float fR = 0, fG = 0, fB = 0;
    // The map's own answer for 0.5 becomes the expected colour, so the cases hold whatever colours
    // the map starts with.
    oMap.getColor(0.5f, fR, fG, fB, false);
    struct SCase {
        const char *szName;
        bool bShowFlags;
        std::int8_t nFlag;
        bool bByValue;
        SbColor oExpected;
    };
    const SbColor oBase(0.5f, 0, 0.5f);
    const SbColor oSelected(1, 1, 0);
    // With flags shown the order is selection, enabled table entry, map, base. With flags hidden
    // the table is passed over: flag 3 then gives the base colour and not its red.
    const SCase aCases[] = {
        {"0x80 is selected even with a -128 entry", true, std::int8_t(-128), false, oSelected},
        {"first enabled entry wins", true, 3, false, SbColor(1, 0, 0)},
        {"unlisted flag falls to the map", true, 5, true, SbColor(fR, fG, fB)},
        {"unlisted flag without map is base", true, 5, false, oBase},
        {"flags hidden: the map", false, std::int8_t(-1), true, SbColor(fR, fG, fB)},
        {"nothing: base", false, 3, false, oBase},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        SGfxPointColorInput oIn;
        oIn.bShowFlags = c.bShowFlags;
        oIn.nFlag = c.nFlag;
        oIn.pFlagColors = aTable;
        oIn.nNumFlags = 3;
        oIn.bColorByValue = c.bByValue;
        oIn.poColorMap = &oMap;
        oIn.fValue = 0.5f;
        oIn.oBase = oBase;
        oIn.oSelected = oSelected;
        EXPECT_EQ(c.oExpected, gfxPointColor(oIn));
    }
}

TEST_F(GfxLineNode, BoxesCoverTheDrawnPoints)
{
    SGfxRef<CGfxSoLine3f> oLine;
    EXPECT_FALSE(oLine.po->m_clShowFlags.getValue());
    // A node without points reports a box at the origin, not an empty box.
    SbBox3f oBox = gfxBoxOf(oLine.po);
    EXPECT_EQ(SbVec3f(0, 0, 0), oBox.getMin());
    EXPECT_EQ(SbVec3f(0, 0, 0), oBox.getMax());

    const SGfxSbPoint3f aPoints[] = {{1, 2, 3}, {-1, 5, 1}};
    oLine.po->setPoints(aPoints, 2);
    // Both settings touch z alone: 3 becomes -6 and 1 becomes -2, so the deeper point now supplies
    // the minimum.
    oLine.po->m_bNegateDepth = true;
    oLine.po->m_fDepthScale = 2.0f;
    oBox = gfxBoxOf(oLine.po);
    EXPECT_EQ(SbVec3f(-1, 2, -6), oBox.getMin());
    EXPECT_EQ(SbVec3f(1, 5, -2), oBox.getMax());
    // The value is still the raw 3, so colouring by value does not shift with the depth scale or
    // its sign.
    EXPECT_EQ(3.0f, oLine.po->getPointValue(0));

    SGfxRef<CGfxSoLine25f> oFlat;
    const SGfxSbPoint2f aFlat[] = {{0, 0}, {4, 1}};
    oFlat.po->setPoints(aFlat, 2);
    // These points carry no z; the node's own depth supplies it.
    oFlat.po->m_fDepth = 7.0f;
    EXPECT_EQ(SbVec3f(4, 1, 7), gfxBoxOf(oFlat.po).getMax());
}

TEST_F(GfxLineNode, NullArrayWithACountIsEmpty)
{
    // The count is large on purpose: code that trusted it would read through the null pointer.
    gfxExpectNullArrayIsNoData<CGfxSoFlagLine2f>(1000);
}

TEST_F(GfxLineNode, PrimitivesFollowDrawModeAndPickPoints)
{
    const SGfxSbFlagPoint2f aPoints[] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}};
    gfxExpectPrimitivesFollowDrawModeAndPickPoints<CGfxSoFlagLine2f>(aPoints);
}

TEST_F(GfxLineNode, PickReportsThePointIndex)
{
    CGfxVwViewer oViewer;
    oViewer.setWindowRegion(0, 0, 200, 200);
    // A height of 2 over 200 pixels makes 100 pixels per unit around the centre, so pixel 150 is
    // (150 - 100) / 100 = 0.5 on both axes, right on the third point.
    oViewer.setCameraHeight(1, 2.0f);
    oViewer.setCameraPosition(1, 0, 0, 10);
    auto *poShape = new CGfxShShape;
    auto *poLine = new CGfxSoLine2f;
    const SGfxSbPoint2f aPoints[] = {{-0.5f, 0}, {0, 0}, {0.5f, 0.5f}};
    poLine->setPoints(aPoints, 3);
    poShape->setPart("shape", poLine);
    // A new shape is not pickable until told so.
    poShape->setPickable(true);
    oViewer.addNode(poShape);
    CGfxSbPickedShape oPicked;
    oViewer.pick(oPicked, 150, 150, 3.0f);
    EXPECT_EQ(poShape, oPicked.m_poShape);
    // The index counts points from zero, so the third point is 2.
    EXPECT_EQ(2, oPicked.m_nCoordIndex);
    // The same result object is used again, so the null below also proves that a miss clears the
    // earlier hit.
    poLine->setPoints(nullptr, 3);
    oViewer.pick(oPicked, 150, 150, 3.0f);
    EXPECT_EQ(nullptr, oPicked.m_poShape);
}
