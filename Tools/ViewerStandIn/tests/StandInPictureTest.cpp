// The viewer stand-in's window on a real X server: what the station sends through its
// message writer shows as a map seen from above, where the camera looks. Runs on the xcb
// platform when DISPLAY names a server (scripts/test.sh starts one), and is skipped without.
#include "OrvidClient/MessageClient.h"
#include "OrvidClient/MessageDispatcher.h"
#include "OrvidClient/OrvidHostWindow.h"
#include "OrvidClient/OrvidSchema.h"
#include "StandInProcess.h"
#include "X11HostRig.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Vorn::Orvid::QtClient;
using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Extensions::Quarn;
using std::chrono::milliseconds;

using orvidtest::kHostWaits;
using orvidtest::kShortWaits;
using orvidtest::SShownHost;

namespace {

// Builds one small scene through the dispatcher, grabs the embedded child window from the screen
// and tells the objects apart by pixel colour alone. Both tests start from sendScene, whose ids
// and layer names later messages refer to. The first test sets a camera, works out where known
// points must land and looks there with colourNear. The second sets none, so it cannot know
// positions and only asks, through anywhere, whether a colour is in the picture. Sending returns
// no picture, so each check grabs anew inside waitFor and keeps the last grab for the failure
// text.
constexpr QRgb kWater = 0xff3366cc;
constexpr QRgb kVessel = 0xffffff00;
constexpr QRgb kTail = 0xffff0000;
constexpr QRgb kLine = 0xff00ff00;
constexpr QRgb kLabel = 0xffff00ff;

Color colour(float fR, float fG, float fB)
{
    Color o;
    o.R = fR;
    o.G = fG;
    o.B = fB;
    return o;
}

PositionData at(double dX, double dY, double dZ = 0.0)
{
    PositionData o;
    o.X = dX;
    o.Y = dY;
    o.Z = dZ;
    return o;
}

// The own vessel, its depth tail and a planned line, as the station makes them.
void sendScene(MessageDispatcher &oSend)
{
    // The layers go out before the objects that name them. The names must match the Layer strings
    // below, and "Tail" is also the name the second test hides.
    CreateLayersMessage oLayers;
    for (const char *pszName : {"Vessel", "Tail", "Planning"}) {
        LayerData oLayer;
        oLayer.Name = pszName;
        oLayer.Visible = true;
        oLayers.Layers.push_back(oLayer);
    }
    oSend.send(oLayers);

    CreateCubeMessage oVessel;
    oVessel.Id = 100;
    oVessel.Layer = "Vessel";
    oVessel.Size = 0.1f;
    oVessel.PositionData = at(5000.0, 7000.0);
    oVessel.MaterialData.Material.DiffuseColor = colour(1.0f, 1.0f, 0.0f);
    oSend.send(oVessel);

    Quarn::CreatePointBufferMessage oTail;
    oTail.Id = 101;
    oTail.Layer = "Tail";
    oTail.Settings.PointSize = 5.0f;
    // Start and end colour are equal, so the points' differing depths cannot shift the red that
    // kTail is compared with.
    oTail.Settings.ColorMap.StartColor = colour(1.0f, 0.0f, 0.0f);
    oTail.Settings.ColorMap.EndColor = colour(1.0f, 0.0f, 0.0f);
    oSend.send(oTail);
    Quarn::AddToPointBufferMessage oPoints;
    oPoints.Id = 101;
    // Flat x, y, z triples: three points a metre apart, at depths of 40 to 42 m. The first is the
    // one the camera test looks for.
    oPoints.Positions = {5060.0, 6960.0, -40.0, 5061.0, 6960.0, -41.0, 5060.0, 6961.0, -42.0};
    oSend.send(oPoints);

    CreateLineMessage oLine;
    oLine.Id = 102;
    oLine.Layer = "Planning";
    oLine.LineData.Positions = {4900.0f, 7080.0f, 0.0f, 5100.0f, 7080.0f, 0.0f};
    // The indices count points, not floats: 0 is the west end at x 4900, 1 the east end at x 5100,
    // and -1 ends the line.
    oLine.LineData.Indices = {0, 1, -1};
    oLine.MaterialData.Material.EmissiveColor = colour(0.0f, 1.0f, 0.0f);
    oLine.MaterialData.Material.LineWidth = 3.0f;
    oSend.send(oLine);
}

// Whether the colour is at that pixel or next to it (a line or a square lands within a
// pixel of where the arithmetic puts it).
bool colourNear(const QImage &oImage, const QPointF &oAt, QRgb nColour)
{
    // Searches a square of 5 x 5 pixels. The comparison is exact, so an edge pixel blended with
    // the background does not count.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint o(static_cast<int>(std::lround(oAt.x())) + dx,
                           static_cast<int>(std::lround(oAt.y())) + dy);
            // Pixels outside the image are passed over, so a point that lands off the window, or a
            // null image, gives false.
            if (oImage.rect().contains(o) && oImage.pixel(o) == nColour)
                return true;
        }
    return false;
}

} // namespace

