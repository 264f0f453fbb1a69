// The start script's demo installation. A user's first start, on a configuration folder with
// nothing in it, gets a settings database and a log configuration, opens without the
// "Database Error" box and logs to the file the script names; what is already there is the
// user's and is never written over.
#include "StationRun.h"

#include "Platform/Processes.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <functional>

namespace {

const char *const kBanner = "********Start DSXMainapp*********";
constexpr int kStartMs = kStationStartMs;
constexpr int kCloseMs = kStationExitMs;

QString scriptPath() { return QStringLiteral(VDSX_SOURCE_ROOT "/scripts/start-station.sh"); }

QByteArray fileBytes(const QString &strPath)
{
    QFile oFile(strPath);
    return oFile.open(QIODevice::ReadOnly) ? oFile.readAll() : QByteArray();
}

void writeBytes(const QString &strPath, const QByteArray &oData)
{
    QDir().mkpath(QFileInfo(strPath).absolutePath());
    QFile oFile(strPath);
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(strPath);
    ASSERT_EQ(oFile.write(oData), oData.size());
}

// Runs one statement on a database file; false when it does not run.
bool sqlExec(const QString &strDb, const char *szSql)
{
    sqlite3 *poDb = nullptr;
    const bool bOk = sqlite3_open_v2(QFile::encodeName(strDb).constData(), &poDb,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
                         == SQLITE_OK
                     && sqlite3_exec(poDb, szSql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(poDb);
    return bOk;
}

// The first column of the first row; -1 when the query does not run.
int sqlCount(const QString &strDb, const char *szSql)
{
    sqlite3 *poDb = nullptr;
    sqlite3_stmt *poStmt = nullptr;
    int nCount = -1;
    if (sqlite3_open_v2(QFile::encodeName(strDb).constData(), &poDb, SQLITE_OPEN_READONLY, nullptr)
            == SQLITE_OK
        && sqlite3_prepare_v2(poDb, szSql, -1, &poStmt, nullptr) == SQLITE_OK
        && sqlite3_step(poStmt) == SQLITE_ROW)
        nCount = sqlite3_column_int(poStmt, 0);
    sqlite3_finalize(poStmt);
    sqlite3_close(poDb);
    return nCount;
}

bool hasDemoTables(const QString &strDb)
{
    return sqlCount(strDb, "SELECT count(*) FROM messages WHERE lang=3") >= 0
           && sqlCount(strDb, "SELECT count(*) FROM token_value") > 0;
}

bool sqliteInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty();
}

// The script with the real station, its demo installation made in the run's folders.
class CScriptStart
{
public:
    explicit CScriptStart(const CStationRun &oRun)
    {
        QProcessEnvironment oEnv = oRun.environment();
        oEnv.insert(QStringLiteral("VDSX_BUILD_DIR"), QStringLiteral(VDSX_BUILD_ROOT));
        oEnv.insert(QStringLiteral("VDSX_NO_SIMULATOR"), QStringLiteral("1"));
        m_oScript.setProcessEnvironment(oEnv);
        m_oScript.setProcessChannelMode(QProcess::MergedChannels);
        // Without a viewer program the script has the build's stand-in play it.
        m_oScript.start(scriptPath(), QStringList());
    }
    ~CScriptStart()
    {
        if (m_oScript.state() != QProcess::NotRunning) {
            m_oScript.terminate();
            if (!m_oScript.waitForFinished(int(vdsxtest::scaledMs(kCloseMs))))
                m_oScript.kill();
            m_oScript.waitForFinished(int(vdsxtest::scaledMs(5000)));
        }
    }
    CScriptStart(const CScriptStart &) = delete;
    CScriptStart &operator=(const CScriptStart &) = delete;

    bool started()
    {
        return m_oScript.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs)));
    }
    // Asks the script to close the station and waits; true when it ended with 0.
    bool terminate()
    {
        m_oScript.terminate();
        const bool bEnded = vdsxtest::waitFor(
            [&] { return m_oScript.state() == QProcess::NotRunning; }, kCloseMs);
        return bEnded && m_oScript.exitStatus() == QProcess::NormalExit
               && m_oScript.exitCode() == 0;
    }
    QString output()
    {
        m_strOutput += QString::fromLocal8Bit(m_oScript.readAll());
        return m_strOutput;
    }

