/*
 * Checks how a viewport turns its placement, given as fractions of the window, into a pixel
 * rectangle, and how that reaches Coin's scene manager, where the result is read back. A group
 * passes its own rectangle on to its children as their window region. The later tests cover who
 * shares a scene manager and its cache context. Nothing is drawn, so no OpenGL context is needed.
 */
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxVpMultiple.h"
#include "Graphics/GfxVpSingle.h"

#include <Inventor/SoSceneManager.h>
#include <Inventor/actions/SoGLRenderAction.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
class GfxViewport : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { initGfxLibrary(false); }
};

// Records the window regions it is given and answers refresh as told.
class CRegionRecordingViewport : public CGfxVpSingle
{
public:
    // Notes the call and still lets the base class do the layout, so a test can compare what the
    // group sent with what the child made of it.
    void setWindowRegion(int x, int y, int w, int h) override
    {
        m_vnRegions.push_back({x, y, w, h});
        CGfxVpSingle::setWindowRegion(x, y, w, h);
    }
    // Counts instead of drawing, which keeps updateGraphics usable without an OpenGL context.
    bool refresh(bool) override
    {
        ++m_nRefreshes;
        return false;
    }
    std::vector<std::vector<int>> m_vnRegions;
    int m_nRefreshes = 0;
};
} // namespace

TEST_F(GfxViewport, LayoutRoundsPixelSizesAndOffsets)
{
    struct SCase {
        const char *szName;
        CGfxSbNormRegion oPlacement;
        int nW, nH;
        float fPw, fPh, fOx, fOy;
    };
    // The second case is about rounding: the offset 0.25 * 101 = 25.25 becomes 25 and the width
    // 0.5 * 101 = 50.5 becomes 51.
    const SCase aCases[] = {
        {"fresh 500 x 500", {0, 0, 1, 1}, 500, 500, 500, 500, 0, 0},
        {"quarter to three quarters of 101", {0.25f, 0, 0.75f, 1}, 101, 100, 51, 100, 25, 0},
        {"upper right quarter", {0.5f, 0.5f, 1, 1}, 800, 600, 400, 300, 400, 300},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CGfxVpSingle oView;
        oView.setPlacement(c.oPlacement);
        oView.setWindowRegion(0, 0, c.nW, c.nH);
        EXPECT_EQ(c.fPw, oView.getWidth(0));
        EXPECT_EQ(c.fPh, oView.getHeight(0));
        float fX = -1, fY = -1;
        EXPECT_TRUE(oView.getOrigin(0, fX, fY));
        EXPECT_EQ(c.fOx, fX);
        EXPECT_EQ(c.fOy, fY);
        // Coin draws with the scene manager's region, so the rounded rectangle has to arrive there
        // too and not only in the viewport's own getters.
        const SbViewportRegion &oRegion = oView.getSceneManager()->getViewportRegion();
        EXPECT_EQ(short(c.fPw), oRegion.getViewportSizePixels()[0]);
        EXPECT_EQ(short(c.fOx), oRegion.getViewportOriginPixels()[0]);
    }
    CGfxVpSingle oView;
    float fX = 1, fY = 1;
    // In getOrigin true means success, unlike in most setters here. A wrong index zeroes the
    // outputs, and getWidth answers it with -1.
    EXPECT_FALSE(oView.getOrigin(2, fX, fY));
    EXPECT_EQ(0.0f, fX);
    EXPECT_EQ(-1.0f, oView.getWidth(3));
}

TEST_F(GfxViewport, ZeroSizeChangesNothing)
{
    CGfxVpSingle oView;
    oView.setWindowRegion(0, 0, 300, 200);
    // A region with either side 0 is dropped whole: the offset of 10 is not taken over either, as
    // m_x0 shows.
    oView.setWindowRegion(10, 10, 0, 50);
    oView.setWindowRegion(10, 10, 50, 0);
    EXPECT_EQ(300.0f, oView.getWidth(0));
    EXPECT_EQ(200.0f, oView.getHeight(0));
    EXPECT_EQ(0u, oView.getWindowRegion().m_x0);
    EXPECT_EQ(300, oView.getSceneManager()->getViewportRegion().getViewportSizePixels()[0]);
}

