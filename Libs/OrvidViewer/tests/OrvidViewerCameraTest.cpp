// The camera of the 3D view against the viewer stand-in: zoom, following the vessel, view
// orientation, the 2D/3D switch and the camera poll.
#include "ViewRig.h"

#include "OrvidClient/WireTypeName.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <cmath>
#include <optional>

using namespace Vantrel::Vorn::Orvid;
namespace QtClient = Vorn::Orvid::QtClient;

namespace {

// The last camera request since the mark, or none.
std::optional<SetCameraDataMessage> lastCamera(SViewRig &o)
{
    const auto vec = o.fresh<SetCameraDataMessage>();
    // An empty list is answered here because back() on an empty vector is undefined. Callers must
    // test the optional before they dereference it.
    if (vec.empty())
        return std::nullopt;
    return vec.back();
}

} // namespace

// Fixes how a scale request becomes a viewport height. Negative and positive steps multiply the
// height of the last reply, while a real scale multiplies the physical height of the view. The
// signal and currentScale() must agree with what was sent, and a request that sends nothing must
// announce nothing either.
TEST(OrvidViewerCamera, SetScaleZoomsFromTheLastCameraAndAnnouncesTheScale)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    QSignalSpy oScale(o.ptrViewer.get(), &COrvidViewer::scaleUpdated);

    // Before any reply there is no viewport to zoom from: nothing goes out.
    o.ptrViewer->setScale(-1);
    // The flush comes before each check that nothing was sent. Without it an empty list could just
    // mean that a message is still on its way.
    ASSERT_TRUE(o.flush());
    EXPECT_TRUE(o.fresh<SetCameraDataMessage>().empty());
    EXPECT_EQ(oScale.count(), 0);

    // The host height in pixels gives the physical height of the view: 640 pixels make 0.2 m, so
    // scale 5000 needs a viewport of 0.2 * 5000 = 1000 m.
    o.nHostHeight = 640; // a view of 0.2 m
    o.reply(10.0, 20.0, 30.0, 400.0);
    // The reply itself announces a scale once, which is why the spy is cleared before each row
    // below.
    ASSERT_EQ(oScale.count(), 1);

    // From the replied height of 400, step -1 gives 400 * 0.8 = 320 and step 1 gives 400 * 1.25 =
    // 500. The rows build on one another: 5000 asked for a second time in a row sends nothing, and
    // neither does 0. The last -1 gives 320 again and not 800, so the base is still the replied
    // 400 and not the 1000 just requested.
    const struct {
        int nScale;
        double dViewport; // 0: nothing sent
        int nAnnounced;   // 0: nothing announced
    } aRows[] = {{-1, 320.0, -1}, {1, 500.0, 1}, {5000, 1000.0, 5000},
                 {5000, 0.0, 0},  {0, 0.0, 0},   {-1, 320.0, -1}};
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.nScale);
        o.mark();
        oScale.clear();
        o.ptrViewer->setScale(oRow.nScale);
        ASSERT_TRUE(o.flush());
        const auto vec = o.fresh<SetCameraDataMessage>();
        // Rows that expect silence leave the loop body here, since vec[0] below would not exist.
        if (oRow.dViewport == 0.0) {
            EXPECT_TRUE(vec.empty());
            EXPECT_EQ(oScale.count(), 0);
            continue;
        }
        ASSERT_EQ(vec.size(), 1u);
        EXPECT_DOUBLE_EQ(*vec[0].CameraData.ViewportHeight, oRow.dViewport);
        EXPECT_EQ(vec[0].TransitionTime, std::optional<double>(1.0));
        ASSERT_TRUE(vec[0].CameraData.TargetPosition);
        // The zoom keeps the ground point of the reply (10, 20) and leaves the camera position
        // unset, so the request gives only the target and the new height.
        EXPECT_EQ(vec[0].CameraData.TargetPosition->X, 10.0);
        EXPECT_EQ(vec[0].CameraData.TargetPosition->Y, 20.0);
        EXPECT_FALSE(vec[0].CameraData.CameraPosition);
        EXPECT_EQ(vec[0].ViewerId, o.viewerId());
        EXPECT_EQ(vec[0].Confirmation, 1);
        ASSERT_EQ(oScale.count(), 1);
        EXPECT_EQ(oScale.at(0).at(0).toInt(), oRow.nAnnounced);
        EXPECT_EQ(o.ptrViewer->currentScale(), oRow.nAnnounced);
    }

    // In 3D the scale is the viewer's business.
    o.ptrViewer->toggle3D(true);
    o.mark();
    oScale.clear();
    o.ptrViewer->setScale(7000);
    ASSERT_TRUE(o.flush());
    EXPECT_TRUE(o.fresh<SetCameraDataMessage>().empty());
    EXPECT_EQ(oScale.count(), 0);
}

