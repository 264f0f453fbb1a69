// The station as its start script brings it up, with the processing-unit simulator and the
// viewer stand-in, on a survey root of the test's: what the simulator sends reaches the viewer
// through the runtime link and the station's own components, read from the stand-in's log.
#include "ScriptedStation.h"
#include "../Xdotool.h"

#include "OrvidClient/OrvidSchema.h"
#include "Projection/Projection.h"
#include "StandInLog.h"
#include "SurveyFixture.h"

#include <QDir>
#include <QFile>
#include <QLineF>
#include <QPointF>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace Vantrel::Vorn::Orvid;
using Vantrel::Vorn::Orvid::Extensions::Quarn::CreateGridEngineTerrainMessage;
using Vantrel::Vorn::Orvid::Extensions::Quarn::CreateLegendMessage;

const QByteArray kUtm32N = "<DSX_Projection>\r\nEPSG:4326\r\n"
                           "+proj=utm +zone=32 +north +datum=WGS84 +units=cm\r\n";

bool writeFile(const QString &strPath, const QByteArray &baData)
{
    QDir().mkpath(QFileInfo(strPath).path());
    QFile oFile(strPath);
    return oFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && oFile.write(baData) == baData.size();
}

template <class T>
std::vector<T> logged(const QString &strLog)
{
    return orvidtest::loggedMessages<T>(strLog);
}

// The texts of the logging label in the order the viewer got them, each with its colour as
// bytes ("Logging On 99,176,15").
QStringList loggingLabels(const QString &strLog)
{
    const auto describe = [](const std::string &strText, const Color &oColor) {
        return QStringLiteral("%1 %2,%3,%4")
            .arg(QString::fromStdString(strText))
            .arg(qRound(oColor.R * 255.0f))
            .arg(qRound(oColor.G * 255.0f))
            .arg(qRound(oColor.B * 255.0f));
    };
    QStringList lstCreated;
    uint64_t nLabel = 0;
    for (const CreateOverlayLabelMessage &oLabel : logged<CreateOverlayLabelMessage>(strLog))
        if (oLabel.LabelData.Text.rfind("Logging O", 0) == 0) {
            nLabel = oLabel.Id;
            lstCreated << describe(oLabel.LabelData.Text, oLabel.LabelStyle.TextColor);
        }
    QStringList lst = lstCreated;
    for (const UpdateOverlayLabelMessage &oLabel : logged<UpdateOverlayLabelMessage>(strLog))
        if (nLabel != 0 && oLabel.Id == nLabel) {
            const QString strNow = describe(oLabel.LabelData.Text, oLabel.LabelStyle.TextColor);
            // Moves of the label (the map area resized) repeat its text: only changes count.
            if (lst.isEmpty() || lst.last() != strNow)
                lst << strNow;
        }
    return lst;
}

// The simulator's start-up sentences, then a tracked target's position at 60.40 N, 5.33 E,
// 12 m down ("$PVXNSSB", latitude and longitude in radians), sent again and again as a tracking
// system does, for longer than the slowest station start may take.
constexpr double kTargetLat = 60.40;
constexpr double kTargetLon = 5.33;
QString targetScript()
{
    QString strScript;
    for (int i = 0; i < 600; ++i)
        strScript += QStringLiteral("wait 500\nsend $PVXNSSB,1,ROV1,A,0,R,0,0,%1,%2,12\n")
                         .arg(kTargetLat * M_PI / 180.0, 0, 'f', 9)
                         .arg(kTargetLon * M_PI / 180.0, 0, 'f', 9);
    return strScript;
}

} // namespace

// Each case has the X server and the viewer's pipe names to itself.
class StationViewerChain : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no X server (DISPLAY is not set); run under scripts/test.sh or Xvfb";
    }

    CViewerPipeTurn m_oTurn;
};

