// The station with the viewer stand-in on an X server: the stand-in's window sits in the map
// view's frame under the map toolbar, and it follows the station's window when that is
// resized.
#include "../StationRun.h"
#include "../XWindowPixels.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace {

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

QSize sizeOf(xcb_connection_t *poConn, xcb_window_t nWindow)
{
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> poGeometry(
        xcb_get_geometry_reply(poConn, xcb_get_geometry(poConn, nWindow), nullptr), &std::free);
    return poGeometry ? QSize(poGeometry->width, poGeometry->height) : QSize();
}

} // namespace

TEST(StationMapFrame, StandInWindowFollowsTheStationWindowsSize)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X server (DISPLAY is not set); run under scripts/test.sh or Xvfb";
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> poConn(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(poConn.get()), 0) << "cannot connect to the X server";
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("mapframe"));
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

    static const QRegularExpression reChild(
        QStringLiteral("\"x11child\":(\\d+),\"parent\":(\\d+)"));
    QRegularExpressionMatch oMatch;
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] {
            oMatch = reChild.match(oRun.readFile(oRun.standInLog()));
            return oMatch.hasMatch();
        },
        30000))
        << qPrintable(oRun.readFile(oRun.logFile()).right(2000));
    const auto nChild = xcb_window_t(oMatch.captured(1).toUInt());
    // The top-level window is the child's ancestor just below the root.
    QList<quint32> lstUp;
    QSize oBefore;
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] {
            lstUp = ancestorsOf(poConn.get(), nChild);
            oBefore = sizeOf(poConn.get(), nChild);
            return lstUp.size() >= 2 && oBefore.width() > 100 && oBefore.height() > 100;
        },
        10000))
        << "the viewer's window is " << oBefore.width() << "x" << oBefore.height();
    const xcb_window_t nTop = lstUp.at(lstUp.size() - 2);
    const QSize oTopBefore = sizeOf(poConn.get(), nTop);
    // The frame lies under the toolbar and within the window.
    EXPECT_LT(oBefore.width(), oTopBefore.width() + 1);
    EXPECT_LT(oBefore.height(), oTopBefore.height());

    const uint32_t anSize[]
        = {uint32_t(oTopBefore.width() - 200), uint32_t(oTopBefore.height() - 150)};
    xcb_configure_window(poConn.get(), nTop, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         anSize);
    xcb_flush(poConn.get());
    QSize oAfter;
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] {
            oAfter = sizeOf(poConn.get(), nChild);
            return oAfter.width() <= oBefore.width() - 150
                   && oAfter.height() <= oBefore.height() - 100;
        },
        10000))
        << "before " << oBefore.width() << "x" << oBefore.height() << ", after " << oAfter.width()
        << "x" << oAfter.height();

    ::kill(pid_t(oStation.processId()), SIGTERM);
    ASSERT_TRUE(oStation.waitForFinished(20000)) << qPrintable(oRun.readFile(oRun.logFile()));
    EXPECT_EQ(oStation.exitCode(), 0);
}