// A negative height is read as a scale: 1600 pixels make a view of 0.5 m, so -2000 gives 0.5 *
// 2000 = 1000 m. The call with height 0 right after it must send nothing, which the single
// expected message proves.
TEST(OrvidViewerCamera, MoveCameraToANegativeHeightZoomsToThatScale)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    o.nHostHeight = 1600; // a view of 0.5 m
    o.reply(0.0, 0.0, 0.0, 800.0);
    EXPECT_DOUBLE_EQ(o.ptrViewer->viewHeightMetres(), 0.5);
    o.mark();
    o.ptrViewer->moveCameraTo(100.0, 200.0, -2000.0);
    o.ptrViewer->moveCameraTo(100.0, 200.0, 0.0);
    ASSERT_TRUE(o.flush());
    const auto vec = o.fresh<SetCameraDataMessage>();
    ASSERT_EQ(vec.size(), 1u);
    EXPECT_DOUBLE_EQ(*vec[0].CameraData.ViewportHeight, 1000.0);
    EXPECT_EQ(vec[0].TransitionTime, std::optional<double>(1.0));
    EXPECT_EQ(vec[0].CameraData.TargetPosition->X, 100.0);
    EXPECT_EQ(vec[0].CameraData.TargetPosition->Z, 0.0);
}

// Following starts at the next reply of the stand-in, which keeps the camera where it is.
TEST(OrvidViewerCamera, FollowingStartsAtTheNextReplyAtTheCamerasOffset)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    SetCameraDataMessage oPlace; // the operator's camera, away from the vessel
    oPlace.CameraData.CameraPosition = QtClient::makePosition(150.0, 250.0, 900.0);
    oPlace.CameraData.ViewportHeight = 400.0;
    o.ptrViewer->getDispatcher()->send(oPlace);
    // Press, follow step, release and press again, all before a reply has come. No preset may go
    // out yet, because the offset between camera and vessel is not known, and exactly one start
    // has to be left pending.
    o.ptrViewer->moveToVessel(true, 1);
    o.ptrViewer->moveToVessel(true, 0);
    o.ptrViewer->moveToVessel(false, 2);
    o.ptrViewer->moveToVessel(true, 1);
    ASSERT_TRUE(o.flush());
    EXPECT_TRUE(o.fresh<SetNavigationPresetMessage>().empty());
    EXPECT_EQ(o.ptrViewer->followStartPending(), 1);

    tick(o.ptrViewer->cameraTimer());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return o.ptrViewer->followStartPending() == 0; }));
    ASSERT_TRUE(o.flush());
    const auto vec = o.fresh<SetNavigationPresetMessage>();
    ASSERT_EQ(vec.size(), 1u);
    ASSERT_TRUE(vec[0].CameraData && vec[0].CameraData->CameraPosition);
    EXPECT_EQ(vec[0].CameraData->CameraPosition->X, 150.0);
    EXPECT_EQ(vec[0].CameraData->CameraPosition->Y, 250.0);
    // Only the place of the operator's camera is kept. Height and viewport are 1000 in the preset,
    // not the 900 and 400 that were set above.
    EXPECT_EQ(vec[0].CameraData->CameraPosition->Z, 1000.0);
    EXPECT_EQ(vec[0].CameraData->TargetPosition->Z, 0.0);
    EXPECT_EQ(*vec[0].CameraData->ViewportHeight, 1000.0);
    EXPECT_FALSE(vec[0].CameraData->Orientation);
    EXPECT_FALSE(vec[0].TransitionTime);
    EXPECT_EQ(vec[0].Data.NavigationType, 0);
    EXPECT_EQ(vec[0].Data.Name, "");
    EXPECT_EQ(o.ptrViewer->cameraState().Position.X, 150.0);

    // The stand-in's camera followed the preset; a vessel move keeps the offset.
    o.mark();
    // Positions are handed over in centimetres while the camera works in metres. The vessel is now
    // at (100, 200), so the camera with its offset of (150, 250) has to stand at (250, 450).
    o.oWorld.poShipModel->updatePosition(10000, 20000, 0, QStringLiteral("default:1"));
    o.ptrViewer->moveToVessel(true, 0);
    ASSERT_TRUE(o.flush());
    const auto vecNext = o.fresh<SetNavigationPresetMessage>();
    ASSERT_EQ(vecNext.size(), 1u);
    EXPECT_EQ(vecNext[0].CameraData->CameraPosition->X, 250.0);
    EXPECT_EQ(vecNext[0].CameraData->CameraPosition->Y, 450.0);
    // Following aligns the view by itself.
    o.mark();
    o.ptrViewer->setRotateView(3, 90);
    o.mark();
    o.ptrViewer->alignViewToHeading();
    ASSERT_TRUE(o.flush());
    EXPECT_TRUE(o.fresh<SetCameraDataMessage>().empty());
}