TEST(ViewerStandInPicture, ShowsTheVesselItsTailAndALineWhereTheCameraLooks)
{
    SKIP_WITHOUT_X11();
    orvidtest::SEmbeddedStandIn oRig(VDSX_VIEWER_STAND_IN, 1, QSize(400, 300));
    ASSERT_TRUE(oRig.embed());
    const auto &ptrClient = oRig.ptrClient;
    const std::vector<uint32_t> &vecChildren = oRig.vecChildren;
    // Both the grabs and front() below rely on there being exactly one child window.
    ASSERT_EQ(vecChildren.size(), 1u);
    sendScene(*ptrClient->dispatcher());

    struct SCamera {
        const char *pszName;
        double dX, dY, dViewportHeight;
    };
    // The second camera changes both centre and scale, so a picture left from the first cannot
    // pass: in a window 300 pixels high the line moves from y 70 to y 110.
    const SCamera aCameras[] = {{"on the vessel, 300 m high", 5000.0, 7000.0, 300.0},
                                {"east of it, 600 m high", 5100.0, 7000.0, 600.0}};
    for (const SCamera &oCamera : aCameras) {
        SCOPED_TRACE(oCamera.pszName);
        SetCameraDataMessage oSet;
        // The height of 1000 plays no part in the expected pixels; only x, y and ViewportHeight
        // do, as in a parallel projection.
        oSet.CameraData.CameraPosition = at(oCamera.dX, oCamera.dY, 1000.0);
        oSet.CameraData.ViewportHeight = oCamera.dViewportHeight;
        ptrClient->dispatcher()->send(oSet);

        // Where a point in metres lands in a window of that size: north is up, the camera's
        // point in the middle, the viewport's metres from bottom to top.
        QImage oImage;
        // Reads oImage by reference, so it always uses the size of the latest grab and needs one
        // first. With 400 x 300 pixels and the first camera the scale is 1, and the tail at 5060,
        // 6960 lands at 260, 190. With the second camera the scale is 0.5 and it lands at 180,
        // 170.
        const auto pixelOf = [&](double dX, double dY) {
            const double dScale = oImage.height() / oCamera.dViewportHeight;
            return QPointF(oImage.width() / 2.0 + (dX - oCamera.dX) * dScale,
                           oImage.height() / 2.0 - (dY - oCamera.dY) * dScale);
        };
        // The west end is probed 2 m inside the line's start at 4900. The water point lies clear
        // of every object, so a picture flooded with one object's colour fails.
        const struct {
            const char *pszWhat;
            double dX, dY;
            QRgb nColour;
        } aSeen[] = {{"vessel", 5000.0, 7000.0, kVessel},
                     {"tail", 5060.0, 6960.0, kTail},
                     {"line's middle", 5000.0, 7080.0, kLine},
                     {"line's west end", 4902.0, 7080.0, kLine},
                     {"water between", 5030.0, 7040.0, kWater}};
        const auto fnAllSeen = [&] {
            oImage = QGuiApplication::primaryScreen()->grabWindow(vecChildren.front()).toImage();
            // A failed grab counts as not shown yet, so the wait can try again.
            if (oImage.isNull())
                return false;
            for (const auto &oRow : aSeen)
                if (!colourNear(oImage, pixelOf(oRow.dX, oRow.dY), oRow.nColour))
                    return false;
            return true;
        };
        EXPECT_TRUE(vdsxtest::waitFor(fnAllSeen, 10000));
        // Goes over the last grab once more, row by row, so that a timeout names the object that
        // is missing and the colour found in its place.
        for (const auto &oRow : aSeen) {
            const QPointF oPixel = pixelOf(oRow.dX, oRow.dY);
            EXPECT_TRUE(colourNear(oImage, oPixel, oRow.nColour))
                << oRow.pszWhat << " at " << oPixel.x() << "," << oPixel.y() << " is " << std::hex
                << oImage.pixel(oPixel.toPoint()) << " in a window of " << std::dec
                << oImage.width() << "x" << oImage.height();
        }
    }
}

