// The station as a user starts it, with the processing-unit simulator its start script brings
// up: the "Cross Track" dock shows the simulator's swath and the swath moves. The pixels are
// read from the X server like any other client reads them; nothing is taken from inside the
// station.
#include "TestEnvironment.h"
#include "../XWindowPixels.h"
#include "ScriptedStation.h"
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

#include <algorithm>
#include <cmath>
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

// One run serves the cases below: the surveyor fixed the cross-track axes on the dock's
// settings page and loaded a GeoTIFF in an earlier run, and the station pings into a survey
// with a terrain model. Each case reads its own effect (the dock's pixels, the vessel's moves,
// the overlay's messages); none changes what the station does.
class StationLiveSwath : public TSharedStationSuite<StationLiveSwath>
{
protected:
    static void SetUpTestSuite()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
        CScriptedStation &oStation = makeStation(QStringLiteral("liveswath"));
        // A profile that moves is the seabed or the ship moving, not the axes following the
        // first pings.
        {
            QSettings oDisplays(oStation.run().configDir() + QStringLiteral("/default_ping.ini"),
                                QSettings::IniFormat);
            oDisplays.beginGroup(QStringLiteral("CrossTrack"));
            oDisplays.setValue(QStringLiteral("ScalingModeDepth"), 1);
            oDisplays.setValue(QStringLiteral("ScaleMinDepth"), 30.0);
            oDisplays.setValue(QStringLiteral("ScaleMaxDepth"), 75.0);
            oDisplays.setValue(QStringLiteral("ScalingModeAcross"), 1);
            oDisplays.setValue(QStringLiteral("ScaleMinAcross"), -100.0);
            oDisplays.setValue(QStringLiteral("ScaleMaxAcross"), 100.0);
        }
        // The station restores the overlays once it pings into a survey with a terrain model.
        if (!orvidviewertest::writeUtm33Tiff(tiffPath())
            || !CScriptedStation::writeFile(oStation.run().configDir()
                                                + QStringLiteral("/lastTiffs.txt"),
                                            tiffPath().toLocal8Bit() + '\n')
            || !CScriptedStation::writeFile(
                oStation.surveyRoot() + QStringLiteral("/default/S1/Terrain/surveyinfo.json"),
                QByteArray()))
            return;
        shared().bStarted = oStation.start();
    }
    static QString tiffPath()
    {
        return station().run().root() + QStringLiteral("/utm33-overlay.tif");
    }
};

// The "Cross Track" dock shows the simulator's swath, and the swath moves: the sounder side
// announces a running sounder and its pings then reach the dock.
TEST_F(StationLiveSwath, CrossTrackShowsTheSimulatorsMovingSwath)
{
    CXServer oX;
    ASSERT_TRUE(oX.isOpen()) << "cannot connect to the X server";
    xcb_window_t nWindow = 0;
    QImage oFirst;
    ASSERT_TRUE(station().wait(
        [&] {
            if (nWindow == 0)
                nWindow = oX.findTopLevel("DSX - ");
            oFirst = nWindow ? oX.grab(nWindow) : QImage();
            return profilePixels(oFirst).size() >= kProfileShownPixels;
        },
        kStationStartMs, "profile in the cross-track dock"))
        << "window " << nWindow << ", " << profilePixels(oFirst).size() << " profile pixels";

    // A second later the ship has rolled, heaved and moved on over the seabed.
    const QSet<int> setFirst = profilePixels(oFirst);
    QDeadlineTimer oSecond(vdsxtest::scaledMs(1000));
    QImage oLater;
    EXPECT_TRUE(station().wait(
        [&] {
            if (!oSecond.hasExpired())
                return false;
            oLater = oX.grab(nWindow);
            const QSet<int> setLater = profilePixels(oLater);
            return setLater.size() >= kProfileShownPixels && setLater != setFirst;
        },
        kStationStepMs, "change of the profile"))
        << profilePixels(oLater).size() << " profile pixels, the same as a second before";
    if (HasFailure()) {
        oFirst.save(
            QDir(vdsxtest::failureFolder()).filePath(QStringLiteral("vdsx-liveswath-first.png")));
        oLater.save(
            QDir(vdsxtest::failureFolder()).filePath(QStringLiteral("vdsx-liveswath-later.png")));
    }
}

// The simulator's track reaches the viewer: the own vessel's symbol and carrier (40000 and
// 40001) are moved to positions away from the projection's origin, and the depth tail is fed.
TEST_F(StationLiveSwath, ViewerSeesTheSimulatorsVesselMoveAndItsTail)
{
    // A moved vessel: an update of 40000 and one of 40001 at a position other than (0, 0).
    const auto moved = [&](const QString &strLog, const char *pszId) {
        const QRegularExpression oMove(
            QStringLiteral("PositionUpdateMessage\"[^\\n]*\"decode\":\"\\{\\| 0:\\[")
            + QLatin1String(pszId) + QStringLiteral("\\] \\| 0:\\[\\{0:[-0-9.e+]+ "));
        return oMove.match(strLog).hasMatch();
    };
    EXPECT_TRUE(station().wait(
        [&] {
            const QString strLog = station().standInLog();
            return moved(strLog, "40000") && moved(strLog, "40001")
                   && strLog.contains(QLatin1String("AddToPointBufferMessage"));
        },
        kStationStartMs, "moves of the vessel's symbol and carrier and a tail append"));
}