private:
    CViewerPipeTurn m_oTurn;
    QProcess m_oScript;
    QString m_strOutput;
};

bool logHolds(const QString &strLog, const char *szText, int nMs)
{
    return vdsxtest::waitFor(
        [&] { return QString::fromUtf8(fileBytes(strLog)).contains(QLatin1String(szText)); }, nMs);
}

} // namespace

// The rules of the demo installation, each folder state on its own: the script runs with a
// station that ends at once, so only what it made or kept is looked at.
TEST(DemoInstall, MakesEachFileOnlyWhereThereIsNone)
{
    if (!sqliteInstalled())
        GTEST_SKIP() << "sqlite3 is not installed (scripts/install-deps.sh)";
    struct SCase {
        const char *szName;
        const char *szProgramData; // below the run's folder
        std::function<void(const QString &strRoot, const QString &strConfig)> fnArrange;
        bool bMakesDb;
        bool bMakesIni;
        const char *szLogBelowRoot; // the log the script names, when not the demo's
    };
    const SCase aCases[] = {
        {"nothing there", "/pd", [](const QString &, const QString &) {}, true, true, nullptr},
        {"empty database the driver left", "/pd",
         [](const QString &, const QString &strConfig) {
             writeBytes(strConfig + QStringLiteral("/vdsx.db"), QByteArray());
         },
         true, true, nullptr},
        {"the user's database", "/pd",
         [](const QString &, const QString &strConfig) {
             QDir().mkpath(strConfig);
             ASSERT_TRUE(sqlExec(strConfig + QStringLiteral("/vdsx.db"),
                                 "CREATE TABLE mine(x); INSERT INTO mine VALUES(1);"));
         },
         false, true, nullptr},
        {"the user's log configuration", "/pd",
         [](const QString &strRoot, const QString &strConfig) {
             writeBytes(strConfig + QStringLiteral("/log4cplus_configure.ini"),
                        "log4cplus.rootLogger=INFO, Mine\n"
                        "log4cplus.appender.Mine=log4cplus::FileAppender\n"
                        "log4cplus.appender.Mine.File = "
                            + QFile::encodeName(strRoot) + "/logs/Mine.log  \n");
         },
         true, false, "/logs/Mine.log"},
        {"database name is a link", "/pd",
         [](const QString &strRoot, const QString &strConfig) {
             writeBytes(strRoot + QStringLiteral("/empty.db"), QByteArray());
             QDir().mkpath(strConfig);
             ASSERT_TRUE(QFile::link(strRoot + QStringLiteral("/empty.db"),
                                     strConfig + QStringLiteral("/vdsx.db")));
         },
         false, true, nullptr},
        {"folder name with & and quotes", "/p&d 'x' \"y\"", [](const QString &, const QString &) {},
         true, true, nullptr},
    };
    int nRun = 0;
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        CStationRun oRun(QStringLiteral("rules%1").arg(nRun++), CStationRun::EConfig::Nothing);
        const QString strConfig = oRun.root() + QString::fromUtf8(oCase.szProgramData)
                                  + QStringLiteral("/Vantrel Zevozezi/vdsx");
        const QString strDb = strConfig + QStringLiteral("/vdsx.db");
        const QString strIni = strConfig + QStringLiteral("/log4cplus_configure.ini");
        oCase.fnArrange(oRun.root(), strConfig);
        const QByteArray oDbBefore = fileBytes(strDb);
        const QByteArray oIniBefore = fileBytes(strIni);
        // A station that ends at once.
        const QString strBuild = oRun.root() + QStringLiteral("/build");
        writeBytes(strBuild + QStringLiteral("/Apps/VDSXMainApp/VDSXMainApp"),
                   "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(strBuild + QStringLiteral("/Apps/VDSXMainApp/VDSXMainApp"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment oEnv = oRun.environment();
        oEnv.insert(QStringLiteral("ProgramData"),
                    oRun.root() + QString::fromUtf8(oCase.szProgramData));
        oEnv.insert(QStringLiteral("VDSX_BUILD_DIR"), strBuild);
        oEnv.insert(QStringLiteral("VDSX_NO_SIMULATOR"), QStringLiteral("1"));
        QProcess oScript;
        oScript.setProcessEnvironment(oEnv);
        oScript.start(scriptPath(), QStringList());
        ASSERT_TRUE(oScript.waitForFinished(int(vdsxtest::scaledMs(kStationStartMs))));
        EXPECT_EQ(oScript.exitCode(), 0);
        const QString strErr = QString::fromLocal8Bit(oScript.readAllStandardError());

        EXPECT_EQ(strErr.contains(QStringLiteral("demo installation: made the settings database ")
                                  + strDb + QLatin1Char('\n')),
                  oCase.bMakesDb)
            << qPrintable(strErr);
        EXPECT_EQ(strErr.contains(QStringLiteral("demo installation: made the log configuration ")
                                  + strIni + QLatin1Char('\n')),
                  oCase.bMakesIni)
            << qPrintable(strErr);
        if (oCase.bMakesDb)
            EXPECT_TRUE(hasDemoTables(strDb));
        else
            EXPECT_EQ(fileBytes(strDb), oDbBefore) << "the user's database is kept as it was";
        const QString strDemoLog = strConfig + QStringLiteral("/DSX5Main.log");
        if (oCase.bMakesIni)
            EXPECT_TRUE(QString::fromUtf8(fileBytes(strIni))
                            .contains(QStringLiteral(".File=") + strDemoLog + QLatin1Char('\n')));
        else
            EXPECT_EQ(fileBytes(strIni), oIniBefore) << "the user's log configuration is kept";
        const QString strLog = oCase.szLogBelowRoot
                                   ? oRun.root() + QString::fromUtf8(oCase.szLogBelowRoot)
                                   : strDemoLog;
        EXPECT_TRUE(strErr.contains(QStringLiteral("start-station: logging to ") + strLog
                                    + QLatin1Char('\n')))
            << qPrintable(strErr);
        // Nothing half-made is left beside the files.
        const QStringList lstLeft
            = QDir(strConfig).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &strName : lstLeft)
            EXPECT_TRUE(strName == QLatin1String("vdsx.db")
                        || strName == QLatin1String("log4cplus_configure.ini")
                        || strName == QLatin1String("gui.ini"))
                << qPrintable(strName);
    }
}

