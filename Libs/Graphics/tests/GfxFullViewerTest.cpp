/*
 * Drives CGfxVwFullViewer, its overlays and a sharer of its scene manager through public calls,
 * then reads camera and state back through getters that fill reference arguments. No image is
 * compared. Setters and navigation steps return true when they refuse, so EXPECT_FALSE around such
 * a call means that it worked. Tests on m_oViewer start from the fixture's orthographic camera,
 * whose round numbers let the expected positions be worked out by hand.
 */
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShShape.h"
#include "Graphics/GfxVwFullViewer.h"
#include "Graphics/GfxVwPixelOverlay.h"

#include <Inventor/SbLinear.h>
#include <Inventor/SoSceneManager.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoCube.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {
class GfxFullViewer : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { initGfxLibrary(false); }

    // The window is 200 x 100 pixels and the view 2 world units high, so it is 4 units wide and 50
    // pixels make one unit on both axes. The expected numbers of the pan and zoom tests depend on
    // this.
    void SetUp() override
    {
        m_oViewer.setWindowRegion(0, 0, 200, 100);
        m_oViewer.setCameraType(1);
        m_oViewer.setCameraHeight(1, 2.0f);
        m_oViewer.setCameraPosition(1, 0.0f, 0.0f, 10.0f);
    }

    // Compares x and y only; a test that cares about z has to read it itself.
    void expectPosition(float fX, float fY)
    {
        float fCx = 0, fCy = 0, fCz = 0;
        m_oViewer.getCurrentCameraPosition(fCx, fCy, fCz);
        EXPECT_NEAR(fX, fCx, 1e-5);
        EXPECT_NEAR(fY, fCy, 1e-5);
    }

    // Height of the camera in use: world units for the orthographic camera, an angle in radians
    // for the perspective one.
    float height()
    {
        float fHeight = 0;
        m_oViewer.getCameraHeight(m_oViewer.getCameraType(), fHeight);
        return fHeight;
    }

    CGfxVwFullViewer m_oViewer;
};
} // namespace

TEST_F(GfxFullViewer, StartsWithItsStateApplied)
{
    CGfxVwFullViewer oFresh;
    EXPECT_EQ(0, oFresh.getCameraType());
    CGfxVwOverlay oOverlay;
    EXPECT_EQ(1, oOverlay.getCameraType());
    // An overlay keeps the colours already drawn beneath it but clears depth, so that older
    // geometry does not hide it.
    EXPECT_FALSE(oOverlay.getClearColor());
    EXPECT_TRUE(oOverlay.getClearDepth());

    // The variables start at values the getters should not return, so a getter that writes nothing
    // is noticed.
    int nCode = -1;
    EXPECT_TRUE(oFresh.setLightPosition(12));
    oFresh.getLightPosition(nCode);
    EXPECT_EQ(0, nCode);
    EXPECT_FALSE(oFresh.setLightPosition(7));
    float fX = 0, fY = 0, fZ = 0;
    oFresh.getLightDirection(0, fX, fY, fZ);
    EXPECT_EQ(SbVec3f(1, -1, 1), SbVec3f(fX, fY, fZ));

    oFresh.setComplexityValue(0.8f);
    float fValue = 0;
    oFresh.getComplexityValue(fValue);
    EXPECT_EQ(0.8f, fValue);
    oFresh.setZAxisMode(1);
    oFresh.setModelScale(2, 2, 3);
    oFresh.getModelScale(fX, fY, fZ);
    EXPECT_EQ(3.0f, fZ);
    bool bOn = true;
    EXPECT_FALSE(oFresh.isClipPlaneOn(0, bOn));
    EXPECT_FALSE(bOn);
    oFresh.getClipPlane(2, fValue);
    EXPECT_EQ(-1.0f, fValue);
    EXPECT_TRUE(oFresh.setClipPlane(6, 0.0f));
    std::uint32_t nPacked = 0;
    oFresh.getHighlightColor(nPacked);
    EXPECT_EQ(0xFFFF0000u, nPacked);
    oFresh.getRubberBandColor(nPacked);
    EXPECT_EQ(0xA6A6A600u, nPacked);
}

TEST_F(GfxFullViewer, RenderActionKeepsTheTransparency)
{
    EXPECT_FALSE(m_oViewer.setTransparencyType(5));
    EXPECT_FALSE(m_oViewer.setRenderActionType(2));
    int nCode = -1;
    m_oViewer.getTransparencyType(nCode);
    EXPECT_EQ(5, nCode);
    EXPECT_TRUE(m_oViewer.setRenderActionType(4));
    m_oViewer.getRenderActionType(nCode);
    EXPECT_EQ(2, nCode);
}

