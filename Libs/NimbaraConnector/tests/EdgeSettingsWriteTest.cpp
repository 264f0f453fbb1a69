// The service's settings file completed by the station: the logging block and the retained
// topics, and a failed write that keeps the file.

#include "NimbaraConnector/NimbaraConnector.h"

#include "SmallDisk.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Text that is not JSON, or whose top level is not an object, gives an empty object here, so the
// lookups of the callers then fail their comparisons.
QJsonObject readObject(const QString &strPath)
{
    return QJsonDocument::fromJson(vdsxtest::readBytes(strPath)).object();
}
} // namespace

TEST(EdgeSettingsWrite, LogBlockOnlyWhereUsingIsAbsentOrNull)
{
    // What the window tests before it writes the block.
    struct SCase {
        const char *pszJson;
        bool bWrite;
    };
    // An absent "Serilog", an absent "Using" and an explicit null must all read as null. An empty
    // array counts as set, which matters because the written block itself holds an empty "Using".
    const SCase aCases[] = {
        {R"({"Serilog":{"MinimumLevel":"Debug"}})", true},
        {R"({"Serilog":{"Using":null}})", true},
        {R"({"MQTT":{}})", true},
        {R"({"Serilog":{"Using":[]}})", false},
        {R"({"Serilog":{"Using":["Console"]}})", false},
    };
    QTemporaryDir oDir;
    const QString strPath = oDir.filePath(QStringLiteral("appsettings.json"));
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszJson);
        vdsxtest::writeBytes(strPath, oCase.pszJson);
        EXPECT_EQ(CNimbaraConnector::getJsonSetting("Serilog", "Using", strPath).isNull(),
                  oCase.bWrite);
    }
}

TEST(EdgeSettingsWrite, LogBlockReplacesOnlySerilog)
{
    QTemporaryDir oDir;
    const QString strPath = oDir.filePath(QStringLiteral("appsettings.json"));
    // "Old" shows whether the block is replaced or merged, while "MQTT" and "X" show that its
    // neighbours survive the rewrite.
    vdsxtest::writeBytes(strPath,
                         R"({"MQTT":{"FlipPublishSubscribe":true},"Serilog":{"Old":1},"X":[1,2]})");
    ASSERT_TRUE(writeEdgeConnectorLogSettings(strPath));
    const QJsonObject oDoc = readObject(strPath);
    EXPECT_EQ(oDoc.value("MQTT").toObject().value("FlipPublishSubscribe"), QJsonValue(true));
    EXPECT_EQ(oDoc.value("X").toArray(), (QJsonArray{1, 2}));
    const QJsonObject oLog = oDoc.value("Serilog").toObject();
    EXPECT_FALSE(oLog.contains("Old"));
    EXPECT_EQ(oLog.value("Using"), QJsonValue(QJsonArray()));
    // Whole objects are compared, so an extra or missing level fails too, while the order of the
    // keys plays no part.
    EXPECT_EQ(
        oLog.value("MinimumLevel").toObject(),
        (QJsonObject{{"Default", "Information"},
                     {"Override", QJsonObject{{"Microsoft", "Warning"}, {"System", "Warning"}}}}));
    EXPECT_EQ(oLog.value("Enrich").toArray(),
              (QJsonArray{"FromLogContext", "WithMachineName", "WithProcessId", "WithThreadId"}));
    const QJsonArray oWriteTo = oLog.value("WriteTo").toArray();
    // The entries are read by index below, so a wrong count has to end the test here.
    ASSERT_EQ(oWriteTo.size(), 2);
    EXPECT_EQ(oWriteTo.at(0).toObject(), (QJsonObject{{"Name", "Console"}}));
    const QJsonObject oArgs = oWriteTo.at(1).toObject().value("Args").toObject();
    EXPECT_EQ(oWriteTo.at(1).toObject().value("Name"), QJsonValue("File"));
    // The log folder is derived from the absolute folder of the settings file, not from the
    // working directory of the process.
    EXPECT_EQ(oArgs.value("path").toString(),
              QFileInfo(strPath).absolutePath() + "/Logs/devSubseaEdgeConnector-log-internal_.log");
    EXPECT_EQ(oArgs.value("outputTemplate").toString(),
              "{Timestamp:G} {Message}{NewLine:1}{Exception:1}");
    EXPECT_EQ(oArgs.value("rollingInterval").toString(), "Day");
    // 10 * 1024 * 1024 bytes, that is 10 MiB, and it must be stored as a JSON number, not as text.
    EXPECT_EQ(oArgs.value("fileSizeLimitBytes"), QJsonValue(10485760));
    EXPECT_TRUE(oArgs.value("fileSizeLimitBytes").isDouble());
    EXPECT_EQ(oArgs.value("rollOnFileSizeLimit"), QJsonValue(true));
    // Now "Using" is an empty array: the next start leaves the block alone.
    EXPECT_FALSE(CNimbaraConnector::getJsonSetting("Serilog", "Using", strPath).isNull());
}