// Follow pressed keeps the vessel where the operator sees it, but a vessel out of the picture
// is brought into its middle; "Zoom to Vessel" centres on the vessel whether the view follows
// or not, and following goes on from there. What the stand-in's camera was told shows it.
TEST(OrvidViewerCamera, FollowTakesInAVesselOutOfThePictureAndZoomToVesselCentres)
{
    // A quarter turn about the vertical axis swaps which side of the picture lies north, so the
    // same vessel can be inside an upright picture and outside a turned one.
    const RotationData oTurned = makeRotationFromAxisAngle(0, 0, 1, float(M_PI / 2));
    // The host is 640 pixels wide and 800 high: a viewport 400 m high is 320 m wide.
    const struct {
        // The vessel is at (1000, 2000) m, and the picture reaches 200 m up and down and 160 m to
        // each side of the camera. From (1000, 1820) the vessel is 180 m away: inside the 200 m of
        // the upright picture, but outside the 160 m once the view is turned. Rows with the vessel
        // in the picture expect the camera unmoved, the others expect it over the vessel.
        const char *pszName;
        double dCameraX, dCameraY;
        std::optional<RotationData> optTurn;
        double dExpectX, dExpectY;
    } aRows[] = {
        {"far off the picture", 150.0, 250.0, std::nullopt, 1000.0, 2000.0},
        {"in the picture", 1100.0, 2050.0, std::nullopt, 1100.0, 2050.0},
        {"in the picture, near its top", 1000.0, 1820.0, std::nullopt, 1000.0, 1820.0},
        {"off the side of the picture turned a quarter", 1000.0, 1820.0, oTurned, 1000.0, 2000.0},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        SViewRig o;
        ASSERT_TRUE(o.bReady);
        o.oWorld.poShipModel->updatePosition(100000, 200000, 0, QStringLiteral("default:1"));
        SetCameraDataMessage oPlace; // the operator's camera
        oPlace.CameraData.CameraPosition
            = QtClient::makePosition(oRow.dCameraX, oRow.dCameraY, 900.0);
        oPlace.CameraData.ViewportHeight = 400.0;
        oPlace.CameraData.Orientation = oRow.optTurn;
        o.ptrViewer->getDispatcher()->send(oPlace);
        o.mark();
        o.ptrViewer->moveToVessel(true, 1); // Follow pressed
        tick(o.ptrViewer->cameraTimer());
        ASSERT_TRUE(vdsxtest::waitFor([&] { return o.ptrViewer->followStartPending() == 0; }));
        ASSERT_TRUE(o.flush());
        auto vec = o.fresh<SetNavigationPresetMessage>();
        ASSERT_EQ(vec.size(), 1u);
        EXPECT_EQ(vec[0].CameraData->CameraPosition->X, oRow.dExpectX);
        EXPECT_EQ(vec[0].CameraData->CameraPosition->Y, oRow.dExpectY);
        // The vessel sails on: the view follows it at the same place in the picture.
        o.mark();
        // The vessel goes from (1000, 2000) to (1100, 2300) m, so the camera has to move by the
        // same 100 and 300 whatever its offset is.
        o.oWorld.poShipModel->updatePosition(110000, 230000, 0, QStringLiteral("default:1"));
        o.ptrViewer->moveToVessel(true, 0);
        ASSERT_TRUE(o.flush());
        vec = o.fresh<SetNavigationPresetMessage>();
        ASSERT_EQ(vec.size(), 1u);
        EXPECT_EQ(vec[0].CameraData->CameraPosition->X, oRow.dExpectX + 100.0);
        EXPECT_EQ(vec[0].CameraData->CameraPosition->Y, oRow.dExpectY + 300.0);
        // Zoom to Vessel: the vessel in the middle, and following goes on from there.
        o.mark();
        o.ptrViewer->centreOnVessel(true);
        o.oWorld.poShipModel->updatePosition(120000, 240000, 0, QStringLiteral("default:1"));
        o.ptrViewer->moveToVessel(true, 0);
        ASSERT_TRUE(o.flush());
        vec = o.fresh<SetNavigationPresetMessage>();
        // One preset comes from centring and one from the follow step after it. The first is over
        // the vessel at (1100, 2300). The second is over its new place (1200, 2400), which shows
        // that centring has set the offset to zero.
        ASSERT_EQ(vec.size(), 2u);
        EXPECT_EQ(vec[0].CameraData->CameraPosition->X, 1100.0);
        EXPECT_EQ(vec[0].CameraData->CameraPosition->Y, 2300.0);
        EXPECT_EQ(vec[1].CameraData->CameraPosition->X, 1200.0);
        EXPECT_EQ(vec[1].CameraData->CameraPosition->Y, 2400.0);
        // Not following: Zoom to Vessel centres all the same, and nothing follows after.
        o.mark();
        // Ending the follow sends no preset itself, so the only one found below is that of
        // centreOnVessel(false).
        o.ptrViewer->moveToVessel(false, 2);
        o.ptrViewer->centreOnVessel(false);
        ASSERT_TRUE(o.flush());
        vec = o.fresh<SetNavigationPresetMessage>();
        ASSERT_EQ(vec.size(), 1u);
        EXPECT_EQ(vec[0].CameraData->CameraPosition->X, 1200.0);
        EXPECT_EQ(vec[0].CameraData->CameraPosition->Y, 2400.0);
        EXPECT_FALSE(o.ptrViewer->followsVessel());
    }
}