TEST_F(GfxViewport, KeepRulesHoldPixelsOnResize)
{
    struct SCase {
        const char *szName;
        // Names the corner that holds still while a kept size is measured from it: 0 is lower
        // left, 3 upper right.
        int nAnchor;
        bool bPos, bWidth, bHeight;
        float fX0, fY0, fX1, fY1; // placement after 400x400 -> 800x200
    };
    // The placement starts as pixels 100 to 200 on both axes. After the resize 100 pixels are 100
    // / 800 = 0.125 of the width and 100 / 200 = 0.5 of the height. Keeping the width therefore
    // ends at 0.25 + 0.125 = 0.375. With the upper right corner fixed, the top stays at 0.5 and
    // the bottom drops to 0.5 - 0.5 = 0.
    const SCase aCases[] = {
        {"scales by default", 0, false, false, false, 0.25f, 0.25f, 0.5f, 0.5f},
        {"lower left keeps width", 0, false, true, false, 0.25f, 0.25f, 0.375f, 0.5f},
        {"lower left keeps all", 0, true, true, true, 0.125f, 0.5f, 0.25f, 1.0f},
        {"upper right keeps height", 3, false, false, true, 0.25f, 0.0f, 0.5f, 0.5f},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CGfxVpSingle oView;
        oView.setPlacement(CGfxSbNormRegion(0.25f, 0.25f, 0.5f, 0.5f));
        // Fixes the pixel sizes that the rules then hold, so it has to come before the resize.
        oView.setWindowRegion(0, 0, 400, 400);
        oView.setAnchorCorner(c.nAnchor);
        oView.setKeepPixelPosition(c.bPos);
        oView.setKeepPixelWidth(c.bWidth);
        oView.setKeepPixelHeight(c.bHeight);
        oView.setWindowRegion(0, 0, 800, 200);
        const CGfxSbNormRegion &p = oView.getPlacement();
        EXPECT_FLOAT_EQ(c.fX0, p.m_x0);
        EXPECT_FLOAT_EQ(c.fY0, p.m_y0);
        EXPECT_FLOAT_EQ(c.fX1, p.m_x1);
        EXPECT_FLOAT_EQ(c.fY1, p.m_y1);
    }
}

TEST_F(GfxViewport, GroupLaysChildrenOutInItsRectangle)
{
    CGfxVpMultiple oGroup;
    // A group without children has nothing to update and says false.
    EXPECT_FALSE(oGroup.updateGraphics());
    CRegionRecordingViewport oA, oB;
    // The return value is the number of children after adding.
    EXPECT_EQ(1u, oGroup.addViewport(&oA));
    EXPECT_EQ(2u, oGroup.addViewport(&oB));
    EXPECT_TRUE(oA.isSubViewport());
    oGroup.setPlacement(CGfxSbNormRegion(0.5f, 0, 1, 1));
    oGroup.setWindowRegion(0, 0, 800, 600);
    for (CRegionRecordingViewport *poChild : {&oA, &oB}) {
        // Exactly one region each: adding the children and placing the group sent them nothing.
        // Both get the whole right half, so children of a group lie on top of each other unless
        // their own placements differ.
        ASSERT_EQ(1u, poChild->m_vnRegions.size());
        EXPECT_EQ((std::vector<int>{400, 0, 400, 600}), poChild->m_vnRegions[0]);
    }
    EXPECT_EQ(400, oA.getSceneManager()->getViewportRegion().getViewportOriginPixels()[0]);
    EXPECT_TRUE(oGroup.updateGraphics());
    EXPECT_EQ(1, oA.m_nRefreshes);
    EXPECT_EQ(1, oB.m_nRefreshes);

    CGfxVpMultiple oSame;
    oSame.addViewport(&oA);
    // Groups compare by their children. oSame never gets a placement or a window region and still
    // equals oGroup once both children are in.
    EXPECT_TRUE(oSame != oGroup);
    oSame.addViewport(&oB);
    EXPECT_TRUE(oSame == oGroup);
}

TEST_F(GfxViewport, TransparencyCodesMapOntoCoin)
{
    CGfxVpSingle oView;
    EXPECT_FALSE(oView.setTransparencyType(4));
    EXPECT_EQ(SoGLRenderAction::SORTED_OBJECT_SORTED_TRIANGLE_ADD,
              oView.getSceneManager()->getGLRenderAction()->getTransparencyType());
    // Codes outside the table are refused and leave the earlier choice in force, as the 4 read
    // back below shows.
    EXPECT_TRUE(oView.setTransparencyType(9));
    EXPECT_TRUE(oView.setTransparencyType(-1));
    int nCode = -1;
    EXPECT_FALSE(oView.getTransparencyType(nCode));
    EXPECT_EQ(4, nCode);
}

// Shared managers are held by every sharer and released with the last one, so rebuilt
// docks leak nothing and a survivor never draws through a freed manager.
TEST_F(GfxViewport, SharedSceneManagerOutlivesTheFirstHolder)
{
    // On the heap, so that it can be destroyed while oSecond is still in use.
    auto poFirst = std::make_unique<CGfxVpSingle>();
    CGfxVpSingle oSecond;
    EXPECT_TRUE(oSecond != *poFirst);
    oSecond.shareSceneManager(poFirst.get());
    // Viewports compare equal when they hold the same scene manager, and the cache context comes
    // along with it.
    EXPECT_TRUE(oSecond == *poFirst);
    EXPECT_EQ(poFirst->getCacheContext(), oSecond.getCacheContext());
    poFirst.reset();
    // Laying out writes into the shared manager, so reading the 64 back shows that it outlived its
    // first holder.
    oSecond.setWindowRegion(0, 0, 64, 32);
    EXPECT_EQ(64, oSecond.getSceneManager()->getViewportRegion().getViewportSizePixels()[0]);
}

TEST_F(GfxViewport, EachViewportHasItsOwnCacheContext)
{
    CGfxVpSingle oA, oB;
    // Coin files display lists and textures under this number. Two viewports with the same one
    // could use each other's lists in an OpenGL context that does not have them.
    EXPECT_NE(oA.getCacheContext(), oB.getCacheContext());
    // Coin reads the number from the render action, so it has to be set there as well.
    EXPECT_EQ(oA.getCacheContext(), oA.getSceneManager()->getGLRenderAction()->getCacheContext());
}
