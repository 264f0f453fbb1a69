// The station as a user starts it, with the processing-unit simulator its start script brings
// up: the "Cross Track" dock shows the simulator's swath and the swath moves. The pixels are
// read from the X server like any other client reads them; nothing is taken from inside the
// station.
#include "../StationRun.h"
#include "../XWindowPixels.h"
#include "GeoTiffWriter.h"

#include "OrvidClient/OrvidSchema.h"
#include "StandInLog.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPair>
#include <QTextStream>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// A connection of the test's own to the X server that $DISPLAY names.
class CXServer
{
public:
    CXServer() : m_poConn(xcb_connect(nullptr, nullptr)) {}
    ~CXServer() { xcb_disconnect(m_poConn); }
    CXServer(const CXServer &) = delete;
    CXServer &operator=(const CXServer &) = delete;

    bool isOpen() const { return xcb_connection_has_error(m_poConn) == 0; }

    // The shown top-level window whose name starts with the prefix; 0 when there is none.
    xcb_window_t findTopLevel(const QByteArray &baPrefix) const
    {
        const xcb_screen_t *poScreen = xcb_setup_roots_iterator(xcb_get_setup(m_poConn)).data;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> poTree(
            xcb_query_tree_reply(m_poConn, xcb_query_tree(m_poConn, poScreen->root), nullptr),
            &std::free);
        if (!poTree)
            return 0;
        const xcb_window_t *pnChildren = xcb_query_tree_children(poTree.get());
        for (int i = 0; i < xcb_query_tree_children_length(poTree.get()); ++i)
            if (isViewable(pnChildren[i]) && name(pnChildren[i]).startsWith(baPrefix))
                return pnChildren[i];
        return 0;
    }

    // The window's pixels as the server holds them; null when they cannot be read.
    QImage grab(xcb_window_t nWindow) const { return vdsxtest::grabXWindow(m_poConn, nWindow); }

private:
    bool isViewable(xcb_window_t nWindow) const
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> po(
            xcb_get_window_attributes_reply(m_poConn, xcb_get_window_attributes(m_poConn, nWindow),
                                            nullptr),
            &std::free);
        return po && po->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    QByteArray name(xcb_window_t nWindow) const
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> po(
            xcb_get_property_reply(m_poConn,
                                   xcb_get_property(m_poConn, 0, nWindow, XCB_ATOM_WM_NAME,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                   nullptr),
            &std::free);
        if (!po)
            return QByteArray();
        return QByteArray(static_cast<const char *>(xcb_get_property_value(po.get())),
                          xcb_get_property_value_length(po.get()));
    }

    xcb_connection_t *m_poConn;
};

// The swath's soundings: the cross-track display draws amplitude detections in red on black,
// and nothing else of the window is red.
QSet<int> profilePixels(const QImage &oImage)
{
    QSet<int> set;
    for (int y = 0; y < oImage.height(); ++y) {
        const QRgb *pLine = reinterpret_cast<const QRgb *>(oImage.constScanLine(y));
        for (int x = 0; x < oImage.width(); ++x)
            if (qRed(pLine[x]) >= 150 && qGreen(pLine[x]) <= 100 && qBlue(pLine[x]) <= 100)
                set.insert(y * oImage.width() + x);
    }
    return set;
}

constexpr int kProfileShownPixels = 40;

} // namespace