TEST(OrvidViewerCamera, FollowStepHeadsByTheRotateModeAndPicksTheVessel)
{
    // A heading is clockwise and a rotation about the upward axis is counterclockwise, hence the
    // minus sign. For 90 degrees the quaternion has Z = sin(-45 degrees) = -0.7071068 and W =
    // cos(-45 degrees) = 0.7071068.
    const RotationData oEast = makeRotationFromAxisAngle(0, 0, 1, float(-90.0 * 2 * M_PI / 360));
    EXPECT_FLOAT_EQ(oEast.Z, -0.7071068f);
    EXPECT_FLOAT_EQ(oEast.W, 0.7071068f);
    const struct {
        const char *pszName;
        int nProcessingMode;
        int nRotateMode;
        // In hundredths of a degree: 9000 is 90 degrees, and -1 stands for no active line. The
        // vessel heading, the line heading and the fixed heading are all 90 degrees here, so every
        // oriented row expects the same quaternion.
        int nLineHeading;
        // Null and the empty string are different cases: the variable counts as soon as it exists,
        // and an empty value also asks for a transition time of 0.
        const char *pszNoSmooth; // null: unset
        double dX, dY;           // expected camera centre
        bool bOriented;
        // Only the last two rows depart from these defaults. With "other:1" as the last fix, the
        // camera must go to the older position of "boat", which shows that the current vessel wins
        // over the latest fix. The name "boat" matches the source "boat:1", so the part after the
        // colon does not take part.
        const char *pszCurrent = "boat"; // the runtime's current vessel
        const char *pszLast = "boat:1";  // the source of the last fix, at 123, 456
    } aRows[] = {
        {"north up, own ship", 3, 0, -1, nullptr, 123.0, 456.0, false},
        {"vessel heading", 3, 1, -1, nullptr, 123.0, 456.0, true},
        {"line heading", 3, 2, 9000, nullptr, 123.0, 456.0, true},
        {"no active line", 3, 2, -1, nullptr, 123.0, 456.0, false},
        {"fixed heading", 3, 3, -1, nullptr, 123.0, 456.0, true},
        {"no smooth move, even empty", 3, 0, -1, "", 123.0, 456.0, false},
        {"the runtime's current vessel", 0, 0, -1, nullptr, 50.0, 70.0, false, "boat", "other:1"},
        // A remote operator's vessel topic that no position names: the vessel placed last.
        {"a current vessel no position names", 0, 0, -1, nullptr, 123.0, 456.0, false, "V1"},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        SViewRig o(QString(), oRow.nProcessingMode);
        ASSERT_TRUE(o.bReady);
        o.ptrViewer->setCurrentVesselSource(
            [strCurrent = QString::fromLatin1(oRow.pszCurrent)] { return strCurrent; });
        o.oWorld.ptrRecord->nLineHeading = oRow.nLineHeading;
        // The order matters, since the last call is the latest fix. "boat:1" is first put at (50,
        // 70) m and then, in the rows that keep the default source, moved to (123, 456). The
        // #INIT# position does not count as a vessel of its own: with it and one boat placed, the
        // row with "V1" still finds a single vessel to go to.
        o.oWorld.poShipModel->updatePosition(12300, 45600, 9000, QStringLiteral("#INIT#"));
        o.oWorld.poShipModel->updatePosition(5000, 7000, 0, QStringLiteral("boat:1"));
        o.oWorld.poShipModel->updatePosition(12300, 45600, 9000, QString::fromLatin1(oRow.pszLast));
        o.ptrViewer->setRotateView(oRow.nRotateMode, 90);
        if (oRow.pszNoSmooth)
            qputenv("NOSMOOTHCAM", oRow.pszNoSmooth);
        o.mark();
        o.ptrViewer->moveToVessel(false, 0);
        // The variable belongs to the whole process, so it is removed at once to keep it from the
        // next row and the other tests. It has done its work by then, as the follow step has
        // already returned.
        qunsetenv("NOSMOOTHCAM");
        ASSERT_TRUE(o.flush());
        const auto vec = o.fresh<SetNavigationPresetMessage>();
        ASSERT_EQ(vec.size(), 1u);
        const CameraData &oCamera = *vec[0].CameraData;
        EXPECT_EQ(oCamera.CameraPosition->X, oRow.dX);
        EXPECT_EQ(oCamera.CameraPosition->Y, oRow.dY);
        EXPECT_EQ(oCamera.TargetPosition->X, oRow.dX);
        EXPECT_EQ(vec[0].TransitionTime,
                  oRow.pszNoSmooth ? std::optional<double>(0.0) : std::nullopt);
        // This has to be an ASSERT, because the lines below dereference the orientation.
        ASSERT_EQ(bool(oCamera.Orientation), oRow.bOriented);
        if (oRow.bOriented) {
            EXPECT_FLOAT_EQ(oCamera.Orientation->Z, -0.7071068f);
            EXPECT_FLOAT_EQ(oCamera.Orientation->W, 0.7071068f);
        }
    }
}