// A remote operator's station working on one vessel follows it from the start ("Follow Vessel
// on/off" on): as the simulator's vessel sails, the station moves the viewer's camera to it
// again and again, each time onto where the vessel then is. The vessel goes by its topic on
// the remote side: the unit's own name ("default") or, as in the README's remote run, a topic
// ("V1") that the unit's positions do not name.
TEST_F(StationViewerChain, FollowedVesselMovesTheViewersCameraAsItSails)
{
    for (const char *pszTopic : {"default", "V1"}) {
        SCOPED_TRACE(pszTopic);
        CScriptedStation oStation(QStringLiteral("follow-") + QLatin1String(pszTopic));
        const QString strSettings
            = oStation.run().root()
              + QStringLiteral("/pd/Vantrel Zevozezi/EdgeConnector/appsettings.json");
        ASSERT_TRUE(writeFile(strSettings, QStringLiteral(R"({"MQTT":{"FlipPublishSubscribe":true,)"
                                                          R"("VesselTopicId":"%1"}})")
                                               .arg(QLatin1String(pszTopic))
                                               .toUtf8()));
        {
            QSettings oIni(oStation.run().configDir() + QStringLiteral("/gui.ini"),
                           QSettings::IniFormat);
            oIni.setValue(QStringLiteral("REMOTESETTINGS/PingDispPort"), 5001);
        }
        ASSERT_TRUE(oStation.start({QStringLiteral("-remote")}));

        // Each camera move is a preset whose target is the vessel's position (metres): near one
        // of the positions the vessel's marker was moved to (following keeps the offset the
        // camera had from the vessel when it started, a few seconds' sailing at most).
        const auto onVessel = [&] {
            const QString strLog = oStation.standInLog();
            QList<QPointF> lstVessel;
            for (const PositionUpdateMessage &oMove : logged<PositionUpdateMessage>(strLog))
                for (size_t i = 0; i < oMove.ObjectIds.size() && i < oMove.Positions.size(); ++i)
                    if (oMove.ObjectIds[i] == 40000)
                        lstVessel << QPointF(oMove.Positions[i].X, oMove.Positions[i].Y);
            QList<QPointF> lstOn;
            for (const SetNavigationPresetMessage &oPreset :
                 logged<SetNavigationPresetMessage>(strLog)) {
                if (!oPreset.CameraData || !oPreset.CameraData->TargetPosition)
                    continue;
                const QPointF oAt(oPreset.CameraData->TargetPosition->X,
                                  oPreset.CameraData->TargetPosition->Y);
                const bool bOn
                    = std::any_of(lstVessel.cbegin(), lstVessel.cend(), [&](const QPointF &o) {
                          return QLineF(o, oAt).length() < 250.0;
                      });
                if (bOn && !lstOn.contains(oAt))
                    lstOn << oAt;
            }
            return lstOn;
        };
        EXPECT_TRUE(oStation.wait([&] { return onVessel().size() >= 2; }, kStationStartMs,
                                  "two camera moves onto the vessel"));
        EXPECT_TRUE(oStation.stop());
    }
}

