// The station with the viewer stand-in as its 3D viewer, on an X server: the stand-in's window
// is embedded in the station's window and shows there, the scene is set up through the pipes, and a
// termination request ends the station and, through it, the viewer.
#include "../StationRun.h"
#include "../XWindowPixels.h"

#include "Platform/Processes.h"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace {

constexpr QRgb kStandInColour = 0x3366cc;

// The window's ancestors up to the root.
QList<quint32> ancestorsOf(xcb_connection_t *poConn, xcb_window_t nWindow)
{
    QList<quint32> lst;
    for (int i = 0; i < 32 && nWindow; ++i) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> poTree(
            xcb_query_tree_reply(poConn, xcb_query_tree(poConn, nWindow), nullptr), &std::free);
        if (!poTree || poTree->parent == XCB_NONE)
            break;
        nWindow = poTree->parent;
        lst << nWindow;
    }
    return lst;
}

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
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> poConn(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(poConn.get()), 0) << "cannot connect to the X server";
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("viewerchain"));
    QFile::remove(oRun.standInLog());
    oRun.mapViewerToStandIn({QStringLiteral("--x11-children=1")});
    QProcessEnvironment oEnv = oRun.environment();
    oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess oStation;
    oStation.setProcessEnvironment(oEnv);
    oStation.setProcessChannelMode(QProcess::ForwardedChannels);
    oStation.start(QStringLiteral(VDSX_STATION_BINARY), QStringList());
    ASSERT_TRUE(oStation.waitForStarted());
    const CScriptGuard oGuard(oStation);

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
    static const QRegularExpression reChild(
        QStringLiteral("\"x11child\":(\\d+),\"parent\":(\\d+)"));
    const auto oMatch = reChild.match(oRun.readFile(oRun.standInLog()));
    ASSERT_TRUE(oMatch.hasMatch());
    const auto nChild = xcb_window_t(oMatch.captured(1).toUInt());
    const auto nHandle = xcb_window_t(oMatch.captured(2).toUInt());
    // The station wrapped the viewer's window into its own; both are in one top-level window.
    const QList<quint32> lstChildUp = ancestorsOf(poConn.get(), nChild);
    const QList<quint32> lstHandleUp = ancestorsOf(poConn.get(), nHandle);
    ASSERT_GE(lstChildUp.size(), 2);
    ASSERT_GE(lstHandleUp.size(), 2);
    EXPECT_EQ(lstChildUp.at(lstChildUp.size() - 2), lstHandleUp.at(lstHandleUp.size() - 2));
    QImage oImage;
    EXPECT_TRUE(stationWait(
        oRun,
        [&] {
            oImage = vdsxtest::grabXWindow(poConn.get(), nChild);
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