// Two vessels placed and a vessel topic that names neither: the camera goes to neither, in
// particular not to the vessel whose position came last.
TEST(OrvidViewerCamera, FollowStepGoesToNoVesselWhenSeveralAndTheTopicNamesNone)
{
    SViewRig o(QString(), 0);
    ASSERT_TRUE(o.bReady);
    o.ptrViewer->setCurrentVesselSource([] { return QStringLiteral("V1"); });
    o.oWorld.poShipModel->updatePosition(12300, 45600, 9000, QStringLiteral("#INIT#"));
    o.oWorld.poShipModel->updatePosition(5000, 7000, 0, QStringLiteral("boat:1"));
    // With a second named vessel placed there is no single candidate left. The ferry at (900, 800)
    // m is the latest fix and would be the wrong guess.
    o.oWorld.poShipModel->updatePosition(90000, 80000, 0, QStringLiteral("ferry:2"));
    o.mark();
    o.ptrViewer->moveToVessel(false, 0);
    ASSERT_TRUE(o.flush());
    const auto vec = o.fresh<SetNavigationPresetMessage>();
    // The message after << is evaluated only when the check fails, that is when vec has an
    // element, so front() is never called on an empty vector.
    EXPECT_TRUE(vec.empty()) << "the camera went to X "
                             << vec.front().CameraData->TargetPosition->X;
}

TEST(OrvidViewerCamera, RotateViewNorthUpPlacesTheCameraAndAlignTurnsIt)
{
    SViewRig o(QString(), 3);
    ASSERT_TRUE(o.bReady);
    // The graticule needs an id for its visibility messages to be counted below.
    o.ptrViewer->setGraticuleId(555);
    // The fractions are there to tell the two paths apart. Turning north up cuts them off towards
    // zero, so -20.7 becomes -20 and not -21, and 400.9 becomes 400. Aligning to the heading
    // passes 10.7 and 400.9 on unchanged.
    o.reply(10.7, -20.7, 30.0, 400.9);
    o.mark();
    o.ptrViewer->setRotateView(0, 45);
    ASSERT_TRUE(o.flush());
    auto vecCamera = o.fresh<SetCameraDataMessage>();
    ASSERT_EQ(vecCamera.size(), 1u);
    EXPECT_EQ(vecCamera[0].CameraData.TargetPosition->X, 10.0);
    EXPECT_EQ(vecCamera[0].CameraData.TargetPosition->Y, -20.0);
    EXPECT_EQ(vecCamera[0].CameraData.TargetPosition->Z, 30.0);
    EXPECT_EQ(*vecCamera[0].CameraData.ViewportHeight, 400.0);
    EXPECT_EQ(vecCamera[0].CameraData.Orientation->W, 1.0f);
    auto vecShown = o.fresh<UpdateVisibilityMessage>();
    ASSERT_EQ(vecShown.size(), 2u); // hidden by the camera step, shown again in 2D
    EXPECT_FALSE(vecShown[0].Visible);
    EXPECT_TRUE(vecShown[1].Visible);

    o.mark();
    o.ptrViewer->setRotateView(3, 90);
    // Switching to the fixed heading and aligning make one camera request between them. It starts
    // from the last reply and not from the shortened values requested before. The graticule is
    // hidden once and not shown again.
    o.ptrViewer->alignViewToHeading();
    ASSERT_TRUE(o.flush());
    vecCamera = o.fresh<SetCameraDataMessage>();
    ASSERT_EQ(vecCamera.size(), 1u);
    EXPECT_FLOAT_EQ(vecCamera[0].CameraData.Orientation->Z, -0.7071068f);
    EXPECT_EQ(vecCamera[0].CameraData.TargetPosition->X, 10.7);
    EXPECT_EQ(*vecCamera[0].CameraData.ViewportHeight, 400.9);
    vecShown = o.fresh<UpdateVisibilityMessage>();
    ASSERT_EQ(vecShown.size(), 1u);
    EXPECT_FALSE(vecShown[0].Visible);
}

