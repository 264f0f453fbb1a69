// Saves of the utilities on a disk that fills up: each either writes its file whole and says
// so, or leaves the old file exactly as it was and reports the failure.
#include "Platform/ConfigFolder.h"
#include "Platform/SafeSave.h"
#include "Platform/SettingsFile.h"
#include "SmallDisk.h"
#include "TokenStoreFixture.h"
#include "VTUtils/SettingsDbSource.h"
#include "VTUtils/SurveyData.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using vdsxtest::readBytes;
using vdsxtest::writeBytes;

// The user's ODBC data sources on the small disk, the driver in the sandbox.
class COdbcFiles
{
public:
    explicit COdbcFiles(const QString &strIni)
        : m_oSys("ODBCSYSINI", vdsxtest::sandboxDir() + QStringLiteral("/odbc-fulldisk")),
          m_oIni("ODBCINI", strIni)
    {
        const QString strDir = vdsxtest::sandboxDir() + QStringLiteral("/odbc-fulldisk");
        QDir().mkpath(strDir);
        writeBytes(strDir + QStringLiteral("/odbcinst.ini"),
                   "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=libsqlite3odbc.so\n"
                   "Setup=libsqlite3odbc.so\n");
        writeBytes(strDir + QStringLiteral("/odbc.ini"), QByteArray());
    }

private:
    vdsxtest::CScopedEnv m_oSys;
    vdsxtest::CScopedEnv m_oIni;
};

int sections(const QByteArray &oText, const QByteArray &oHeader)
{
    return oText.count("\n" + oHeader + "\n") + (oText.startsWith(oHeader + "\n") ? 1 : 0);
}

// The configuration folder on a small disk of its own, and the survey set-up's file there.
struct SSurveyDisk {
    SSurveyDisk() { QDir().mkpath(platform::getProgramDataDir()); }
    vdsxtest::CSmallDisk oDisk;
    const vdsxtest::CScopedEnv oData{"ProgramData", oDisk.path()};
    const QString strIni = platform::getProgramDataDir() + QStringLiteral("SurveyInfo.ini");
};

} // namespace

TEST(FullDisk, TokensSurveySetUpAndDataSourcesKeepTheOldFileOrWriteTheNewOneWhole)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const QString strRoot = oDisk.path();
    const vdsxtest::CScopedEnv oData("ProgramData", strRoot);
    QDir().mkpath(platform::getProgramDataDir());
    tokentest::makeTokenDatabase(strRoot + QStringLiteral("/vdsx.db"));
    const QString strJson = strRoot + QStringLiteral("/DSXTokens.json");
    const QString strOdbc = strRoot + QStringLiteral("/odbc.ini");
    const COdbcFiles oOdbc(strOdbc);
    // Another program's data source in the same file, large enough to need a few pages.
    const QByteArray oOtherSource
        = "[Other]\nDriver=SQLite3\nDatabase=/x.db\nDescription=" + QByteArray(9000, 'd') + "\n";

    // A name of its own: the driver manager keeps what it read of other tests' files.
    SSettingsDbSource oSource = CSettingsDbSource::fromConfiguration();
    oSource.strDataSource = "VDSXFullDisk";
    auto makeStore = [&] {
        return std::make_unique<CGetToken>(strJson, strRoot + QStringLiteral("/vdsx.db"),
                                           strRoot + QStringLiteral("/token.lck"),
                                           strRoot + QStringLiteral("/missing.txt"));
    };
    vdsxtest::expectWholeOrOldOnFullDisk(
        oDisk,
        {
            {"token cache", strJson,
             [&](bool bNew) { return makeStore()->setToken("MAX_BEAMS", bNew ? 1024 : 256) == 0; },
             [&](const QByteArray &) { return makeStore()->getTokValueInt("MAX_BEAMS") == 1024; }},
            {"survey set-up", platform::getProgramDataDir() + QStringLiteral("SurveyInfo.ini"),
             [](bool bNew) {
                 CSurveyData oSurvey;
                 oSurvey.setComment(QString(10000, QLatin1Char(bNew ? 'n' : 'o')));
                 return oSurvey.save();
             },
             [](const QByteArray &oBytes) {
                 return oBytes.contains(QByteArray(10000, 'n'))
                        && !oBytes.contains(QByteArray(9, 'o'));
             }},
            {"data source", strOdbc,
             [&](bool bNew) {
                 if (!bNew) {
                     writeBytes(strOdbc, oOtherSource);
                     return true;
                 }
                 return CSettingsDbSource::ensureDataSource(oSource);
             },
             [&](const QByteArray &oBytes) {
                 return oBytes.startsWith(oOtherSource) && sections(oBytes, "[VDSXFullDisk]") == 1
                        && oBytes.contains("\nDatabase="
                                           + QFile::encodeName(CSettingsDbSource::databaseFile())
                                           + "\n");
             }},
        });
}

