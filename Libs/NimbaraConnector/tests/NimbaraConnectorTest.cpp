/*
 * Checks how one value, named by section and key, is read from a JSON settings file into a
 * QVariant, and what comes back when it cannot be read. A table of small documents is written one
 * after another to the same temporary file and read back through getJsonSetting(). Content that
 * does not yield the value gives an invalid variant, while a file that does not exist gives a
 * valid one holding null text. The last test leaves out the path and reads the file that
 * settingsFilePath() names inside the test sandbox.
 */
#include "NimbaraConnector/NimbaraConnector.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each call replaces the same file, so a path returned earlier then names the new content. The
// QFile is destroyed on return, which flushes and closes it before the reader opens the path.
QString writeFile(const QTemporaryDir &oDir, const QByteArray &baContent)
{
    const QString strPath = oDir.filePath(QStringLiteral("appsettings.json"));
    QFile oFile(strPath);
    oFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    oFile.write(baContent);
    return strPath;
}

// Text and Number stand for the fixed values "v1" and 1883 in the switch below, so a new row of
// either kind must use the same value.
enum class EExpect { Invalid, True, False, Text, Number, List };

struct SJsonCase {
    const char *pszName;
    QByteArray baContent;
    const char *pszSection;
    const char *pszKey;
    EExpect eExpect;
};

} // namespace

TEST(NimbaraConnector, GetJsonSettingTable)
{
    const SJsonCase aCases[] = {
        {"bool true", R"({"MQTT":{"FlipPublishSubscribe":true}})", "MQTT", "FlipPublishSubscribe",
         EExpect::True},
        {"bool false", R"({"MQTT":{"FlipPublishSubscribe":false}})", "MQTT", "FlipPublishSubscribe",
         EExpect::False},
        {"text", R"({"MQTT":{"VesselTopicId":"v1"}})", "MQTT", "VesselTopicId", EExpect::Text},
        {"number", R"({"MQTT":{"Port":1883}})", "MQTT", "Port", EExpect::Number},
        {"array", R"({"Serilog":{"Using":[]}})", "Serilog", "Using", EExpect::List},
        {"key absent", R"({"MQTT":{}})", "MQTT", "FlipPublishSubscribe", EExpect::Invalid},
        {"key null", R"({"MQTT":{"FlipPublishSubscribe":null}})", "MQTT", "FlipPublishSubscribe",
         EExpect::Invalid},
        {"section not object", R"({"MQTT":[1,2]})", "MQTT", "FlipPublishSubscribe",
         EExpect::Invalid},
        {"document array", R"([{"MQTT":{}}])", "MQTT", "FlipPublishSubscribe", EExpect::Invalid},
        {"garbage", "{{{not json", "MQTT", "FlipPublishSubscribe", EExpect::Invalid},
        {"empty section name", R"({"MQTT":{"A":true}})", "", "A", EExpect::Invalid},
        {"empty key", R"({"MQTT":{"A":true}})", "MQTT", "", EExpect::Invalid},
        {"text after NUL ignored",
         QByteArray(R"({"MQTT":{"A":true}})") + QByteArray(1, '\0') + "trailing garbage", "MQTT",
         "A", EExpect::True},
        {"NUL cuts the document", QByteArray(R"({"MQTT":)") + QByteArray(1, '\0') + "{}}", "MQTT",
         "A", EExpect::Invalid},
    };
    QTemporaryDir oDir;
    ASSERT_TRUE(oDir.isValid());
    for (const SJsonCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszName);
        const QString strPath = writeFile(oDir, oCase.baContent);
        const QVariant v = CNimbaraConnector::getJsonSetting(
            QString::fromLatin1(oCase.pszSection), QString::fromLatin1(oCase.pszKey), strPath);
        switch (oCase.eExpect) {
        case EExpect::Invalid:
            EXPECT_FALSE(v.isValid());
            break;
        case EExpect::True:
            EXPECT_TRUE(isJsonBool(v));
            EXPECT_TRUE(v.toBool());
            break;
        case EExpect::False:
            EXPECT_TRUE(isJsonBool(v));
            EXPECT_FALSE(v.toBool());
            break;
        case EExpect::Text:
            EXPECT_EQ(v.toString(), QStringLiteral("v1"));
            // toBool() turns a text such as "v1" into true, so isJsonBool() is what tells it from
            // a JSON true.
            EXPECT_FALSE(isJsonBool(v));
            break;
        case EExpect::Number:
            EXPECT_EQ(v.toInt(), 1883);
            break;
        case EExpect::List:
            EXPECT_EQ(v.userType(), QMetaType::QVariantList);
            break;
        }
        // What the main window tests: only a real true reads as true.
        if (oCase.eExpect == EExpect::Invalid || oCase.eExpect == EExpect::False) {
            EXPECT_FALSE(v.toBool());
        }
    }
}

TEST(NimbaraConnector, MissingOrOversizedFileReadsAsNullTextNotTrue)
{
    QTemporaryDir oDir;
    ASSERT_TRUE(oDir.isValid());
    // Unlike an absent key, an absent file gives a valid variant, so isValid() alone does not show
    // that a setting was found.
    const QVariant vMissing = CNimbaraConnector::getJsonSetting(
        QStringLiteral("MQTT"), QStringLiteral("A"), oDir.filePath(QStringLiteral("none.json")));
    EXPECT_TRUE(vMissing.isValid());
    EXPECT_TRUE(vMissing.toString().isNull());
    EXPECT_FALSE(isJsonBool(vMissing));
    EXPECT_FALSE(vMissing.toBool());

    // The document is well formed and holds a true under the key asked for; only its size, 28
    // bytes over the limit, keeps that from being returned.
    QByteArray baBig = R"({"MQTT":{"A":true},"pad":")";
    baBig.append(QByteArray(int(CNimbaraConnector::nMaxSettingsBytes), 'x'));
    baBig.append("\"}");
    const QVariant vBig = CNimbaraConnector::getJsonSetting(
        QStringLiteral("MQTT"), QStringLiteral("A"), writeFile(oDir, baBig));
    EXPECT_FALSE(vBig.toBool());
}

TEST(NimbaraConnector, EmptyPathReadsTheServiceSettingsFile)
{
    const QString strPath = CNimbaraConnector::settingsFilePath();
    EXPECT_TRUE(strPath.startsWith(vdsxtest::sandboxDir())) << qPrintable(strPath);
    EXPECT_TRUE(strPath.endsWith(QStringLiteral("/EdgeConnector/appsettings.json")));
    // Opening a file for writing does not create its directories.
    QDir().mkpath(QFileInfo(strPath).absolutePath());
    QFile oFile(strPath);
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    oFile.write(R"({"MQTT":{"FlipPublishSubscribe":true}})");
    // Closed before the read, as the written bytes may still be in the QFile's buffer.
    oFile.close();
    EXPECT_TRUE(CNimbaraConnector::getJsonSetting(QStringLiteral("MQTT"),
                                                  QStringLiteral("FlipPublishSubscribe"))
                    .toBool());
    // Removed so that later reads of the default path do not find this setting.
    QFile::remove(strPath);
}
