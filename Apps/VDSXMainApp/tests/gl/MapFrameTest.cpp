// The station with the viewer stand-in on an X server: the stand-in's window sits in the map
// view's frame under the map toolbar, and it follows the station's window when that is
// resized.
#include "StandInStation.h"

#include <QRegularExpression>
#include <QSize>

#include <gtest/gtest.h>

#include <functional>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace {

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
    CStandInStation oStandIn(QStringLiteral("mapframe"));
    ASSERT_NO_FATAL_FAILURE(oStandIn.start());
    CStationRun &oRun = oStandIn.run();
    QProcess &oStation = oStandIn.process();
    xcb_connection_t *poConn = oStandIn.connection();

    QRegularExpressionMatch oMatch;
    ASSERT_TRUE(stationWait(
        oRun,
        [&] {
            oMatch = oStandIn.standInWindows();
            return oMatch.hasMatch();
        },
        kStationStartMs, "start-up event of the station"))
        << qPrintable(oRun.readFile(oRun.logFile()).right(2000));
    const auto nChild = xcb_window_t(oMatch.captured(1).toUInt());
    // The top-level window is the child's ancestor just below the root. The viewer's window
    // follows the map frame as the station's window is grown past a small size and shrunk to
    // it again: grown, it is larger than the small window could hold; shrunk, it fits inside
    // under the toolbar. The docks keep their widths, so how much of the window they take is
    // left open (a start on a busy machine can give them more). Each size is asked for again
    // until the window has it, should the station size its window itself meanwhile.
    const QSize oSmall(640, 480);
    const QSize oGrown(1280, 1000);
    xcb_window_t nTop = XCB_NONE;
    QSize oTop;
    QSize oViewer;
    const auto reaches = [&](const QSize &oWanted, const std::function<bool()> &fnViewerFits) {
        return stationWait(
            oRun,
            [&] {
                const QList<quint32> lstUp = oStandIn.ancestorsOf(nChild);
                if (lstUp.size() < 2)
                    return false;
                nTop = lstUp.at(lstUp.size() - 2);
                oTop = sizeOf(poConn, nTop);
                oViewer = sizeOf(poConn, nChild);
                if (oTop != oWanted) {
                    const uint32_t anSize[]
                        = {uint32_t(oWanted.width()), uint32_t(oWanted.height())};
                    xcb_configure_window(
                        poConn, nTop, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, anSize);
                    xcb_flush(poConn);
                    return false;
                }
                return fnViewerFits();
            },
            kStationStepMs, "viewer window of the wanted size");
    };
    EXPECT_TRUE(reaches(oGrown,
                        [&] {
                            return oViewer.width() > oSmall.width()
                                   && oViewer.height() > oSmall.height()
                                   && oViewer.width() <= oTop.width()
                                   && oViewer.height() < oTop.height();
                        }))
        << "window " << oTop.width() << "x" << oTop.height() << ", viewer " << oViewer.width()
        << "x" << oViewer.height();
    EXPECT_TRUE(reaches(oSmall,
                        [&] {
                            return oViewer.width() > 0 && oViewer.height() > 0
                                   && oViewer.width() < oSmall.width()
                                   && oViewer.height() < oSmall.height();
                        }))
        << "window " << oTop.width() << "x" << oTop.height() << ", viewer " << oViewer.width()
        << "x" << oViewer.height();

    oStation.terminate();
    ASSERT_TRUE(stationExit(oRun, oStation)) << qPrintable(oRun.readFile(oRun.logFile()));
    EXPECT_EQ(oStation.exitCode(), 0);
}