TEST(EdgeSettingsWrite, RetainedTopicsOnlyIntoAnMqttObject)
{
    struct SCase {
        const char *pszName;
        QByteArray baBefore;
        bool bWritten;
        bool bTopics;
    };
    // The return value tells whether the file could be handled, not whether topics went in: an
    // object without a usable "MQTT" still returns true and keeps its content. A top-level array
    // or broken JSON returns false.
    const SCase aCases[] = {
        {"object", R"({"MQTT":{"VesselTopicId":"v","RetainedSubTopics":["old"]}})", true, true},
        {"no MQTT", R"({"Serilog":{}})", true, false},
        {"MQTT not an object", R"({"MQTT":"text"})", true, false},
        {"array document", R"([1])", false, false},
        {"garbage", "{not json", false, false},
    };
    QTemporaryDir oDir;
    const QString strPath = oDir.filePath(QStringLiteral("appsettings.json"));
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszName);
        vdsxtest::writeBytes(strPath, oCase.baBefore);
        EXPECT_EQ(writeEdgeConnectorMqttSettings(strPath), oCase.bWritten);
        const QByteArray baAfter = vdsxtest::readBytes(strPath);
        if (!oCase.bWritten) {
            // A refused file must stay the same byte for byte, since it may hold text that a JSON
            // parser cannot give back.
            EXPECT_EQ(baAfter, oCase.baBefore);
            continue;
        }
        const QJsonObject oBefore = QJsonDocument::fromJson(oCase.baBefore).object();
        QJsonObject oExpected = oBefore;
        if (oCase.bTopics) {
            // value() returns a copy, so the changed object has to be inserted again below.
            // "VesselTopicId" stays in it, and the new list takes the place of ["old"] without
            // being joined to it.
            QJsonObject oMqtt = oBefore.value("MQTT").toObject();
            oMqtt.insert("RetainedSubTopics",
                         QJsonArray{"/DSXBinary/GuiConfig", "/DSXBinary/PU_Full"});
            oExpected.insert("MQTT", oMqtt);
        }
        EXPECT_EQ(QJsonDocument::fromJson(baAfter).object(), oExpected);
    }
    // A missing settings file is a failure, and the call must not create one.
    EXPECT_FALSE(writeEdgeConnectorMqttSettings(oDir.filePath(QStringLiteral("none.json"))));
    EXPECT_FALSE(QFileInfo::exists(oDir.filePath(QStringLiteral("none.json"))));
}

TEST(EdgeSettingsWrite, FailedWriteKeepsTheFile)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const QString strPath = oDisk.path() + QStringLiteral("/appsettings.json");
    // The padding is closed again on the next line, so the document is valid JSON and the calls
    // below cannot fail merely because it does not parse.
    QByteArray baBefore = R"({"MQTT":{"FlipPublishSubscribe":true},"Pad":")";
    baBefore.append(QByteArray(3000, 'p')).append("\"}");
    vdsxtest::writeBytes(strPath, baBefore);
    // With space left the writes could succeed, and the checks below would say nothing about a
    // full disk.
    ASSERT_TRUE(oDisk.leaveFreePages(0));
    EXPECT_FALSE(writeEdgeConnectorLogSettings(strPath));
    // Comparing the bytes after each call shows which of the two writers damaged the file, if one
    // did; a truncated or half-written file would fail here.
    EXPECT_EQ(vdsxtest::readBytes(strPath), baBefore);
    EXPECT_FALSE(writeEdgeConnectorMqttSettings(strPath));
    EXPECT_EQ(vdsxtest::readBytes(strPath), baBefore);
    // The settings file must be alone in the listing, so a partial copy left beside it under
    // another visible name would fail.
    EXPECT_EQ(QDir(oDisk.path()).entryList(QDir::Files), (QStringList{"appsettings.json"}));
    oDisk.releaseFill();
    // The same call on the same content succeeds once there is room, which ties the failures above
    // to the full disk.
    EXPECT_TRUE(writeEdgeConnectorMqttSettings(strPath));
}