// The sounder is started on a survey folder with a projection, a terrain and ship tracks (the
// simulator's script has the start, 452, and names "<root>/default/S1"): the survey's
// projection comes into force in the station, and the viewer gets the terrain on "Grids", its
// legend, and one line on "Tracks" for each ship track (the whole-record rule decides the
// points; neither "a.b.shipstrack" nor the ".coverage" file is a track).
TEST_F(StationViewerChain, StartedSounderOpensItsSurveyGridInTheViewer)
{
    CScriptedStation oStation(QStringLiteral("surveygrid"));
    const QString strSurvey
        = surveyfixture::writeSurvey(oStation.surveyRoot() + QStringLiteral("/default"),
                                     QStringLiteral("S1"), surveyfixture::EProjection::Current);
    // A zone no station starts with, so that the copy below can only be the survey's.
    const QString strProjection = strSurvey + QStringLiteral("/dsx_projv6.txt");
    projfile::writeFile(strProjection, "+proj=utm +zone=31 +north +datum=WGS84 +units=cm");
    ASSERT_TRUE(oStation.run().readFile(strProjection).contains(QLatin1String("zone=31")));
    ASSERT_TRUE(oStation.start());

    uint64_t nTerrain = 0;
    const auto terrainShown = [&] {
        for (const CreateGridEngineTerrainMessage &oTerrain :
             logged<CreateGridEngineTerrainMessage>(oStation.standInLog()))
            if (oTerrain.Path == (strSurvey + QStringLiteral("/Terrain")).toStdString()
                && oTerrain.Layer == "Grids")
                nTerrain = oTerrain.Id;
        return nTerrain != 0;
    };
    ASSERT_TRUE(oStation.wait(terrainShown, kStationStartMs, "survey's terrain on \"Grids\""));
    EXPECT_EQ(
        oStation.run().readFile(oStation.run().configDir() + QStringLiteral("/dsx_projv6.txt")),
        oStation.run().readFile(strProjection));

    const auto tracks = [&] {
        std::vector<size_t> vecPoints;
        for (const CreateLineMessage &oLine : logged<CreateLineMessage>(oStation.standInLog()))
            if (oLine.Layer == "Tracks")
                vecPoints.push_back(oLine.LineData.Positions.size() / 3);
        return vecPoints;
    };
    const auto legendShown = [&] {
        for (const CreateLegendMessage &oLegend :
             logged<CreateLegendMessage>(oStation.standInLog()))
            if (oLegend.SourceId == nTerrain)
                return true;
        return false;
    };
    EXPECT_TRUE(oStation.wait([&] { return legendShown() && tracks().size() >= 4; }, kStationStepMs,
                              "terrain's legend and four ship tracks"));
    // The fixture's tracks in name order: three points, a header alone, 15 bytes, and one whole
    // record before a torn one.
    EXPECT_EQ(tracks(), (std::vector<size_t>{3, 0, 0, 1}));
    EXPECT_TRUE(oStation.stop());
}

// One run serves the target and the Log key: the survey the simulator names has its
// projection (UTM 32N), so that the target has a place and logging opens no box, and the
// surveyor shows the logging label ("Show Logging Label" of the map viewer's settings). The
// target's point stays in the viewer whatever the key does later, and the key's case starts
// from the label as the start-up left it, whichever case runs first.
class StationViewerChainTarget : public TSharedStationSuite<StationViewerChainTarget>
{
protected:
    static void SetUpTestSuite()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
        CScriptedStation &oStation = makeStation(QStringLiteral("target"));
        {
            QSettings oSettings(oStation.run().root()
                                    + QStringLiteral("/xdg/Vantrel Zevozezi AS/V-DSX MainApp.conf"),
                                QSettings::IniFormat);
            oSettings.setValue(QStringLiteral("MapViewer/LoggingLabel"), true);
        }
        if (writeFile(oStation.surveyRoot() + QStringLiteral("/default/S1/dsx_projv6.txt"), kUtm32N)
            && writeFile(oStation.surveyRoot()
                             + QStringLiteral("/default/S1/Terrain/surveyinfo.json"),
                         "{}\n")
            && oStation.setScript(targetScript()))
            shared().bStarted = oStation.start();
    }
};