TEST_F(GfxFullViewer, InteractiveDrawRestoresTheDrawStyle)
{
    m_oViewer.setDrawStyle(0);
    m_oViewer.setInteractiveDraw(true);
    m_oViewer.setInteractiveDraw(false);
    EXPECT_FALSE(m_oViewer.isInteractiveDraw());
    int nStyle = -1;
    m_oViewer.getDrawStyle(nStyle);
    EXPECT_EQ(0, nStyle);
}

TEST_F(GfxFullViewer, SelectionModes)
{
    auto *poA = new CGfxShShape;
    auto *poB = new CGfxShShape;
    m_oViewer.addNode(poA);
    m_oViewer.addNode(poB);
    // The starting mode replaces the selection, mode 2 adds to it and mode 3 toggles, which is why
    // selecting A again under mode 3 takes it out.
    m_oViewer.selectNode(poA);
    m_oViewer.selectNode(poB);
    EXPECT_FALSE(m_oViewer.isSelected(poA));
    EXPECT_TRUE(m_oViewer.isSelected(poB));
    m_oViewer.setSelectionMode(2);
    m_oViewer.selectNode(poA);
    m_oViewer.selectNode(poA);
    EXPECT_TRUE(m_oViewer.isSelected(poA));
    EXPECT_TRUE(m_oViewer.isSelected(poB));
    m_oViewer.setSelectionMode(3);
    m_oViewer.selectNode(poA);
    EXPECT_FALSE(m_oViewer.isSelected(poA));
    m_oViewer.deselectAll();
    EXPECT_FALSE(m_oViewer.isSelected(poB));
}

TEST_F(GfxFullViewer, PanUndoes)
{
    EXPECT_FALSE(m_oViewer.canUndoPan());
    m_oViewer.beginPan(100, 50);
    // An undo in the middle of a drag reports no failure, yet the camera has to stay where it is.
    EXPECT_FALSE(m_oViewer.undoPan());
    expectPosition(0, 0);
    // 200 pixels show 4 world units: 10 pixels to the right move the camera 0.2 left.
    m_oViewer.panTo(110, 50);
    expectPosition(-0.2f, 0);
    m_oViewer.endPan();
    EXPECT_TRUE(m_oViewer.canUndoPan());
    m_oViewer.undoPan();
    expectPosition(0, 0);
    EXPECT_FALSE(m_oViewer.canUndoPan());

    m_oViewer.panBy(1.0f, 2.0f);
    expectPosition(1, 2);
    // Home is where the camera stood at construction.
    m_oViewer.panHome();
    expectPosition(0, 0);
    // The fixture put the camera at z = 10, so z = 1 shows that panHome restores the constructed
    // position in full, not just x and y.
    float fX = 0, fY = 0, fZ = 0;
    m_oViewer.getCurrentCameraPosition(fX, fY, fZ);
    EXPECT_EQ(1.0f, fZ);
    m_oViewer.undoPan();
    expectPosition(1, 2);
}

TEST_F(GfxFullViewer, RotationUndoesOneStep)
{
    SbVec3f oAxis;
    float fAngle = 0;
    // Axis 3 is refused and adds nothing: the turns of 30 and 60 degrees alone sum to 90, or pi /
    // 2.
    EXPECT_TRUE(m_oViewer.rotateAboutAxis(3, 10.0f));
    m_oViewer.rotateAboutAxis(2, 30.0f);
    m_oViewer.rotateAboutAxis(2, 60.0f);
    m_oViewer.getModelRotation(oAxis, fAngle);
    EXPECT_NEAR(M_PI / 2, fAngle, 1e-5);
    // One step of history is kept: the first undo removes the 60 degrees, the second finds nothing
    // to restore and leaves pi / 6.
    m_oViewer.undoRotation();
    m_oViewer.getModelRotation(oAxis, fAngle);
    EXPECT_NEAR(M_PI / 6, fAngle, 1e-5);
    EXPECT_FALSE(m_oViewer.canUndoRotation());
    m_oViewer.undoRotation();
    m_oViewer.getModelRotation(oAxis, fAngle);
    EXPECT_NEAR(M_PI / 6, fAngle, 1e-5);
}

