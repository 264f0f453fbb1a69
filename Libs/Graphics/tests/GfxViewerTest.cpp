/*
 * Drives a viewer's cameras, light, unit conversion, framing and picking by calculation alone,
 * with no window or OpenGL context. Each test starts from the fixture's viewer with its known
 * orthographic camera, so expected values can be worked out by hand. Calls that can fail return
 * true for failure and hand their answer back through reference arguments; containsPixel is a
 * plain yes or no. Camera index 0 is the perspective camera and 1 the orthographic one.
 */
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShShape.h"
#include "Graphics/GfxShShapeSet.h"
#include "Graphics/GfxVwViewer.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbSphere.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoPointSet.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

namespace {
class GfxViewer : public ::testing::Test
{
protected:
    // Has to run before a fixture object exists, because m_oViewer is a member and is constructed
    // along with it.
    static void SetUpTestSuite() { initGfxLibrary(false); }

    // Orthographic camera, height 2, at the origin looking down -z; 200 x 200 pixels.
    void SetUp() override
    {
        m_oViewer.setWindowRegion(0, 0, 200, 200);
        // For camera 1 the height is in world units, so 2 units over 200 pixels make 0.01 units
        // per pixel. For camera 0 the same call takes an opening angle in radians.
        m_oViewer.setCameraHeight(1, 2.0f);
        m_oViewer.setCameraPosition(1, 0.0f, 0.0f, 10.0f);
    }

    // A pickable cube of side 2 at x = fX in its own shape.
    static CGfxShShape *makeCube(float fX)
    {
        // Handed out without a reference of its own; the viewer or set it is added to keeps it
        // alive.
        auto *poShape = new CGfxShShape;
        poShape->setPart("shape", new SoCube);
        poShape->setPickable(true);
        poShape->setPosition(fX, 0.0f, 0.0f);
        return poShape;
    }

    CGfxVwViewer m_oViewer;
};
} // namespace

TEST_F(GfxViewer, CameraAndLightIndicesAreChecked)
{
    EXPECT_EQ(1, m_oViewer.getCameraType());
    // An index out of range is refused and the current type stays as it was.
    EXPECT_TRUE(m_oViewer.setCameraType(2));
    EXPECT_EQ(1, m_oViewer.getCameraType());
    EXPECT_FALSE(m_oViewer.setCameraType(0));
    EXPECT_EQ(0, m_oViewer.getCameraType());

    // Light 0 is the only index used with success here; 1 is already refused. The light starts
    // switched on and shines down -z.
    EXPECT_TRUE(m_oViewer.setLightOn(1, false));
    bool bOn = false;
    EXPECT_FALSE(m_oViewer.isLightOn(0, bOn));
    EXPECT_TRUE(bOn);
    float fX = 0, fY = 0, fZ = 0;
    EXPECT_FALSE(m_oViewer.getLightDirection(0, fX, fY, fZ));
    EXPECT_EQ(-1.0f, fZ);

    float fValue = 0;
    EXPECT_TRUE(m_oViewer.getFarDistance(2, fValue));
    EXPECT_TRUE(m_oViewer.setCameraPosition(-1, 1, 1, 1));
}

TEST_F(GfxViewer, ContainsPixelIsHalfOpen)
{
    m_oViewer.setWindowRegion(10, 20, 200, 100);
    // The region covers x 10 to 209 and y 20 to 119. The far edges 10 + 200 = 210 and 20 + 100 =
    // 120 are already outside, so regions side by side never both claim a pixel.
    EXPECT_TRUE(m_oViewer.containsPixel(10, 20));
    EXPECT_FALSE(m_oViewer.containsPixel(210, 20));
    EXPECT_FALSE(m_oViewer.containsPixel(9, 20));
    EXPECT_TRUE(m_oViewer.containsPixel(209, 119));
    EXPECT_FALSE(m_oViewer.containsPixel(209, 120));
}