// A user's first start: nothing in the configuration folder, the station through the start
// script. The window comes up without the "Database Error" box (under VDSX_UNATTENDED a box
// is reported on standard error), the settings database is logged into and its tokens read,
// and the log is the file the script names.
TEST(DemoInstall, FirstStartOpensWithoutDatabaseErrorAndLogsToItsFile)
{
    if (!sqliteInstalled())
        GTEST_SKIP() << "sqlite3 is not installed (scripts/install-deps.sh)";
    CStationRun oRun(QStringLiteral("demofirst"), CStationRun::EConfig::Nothing);
    const QString strLog = oRun.configDir() + QStringLiteral("/DSX5Main.log");
    CScriptStart oStart(oRun);
    ASSERT_TRUE(oStart.started());
    ASSERT_TRUE(logHolds(strLog, "Const done", kStartMs)) << qPrintable(oStart.output());
    // The first view follows a few seconds later.
    ASSERT_TRUE(logHolds(strLog, "CMainWindow::initView done", kStartMs))
        << qPrintable(oStart.output());
    // Nothing the script's helper table started outlives the script.
    const QString strStandins = oRun.configDir() + QStringLiteral("/standins/");
    auto standinsRunning = [&] {
        QStringList lstNames;
        for (const QString &strPid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            const QByteArray baArgv0
                = fileBytes(QStringLiteral("/proc/%1/cmdline").arg(strPid)).split('\0').value(0);
            if (QFile::decodeName(baArgv0).startsWith(strStandins))
                lstNames << QFileInfo(QFile::decodeName(baArgv0)).fileName();
        }
        lstNames.sort();
        return lstNames;
    };
    EXPECT_TRUE(oStart.terminate()) << qPrintable(oStart.output());
    EXPECT_TRUE(vdsxtest::waitFor([&] { return standinsRunning().isEmpty(); }))
        << standinsRunning().join(QLatin1Char(' ')).toStdString();

    const QString strOutput = oStart.output();
    EXPECT_TRUE(strOutput.contains(QStringLiteral("start-station: logging to ") + strLog))
        << qPrintable(strOutput);
    EXPECT_FALSE(strOutput.contains(QLatin1String("Database Error"))) << qPrintable(strOutput);
    EXPECT_FALSE(strOutput.contains(QLatin1String("Failed to start application")))
        << qPrintable(strOutput);
    EXPECT_TRUE(
        strOutput.contains(QLatin1String("start-station: helper stand-ins: made the helper table")))
        << qPrintable(strOutput);
    EXPECT_TRUE(strOutput.contains(QLatin1String("SQLite specific, DSX5Gui: Opened database ")
                                   + oRun.configDir() + QStringLiteral("/vdsx.db")))
        << qPrintable(strOutput);
    EXPECT_TRUE(QFileInfo::exists(oRun.configDir() + QStringLiteral("/DSXTokens.json")));
    // The viewer stand-in logged this run to a file of its own in the configuration folder,
    // the types of the messages without their bytes.
    const QStringList lstViewerLogs
        = QDir(oRun.configDir()).entryList({QStringLiteral("viewer-standin-*.log")}, QDir::Files);
    ASSERT_EQ(lstViewerLogs.size(), 1) << lstViewerLogs.join(QLatin1Char(' ')).toStdString();
    const QString strViewerLog = oRun.configDir() + QLatin1Char('/') + lstViewerLogs.first();
    EXPECT_TRUE(strOutput.contains(QStringLiteral("(log ") + strViewerLog + QLatin1Char(')')))
        << qPrintable(strOutput);
    const QString strViewerText = QString::fromUtf8(fileBytes(strViewerLog));
    EXPECT_TRUE(strViewerText.contains(
        QLatin1String("\"type\":\"Vantrel.Vorn.Orvid.OrvidVersionMessage\"")))
        << qPrintable(strViewerText);
    EXPECT_FALSE(strViewerText.contains(QLatin1String("\"hex\":")));
    const QString strLogText = QString::fromUtf8(fileBytes(strLog));
    const QStringList lstMissing = (strOutput + QLatin1Char('\n') + strLogText)
                                       .split(QLatin1Char('\n'))
                                       .filter(QLatin1String("Not found"));
    EXPECT_TRUE(lstMissing.isEmpty())
        << "every token the station reads at start is in the database: "
        << lstMissing.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(strLogText.contains(QLatin1String(kBanner)));
    EXPECT_TRUE(strLogText.contains(QLatin1String("CMainWindow::closeEvent done")));
    EXPECT_FALSE(strOutput.contains(QLatin1String("log4cplus:ERROR"))) << qPrintable(strOutput);
}