TEST(StationLiveSwath, CrossTrackShowsTheSimulatorsMovingSwath)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X server (DISPLAY is not set); run under scripts/test.sh or Xvfb";
    CXServer oX;
    ASSERT_TRUE(oX.isOpen()) << "cannot connect to the X server";
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("liveswath"));
    // The surveyor fixed the cross-track axes on the dock's settings page: a profile that moves
    // is the seabed or the ship moving, not the axes following the first pings.
    {
        QSettings oDisplays(oRun.configDir() + QStringLiteral("/default_ping.ini"),
                            QSettings::IniFormat);
        oDisplays.beginGroup(QStringLiteral("CrossTrack"));
        oDisplays.setValue(QStringLiteral("ScalingModeDepth"), 1);
        oDisplays.setValue(QStringLiteral("ScaleMinDepth"), 30.0);
        oDisplays.setValue(QStringLiteral("ScaleMaxDepth"), 75.0);
        oDisplays.setValue(QStringLiteral("ScalingModeAcross"), 1);
        oDisplays.setValue(QStringLiteral("ScaleMinAcross"), -100.0);
        oDisplays.setValue(QStringLiteral("ScaleMaxAcross"), 100.0);
    }
    QProcessEnvironment oEnv = oRun.environment();
    oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    oEnv.insert(QStringLiteral("VDSX_BUILD_DIR"), QStringLiteral(VDSX_BUILD_ROOT));
    // Any box is acknowledged at once, as the operator would: it would otherwise lie over the
    // dock that is read here.
    oEnv.insert(QStringLiteral("VDSX_UNATTENDED"), QStringLiteral("1"));
    QProcess oScript;
    oScript.setProcessEnvironment(oEnv);
    oScript.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    oScript.setStandardOutputFile(QProcess::nullDevice());
    oScript.start(QStringLiteral(VDSX_SOURCE_ROOT "/scripts/start-station.sh"), QStringList());
    ASSERT_TRUE(oScript.waitForStarted());
    const CScriptGuard oGuard(oScript);

    // The sounder side announces a running sounder; its pings then reach the dock.
    xcb_window_t nWindow = 0;
    QImage oFirst;
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] {
            if (nWindow == 0)
                nWindow = oX.findTopLevel("DSX - ");
            oFirst = nWindow ? oX.grab(nWindow) : QImage();
            return profilePixels(oFirst).size() >= kProfileShownPixels;
        },
        40000))
        << "window " << nWindow << ", " << profilePixels(oFirst).size() << " profile pixels\n"
        << qPrintable(oRun.readFile(oRun.logFile()).right(3000));

    // A second later the ship has rolled, heaved and moved on over the seabed.
    const QSet<int> setFirst = profilePixels(oFirst);
    QDeadlineTimer oSecond(1000);
    QImage oLater;
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] {
            if (!oSecond.hasExpired())
                return false;
            oLater = oX.grab(nWindow);
            const QSet<int> setLater = profilePixels(oLater);
            return setLater.size() >= kProfileShownPixels && setLater != setFirst;
        },
        10000))
        << profilePixels(oLater).size() << " profile pixels, the same as a second before";
    if (HasFailure()) {
        oFirst.save(QDir::temp().filePath(QStringLiteral("vdsx-liveswath-first.png")));
        oLater.save(QDir::temp().filePath(QStringLiteral("vdsx-liveswath-later.png")));
    }

    oScript.terminate();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oScript.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(oScript.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(oScript.exitCode(), 0);
}

// The simulator's track reaches the viewer: the own vessel's symbol and carrier (40000 and
// 40001) are moved to positions away from the projection's origin, and the depth tail is fed.
TEST(StationLiveSwath, ViewerSeesTheSimulatorsVesselMoveAndItsTail)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X server (DISPLAY is not set); run under scripts/test.sh or Xvfb";
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("track"));
    oRun.mapViewerToStandIn({QStringLiteral("--x11-children=1")});
    QProcessEnvironment oEnv = oRun.environment();
    oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    oEnv.insert(QStringLiteral("VDSX_BUILD_DIR"), QStringLiteral(VDSX_BUILD_ROOT));
    oEnv.insert(QStringLiteral("VDSX_UNATTENDED"), QStringLiteral("1"));
    QProcess oScript;
    oScript.setProcessEnvironment(oEnv);
    oScript.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    oScript.setStandardOutputFile(QProcess::nullDevice());
    oScript.start(QStringLiteral(VDSX_SOURCE_ROOT "/scripts/start-station.sh"), QStringList());
    ASSERT_TRUE(oScript.waitForStarted());
    const CScriptGuard oGuard(oScript);

    // A moved vessel: an update of 40000 and one of 40001 at a position other than (0, 0).
    const auto moved = [&](const char *pszId) {
        const QRegularExpression oMove(
            QStringLiteral("PositionUpdateMessage\"[^\\n]*\"decode\":\"\\{\\| 0:\\[")
            + QLatin1String(pszId) + QStringLiteral("\\] \\| 0:\\[\\{0:[-0-9.e+]+ "));
        return oMove.match(oRun.readFile(oRun.standInLog())).hasMatch();
    };
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] {
            const QString strLog = oRun.readFile(oRun.standInLog());
            return moved("40000") && moved("40001")
                   && strLog.contains(QLatin1String("AddToPointBufferMessage"));
        },
        40000))
        << qPrintable(oRun.readFile(oRun.standInLog()).right(2000));

    oScript.terminate();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oScript.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(oScript.exitCode(), 0);
}