// The projection and dolly settings have to go out ahead of the camera, and the exact list also
// proves that nothing else is sent. The home camera is 10000 m up with its target on the ground.
TEST(OrvidViewerCamera, ResetViewGoesHomeInTwoD)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    o.ptrViewer->resetView();
    ASSERT_TRUE(o.flush());
    EXPECT_EQ(o.freshTypes(), (QStringList{"SetProjectionModeMessage", "EnableDollyMessage",
                                           "SetCameraDataMessage"}));
    const auto oCamera = lastCamera(o);
    ASSERT_TRUE(oCamera && oCamera->CameraData.CameraPosition);
    EXPECT_EQ(oCamera->CameraData.CameraPosition->Z, 10000.0);
    EXPECT_EQ(oCamera->CameraData.TargetPosition->Z, 0.0);
}

TEST(OrvidViewerCamera, PollSetsTwoDOnceAndQueriesEveryTick)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    // Two ticks tell what happens once from what repeats: projection and dolly go out ahead of the
    // first query only, while each tick sends its own query.
    tick(o.ptrViewer->cameraTimer());
    tick(o.ptrViewer->cameraTimer());
    ASSERT_TRUE(o.flush());
    EXPECT_EQ(o.freshTypes(),
              (QStringList{"SetProjectionModeMessage", "EnableDollyMessage",
                           "QueryNavigationStateMessage", "QueryNavigationStateMessage"}));
    EXPECT_EQ(o.freshBodies(SetProjectionModeMessage::s_oMetadata),
              std::vector<std::string>{"010101100200"});
    EXPECT_EQ(o.freshBodies(EnableDollyMessage::s_oMetadata), std::vector<std::string>{"010100"});
    // The stand-in answers with its camera.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return o.ptrViewer->viewportHeight() == 1000.0; }));
}