// A position of another vessel from the simulator becomes a dynamic object in the station:
// one point on the "MAPS" layer of the viewer, at the place the survey's projection (UTM 32N,
// put in force at the start) gives it (the viewer takes metres as floats: 0.5 m steps at these
// northings).
TEST_F(StationViewerChainTarget, SimulatorTargetPositionShowsAsADynamicObject)
{
    QTemporaryDir oProjFolder;
    ASSERT_TRUE(writeFile(oProjFolder.filePath(QStringLiteral("dsx_projv6.txt")), kUtm32N));
    CProjection oProjection(oProjFolder.path() + QLatin1Char('/'));
    ASSERT_EQ(oProjection.init(), 0);
    double dNorthing = 0.0;
    double dEasting = 0.0;
    ASSERT_EQ(oProjection.forward(kTargetLat, kTargetLon, dNorthing, dEasting), 0);

    const auto shown = [&] {
        for (const CreateLineMessage &oLine : logged<CreateLineMessage>(station().standInLog()))
            if (oLine.Layer == "MAPS" && oLine.LineData.Positions.size() == 3
                && std::abs(oLine.LineData.Positions[0] - dEasting / 100.0) < 2.0
                && std::abs(oLine.LineData.Positions[1] - dNorthing / 100.0) < 2.0)
                return true;
        return false;
    };
    EXPECT_TRUE(station().wait(shown, kStationStartMs, "point of the target on \"MAPS\""))
        << "expected a point at " << dEasting / 100.0 << ", " << dNorthing / 100.0;
}

// The vessel's track in the viewer, as the stand-in draws it, begins at the first fix the
// simulator sent: the place the station gives the vessel before any fix (the map's origin)
// never reaches the viewer as a position, and the trail's first point is the first fix.
TEST_F(StationViewerChainTarget, VesselTrackBeginsAtItsFirstFix)
{
    CScriptedStation &oStation = station();
    const auto trail = [&] {
        // The stand-in's trail of the carrier cube, replayed from its log in arrival order.
        std::vector<QPointF> vecTrail;
        QStringList lstLines = oStation.standInLog().split(QLatin1Char('\n'));
        lstLines.removeLast();
        for (const QString &strLine : qAsConst(lstLines)) {
            const QString strOne = strLine + QLatin1Char('\n');
            for (const auto &oHistory : logged<UpdatePositionHistoryMessage>(strOne))
                if (oHistory.Id == 40001) {
                    vecTrail.clear();
                    for (const PositionData &oAt : oHistory.Positions)
                        vecTrail.emplace_back(oAt.X, oAt.Y);
                }
            for (const auto &oMove : logged<PositionUpdateMessage>(strOne))
                for (size_t i = 0; i < oMove.ObjectIds.size() && i < oMove.Positions.size(); ++i)
                    if (oMove.ObjectIds[i] == 40001)
                        vecTrail.emplace_back(oMove.Positions[i].X, oMove.Positions[i].Y);
        }
        return vecTrail;
    };
    ASSERT_TRUE(oStation.wait([&] { return trail().size() >= 3; }, kStationStartMs,
                              "three points of the vessel's trail"));
    const std::vector<QPointF> vecTrail = trail();
    // Where the station made the vessel before it had a fix.
    std::vector<QPointF> vecMade;
    for (const CreateCubeMessage &oCube : logged<CreateCubeMessage>(oStation.standInLog()))
        if (oCube.Id == 40001)
            vecMade.emplace_back(oCube.PositionData.X, oCube.PositionData.Y);
    ASSERT_FALSE(vecMade.empty());
    for (const PositionUpdateMessage &oMove : logged<PositionUpdateMessage>(oStation.standInLog()))
        for (size_t i = 0; i < oMove.ObjectIds.size() && i < oMove.Positions.size(); ++i)
            if (oMove.ObjectIds[i] == 40000 || oMove.ObjectIds[i] == 40001) {
                const QPointF oTo(oMove.Positions[i].X, oMove.Positions[i].Y);
                for (const QPointF &oMade : vecMade) {
                    EXPECT_GT(QLineF(oMade, oTo).length(), 1000.0)
                        << "object " << oMove.ObjectIds[i] << " moved to the start-up place "
                        << oMade.x() << ", " << oMade.y();
                }
            }
    // The first point of the trail is the first position the vessel was moved to.
    const auto vecMoves = logged<PositionUpdateMessage>(oStation.standInLog());
    const auto itFirst = std::find_if(vecMoves.cbegin(), vecMoves.cend(), [](const auto &o) {
        return !o.ObjectIds.empty() && o.ObjectIds[0] == 40001 && !o.Positions.empty();
    });
    ASSERT_NE(itFirst, vecMoves.cend());
    EXPECT_EQ(vecTrail[0], QPointF(itFirst->Positions[0].X, itFirst->Positions[0].Y))
        << "the trail begins at " << vecTrail[0].x() << ", " << vecTrail[0].y();
}