// A GeoTIFF the surveyor loaded in an earlier run comes back over the scene: the station
// reloads "lastTiffs.txt" once the sounder side is up, the viewer gets the raster and its
// terrain, and after the viewer's reply the outline and a label naming the file.
TEST(StationLiveSwath, LastGeoTiffIsLaidUnderTheSceneAgain)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X server (DISPLAY is not set); run under scripts/test.sh or Xvfb";
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("tiffchain"));
    oRun.mapViewerToStandIn({QStringLiteral("--x11-children=1")});
    const QString strTiff = oRun.root() + QStringLiteral("/utm33-overlay.tif");
    ASSERT_TRUE(orvidviewertest::writeUtm33Tiff(strTiff));
    QDir().mkpath(oRun.configDir());
    QFile oList(oRun.configDir() + QStringLiteral("/lastTiffs.txt"));
    ASSERT_TRUE(oList.open(QIODevice::WriteOnly));
    oList.write(strTiff.toLocal8Bit() + '\n');
    oList.close();
    // The station restores the overlays once it pings into a survey with a terrain model.
    const QString strSurveys = oRun.root() + QStringLiteral("/surveys");
    ASSERT_TRUE(QDir().mkpath(strSurveys + QStringLiteral("/default/S1/Terrain")));
    QFile oInfo(strSurveys + QStringLiteral("/default/S1/Terrain/surveyinfo.json"));
    ASSERT_TRUE(oInfo.open(QIODevice::WriteOnly));
    oInfo.close();
    QProcessEnvironment oEnv = oRun.environment();
    oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    oEnv.insert(QStringLiteral("VDSX_BUILD_DIR"), QStringLiteral(VDSX_BUILD_ROOT));
    oEnv.insert(QStringLiteral("VDSX_UNATTENDED"), QStringLiteral("1"));
    oEnv.insert(QStringLiteral("VDSX_SURVEY_ROOT"), strSurveys);
    QProcess oScript;
    oScript.setProcessEnvironment(oEnv);
    oScript.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    oScript.setStandardOutputFile(QProcess::nullDevice());
    oScript.start(QStringLiteral(VDSX_SOURCE_ROOT "/scripts/start-station.sh"), QStringList());
    ASSERT_TRUE(oScript.waitForStarted());
    const CScriptGuard oGuard(oScript);

    const auto logged = [&](const char *pszType, const QString &strWith) {
        for (const QString &strLine : oRun.readFile(oRun.standInLog()).split('\n'))
            if (strLine.contains(QStringLiteral("\"type\":\"Vantrel.Vorn.Orvid.%1\"").arg(pszType))
                && strLine.contains(strWith))
                return true;
        return false;
    };
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] {
            return logged("CreateRasterSource", strTiff)
                   && logged("CreateTerrainMessage", QStringLiteral("TIFF"))
                   && logged("CreateLineMessage", QStringLiteral("TIFF"))
                   && logged("CreateLabelMessage", QStringLiteral("utm33-overlay.tif"));
        },
        40000))
        << qPrintable(oRun.readFile(oRun.standInLog()).right(3000));

    oScript.terminate();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oScript.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(oScript.exitCode(), 0);
}

namespace {

// The depth-tail messages the stand-in logged, decoded from their bytes.
struct STailMessages {
    QList<quint64> lstCreated;          // ids of the point buffers made on layer "Tail"
    QList<QPair<quint64, int>> lstAdds; // id and point count of each append
};

STailMessages tailMessages(const QString &strLog)
{
    namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
    STailMessages o;
    for (const Quarn::CreatePointBufferMessage &oCreate :
         orvidtest::loggedMessages<Quarn::CreatePointBufferMessage>(strLog))
        if (oCreate.Layer == "Tail")
            o.lstCreated << oCreate.Id;
    for (const Quarn::AddToPointBufferMessage &oAdd :
         orvidtest::loggedMessages<Quarn::AddToPointBufferMessage>(strLog))
        o.lstAdds << qMakePair(quint64(oAdd.Id), int(oAdd.Positions.size() / 3));
    return o;
}

} // namespace