// Counts the calls after which the angle differs from the previous reading. The drag is undone as
// a whole: one undoRotation brings the angle back to exactly 0, not to the first of the two
// rotations.
TEST_F(GfxFullViewer, TrackballRotatesOnEveryThirdCallAndUndoes)
{
    m_oViewer.beginTrackball(100, 50);
    int nRotations = 0;
    SbVec3f oAxis;
    float fLast = 0, fAngle = 0;
    for (int i = 1; i <= 6; ++i) {
        m_oViewer.trackballTo(100 + 5 * i, 50, 2);
        m_oViewer.getModelRotation(oAxis, fAngle);
        if (fAngle != fLast)
            ++nRotations;
        fLast = fAngle;
    }
    m_oViewer.endTrackball();
    EXPECT_EQ(2, nRotations);
    EXPECT_GT(fAngle, 0.0f);
    m_oViewer.undoRotation();
    m_oViewer.getModelRotation(oAxis, fAngle);
    EXPECT_EQ(0.0f, fAngle);
}

TEST_F(GfxFullViewer, ZoomStepsUndo)
{
    // Percentages act as factors on the height: zooming in by 100 % divides by 1 + 100 / 100, so 2
    // becomes 1, and zooming out by 50 % multiplies by 1.5, so 2 becomes 3.
    m_oViewer.zoomIn(100.0f);
    EXPECT_FLOAT_EQ(1.0f, height());
    EXPECT_TRUE(m_oViewer.canUndoZoom());
    m_oViewer.undoZoom();
    EXPECT_FLOAT_EQ(2.0f, height());
    m_oViewer.zoomOut(50.0f);
    EXPECT_FLOAT_EQ(3.0f, height());

    // There is no default height to return to until viewAll has set one.
    EXPECT_TRUE(m_oViewer.resetZoom());
    m_oViewer.addNode(new SoCube);
    m_oViewer.viewAll(1.0f, false);
    const float fDefault = height();
    m_oViewer.zoomIn(25.0f);
    EXPECT_FALSE(m_oViewer.resetZoom());
    EXPECT_FLOAT_EQ(fDefault, height());

    // Here the height is an angle. Doubling 100 degrees would give 200, more than a perspective
    // view can span, so the angle stays as it was.
    m_oViewer.setCameraType(0);
    m_oViewer.setCameraHeight(0, 100.0f * 0.017453292f);
    m_oViewer.zoomOut(100.0f);
    EXPECT_FLOAT_EQ(100.0f * 0.017453292f, height());
}

TEST_F(GfxFullViewer, ZoomToBoxCentresAndUndoes)
{
    // The box is 4 wide and 1 high. At aspect 2 its width needs a height of 4 / 2 = 2, which
    // exceeds its own height of 1 and therefore decides.
    m_oViewer.zoomToBox(0, 0, 4, 1, 2);
    EXPECT_FLOAT_EQ(2.0f, height());
    expectPosition(2.0f, 0.5f);
    m_oViewer.undoZoom();
    expectPosition(0, 0);
    // Pixel (100, 50) is the window's centre, world (0, 0), and (150, 75) is world (1, 0.5). The
    // box is 1 x 0.5, so its middle is (0.5, 0.25) and the height 0.5.
    m_oViewer.zoomToPixelBox(100, 50, 150, 75);
    expectPosition(0.5f, 0.25f);
    EXPECT_FLOAT_EQ(0.5f, height());
}

