/*
 * Checks the outline nodes alone and then the viewer calls that drive them. A begin call puts an
 * outline kit into the overlay, a move call feeds it the current position and an end call takes it
 * out; a move without a begin fails. The rubber band turns the scene pass off while it is active,
 * whereas the zoom box leaves it on. The overlay's child count shows whether an old outline was
 * left behind.
 */
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxSoXOR.h"
#include "Graphics/GfxVwFullViewer.h"
#include "GfxSceneProbes.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

namespace {
class GfxRubberBand : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { initGfxLibrary(false); }

    void SetUp() override
    {
        // The view is 2 units high over 200 pixels and centred on the origin, so pixel p lies at
        // (p - 100) / 100 in the world. The pixel tests below depend on these numbers.
        m_oViewer.setWindowRegion(0, 0, 200, 200);
        m_oViewer.setCameraType(1);
        m_oViewer.setCameraHeight(1, 2.0f);
        m_oViewer.setCameraPosition(1, 0.0f, 0.0f, 10.0f);
    }

    int overlayCount() const { return m_oViewer.getOverlayRoot()->getNumChildren(); }

    CGfxVwFullViewer m_oViewer;
};

} // namespace

TEST_F(GfxRubberBand, OutlineNodesKeepTheirShape)
{
    auto *poLine = new CGfxSoXORLine;
    // A Coin node starts with a count of zero and is deleted by its last unref, so the test takes
    // a reference of its own.
    poLine->ref();
    float aPoints[150][2];
    for (int i = 0; i < 150; ++i) {
        aPoints[i][0] = float(i);
        aPoints[i][1] = float(-i);
    }
    poLine->setPoints(aPoints, 150);
    // The node keeps the first 100 of the 150 points. The last one kept is (99, -99), which sets
    // the far corner of the box below.
    EXPECT_EQ(100u, poLine->getNumPoints());
    poLine->m_clDepthToDraw = 3.0f;
    SbBox3f oBox = gfxBoxOf(poLine);
    EXPECT_EQ(SbVec3f(0, -99, 3), oBox.getMin());
    EXPECT_EQ(SbVec3f(99, 0, 3), oBox.getMax());
    poLine->unref();

    auto *poRect = new CGfxSoXORRect;
    poRect->ref();
    // The corners come in reverse order; the box must still have its minimum below its maximum.
    poRect->setRect(5, 4, -1, -2);
    oBox = gfxBoxOf(poRect);
    EXPECT_EQ(SbVec3f(-1, -2, 0), oBox.getMin());
    EXPECT_EQ(SbVec3f(5, 4, 0), oBox.getMax());
    poRect->unref();
}

TEST_F(GfxRubberBand, RubberBandSwitchesThePasses)
{
    EXPECT_TRUE(m_oViewer.moveRubberBand(1, 1));
    EXPECT_FALSE(m_oViewer.beginRubberBandLineAtPixel(100, 100));
    EXPECT_FALSE(m_oViewer.isScenePass());
    EXPECT_TRUE(m_oViewer.isOverlayPass());
    CGfxShShape *poKit = m_oViewer.getRubberBandKit();
    ASSERT_NE(nullptr, poKit);
    bool bVisible = true;
    poKit->isVisible(bVisible);
    // The band starts hidden and shows up with the first move, which gives it its second point.
    EXPECT_FALSE(bVisible);
    std::uint16_t nPattern = 0;
    poKit->getLinePattern(nPattern);
    EXPECT_EQ(0xAAAA, nPattern);
    auto *poNode = static_cast<CGfxShXORLine *>(poKit)->getShapeNode();
    // With the camera at z = 10 this is 9 * 0.999 = 8.991, between the camera and the plane z = 0.
    EXPECT_FLOAT_EQ((10.0f - 1.0f) * 0.999f, poNode->m_clDepthToDraw.getValue());
    EXPECT_FALSE(m_oViewer.moveRubberBandToPixel(150, 100));
    poKit->isVisible(bVisible);
    EXPECT_TRUE(bVisible);
    EXPECT_EQ(2u, poNode->getNumPoints());
    // The viewer lets go of the kit here, so poKit and poNode are not used afterwards.
    m_oViewer.endRubberBand();
    EXPECT_EQ(nullptr, m_oViewer.getRubberBandKit());
    EXPECT_EQ(0, overlayCount());
    EXPECT_TRUE(m_oViewer.isScenePass());
    EXPECT_FALSE(m_oViewer.isOverlayPass());
}

TEST_F(GfxRubberBand, ZoomBoxDrawsOverTheScene)
{
    EXPECT_TRUE(m_oViewer.moveZoomBox(10, 10));
    EXPECT_EQ(0, overlayCount());
    m_oViewer.beginZoomBox(100, 100);
    EXPECT_TRUE(m_oViewer.isScenePass());
    EXPECT_TRUE(m_oViewer.isOverlayPass());
    EXPECT_FALSE(m_oViewer.moveZoomBox(150, 50));
    // The starting values differ from the expected ones, so a getRect that wrote nothing would
    // fail.
    float fX0 = 9, fY0 = 9, fX1 = 0, fY1 = 0;
    static_cast<CGfxShXORRect *>(m_oViewer.getZoomBoxKit())
        ->getShapeNode()
        ->getRect(fX0, fY0, fX1, fY1);
    // Pixel (100, 100) is the world origin and (150, 50) is (0.5, -0.5): pixel rows count upwards.
    // The tolerance absorbs rounding in the pixel-to-world step.
    EXPECT_NEAR(0.0f, fX0, 1e-5);
    EXPECT_NEAR(0.5f, fX1, 1e-5);
    EXPECT_NEAR(-0.5f, fY1, 1e-5);
    m_oViewer.endZoomBox();
    EXPECT_EQ(0, overlayCount());
    EXPECT_FALSE(m_oViewer.isOverlayPass());
}

// A second band or box takes the place of the first one in the overlay: no ghost outline.
TEST_F(GfxRubberBand, NewOutlineReplacesTheOld)
{
    m_oViewer.beginRubberBandLine(0, 0);
    m_oViewer.moveRubberBand(0.5f, 0.5f);
    m_oViewer.beginRubberBandVertex(0, 0, 1, 1);
    EXPECT_EQ(1, overlayCount());
    m_oViewer.beginZoomBox(10, 10);
    m_oViewer.beginZoomBox(20, 20);
    // Band and box are kept apart, one child each; the second box has replaced only the first box.
    EXPECT_EQ(2, overlayCount());
    m_oViewer.moveRubberBand(0.5f, 0.0f);
    // The vertex band has two fixed ends, and the moving point makes the third.
    EXPECT_EQ(
        3u,
        static_cast<CGfxShXORLine *>(m_oViewer.getRubberBandKit())->getShapeNode()->getNumPoints());
    m_oViewer.endRubberBand();
    m_oViewer.endZoomBox();
    EXPECT_EQ(0, overlayCount());
}