// The second start over the same folder keeps what the user changed in between: a row added
// to the database and a log configuration of their own, which the station then follows.
TEST(DemoInstall, SecondStartKeepsWhatTheUserChanged)
{
    if (!sqliteInstalled())
        GTEST_SKIP() << "sqlite3 is not installed (scripts/install-deps.sh)";
    CStationRun oRun(QStringLiteral("demosecond"), CStationRun::EConfig::Nothing);
    const QString strDb = oRun.configDir() + QStringLiteral("/vdsx.db");
    const QString strIni = oRun.configDir() + QStringLiteral("/log4cplus_configure.ini");
    {
        CScriptStart oFirst(oRun);
        ASSERT_TRUE(oFirst.started());
        ASSERT_TRUE(logHolds(oRun.configDir() + QStringLiteral("/DSX5Main.log"), kBanner, kStartMs))
            << qPrintable(oFirst.output());
        EXPECT_TRUE(oFirst.terminate()) << qPrintable(oFirst.output());
    }
    ASSERT_TRUE(sqlExec(strDb, "INSERT INTO messages(number, lang) VALUES(4242, 3);"));
    QByteArray oIni = fileBytes(strIni);
    ASSERT_TRUE(oIni.contains("/DSX5Main.log"));
    oIni.replace("/DSX5Main.log", "/Mine.log");
    oIni.replace("rootLogger=INFO", "rootLogger=DEBUG");
    writeBytes(strIni, oIni);

    CScriptStart oSecond(oRun);
    ASSERT_TRUE(oSecond.started());
    const QString strMine = oRun.configDir() + QStringLiteral("/Mine.log");
    ASSERT_TRUE(logHolds(strMine, "Const done", kStartMs)) << qPrintable(oSecond.output());
    EXPECT_TRUE(oSecond.terminate()) << qPrintable(oSecond.output());
    const QString strOutput = oSecond.output();
    EXPECT_FALSE(strOutput.contains(QLatin1String("demo installation"))) << qPrintable(strOutput);
    EXPECT_TRUE(strOutput.contains(QStringLiteral("start-station: logging to ") + strMine))
        << qPrintable(strOutput);
    EXPECT_FALSE(strOutput.contains(QLatin1String("Database Error"))) << qPrintable(strOutput);
    EXPECT_EQ(fileBytes(strIni), oIni);
    EXPECT_EQ(sqlCount(strDb, "SELECT count(*) FROM messages WHERE number = 4242"), 1)
        << "the user's row is still there";
}

