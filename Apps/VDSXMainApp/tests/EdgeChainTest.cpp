// The station program in the remote-operator mode against the edge-service stand-in: the
// start completes the service's settings file, a compressed point file dropped in a watched
// folder reaches the service under its topic, and the service's status reaches the window.

#include "StationRun.h"

#include "EdgeServiceStandIn/EdgeServiceStandIn.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTextStream>

#include <gtest/gtest.h>

TEST(EdgeChain, RemoteStationCompletesSettingsSendsWatchedFilesAndFollowsStatus)
{
    // Declared first and so destroyed last, after the station process and the run's folders.
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("edgechain"));
    {
        // The window's status slot logs what reaches it at DEBUG.
        QFile oLog(oRun.configDir() + QStringLiteral("/log4cplus_configure.ini"));
        ASSERT_TRUE(oLog.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The temporary stream flushes at the end of this statement and the block's end closes the
        // file, so the station finds the whole configuration. The pattern writes the bare message,
        // which the search for the status line relies on.
        QTextStream(&oLog) << "log4cplus.rootLogger=DEBUG, F\n"
                           << "log4cplus.appender.F=log4cplus::FileAppender\n"
                           << "log4cplus.appender.F.File=" << oRun.logFile() << "\n"
                           << "log4cplus.appender.F.layout=log4cplus::PatternLayout\n"
                           << "log4cplus.appender.F.layout.ConversionPattern=%m%n\n";
    }
    const QString strSettings
        = oRun.root() + QStringLiteral("/pd/Vantrel Zevozezi/EdgeConnector/appsettings.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(strSettings).absolutePath()));
    // RetainedSubTopics and Serilog are left out, so finding them later proves the station added
    // them. The flip flag and the port must survive that rewrite, and V1 must come back as the
    // request's VesselID.
    vdsxtest::writeBytes(
        strSettings,
        R"({"MQTT":{"FlipPublishSubscribe":true,"VesselTopicId":"V1"},"Service":{"Port":1337}})");
    const QString strXyz = oRun.root() + QStringLiteral("/survey/XYZ");
    ASSERT_TRUE(QDir().mkpath(strXyz));
    {
        // QSettings writes its values out when destroyed, hence the block: the ini file is on disk
        // before the station starts.
        QSettings oIni(oRun.configDir() + QStringLiteral("/gui.ini"), QSettings::IniFormat);
        oIni.setValue(QStringLiteral("REMOTESETTINGS/EDGE_WATCH_FOLDERS"), strXyz);
    }
    oRun.mapHelperToDummy(QStringLiteral("ZA.Dezezo.Vazo.Razezovar.exe"), false);

    CEdgeServiceStandIn oStandIn;
    // The port is the one in the settings above. Listening before the start means a taken port
    // fails here and not as a timeout later.
    ASSERT_TRUE(oStandIn.listen(QHostAddress::LocalHost, 1337))
        << "the station's edge service port 1337 is taken";

    QProcess oStation;
    oStation.setProcessEnvironment(oRun.environment());
    oStation.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    oStation.start(QStringLiteral(VDSX_STATION_BINARY), {QStringLiteral("-remote")});
    oRun.watch(oStation);
    ASSERT_TRUE(oStation.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
    // Destroyed before the process it refers to, also when a failed ASSERT leaves the test early.
    CScriptGuard oGuard(oStation);

    // Reads the file anew on each call. Text that does not parse, such as a half-written file,
    // gives an empty object, so the wait just polls again.
    const auto fnSettings
        = [&] { return QJsonDocument::fromJson(vdsxtest::readBytes(strSettings)).object(); };
    ASSERT_TRUE(stationWait(
        oRun,
        [&] {
            return fnSettings()
                .value(QStringLiteral("MQTT"))
                .toObject()
                .contains(QStringLiteral("RetainedSubTopics"));
        },
        kStationStartMs, "start-up event of the station"))
        << qPrintable(oRun.readFile(oRun.logFile()));
    const QJsonObject oDoc = fnSettings();
    EXPECT_EQ(oDoc.value("MQTT").toObject().value("RetainedSubTopics").toArray(),
              (QJsonArray{"/DSXBinary/GuiConfig", "/DSXBinary/PU_Full"}));
    EXPECT_EQ(oDoc.value("MQTT").toObject().value("FlipPublishSubscribe"), QJsonValue(true));
    EXPECT_EQ(oDoc.value("Service").toObject().value("Port"), QJsonValue(1337));
    const QJsonObject oSerilog = oDoc.value("Serilog").toObject();
    EXPECT_EQ(oSerilog.value("Using"), QJsonValue(QJsonArray()));
    // A missing second entry makes at(1) undefined, and the comparison fails without a crash.
    EXPECT_EQ(
        oSerilog.value("WriteTo").toArray().at(1).toObject().value("Args").toObject().value("path"),
        QJsonValue(QFileInfo(strSettings).absolutePath()
                   + "/Logs/devSubseaEdgeConnector-log-internal_.log"));

    // The archive's six signature bytes, then text.
    const QByteArray baPoints = QByteArrayLiteral("7z\xbc\xaf\x27\x1c points");
    // Written beside the folder and moved in whole, as a producer of such files does.
    vdsxtest::writeBytes(oRun.root() + QStringLiteral("/survey/line1.xyz.7z"), baPoints);
    ASSERT_TRUE(QFile::rename(oRun.root() + QStringLiteral("/survey/line1.xyz.7z"),
                              strXyz + QStringLiteral("/line1.xyz.7z")));
    ASSERT_TRUE(stationWait(
        oRun, [&] { return !oStandIn.requests().isEmpty(); }, kStationStepMs,
        "request at the edge stand-in"))
        << qPrintable(oRun.readFile(oRun.logFile()));
    // The wait above guarantees there is a first request.
    const SEdgeRequest oRequest = oStandIn.requests().first();
    EXPECT_EQ(oRequest.strTarget, "/api/Collector/Binary");
    EXPECT_EQ(oRequest.strTopic, "/DSXBinary/XYZ7z");
    EXPECT_EQ(oRequest.oRecord.value("MessageType").toString(), strXyz + "/line1.xyz.7z");
    EXPECT_EQ(oRequest.oRecord.value("VesselID").toString(), "V1");
    EXPECT_EQ(oRequest.payload(), baPoints);
    // The mark goes before the last extension: line1.xyz.7z becomes line1.xyz_sent.7z. The request
    // can arrive before the renaming, so this needs its own wait.
    EXPECT_TRUE(stationWait(
        oRun, [&] { return QFileInfo::exists(strXyz + QStringLiteral("/line1.xyz_sent.7z")); },
        kStationStepMs, "line1.xyz_sent.7z"));
    EXPECT_FALSE(QFileInfo::exists(strXyz + QStringLiteral("/line1.xyz.7z")));
    // Each poll searches the whole log, so a status that arrived before the file was sent is found
    // too.
    EXPECT_TRUE(stationWait(
        oRun,
        [&] {
            return oRun.readFile(oRun.logFile())
                .contains(
                    QLatin1String("Edge status Connected and sending data to Cloudvane. stat: 1"));
        },
        kStationStepMs, "\"Edge status Connected and sending data to Cloudvane. stat: 1\""))
        << qPrintable(oRun.readFile(oRun.logFile()));

    oStation.terminate();
    // terminate() only asks, so the end of the process has to be waited for.
    EXPECT_TRUE(stationWait(
        oRun, [&] { return oStation.state() == QProcess::NotRunning; }, kStationExitMs,
        "exit of the station"));
}