// Steps that would divide by zero or flip the view fail and change nothing.
TEST_F(GfxFullViewer, DegenerateNavigationFailsUnchanged)
{
    struct SCase {
        const char *szName;
        bool (*pfStep)(CGfxVwFullViewer &);
    };
    // With the factor 1 + p / 100, -100 % gives 0 and -150 % gives -0.5: the one would divide by
    // zero or shrink the view to nothing, the other would flip it.
    const SCase aCases[] = {
        {"zoom in -100 %", [](CGfxVwFullViewer &o) { return o.zoomIn(-100.0f); }},
        {"zoom in -150 %", [](CGfxVwFullViewer &o) { return o.zoomIn(-150.0f); }},
        {"zoom out -100 %", [](CGfxVwFullViewer &o) { return o.zoomOut(-100.0f); }},
        {"zoom out NaN", [](CGfxVwFullViewer &o) { return o.zoomOut(std::nanf("")); }},
        {"zoom box at aspect 0",
         [](CGfxVwFullViewer &o) {
             o.setPlacement(CGfxSbNormRegion(0, 0, 1, 0));
             return o.zoomToBox(0, 0, 4, 1, 2);
         }},
        {"trackball on 0 size",
         [](CGfxVwFullViewer &o) {
             o.setPlacement(CGfxSbNormRegion(0, 0, 0, 0));
             // Both calls have to refuse: a beginTrackball that succeeds yields false and fails
             // the case.
             return o.beginTrackball(0, 0) && o.trackballTo(5, 5, 0);
         }},
        {"zoom box of no size", [](CGfxVwFullViewer &o) { return o.zoomToBox(1, 2, 1, 2, 2); }},
        {"zoom box of no size, orthographic",
         [](CGfxVwFullViewer &o) {
             o.setCameraType(1);
             return o.zoomToBox(3, 0, 3, 0, 0);
         }},
        {"zoom box of no number",
         [](CGfxVwFullViewer &o) { return o.zoomToBox(0, 0, std::nanf(""), 1, 2); }},
        {"zoom to one pixel", [](CGfxVwFullViewer &o) { return o.zoomToPixelBox(40, 30, 40, 30); }},
        {"zoom box at near distance 0",
         [](CGfxVwFullViewer &o) {
             o.setNearDistance(0, 0.0f);
             return o.zoomToBox(0, 0, 4, 1, 2);
         }},
        {"zoom box at a focal distance behind the camera",
         [](CGfxVwFullViewer &o) {
             o.setFocalDistance(0, -2.0f);
             return o.zoomToBox(0, 0, 4, 1, 1);
         }},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CGfxVwFullViewer oViewer;
        oViewer.setWindowRegion(0, 0, 200, 100);
        // Both cameras are recorded, in case a step touches the one not in use. The comparison
        // below can be exact because a refused step writes nothing; a NaN that got in would fail
        // it too.
        const CGfxSbCameraSettings aoBefore[2]
            = {oViewer.getCameraSettings(0), oViewer.getCameraSettings(1)};
        EXPECT_TRUE(c.pfStep(oViewer));
        for (int nCam = 0; nCam < 2; ++nCam) {
            SCOPED_TRACE(nCam == 0 ? "perspective" : "orthographic");
            const CGfxSbCameraSettings oAfter = oViewer.getCameraSettings(nCam);
            EXPECT_EQ(aoBefore[nCam].m_fHeight, oAfter.m_fHeight);
            EXPECT_EQ(aoBefore[nCam].m_fPosition[0], oAfter.m_fPosition[0]);
            EXPECT_EQ(aoBefore[nCam].m_fPosition[1], oAfter.m_fPosition[1]);
        }
        EXPECT_FALSE(oViewer.canUndoZoom());
        EXPECT_FALSE(oViewer.canUndoRotation());
    }
}

TEST_F(GfxFullViewer, PixelOverlayMapsOneUnitToOnePixel)
{
    // The view is 640 x 480 units centred on (319.5, 239.5), so its lower left corner is (-0.5,
    // -0.5) and whole world coordinates fall on pixel centres. Pixel coordinate 10 thus maps to
    // -0.5 + 10 = 9.5.
    CGfxVwPixelOverlay oOverlay;
    oOverlay.setWindowRegion(0, 0, 640, 480);
    CGfxSbCameraSettings oCamera = oOverlay.getCameraSettings(1);
    EXPECT_EQ(480.0f, oCamera.m_fHeight);
    EXPECT_NEAR(1.33333f, oCamera.m_fAspectRatio, 1e-4);
    EXPECT_EQ(319.5f, oCamera.m_fPosition[0]);
    EXPECT_EQ(239.5f, oCamera.m_fPosition[1]);
    EXPECT_EQ(5.0f, oCamera.m_fPosition[2]);
    double fWx = 0, fWy = 0;
    oOverlay.pixelToWorld(1, 10.0f, 20.0f, fWx, fWy);
    EXPECT_NEAR(9.5, fWx, 1e-4);
    EXPECT_NEAR(19.5, fWy, 1e-4);
}

TEST_F(GfxFullViewer, SharedManagerSurvivesTheViewer)
{
    // On the heap, so that the viewer can be destroyed while the one sharing its manager is still
    // alive.
    auto *poOther = new CGfxVwFullViewer;
    CGfxVpSingle oSharer;
    oSharer.shareSceneManager(poOther);
    delete poOther;
    ASSERT_NE(nullptr, oSharer.getSceneManager()->getGLRenderAction());
    EXPECT_FALSE(oSharer.setTransparencyType(1));
}