TEST(SettingsDataSource, ASectionCutShortIsReplacedNotTakenAsKnown)
{
    const QString strIni = vdsxtest::sandboxDir() + QStringLiteral("/odbc-torn.ini");
    const COdbcFiles oOdbc(strIni);
    const QByteArray oHeader = "[VDSXDB]";
    const struct {
        const char *pszName;
        QByteArray oBefore;
    } kCases[] = {
        {"cut before the database line", "[VDSXDB]\nDescription=V-DSX settings database\n"
                                         "Driver=SQLite3\n"},
        {"cut inside the database line", "[Other]\nDriver=SQLite3\nDatabase=/x.db\n\n[VDSXDB]\n"
                                         "Description=V-DSX settings database\n"
                                         "Driver=SQLite3\nDatabase="},
        {"header alone", "[VDSXDB]"},
    };
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        writeBytes(strIni, oCase.oBefore);
        EXPECT_TRUE(CSettingsDbSource::ensureDataSource(CSettingsDbSource::fromConfiguration()));
        const QByteArray oAfter = readBytes(strIni);
        EXPECT_EQ(sections(oAfter, oHeader), 1) << oAfter.toStdString();
        EXPECT_TRUE(oAfter.contains(
            "\nDatabase=" + QFile::encodeName(CSettingsDbSource::databaseFile()) + "\n"))
            << oAfter.toStdString();
        EXPECT_EQ(oAfter.contains("[Other]"), oCase.oBefore.contains("[Other]"));
    }
}

// A change the full disk refused stays refused: letting the survey set-up go, once a little
// room has come back, must not write it unchecked (which cut the file short).
TEST(FullDisk, ARefusedSurveyChangeIsNotSavedWhenTheSetUpIsLetGo)
{
    SSurveyDisk o;
    if (!o.oDisk.isMounted())
        GTEST_SKIP() << o.oDisk.skipReason().toStdString();
    vdsxtest::CSmallDisk &oDisk = o.oDisk;
    const QString &strIni = o.strIni;
    {
        CSurveyData oSurvey;
        ASSERT_TRUE(oSurvey.setRawDataRoot(std::string(3000, 'o')));
    }
    const QByteArray oOld = readBytes(strIni);
    for (int nFree : {1, 2}) {
        SCOPED_TRACE(nFree);
        ASSERT_TRUE(oDisk.leaveFreePages(0));
        {
            CSurveyData oSurvey;
            EXPECT_FALSE(oSurvey.setRawDataRoot(std::string(9000, 'n')));
            ASSERT_TRUE(oDisk.leaveFreePages(nFree));
        }
        oDisk.releaseFill();
        EXPECT_EQ(readBytes(strIni), oOld);
    }
}

// Loading the survey set-up reads what another program changed, and writes nothing: a change
// waiting in another settings object of the file (once in a cache the two shared, and written
// by the load with a plain sync, which emptied the file on a full disk) is that object's to
// save, checked; neither the load nor that object's end writes it.
TEST(FullDisk, LoadingTheSurveySetUpLeavesAChangeWaitingElsewhereUnwritten)
{
    SSurveyDisk o;
    if (!o.oDisk.isMounted())
        GTEST_SKIP() << o.oDisk.skipReason().toStdString();
    vdsxtest::CSmallDisk &oDisk = o.oDisk;
    const QString &strIni = o.strIni;
    for (int nFree : {0, 1}) {
        SCOPED_TRACE("free pages " + std::to_string(nFree));
        oDisk.releaseFill();
        {
            CSurveyData oSurvey;
            oSurvey.setComment(QString(6000, QLatin1Char('o')));
            ASSERT_TRUE(oSurvey.save());
        }
        const QByteArray oOld = readBytes(strIni);
        ASSERT_TRUE(oDisk.leaveFreePages(nFree));
        {
            // The change waits from after the set-up was opened: opening it would write it.
            CSurveyData oSurvey;
            CSettingsFile oOther(strIni);
            oOther.setValue(QStringLiteral("Common/Waiting"), QString(3000, QLatin1Char('w')));
            oSurvey.load(std::string());
        }
        const QByteArray oOnDisk = readBytes(strIni);
        oDisk.releaseFill();
        EXPECT_TRUE(oOnDisk == oOld) << oOnDisk.size() << " bytes";
        EXPECT_FALSE(readBytes(strIni).contains("Waiting="));
    }
}
