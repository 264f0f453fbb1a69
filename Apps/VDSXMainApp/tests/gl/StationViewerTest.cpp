// The station with the viewer stand-in as its 3D viewer, on an X server: the stand-in's window
// is embedded in the station's window and shows there, the scene is set up through the pipes, and a
// termination request ends the station and, through it, the viewer.
#include "../XWindowPixels.h"
#include "StandInStation.h"

#include "Platform/Processes.h"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace {

constexpr QRgb kStandInColour = 0x3366cc;

int countColour(const QImage &oImage, QRgb nColour)
{
    int n = 0;
    for (int y = 0; y < oImage.height(); ++y)
        for (int x = 0; x < oImage.width(); ++x)
            n += (oImage.pixel(x, y) & 0xffffff) == nColour ? 1 : 0;
    return n;
}

} // namespace

TEST(StationViewer, StandInIsEmbeddedInTheMapAreaAndEndsWithTheStation)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X server (DISPLAY is not set); run under scripts/test.sh or Xvfb";
    CStandInStation oStandIn(QStringLiteral("viewerchain"));
    ASSERT_NO_FATAL_FAILURE(oStandIn.start());
    CStationRun &oRun = oStandIn.run();
    QProcess &oStation = oStandIn.process();

    // The first view initialises the viewer a few seconds after the window is built.
    auto logged = [&](const char *pszType) {
        return oRun.readFile(oRun.standInLog())
            .contains(QStringLiteral("\"type\":\"Vantrel.Vorn.Orvid.%1\"").arg(pszType));
    };
    ASSERT_TRUE(stationWait(
        oRun, [&] { return logged("CreateCubeMessage"); }, kStationStartMs,
        "CreateCubeMessage from the station"))
        << qPrintable(oRun.readFile(oRun.standInLog()).right(2000)) << "\n"
        << qPrintable(oRun.readFile(oRun.logFile()).right(2000));
    // The rest of the set-up follows the cube; on a busy machine the stand-in may not have
    // logged it yet.
    for (const char *pszType :
         {"CreateViewerMessage", "LoadExtensionMessage", "CreateLayersMessage",
          "SetCameraDataMessage", "EnableDoubleClickMessage", "SetInteractionActionsMessage"})
        EXPECT_TRUE(stationWait(
            oRun, [&] { return logged(pszType); }, kStationStepMs, pszType));
    EXPECT_FALSE(oRun.readFile(oRun.standInLog()).contains(QLatin1String("\"flag\"")))
        << qPrintable(oRun.readFile(oRun.standInLog()).left(3000));

    // The viewer's window was made for the window the station named and shows its colour.
    const auto oMatch = oStandIn.standInWindows();
    ASSERT_TRUE(oMatch.hasMatch());
    const auto nChild = xcb_window_t(oMatch.captured(1).toUInt());
    const auto nHandle = xcb_window_t(oMatch.captured(2).toUInt());
    // The station wrapped the viewer's window into its own; both are in one top-level window.
    const QList<quint32> lstChildUp = oStandIn.ancestorsOf(nChild);
    const QList<quint32> lstHandleUp = oStandIn.ancestorsOf(nHandle);
    ASSERT_GE(lstChildUp.size(), 2);
    ASSERT_GE(lstHandleUp.size(), 2);
    EXPECT_EQ(lstChildUp.at(lstChildUp.size() - 2), lstHandleUp.at(lstHandleUp.size() - 2));
    QImage oImage;
    EXPECT_TRUE(stationWait(
        oRun,
        [&] {
            oImage = vdsxtest::grabXWindow(oStandIn.connection(), nChild);
            return !oImage.isNull()
                   && countColour(oImage, kStandInColour) * 2 > oImage.width() * oImage.height();
        },
        kStationStepMs, "stand-in colour in the viewer window"))
        << "the viewer's window is " << oImage.width() << "x" << oImage.height();

    const qint64 nViewer = oRun.standInPid();
    ASSERT_GT(nViewer, 0);
    oStation.terminate();
    ASSERT_TRUE(stationExit(oRun, oStation)) << qPrintable(oRun.readFile(oRun.logFile()));
    // A crash says nothing itself: the log shows how far the closing got.
    EXPECT_EQ(oStation.exitStatus(), QProcess::NormalExit)
        << qPrintable(oRun.readFile(oRun.logFile()).right(3000));
    EXPECT_EQ(oStation.exitCode(), 0);
    EXPECT_FALSE(platform::isProcessAlive(nViewer));
    EXPECT_TRUE(oRun.readFile(oRun.standInLog()).contains(QLatin1String("DestroyViewerMessage")));
}