namespace {

// Scans the whole picture and stops at the first exact match; a null image has no pixels and gives
// false.
bool anywhere(const QImage &oImage, QRgb nColour)
{
    for (int y = 0; y < oImage.height(); ++y)
        for (int x = 0; x < oImage.width(); ++x)
            if (oImage.pixel(x, y) == nColour)
                return true;
    return false;
}

} // namespace

// Before any camera the picture takes in every object, a label's text among them; what is
// hidden or gone leaves it.
TEST(ViewerStandInPicture, FitsTheObjectsBeforeAnyCameraAndLeavesOutWhatIsHiddenOrGone)
{
    SKIP_WITHOUT_X11();
    orvidtest::SEmbeddedStandIn oRig(VDSX_VIEWER_STAND_IN, 1, QSize(400, 300));
    ASSERT_TRUE(oRig.embed());
    const auto &ptrClient = oRig.ptrClient;
    const std::vector<uint32_t> &vecChildren = oRig.vecChildren;
    ASSERT_EQ(vecChildren.size(), 1u);
    MessageDispatcher &oSend = *ptrClient->dispatcher();
    sendScene(oSend);
    CreateLabelMessage oLabel;
    oLabel.Id = 103;
    // West of the vessel and away from the tail and the line, so the text does not cover the
    // colours the steps look for.
    oLabel.PositionData = at(4950.0, 6990.0);
    oLabel.LabelStyle.TextSize = 24.0;
    oLabel.LabelStyle.TextColor = colour(1.0f, 0.0f, 1.0f);
    oLabel.LabelData.Text = "HMW";
    oSend.send(oLabel);

    // Visible is left at its default in this message and in the one for the line, whereas
    // sendScene sets it to true; the steps below expect both to hide their target.
    UpdateLayersVisibilityMessage oHideTail;
    LayerData oTailLayer;
    oTailLayer.Name = "Tail";
    oHideTail.Layers = {oTailLayer};
    UpdateVisibilityMessage oHideLine;
    oHideLine.Id = 102;
    DestroyObjectMessage oDestroyVessel;
    oDestroyVessel.Id = 100;
    // The steps build on each other, since nothing is shown again or recreated: each row's flags
    // hold the outcome of all sends so far. Reordering the rows means working out the flags anew.
    const struct {
        const char *pszStep;
        std::function<void()> fnSend;
        bool bVessel, bTail, bLine;
    } aSteps[] = {
        {"no camera: all of it in sight", [] {}, true, true, true},
        {"the tail's layer hidden", [&] { oSend.send(oHideTail); }, true, false, true},
        {"the line hidden", [&] { oSend.send(oHideLine); }, true, false, false},
        {"the vessel destroyed", [&] { oSend.send(oDestroyVessel); }, false, false, false},
    };
    for (const auto &oStep : aSteps) {
        SCOPED_TRACE(oStep.pszStep);
        oStep.fnSend();
        QImage oImage;
        const auto fnShown = [&] {
            oImage = QGuiApplication::primaryScreen()->grabWindow(vecChildren.front()).toImage();
            // Label and water are required at every step. Without them a blank picture would
            // satisfy the last step, where vessel, tail and line are all expected to be gone.
            return !oImage.isNull() && anywhere(oImage, kVessel) == oStep.bVessel
                   && anywhere(oImage, kTail) == oStep.bTail
                   && anywhere(oImage, kLine) == oStep.bLine && anywhere(oImage, kLabel)
                   && anywhere(oImage, kWater);
        };
        EXPECT_TRUE(vdsxtest::waitFor(fnShown, 10000))
            << "vessel " << anywhere(oImage, kVessel) << ", tail " << anywhere(oImage, kTail)
            << ", line " << anywhere(oImage, kLine) << ", label " << anywhere(oImage, kLabel);
    }
}