TEST(OrvidViewerCamera, ToggleThreeDAndBackKeepsTheGroundPoint)
{
    SViewRig o(QString(), 3);
    ASSERT_TRUE(o.bReady);
    o.oWorld.poShipModel->updatePosition(0, 0, 0, QStringLiteral("#INIT#"));
    o.oWorld.poShipModel->updatePosition(12300, 45600, 0, QStringLiteral("GPS:1"));
    // The last value is 60 degrees in radians. At that angle heights and distances come out equal,
    // which keeps the numbers easy to follow: the viewport height of 400 becomes a distance of 400
    // in 3D, and the 500 becomes the viewport height on the way back to 2D.
    o.reply(100.0, 200.0, 300.0, 400.0, 500.0, 1.0471976);
    o.ptrViewer->setGraticuleId(555);
    o.ptrViewer->setMeasureObjectId(556);
    o.mark();
    o.ptrViewer->toggle3D(true);
    ASSERT_TRUE(o.flush());
    EXPECT_TRUE(o.ptrViewer->isView3D());
    // The whole sequence is compared, so a new, missing or reordered message fails here. The two
    // visibility messages match the two object ids set above, and each of the four layers has a
    // message of its own.
    EXPECT_EQ(
        o.freshTypes(),
        (QStringList{"SetProjectionModeMessage", "EnableDollyMessage", "EnableDoubleClickMessage",
                     "SetCameraDataMessage", "UpdateVisibilityMessage", "UpdateVisibilityMessage",
                     "UpdateLayersVisibilityMessage", "UpdateLayersVisibilityMessage",
                     "UpdateLayersVisibilityMessage", "UpdateLayersVisibilityMessage",
                     "SetInteractionActionsMessage"}));
    auto oCamera = lastCamera(o);
    ASSERT_TRUE(oCamera);
    EXPECT_EQ(oCamera->TransitionTime, std::optional<double>(0.0));
    EXPECT_NEAR(oCamera->CameraData.CameraPosition->X, 100.0, 1e-9);
    EXPECT_NEAR(oCamera->CameraData.CameraPosition->Z, 400.0, 1e-3);
    EXPECT_NEAR(*oCamera->CameraData.FocalDistance, 400.0, 1e-3);
    EXPECT_EQ(oCamera->CameraData.TargetPosition->Z, 0.0);
    QStringList lstLayers;
    for (const auto &oUpdate : o.fresh<UpdateLayersVisibilityMessage>())
        lstLayers << QString::fromStdString(oUpdate.Layers.at(0).Name)
                         + (oUpdate.Layers.at(0).Visible ? "+" : "-");
    EXPECT_EQ(lstLayers.join(' '), "TIFF- MAPS- Planning- Tracks-");

    // Back in 2D the camera looks at the same ground point, north up, the layers return.
    o.reply(100.0, 200.0, 300.0, 400.0, 500.0, 1.0471976);
    o.mark();
    o.ptrViewer->toggle3D(false);
    ASSERT_TRUE(o.flush());
    lstLayers.clear();
    for (const auto &oUpdate : o.fresh<UpdateLayersVisibilityMessage>())
        lstLayers << QString::fromStdString(oUpdate.Layers.at(0).Name)
                         + (oUpdate.Layers.at(0).Visible ? "+" : "-");
    EXPECT_EQ(lstLayers.join(' '), "TIFF+ MAPS+ Planning+ Tracks+");
    // The switch's own camera: on a slow run the zoom steps' timers may have sent theirs too.
    const auto vecCameras = o.fresh<SetCameraDataMessage>();
    ASSERT_FALSE(vecCameras.empty());
    oCamera = vecCameras.front();
    EXPECT_FLOAT_EQ(float(*oCamera->CameraData.ViewportHeight), 500.0f);
    EXPECT_EQ(oCamera->CameraData.CameraPosition->Z, 1000.0);
    EXPECT_EQ(oCamera->CameraData.Orientation->W, 1.0f);
    EXPECT_EQ(oCamera->CameraData.Orientation->Z, 0.0f);
    // Later: one zoom step out and in, then the camera over the vessel.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return !o.fresh<SetNavigationPresetMessage>().empty(); }));
    ASSERT_TRUE(o.flush());
    // Reading with fresh() does not move the mark, so the count takes in the switch's own camera
    // as well as the step out and the step in. The step in comes last and leaves the scale at -1.
    EXPECT_EQ(o.fresh<SetCameraDataMessage>().size(), 3u);
    EXPECT_EQ(o.ptrViewer->currentScale(), -1);
    EXPECT_EQ(o.fresh<SetNavigationPresetMessage>().at(0).CameraData->CameraPosition->X, 123.0);
}

TEST(OrvidViewerCamera, LayerVisibilityBodiesAreTheWireForm)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    o.ptrViewer->showLayer(QStringLiteral("TIFF"));
    o.ptrViewer->toggle3D(true);
    o.ptrViewer->toggle3D(false);
    ASSERT_TRUE(o.flush());
    // Raw bodies are compared here, whereas the other layer checks look at decoded fields. Index 0
    // is the message of showLayer, which was sent before either switch.
    EXPECT_EQ(o.freshBodies(UpdateLayersVisibilityMessage::s_oMetadata).at(0),
              "01012b0a0129045449464642010000");
    const auto vecProjection = o.freshBodies(SetProjectionModeMessage::s_oMetadata);
    ASSERT_EQ(vecProjection.size(), 2u);
    EXPECT_EQ(vecProjection[0], "01010100");     // 3D: perspective
    EXPECT_EQ(vecProjection[1], "010101100200"); // 2D: top-down
}

// Before any reply the camera has no field of view: no camera request either way.
TEST(OrvidViewerCamera, ToggleBeforeAnyReplySendsNoCamera)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    o.ptrViewer->toggle3D(true);
    o.ptrViewer->toggle3D(false);
    ASSERT_TRUE(o.flush());
    EXPECT_TRUE(o.fresh<SetCameraDataMessage>().empty());
    // Four layers off and four on again: only the camera request depends on a reply, the rest of
    // the switch goes ahead without one.
    EXPECT_EQ(o.fresh<UpdateLayersVisibilityMessage>().size(), 8u);
}