// The surveyor presses the Log button's key (F2) in the running station, on the X server as
// any client does it (xdotool through XTEST): the request goes to the simulator, whose answer
// (454, logging) turns the viewer's logging label green, "Logging On"; the next press and answer
// turn it back, "Logging Off" in yellow. Every wait is on the stand-in's log: the station has
// handled the simulator's set-up (which brings the Log button to life) once the viewer shows a
// position the simulator sends after it.
TEST_F(StationViewerChainTarget, LogKeyTurnsTheViewersLoggingLabelWithTheSimulatorsAnswers)
{
    const QString strXdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (strXdotool.isEmpty())
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it): no key "
                        "can be pressed in the running station";
    CScriptedStation &oStation = station();
    const auto targetShown = [&] {
        for (const CreateLineMessage &oLine : logged<CreateLineMessage>(oStation.standInLog()))
            if (oLine.Layer == "MAPS")
                return true;
        return false;
    };
    ASSERT_TRUE(oStation.wait(
        [&] { return targetShown() && !loggingLabels(oStation.standInLog()).isEmpty(); },
        kStationStartMs, "target on \"MAPS\" and logging label"));
    const QStringList lstStart = loggingLabels(oStation.standInLog());
    ASSERT_EQ(lstStart, QStringList{QStringLiteral("Logging Off 255,215,0")})
        << qPrintable(oStation.standInLog().right(3000));

    // The station's window, found by its process and title, not by where it is on the screen.
    qint64 nStation = 0;
    for (const qint64 nPid : descendantsOf(oStation.processId()))
        if (oStation.run().readFile(QStringLiteral("/proc/%1/comm").arg(nPid)).trimmed()
            == QLatin1String("VDSXMainApp"))
            nStation = nPid;
    ASSERT_GT(nStation, 0);
    QString strWindow;
    ASSERT_TRUE(runXdotool(strXdotool,
                           {QStringLiteral("search"), QStringLiteral("--all"),
                            QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                            QString::number(nStation), QStringLiteral("--name"),
                            QStringLiteral("^DSX - Version")},
                           &strWindow));
    strWindow = strWindow.section(QLatin1Char('\n'), 0, 0);
    ASSERT_FALSE(strWindow.isEmpty()) << "no window of the station " << nStation;
    const auto pressF2 = [&] {
        // Without a window manager the window has the keyboard only when given it.
        return runXdotool(strXdotool,
                          {QStringLiteral("windowfocus"), QStringLiteral("--sync"), strWindow})
               && runXdotool(strXdotool, {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                          QStringLiteral("F2")});
    };
    const QStringList lstOn{QStringLiteral("Logging Off 255,215,0"),
                            QStringLiteral("Logging On 99,176,15")};
    ASSERT_TRUE(pressF2());
    EXPECT_TRUE(oStation.wait([&] { return loggingLabels(oStation.standInLog()) == lstOn; },
                              kStationStepMs, "\"Logging On\" label"))
        << qPrintable(loggingLabels(oStation.standInLog()).join(QLatin1String(" | ")));
    ASSERT_TRUE(pressF2());
    const QStringList lstOff = lstOn + QStringList{QStringLiteral("Logging Off 255,215,0")};
    EXPECT_TRUE(oStation.wait([&] { return loggingLabels(oStation.standInLog()) == lstOff; },
                              kStationStepMs, "\"Logging Off\" label again"))
        << qPrintable(loggingLabels(oStation.standInLog()).join(QLatin1String(" | ")));
}