TEST_F(GfxViewer, PixelsConvertToWorldUnits)
{
    // Starts at a value that no conversion below yields, so a call that forgets to write its
    // output shows up.
    double fOut = -1;
    EXPECT_FALSE(m_oViewer.pixelsToWorldWidth(1, 100.0f, fOut));
    EXPECT_DOUBLE_EQ(1.0, fOut);
    EXPECT_FALSE(m_oViewer.pixelsToWorldHeight(1, 50.0f, fOut));
    EXPECT_DOUBLE_EQ(0.5, fOut);
    double fWx = -1, fWy = -1;
    EXPECT_FALSE(m_oViewer.pixelToWorld(1, 100.0f, 100.0f, fWx, fWy));
    EXPECT_DOUBLE_EQ(0.0, fWx);
    EXPECT_DOUBLE_EQ(0.0, fWy);
    // Pixels count from the lower left corner and the camera looks at the centre: x = (150 - 100)
    // * 0.01 = 0.5 and y = (0 - 100) * 0.01 = -1.
    EXPECT_FALSE(m_oViewer.pixelToWorld(1, 150.0f, 0.0f, fWx, fWy));
    EXPECT_DOUBLE_EQ(0.5, fWx);
    EXPECT_DOUBLE_EQ(-1.0, fWy);

    // Perspective: the visible height at distance d is 2 tan(angle / 2) d.
    m_oViewer.setCameraHeight(0, 1.5707964f);
    // The angle is pi / 2, so at distance 3 the full 200 pixels span 2 * tan(pi / 4) * 3 = 6
    // units.
    EXPECT_FALSE(m_oViewer.pixelsToWorldHeight(0, 200.0f, 3.0f, fOut));
    EXPECT_NEAR(6.0, fOut, 1e-5);
    EXPECT_TRUE(m_oViewer.pixelsToWorldWidthAt(1, 10.0f, 3, fOut));
}

// A bad camera must not pass for a real answer of 0.
TEST_F(GfxViewer, ExplicitDistanceWithBadCameraFails)
{
    // The 7 shows that a failing call overwrites the output with 0, which is why the return value
    // has to be looked at.
    double fOut = 7;
    EXPECT_TRUE(m_oViewer.pixelsToWorldWidth(5, 10.0f, 1.0f, fOut));
    EXPECT_EQ(0.0, fOut);
    fOut = 7;
    EXPECT_TRUE(m_oViewer.pixelsToWorldHeight(-1, 10.0f, 1.0f, fOut));
    EXPECT_EQ(0.0, fOut);
}

TEST_F(GfxViewer, CameraSettingsRoundTrip)
{
    // The settings are a copy: editing them moves nothing until setCameraSettings hands them back.
    CGfxSbCameraSettings oSettings = m_oViewer.getCameraSettings(1);
    EXPECT_EQ(2.0f, oSettings.m_fHeight);
    EXPECT_EQ(10.0f, oSettings.m_fPosition[2]);
    oSettings.m_fHeight = 4.0f;
    oSettings.m_fPosition[0] = 3.0f;
    EXPECT_FALSE(m_oViewer.setCameraSettings(1, oSettings));
    float fX = 0, fY = 0, fZ = 0, fHeight = 0;
    m_oViewer.getCameraPosition(1, fX, fY, fZ);
    m_oViewer.getCameraHeight(1, fHeight);
    EXPECT_EQ(3.0f, fX);
    EXPECT_EQ(4.0f, fHeight);
    EXPECT_TRUE(m_oViewer.setCameraSettings(2, oSettings));
}

TEST_F(GfxViewer, ViewAllFramesTheSceneAndStoresHome)
{
    // A cube of side 2 centred on x = 5 spans 4 to 6, which gives the box and the sphere's centre
    // below.
    CGfxShShape *poCube = makeCube(5.0f);
    ASSERT_FALSE(m_oViewer.addNode(poCube));
    SbBox3f oBox;
    ASSERT_FALSE(m_oViewer.getBoundingBox(oBox));
    EXPECT_FLOAT_EQ(4.0f, oBox.getMin()[0]);
    EXPECT_FLOAT_EQ(6.0f, oBox.getMax()[0]);
    SbSphere oSphere;
    EXPECT_FALSE(m_oViewer.getBoundingSphere(oSphere));
    EXPECT_FLOAT_EQ(5.0f, oSphere.getCenter()[0]);

    float fX = 0, fY = 0, fZ = 0;
    // There is no node to frame, so the call fails and the camera must stay at x = 0.
    EXPECT_TRUE(m_oViewer.viewAll(1, nullptr, 1.0f, false));
    m_oViewer.getCameraPosition(1, fX, fY, fZ);
    EXPECT_EQ(0.0f, fX);
    // Framing the whole scene centres the current camera on the cube and also stores that place as
    // home, so both read x = 5.
    EXPECT_FALSE(m_oViewer.viewAll(1.0f, false));
    m_oViewer.getCameraPosition(1, fX, fY, fZ);
    EXPECT_FLOAT_EQ(5.0f, fX);
    float fHx = 0, fHy = 0, fHz = 0;
    m_oViewer.getHomePosition(1, fHx, fHy, fHz);
    EXPECT_EQ(fX, fHx);

    EXPECT_FALSE(m_oViewer.viewAll(0, 1.0f, true));
    float fAngle = 0;
    m_oViewer.getCameraHeight(0, fAngle);
    // Framing leaves the perspective camera's angle at pi / 4, the 45 degrees Coin gives a new
    // one.
    EXPECT_FLOAT_EQ(0.7853982f, fAngle);
    // The test holds no reference of its own, so poCube must not be used after this.
    EXPECT_FALSE(m_oViewer.removeNode(poCube));
    EXPECT_TRUE(m_oViewer.addNode(nullptr));
}