// A remote operator's station shows the vessel's depth tail as the vessel station does: the
// pings reach it on the port its remote settings name, and every batch of tail points the link
// hands over reaches the viewer as one append to the one tail buffer, whole.
TEST(StationLiveSwath, RemoteStationAppendsEachTailHandOverOnce)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X server (DISPLAY is not set); run under scripts/test.sh or Xvfb";
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("remotetail"));
    oRun.mapViewerToStandIn({QStringLiteral("--x11-children=1")});
    {
        // The link's hand-overs are logged at DEBUG.
        QFile oLog(oRun.configDir() + QStringLiteral("/log4cplus_configure.ini"));
        ASSERT_TRUE(oLog.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream(&oLog) << "log4cplus.rootLogger=INFO, F\n"
                           << "log4cplus.logger.CMXRuntime=DEBUG\n"
                           << "log4cplus.appender.F=log4cplus::FileAppender\n"
                           << "log4cplus.appender.F.File=" << oRun.logFile() << "\n"
                           << "log4cplus.appender.F.layout=log4cplus::PatternLayout\n"
                           << "log4cplus.appender.F.layout.ConversionPattern=%m%n\n";
    }
    const QString strSettings
        = oRun.root() + QStringLiteral("/pd/Vantrel Zevozezi/EdgeConnector/appsettings.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(strSettings).absolutePath()));
    {
        QFile oFile(strSettings);
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        oFile.write(R"({"MQTT":{"FlipPublishSubscribe":true,"VesselTopicId":"V1"}})");
    }
    {
        // Where the vessel's pings reach this station: the simulator's ping port.
        QSettings oIni(oRun.configDir() + QStringLiteral("/gui.ini"), QSettings::IniFormat);
        oIni.setValue(QStringLiteral("REMOTESETTINGS/PingDispPort"), 5001);
    }
    QProcessEnvironment oEnv = oRun.environment();
    oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    oEnv.insert(QStringLiteral("VDSX_BUILD_DIR"), QStringLiteral(VDSX_BUILD_ROOT));
    oEnv.insert(QStringLiteral("VDSX_UNATTENDED"), QStringLiteral("1"));
    QProcess oScript;
    oScript.setProcessEnvironment(oEnv);
    oScript.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    oScript.setStandardOutputFile(QProcess::nullDevice());
    oScript.start(QStringLiteral(VDSX_SOURCE_ROOT "/scripts/start-station.sh"),
                  {QStringLiteral("-remote")});
    ASSERT_TRUE(oScript.waitForStarted());
    const CScriptGuard oGuard(oScript);

    EXPECT_TRUE(vdsxtest::waitFor(
        [&] { return tailMessages(oRun.readFile(oRun.standInLog())).lstAdds.size() >= 3; }, 40000))
        << qPrintable(oRun.readFile(oRun.logFile()).right(2000));
    oScript.terminate();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oScript.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(oScript.exitCode(), 0);

    // The link's hand-overs in order: the first makes the tail, each later one is appended.
    static const QRegularExpression oHandOver(
        QStringLiteral("^Depth tail hand-over: (\\d+) points to (.*)$"),
        QRegularExpression::MultilineOption);
    QList<int> lstHandOvers;
    QSet<QString> setNames;
    auto it = oHandOver.globalMatch(oRun.readFile(oRun.logFile()));
    while (it.hasNext()) {
        const QRegularExpressionMatch oMatch = it.next();
        lstHandOvers << oMatch.captured(1).toInt();
        setNames << oMatch.captured(2);
    }
    const STailMessages oTail = tailMessages(oRun.readFile(oRun.standInLog()));
    ASSERT_EQ(oTail.lstCreated.size(), 1);
    ASSERT_GE(oTail.lstAdds.size(), 3);
    EXPECT_EQ(setNames, QSet<QString>{QStringLiteral("V1:0")});
    // Appends still under way when the station ended may not have reached the viewer.
    ASSERT_GE(lstHandOvers.size(), oTail.lstAdds.size() + 1);
    for (int i = 0; i < oTail.lstAdds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(oTail.lstAdds.at(i).first, oTail.lstCreated.first());
        EXPECT_EQ(oTail.lstAdds.at(i).second, lstHandOvers.at(i + 1));
        EXPECT_GT(oTail.lstAdds.at(i).second, 0);
    }
}