// A termination request to the script while its station runs, or a hang-up (the terminal it
// runs in closed): the station is asked to close while the stand-ins it uses still run, and
// once it has, the script ends at once, and with it the stand-ins the station started and
// left behind (a helper stand-in and the viewer stand-in, as a station that could not end
// them would). The station here starts both, stays until asked to end, and ends.
TEST(DemoInstall, SigtermEndsTheScriptAndTheStandInsItsStationLeft)
{
    const struct {
        const char *pszName;
        int nSignal;
    } aRows[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CStationRun oRun(QStringLiteral("script-") + QString::fromLatin1(oRow.pszName).toLower(),
                         CStationRun::EConfig::Nothing);
        const QString strBuild = oRun.root() + QStringLiteral("/build");
        const QString strPids = oRun.root() + QStringLiteral("/standin-pids");
        const QString strAsked = oRun.root() + QStringLiteral("/station-asked");
        const QString strStation = oRun.root() + QStringLiteral("/station-pid");
        for (const QString &strFile : {strPids, strAsked, strStation})
            QFile::remove(strFile);
        writeBytes(strBuild + QStringLiteral("/Apps/VDSXMainApp/VDSXMainApp"),
                   // The trap comes first: the test's signal follows the second pid at once.
                   // Asked to end, it notes which of its stand-ins still run.
                   "#!/bin/sh\n"
                   "trap 'for p in $(cat \"$VDSX_TEST_PIDS\"); do kill -0 $p 2>/dev/null && "
                   "echo $p >> \"$VDSX_TEST_ASKED\"; done; echo asked >> \"$VDSX_TEST_ASKED\"; "
                   "exit 0' TERM\n"
                   "echo $$ > \"$VDSX_TEST_STATION\"\n"
                   "\"$ORVIDDIR_DEV/Vantrel.Vorn.Orvid.exe\" --PipeName=sigterm-test &\n"
                   "echo $! >> \"$VDSX_TEST_PIDS\"\n"
                   "\"$ProgramData/Vantrel Zevozezi/vdsx/standins/Watchdog\" &\n"
                   "echo $! >> \"$VDSX_TEST_PIDS\"\n"
                   "while :; do sleep 0.05; done\n");
        QFile::setPermissions(strBuild + QStringLiteral("/Apps/VDSXMainApp/VDSXMainApp"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const char *szTool :
             {"/Apps/VDSXMainApp/StationHelperDummy", "/Tools/ViewerStandIn/ViewerStandIn"}) {
            QDir().mkpath(QFileInfo(strBuild + QLatin1String(szTool)).path());
            QFile::remove(strBuild + QLatin1String(szTool));
            ASSERT_TRUE(QFile::link(QStringLiteral(VDSX_BUILD_ROOT) + QLatin1String(szTool),
                                    strBuild + QLatin1String(szTool)));
        }
        QProcessEnvironment oEnv = oRun.environment();
        oEnv.insert(QStringLiteral("ProgramData"), oRun.root());
        oEnv.insert(QStringLiteral("VDSX_BUILD_DIR"), strBuild);
        oEnv.insert(QStringLiteral("VDSX_NO_SIMULATOR"), QStringLiteral("1"));
        oEnv.insert(QStringLiteral("VDSX_TEST_PIDS"), strPids);
        oEnv.insert(QStringLiteral("VDSX_TEST_ASKED"), strAsked);
        oEnv.insert(QStringLiteral("VDSX_TEST_STATION"), strStation);
        QProcess oScript;
        oScript.setProcessEnvironment(oEnv);
        oScript.start(scriptPath(), QStringList());
        oRun.watch(oScript);
        ASSERT_TRUE(oScript.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
        const CScriptGuard oGuard(oScript);
        QList<qint64> lstStandIns;
        ASSERT_TRUE(stationWait(
            oRun,
            [&] {
                lstStandIns.clear();
                for (const QByteArray &ba : fileBytes(strPids).split('\n'))
                    if (!ba.isEmpty())
                        lstStandIns << ba.toLongLong();
                return lstStandIns.size() == 2;
            },
            kStartMs, "the station's stand-ins"));
        for (qint64 nPid : lstStandIns)
            ASSERT_TRUE(platform::isProcessAlive(nPid)) << nPid;
        const qint64 nStation = fileBytes(strStation).trimmed().toLongLong();
        ASSERT_GT(nStation, 0);

        ASSERT_EQ(::kill(pid_t(oScript.processId()), oRow.nSignal), 0);
        const bool bEnded = stationWait(
            oRun, [&] { return oScript.state() == QProcess::NotRunning; }, 10000,
            "the script's end within 10 s of its station's");
        // The station the script started, had it not been asked to end, is ended here.
        const bool bStationLeft = platform::isProcessAlive(nStation);
        if (bStationLeft)
            platform::killProcessById(nStation);
        ASSERT_TRUE(bEnded) << qPrintable(QString::fromLocal8Bit(oScript.readAllStandardError()));
        EXPECT_FALSE(bStationLeft) << "the script ended before its station";
        EXPECT_EQ(oScript.exitCode(), 0);
        // Asked while both stand-ins still ran.
        QStringList lstAsked;
        for (qint64 nPid : lstStandIns)
            lstAsked << QString::number(nPid);
        lstAsked << QStringLiteral("asked");
        EXPECT_EQ(QString::fromLatin1(fileBytes(strAsked)).split('\n', Qt::SkipEmptyParts),
                  lstAsked);
        // Its look for them passes over every process of the machine, other users' and those
        // that end meanwhile among them, and says nothing of those.
        const QString strErr = QString::fromLocal8Bit(oScript.readAllStandardError());
        EXPECT_FALSE(strErr.contains(QLatin1String("/proc/"))) << qPrintable(strErr);
        // Ended by the script, reaped by whoever adopted them.
        EXPECT_TRUE(vdsxtest::waitFor(
            [&] {
                for (qint64 nPid : lstStandIns)
                    if (platform::isProcessAlive(nPid))
                        return false;
                return true;
            },
            3000))
            << "a stand-in outlived the script";
    }
}