TEST_F(GfxViewer, PickReportsShapeOrSetByPickMode)
{
    auto *poSet = new CGfxShShapeSet;
    poSet->setPosition(0.5f, 0.0f, 0.0f);
    CGfxShShape *poCube = makeCube(0.25f);
    poSet->addChild(poCube);
    m_oViewer.addNode(poSet);

    CGfxSbPickedShape oPicked;
    // Pixel (5, 5) is world (-0.95, -0.95), left of the cube, which starts at 0.75 - 1 = -0.25. A
    // miss gives a null shape, index -1 and zero coordinates.
    m_oViewer.pick(oPicked, 5, 5, 2.0f);
    EXPECT_EQ(nullptr, oPicked.m_poShape);
    EXPECT_EQ(-1, oPicked.m_nCoordIndex);
    EXPECT_EQ(0.0f, oPicked.m_fX);

    // World x = 0.75 is pixel 175 (0.01 world units per pixel); cube surface at z = 1.
    struct SCase {
        const char *szName;
        int nMode;
        bool bChildPickable;
        bool bHitsSet, bHitsChild;
        // The hit is given in the frame of the reported shape. World x is 0.75: minus the set's
        // 0.5 that leaves 0.25, and minus the child's own 0.25 it leaves 0.
        float fLocalX;
    };
    const SCase aCases[] = {
        {"mode 3 reports the child", 3, true, false, true, 0.0f},
        {"mode 3, child not pickable", 3, false, false, false, 0.0f},
        {"mode 2 reports the set", 2, true, true, false, 0.25f},
        {"mode 1 forces a hit", 1, false, true, false, 0.25f},
        {"mode 0 hides everything", 0, true, false, false, 0.0f},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        poSet->setPickMode(c.nMode);
        poCube->setPickable(c.bChildPickable);
        // The same oPicked serves every case, so a miss after a hit passes only if pick clears the
        // earlier result.
        m_oViewer.pick(oPicked, 175, 100, 2.0f);
        EXPECT_EQ(c.bHitsSet, oPicked.m_poShape == poSet);
        EXPECT_EQ(c.bHitsChild, oPicked.m_poShape == poCube);
        if (oPicked.m_poShape) {
            EXPECT_NEAR(c.fLocalX, oPicked.m_fX, 1e-4);
            EXPECT_NEAR(1.0f, oPicked.m_fZ, 1e-4);
        }
    }
}

TEST_F(GfxViewer, PickOnPointsReportsTheIndex)
{
    auto *poShape = new CGfxShShape;
    // TRUE makes Coin create the part if the kit does not have it yet.
    auto *poCoords = static_cast<SoCoordinate3 *>(poShape->getPart("coordinate3", TRUE));
    const SbVec3f aPoints[] = {{-0.5f, 0, 0}, {0.5f, 0.5f, 0}};
    poCoords->point.setValues(0, 2, aPoints);
    poShape->setPart("shape", new SoPointSet);
    poShape->setPickable(true);
    m_oViewer.addNode(poShape);
    CGfxSbPickedShape oPicked;
    // Pixel (150, 150) is world (0.5, 0.5), exactly on the second point, hence index 1.
    m_oViewer.pick(oPicked, 150, 150, 3.0f);
    EXPECT_EQ(poShape, oPicked.m_poShape);
    EXPECT_EQ(1, oPicked.m_nCoordIndex);
}

TEST_F(GfxViewer, ClosingAViewerThatSharesAManagerLeavesTheOther)
{
    auto *poOther = new CGfxVwViewer;
    m_oViewer.shareSceneManager(poOther);
    delete poOther;
    CGfxSbPickedShape oPicked;
    // This would run on freed memory if deleting the other viewer had taken the shared manager
    // along. The null shape itself only says that the scene is empty.
    m_oViewer.pick(oPicked, 5, 5, 1.0f);
    EXPECT_EQ(nullptr, oPicked.m_poShape);
}