// The depth tail is drawn under the vessel that sails the simulator's track: the soundings
// of the newest append lie within the swath's reach of where the vessel's symbol stands.
TEST_F(StationLiveSwath, DepthTailLiesUnderTheVessel)
{
    namespace Core = Vantrel::Vorn::Orvid;
    namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
    // Half the swath and the vessel's way between a ping and the symbol's next update.
    constexpr double kReach = 400.0;
    double dVesselX = 0, dVesselY = 0, dNearest = -1;
    const bool bNear = station().wait(
        [&] {
            const QString strLog = station().standInLog();
            bool bVessel = false;
            for (const Core::PositionUpdateMessage &oMove :
                 orvidtest::loggedMessages<Core::PositionUpdateMessage>(strLog))
                for (size_t i = 0; i < oMove.ObjectIds.size() && i < oMove.Positions.size(); ++i)
                    if (oMove.ObjectIds[i] == 40000) {
                        dVesselX = oMove.Positions[i].X;
                        dVesselY = oMove.Positions[i].Y;
                        bVessel = true;
                    }
            const std::vector<Quarn::AddToPointBufferMessage> aAdds
                = orvidtest::loggedMessages<Quarn::AddToPointBufferMessage>(strLog);
            if (!bVessel || aAdds.empty() || aAdds.back().Positions.size() < 3)
                return false;
            const std::vector<double> &ad = aAdds.back().Positions;
            dNearest = -1;
            for (size_t k = 0; k + 2 < ad.size(); k += 3) {
                const double d = std::hypot(ad[k] - dVesselX, ad[k + 1] - dVesselY);
                dNearest = dNearest < 0 ? d : std::min(dNearest, d);
            }
            return dNearest <= kReach;
        },
        kStationStepMs, "tail points near the vessel");
    EXPECT_TRUE(bNear) << "vessel at " << dVesselX << ", " << dVesselY
                       << "; the newest tail point nearest to it " << dNearest << " m away";
}

// A GeoTIFF the surveyor loaded in an earlier run comes back over the scene: the station
// reloads "lastTiffs.txt" once the sounder side is up, the viewer gets the raster and its
// terrain, and after the viewer's reply the outline and a label naming the file.
TEST_F(StationLiveSwath, LastGeoTiffIsLaidUnderTheSceneAgain)
{
    const auto logged = [&](const QString &strLog, const char *pszType, const QString &strWith) {
        for (const QString &strLine : strLog.split('\n'))
            if (strLine.contains(QStringLiteral("\"type\":\"Vantrel.Vorn.Orvid.%1\"").arg(pszType))
                && strLine.contains(strWith))
                return true;
        return false;
    };
    EXPECT_TRUE(station().wait(
        [&] {
            const QString strLog = station().standInLog();
            return logged(strLog, "CreateRasterSource", tiffPath())
                   && logged(strLog, "CreateTerrainMessage", QStringLiteral("TIFF"))
                   && logged(strLog, "CreateLineMessage", QStringLiteral("TIFF"))
                   && logged(strLog, "CreateLabelMessage", QStringLiteral("utm33-overlay.tif"));
        },
        kStationStartMs, "raster, terrain, outline and label of the last GeoTIFF"));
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
TEST(StationLiveSwathRemote, RemoteStationAppendsEachTailHandOverOnce)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X server (DISPLAY is not set); run under scripts/test.sh or Xvfb";
    CViewerPipeTurn oTurn;
    CScriptedStation oStation(QStringLiteral("remotetail"));
    CStationRun &oRun = oStation.run();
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
    ASSERT_TRUE(CScriptedStation::writeFile(
        oRun.root() + QStringLiteral("/pd/Vantrel Zevozezi/EdgeConnector/appsettings.json"),
        R"({"MQTT":{"FlipPublishSubscribe":true,"VesselTopicId":"V1"}})"));
    {
        // Where the vessel's pings reach this station: the simulator's ping port.
        QSettings oIni(oRun.configDir() + QStringLiteral("/gui.ini"), QSettings::IniFormat);
        oIni.setValue(QStringLiteral("REMOTESETTINGS/PingDispPort"), 5001);
    }
    ASSERT_TRUE(oStation.start({QStringLiteral("-remote")}));

    EXPECT_TRUE(
        oStation.wait([&] { return tailMessages(oStation.standInLog()).lstAdds.size() >= 3; },
                      kStationStartMs, "three appends to the depth tail"));
    EXPECT_TRUE(oStation.stop());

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