TEST(OrvidViewerCamera, OceanAndSkyOnlyWithRarivurir)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    // The variable is set before the switch and stays set until the way back to 2D is done. The
    // third switch then runs without it and must create neither ocean nor sky.
    qputenv("RARIVURIR", "1");
    o.ptrViewer->toggle3D(true);
    ASSERT_TRUE(o.flush());
    const auto vecOcean = o.fresh<CreateOceanMessage>();
    ASSERT_EQ(vecOcean.size(), 1u);
    EXPECT_EQ(vecOcean[0].ParentId, std::optional<uint64_t>(40001));
    auto vecConfig = o.fresh<UpdateConfigurationMessage>();
    ASSERT_EQ(vecConfig.size(), 1u);
    EXPECT_EQ(vecConfig[0].Configuration.at("SkyTexture"), "Skydome.jpg");
    o.mark();
    o.ptrViewer->toggle3D(false);
    qunsetenv("RARIVURIR");
    ASSERT_TRUE(o.flush());
    const auto vecDestroy = o.fresh<DestroyObjectMessage>();
    ASSERT_EQ(vecDestroy.size(), 1u);
    // The ocean has to be destroyed under the id it was created with, or it would stay in the
    // scene.
    EXPECT_EQ(vecDestroy[0].Id, vecOcean[0].Id);
    vecConfig = o.fresh<UpdateConfigurationMessage>();
    ASSERT_EQ(vecConfig.size(), 1u);
    EXPECT_EQ(vecConfig[0].Configuration.at("SkyTexture"), "");

    o.mark();
    o.ptrViewer->toggle3D(true);
    ASSERT_TRUE(o.flush());
    EXPECT_TRUE(o.fresh<CreateOceanMessage>().empty());
    EXPECT_TRUE(o.fresh<UpdateConfigurationMessage>().empty());
}

// The delayed zoom and vessel move of the switch to 2D must not outlive the object.
TEST(OrvidViewerCamera, DestroyedBeforeTheDelayedStepsRunsThemNot)
{
    auto ptrRig = std::make_unique<SViewRig>(QString(), 3);
    ASSERT_TRUE(ptrRig->bReady);
    ptrRig->oWorld.poShipModel->updatePosition(0, 0, 0, QStringLiteral("#INIT#"));
    ptrRig->oWorld.poShipModel->updatePosition(12300, 45600, 0, QStringLiteral("GPS:1"));
    ptrRig->reply(100.0, 200.0, 300.0, 400.0, 500.0, 1.0471976);
    ptrRig->ptrViewer->toggle3D(false);
    // Only the viewer goes; the rig with its world and connection lives on, so a delayed step
    // still queued would have somewhere to run and would touch the destroyed object.
    ptrRig->ptrViewer.reset();
    bool bLater = false;
    // Waiting on a timer keeps the event loop turning, which gives leftover steps their chance to
    // fire. The wait is scaled for slow runs.
    QTimer::singleShot(int(vdsxtest::scaledMs(200)), [&] { bLater = true; });
    EXPECT_TRUE(vdsxtest::waitFor([&] { return bLater; }));
}

// The view's centre is the ground point the last reply's camera looks at, also when the view
// is tilted and the camera stands away from it; the camera position is where it stands.
TEST(OrvidViewerCamera, ViewCentreIsWhereTheLastReplysCameraLooks)
{
    COrvidViewer oViewer;
    // The values start at -1 so that the zeros expected before any reply must have been written by
    // the call.
    double dX = -1.0, dY = -1.0;
    oViewer.getViewCenter(dX, dY);
    EXPECT_EQ(dX, 0.0);
    EXPECT_EQ(dY, 0.0);
    dX = dY = -1.0;
    oViewer.getCameraPosition(dX, dY);
    EXPECT_EQ(dX, 0.0);
    EXPECT_EQ(dY, 0.0);
    struct SRow {
        const char *pszName;
        double dTilt; // radians about the east axis
        double dX, dY;
    };
    const SRow aRows[] = {
        {"straight down", 0.0, 1000.0, 2000.0},
        {"tilted 60 degrees", 1.0471975511965976, 1000.0, 2000.0 + 1500.0 * std::sin(1.0471976)},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        QueryNavigationStateResponseMessage oReply;
        // The height of 750 fits the tilted row: 1500 * cos(60 degrees) = 750, so the line of
        // sight meets the ground exactly at the focal distance. The ground point is then 1500 *
        // sin(60 degrees) = 1299.04 m north of the camera, at Y 3299.04. Looking straight down, it
        // is right below the camera.
        oReply.CameraState.Position = QtClient::makePosition(1000.0, 2000.0, 750.0);
        oReply.CameraState.Orientation
            = makeRotationFromAxisAngle(1.0f, 0.0f, 0.0f, float(oRow.dTilt));
        oReply.CameraState.FocalDistance = 1500.0;
        oReply.CameraState.ViewportHeight = 500.0;
        // The handler is called directly with a local message, so no connection or event loop is
        // needed and the result can be read straight away.
        oViewer.onQueryNavigationRespMsgRcvd(&oReply);
        oViewer.getViewCenter(dX, dY);
        EXPECT_NEAR(dX, oRow.dX, 1e-3);
        EXPECT_NEAR(dY, oRow.dY, 1e-2);
        oViewer.getCameraPosition(dX, dY);
        EXPECT_EQ(dX, 1000.0);
        EXPECT_EQ(dY, 2000.0);
    }
}
