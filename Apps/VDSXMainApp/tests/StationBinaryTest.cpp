#include "StationRun.h"

#include "Platform/InstanceLock.h"
#include "Platform/Processes.h"

#include "HeldDatabase.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <memory>

#include <sys/stat.h>

namespace {
// Starts the station of oRun with its environment and lstArgs, watched by the run.
bool startStation(CStationRun &oRun, QProcess &oStation, const QStringList &lstArgs)
{
    oStation.setProcessEnvironment(oRun.environment());
    oStation.start(QStringLiteral(VDSX_STATION_BINARY), lstArgs);
    oRun.watch(oStation);
    return oStation.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs)));
}

// The station's log has the line pszText (quoted in a failure), within the start-up bound.
::testing::AssertionResult waitForLogLine(CStationRun &oRun, const char *pszText)
{
    const std::string strWhat = '"' + std::string(pszText) + '"';
    return stationWait(
        oRun, [&] { return oRun.readFile(oRun.logFile()).contains(QLatin1String(pszText)); },
        kStationStartMs, strWhat.c_str());
}
} // namespace

TEST(StationBinary, SecondInstanceReturnsMinusOne)
{
    CStationRun oRun(QStringLiteral("second"));
    CInstanceLock oFirst(oRun.lockName());
    ASSERT_TRUE(oFirst.tryLock());
    QProcess oStation;
    ASSERT_TRUE(startStation(oRun, oStation, {QStringLiteral("-noorvidstart")}));
    ASSERT_TRUE(stationExit(oRun, oStation));
    EXPECT_EQ(oStation.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(oStation.exitCode(), 255);
    EXPECT_TRUE(QString::fromLocal8Bit(oStation.readAllStandardError())
                    .contains(QLatin1String("Another instance of DSX5 is already running!")));
}

TEST(StationBinary, MissingViewerExitsOneAndRunsErrorMsg)
{
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("noviewer"));
    oRun.mapHelperToProgram(QStringLiteral("Vantrel.Vorn.Orvid.exe"),
                            oRun.configDir() + QStringLiteral("/none/viewer"));
    oRun.mapHelperToDummy(QStringLiteral("ErrorMsg.exe"), true);
    // Without a runtime folder the station makes a FIFO folder of its own for its viewer.
    const QString strTmp = oRun.root() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(strTmp));
    QProcessEnvironment oEnv = oRun.environment();
    oEnv.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    oEnv.insert(QStringLiteral("TMPDIR"), strTmp);
    QProcess oStation;
    oStation.setProcessEnvironment(oEnv);
    oStation.start(QStringLiteral(VDSX_STATION_BINARY), QStringList());
    oRun.watch(oStation);
    ASSERT_TRUE(oStation.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
    ASSERT_TRUE(stationExit(oRun, oStation));
    EXPECT_EQ(oStation.exitCode(), 1);
    // The station's FIFO folder went with it.
    EXPECT_EQ(QDir(strTmp)
                  .entryList({QStringLiteral("vdsx-*")}, QDir::AllEntries)
                  .join(' ')
                  .toStdString(),
              "");
    EXPECT_TRUE(
        QString::fromLocal8Bit(oStation.readAllStandardError())
            .contains(QLatin1String(
                "Uh-Oh! CreateProcess() failed to start program \"Vantrel.Vorn.Orvid.exe\"")));
    const QString strRecord = oRun.recordFile(QStringLiteral("ErrorMsg.exe"));
    ASSERT_TRUE(stationWait(
        oRun,
        [&] { return oRun.readFile(strRecord).contains(QLatin1String("DSX is terminated.")); },
        kStationStartMs, "\"DSX is terminated.\""));
    EXPECT_TRUE(oRun.readFile(strRecord).contains(
        QLatin1String("Failed to start Vantrel.Vorn.Orvid.exe.\nDSX is terminated.")));
    EXPECT_TRUE(oRun.readFile(oRun.logFile())
                    .contains(QLatin1String("Orvid server failed to start. Exiting")));
    // The lock went with the process.
    CInstanceLock oAfter(oRun.lockName());
    EXPECT_TRUE(oAfter.tryLock());
}

// A viewer program that anybody could have put in its folder is not started, and the log says
// why, so the operator learns what to change about the installation.
TEST(StationBinary, ViewerInAFolderAnybodyMayWriteIsRefusedWithTheReasonLogged)
{
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("sharedviewer"));
    const QString strShared = oRun.configDir() + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkpath(strShared));
    const QString strProgram = strShared + QStringLiteral("/viewer");
    QFile oProgram(strProgram);
    ASSERT_TRUE(oProgram.open(QIODevice::WriteOnly));
    oProgram.close();
    ASSERT_EQ(::chmod(QFile::encodeName(strProgram).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(strShared).constData(), 0777), 0);
    oRun.mapHelperToProgram(QStringLiteral("Vantrel.Vorn.Orvid.exe"), strProgram);
    oRun.mapHelperToDummy(QStringLiteral("ErrorMsg.exe"), true);
    // Without a runtime folder the station makes a FIFO folder of its own for its viewer.
    const QString strTmp = oRun.root() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(strTmp));
    QProcessEnvironment oEnv = oRun.environment();
    oEnv.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    oEnv.insert(QStringLiteral("TMPDIR"), strTmp);
    QProcess oStation;
    oStation.setProcessEnvironment(oEnv);
    oStation.start(QStringLiteral(VDSX_STATION_BINARY), QStringList());
    oRun.watch(oStation);
    ASSERT_TRUE(oStation.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
    ASSERT_TRUE(stationExit(oRun, oStation));
    EXPECT_EQ(oStation.exitCode(), 1);
    // The station's FIFO folder went with it.
    EXPECT_EQ(QDir(strTmp)
                  .entryList({QStringLiteral("vdsx-*")}, QDir::AllEntries)
                  .join(' ')
                  .toStdString(),
              "");
    const QString strLog = oRun.readFile(oRun.logFile());
    EXPECT_TRUE(strLog.contains(QStringLiteral("Viewer %1 not started: its folder %2 may be "
                                               "written by every user (mode 0777)")
                                    .arg(strProgram, strShared)))
        << qPrintable(strLog);
    EXPECT_TRUE(strLog.contains(QLatin1String("Orvid server failed to start. Exiting")));
}

TEST(StationBinary, ViewerProcessIsGoneAfterExit)
{
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("viewer"));
    QProcess oStation;
    ASSERT_TRUE(startStation(oRun, oStation, QStringList()));
    ASSERT_TRUE(stationWait(
        oRun, [&] { return oRun.standInPid() > 0; }, kStationStartMs,
        "first line of the viewer stand-in"));
    const QString strLine = oRun.readFile(oRun.standInLog()).section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(strLine.contains(QLatin1String("\"--PipeName=dsx5\",\"--PreferNvidia\"]")))
        << qPrintable(strLine);
    const qint64 nViewerPid = oRun.standInPid();
    ASSERT_GT(nViewerPid, 0);
    EXPECT_TRUE(platform::isProcessAlive(nViewerPid));
    oStation.terminate();
    ASSERT_TRUE(stationExit(oRun, oStation)) << qPrintable(oRun.readFile(oRun.logFile()));
    EXPECT_EQ(oStation.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(oStation.exitCode(), 0);
    EXPECT_FALSE(platform::isProcessAlive(nViewerPid));
}

// A viewer of ours left on the station's pipe goes before the new one starts; one on another
// pipe whose name merely begins the same stays.
TEST(StationBinary, StartEndsTheViewerLeftOnItsPipeOnly)
{
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("stale"));
    // Viewers of ours: the program the station runs as its viewer.
    const qint64 nStale = platform::startDetachedProcess(QStringLiteral(VDSX_VIEWER_STAND_IN),
                                                         {QStringLiteral("--PipeName=dsx5")});
    const qint64 nOther = platform::startDetachedProcess(QStringLiteral(VDSX_VIEWER_STAND_IN),
                                                         {QStringLiteral("--PipeName=dsx50")});
    struct SEnd {
        qint64 nA, nB;
        ~SEnd()
        {
            platform::terminateProcess(nA, 2000);
            platform::terminateProcess(nB, 2000);
        }
    } oEnd{nStale, nOther};
    ASSERT_GT(nStale, 0);
    ASSERT_GT(nOther, 0);
    // Until exec has run, a child still shows our own command line.
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        const QList<qint64> lst
            = platform::findProcessesByCommandLine(QStringLiteral("--PipeName=dsx5"));
        return lst.contains(nStale) && lst.contains(nOther);
    }));
    QProcess oStation;
    ASSERT_TRUE(startStation(oRun, oStation, QStringList()));
    ASSERT_TRUE(stationWait(
        oRun, [&] { return oRun.standInPid() > 0; }, kStationStartMs,
        "first line of the viewer stand-in"));
    EXPECT_FALSE(platform::isProcessAlive(nStale));
    EXPECT_TRUE(platform::isProcessAlive(nOther));
    oStation.terminate();
    ASSERT_TRUE(stationExit(oRun, oStation));
    EXPECT_TRUE(platform::isProcessAlive(nOther));
}

// A start that ends before logging exists (here: no display to show the window on) still
// says why on standard error: Qt's reason and the messages that came before it.
TEST(StationBinary, StartWithoutADisplaySaysWhyOnStandardError)
{
    CStationRun oRun(QStringLiteral("nodisplay"));
    QProcessEnvironment oEnv = oRun.environment();
    oEnv.remove(QStringLiteral("DISPLAY"));
    oEnv.remove(QStringLiteral("WAYLAND_DISPLAY"));
    oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess oStation;
    oStation.setProcessEnvironment(oEnv);
    oStation.start(QStringLiteral(VDSX_STATION_BINARY), {QStringLiteral("-noorvidstart")});
    oRun.watch(oStation);
    ASSERT_TRUE(oStation.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
    ASSERT_TRUE(stationExit(oRun, oStation));
    EXPECT_EQ(oStation.exitStatus(), QProcess::CrashExit);
    const QString strError = QString::fromLocal8Bit(oStation.readAllStandardError());
    EXPECT_TRUE(strError.contains(QLatin1String("could not connect to display")))
        << strError.toStdString();
    EXPECT_TRUE(strError.contains(QLatin1String("no Qt platform plugin could be initialized")))
        << strError.toStdString();
    // Qt's reason spans lines of its own: they read as lines, each of them indented under the
    // first, and none as an escaped line break.
    EXPECT_FALSE(strError.contains(QLatin1String("\\n"))) << strError.toStdString();
    const QStringList lstLines = strError.split(QLatin1Char('\n'));
    EXPECT_TRUE(std::any_of(lstLines.begin(), lstLines.end(), [](const QString &strLine) {
        return strLine.startsWith(QLatin1String("    Available platform plugins are:"));
    })) << strError.toStdString();
}

// A termination request that arrives while the station is still starting is kept and served:
// the start stops at its next part, or, when it came after the last one, as soon as the
// window exists.
TEST(StationBinary, SigtermDuringStartUpIsNotLost)
{
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("early"));
    QProcess oStation;
    ASSERT_TRUE(startStation(oRun, oStation, QStringList()));
    ASSERT_TRUE(waitForLogLine(oRun, "Start DSXMainapp"));
    oStation.terminate();
    ASSERT_TRUE(stationExit(oRun, oStation));
    EXPECT_EQ(oStation.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(oStation.exitCode(), 0);
    const QString strLog = oRun.readFile(oRun.logFile());
    EXPECT_TRUE(strLog.contains(QLatin1String("Termination requested during start")))
        << qPrintable(strLog);
    EXPECT_TRUE(strLog.contains(QLatin1String("CMainWindow::closeEvent done")));
    CInstanceLock oAfter(oRun.lockName());
    EXPECT_TRUE(oAfter.tryLock());
}

// A termination while the start waits on something late (the settings database another
// program holds, the edge connector's settings of a remote operator's station) ends the station
// within the exit bound: the start builds nothing more, the close takes apart what was built
// and leaves the stored settings as they were, and the status is that of a termination after
// the start.
TEST(StationBinary, ATerminationDuringTheStartEndsItWithoutBuildingTheRest)
{
    const struct {
        const char *pszName;
        bool bHeld;
        QStringList lstArgs;
        const char *pszWaiting; // the log line after which the termination comes
    } aRows[]
        = {{"database held", true, {}, "Init database"},
           {"edge connector's settings late", false, {QStringLiteral("-remote")}, "Waiting for "}};
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CViewerPipeTurn oTurn;
        CStationRun oRun(oRow.bHeld ? QStringLiteral("termheld") : QStringLiteral("termedge"));
        QFile::remove(oRun.logFile());
        const QString strStore
            = oRun.root() + QStringLiteral("/xdg/Vantrel Zevozezi AS/V-DSX MainApp.conf");
        const QByteArray baStored("[Application]\nSaveOnClose=true\nExitConfirm=false\n");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(strStore).absolutePath()));
        vdsxtest::writeBytes(strStore, baStored);
        std::unique_ptr<vdsxtest::CHeldDatabase> poHeld;
        if (oRow.bHeld) {
            const QString strDatabase = oRun.configDir() + QStringLiteral("/vdsx.db");
            QFile::remove(strDatabase);
            sqlite3 *poDb = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(strDatabase), &poDb), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(poDb, "CREATE TABLE messages(number INTEGER, lang INTEGER);",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(poDb);
            poHeld = std::make_unique<vdsxtest::CHeldDatabase>(
                strDatabase, 4 * vdsxtest::scaledMs(kStationStartMs + kStationExitMs));
            ASSERT_TRUE(poHeld->isHeld());
        }
        QProcess oStation;
        ASSERT_TRUE(startStation(oRun, oStation, oRow.lstArgs));
        ASSERT_TRUE(waitForLogLine(oRun, oRow.pszWaiting));
        QElapsedTimer oClock;
        oClock.start();
        oStation.terminate();
        ASSERT_TRUE(stationExit(oRun, oStation)) << qPrintable(oRun.progress());
        std::printf("station ended %lld ms after SIGTERM (%s)\n",
                    static_cast<long long>(oClock.elapsed()), oRow.pszName);
        RecordProperty(oRow.bHeld ? "held_term_to_exit_ms" : "edge_term_to_exit_ms",
                       int(oClock.elapsed()));
        if (poHeld) {
            EXPECT_FALSE(poHeld->wasWaitedOut()) << "the database was let go before the end";
            poHeld->release();
        }
        EXPECT_EQ(oStation.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(oStation.exitCode(), 0);
        const QString strLog = oRun.readFile(oRun.logFile());
        EXPECT_TRUE(strLog.contains(QLatin1String("Termination requested during start")))
            << qPrintable(strLog);
        EXPECT_FALSE(strLog.contains(QLatin1String("Const done"))) << qPrintable(strLog);
        EXPECT_TRUE(strLog.contains(QLatin1String("CMainWindow::closeEvent done")))
            << qPrintable(oRun.progress());
        EXPECT_TRUE(strLog.contains(QLatin1String("DSXMain stopped")));
        EXPECT_EQ(oRun.readFile(strStore).toLatin1(), baStored);
        CInstanceLock oAfter(oRun.lockName());
        EXPECT_TRUE(oAfter.tryLock());
    }
}

// A hang-up (the terminal or session that started the station went), an interrupt and a quit
// end the station as a termination does: its close runs, its window settings reach the disk,
// and it exits with status 0 after "DSXMain stopped", not cut off by the signal.
TEST(StationBinary, HangUpAndInterruptCloseTheStationLikeATermination)
{
    const struct {
        const char *pszName;
        int nSignal;
    } aRows[] = {{"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}, {"SIGQUIT", SIGQUIT}};
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CViewerPipeTurn oTurn;
        CStationRun oRun(QString::fromLatin1(oRow.pszName).toLower());
        QFile::remove(oRun.logFile());
        const QString strStore
            = oRun.root() + QStringLiteral("/xdg/Vantrel Zevozezi AS/V-DSX MainApp.conf");
        QFile::remove(strStore);
        QProcess oStation;
        ASSERT_TRUE(startStation(oRun, oStation, QStringList()));
        ASSERT_TRUE(waitForLogLine(oRun, "Const done"));
        QElapsedTimer oClock;
        oClock.start();
        ASSERT_EQ(::kill(pid_t(oStation.processId()), oRow.nSignal), 0);
        ASSERT_TRUE(stationExit(oRun, oStation));
        std::printf("station closed %lld ms after %s\n", static_cast<long long>(oClock.elapsed()),
                    oRow.pszName);
        EXPECT_EQ(oStation.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(oStation.exitCode(), 0);
        const QString strLog = oRun.readFile(oRun.logFile());
        EXPECT_TRUE(strLog.contains(QLatin1String("CMainWindow::closeEvent done")))
            << qPrintable(oRun.progress());
        EXPECT_TRUE(strLog.contains(QLatin1String("DSXMain stopped")));
        EXPECT_TRUE(QFile::exists(strStore)) << "the window's settings were not written";
    }
}

// The station logs its settings database in on its own: it adds its data source to the
// user's ODBC file and opens the database in its configuration folder, with no error box.
TEST(StationBinary, SettingsDatabaseConnectsWithoutAnErrorBox)
{
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("database"));
    // The smallest database the login accepts: it reads the message numbers at once.
    sqlite3 *poDb = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(oRun.configDir() + QStringLiteral("/vdsx.db")), &poDb),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(poDb, "CREATE TABLE messages(number INTEGER, lang INTEGER);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(poDb);
    QProcess oStation;
    oStation.setProcessEnvironment(oRun.environment());
    oStation.setProcessChannelMode(QProcess::MergedChannels);
    oStation.start(QStringLiteral(VDSX_STATION_BINARY), QStringList());
    oRun.watch(oStation);
    ASSERT_TRUE(oStation.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
    ASSERT_TRUE(waitForLogLine(oRun, "Const done"));
    oStation.terminate();
    ASSERT_TRUE(stationExit(oRun, oStation));
    const QString strOutput = QString::fromLocal8Bit(oStation.readAll());
    EXPECT_FALSE(strOutput.contains(QLatin1String("Database Error"))) << qPrintable(strOutput);
    const QString strOdbc = oStation.processEnvironment().value(QStringLiteral("ODBCINI"));
    EXPECT_TRUE(oRun.readFile(strOdbc).contains(QLatin1String("[VDSXDB]")));
}

// A plain start at the shipped INFO level puts none of its debug lines on standard error:
// they are the log's business. Warnings still go to both.
TEST(StationBinary, APlainStartIsQuietOnStandardError)
{
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("quiet"));
    QProcess oStation;
    ASSERT_TRUE(startStation(oRun, oStation, QStringList()));
    ASSERT_TRUE(waitForLogLine(oRun, "Const done"));
    ASSERT_TRUE(stationWait(
        oRun, [&] { return oRun.standInPid() > 0; }, kStationStartMs,
        "first line of the viewer stand-in"));
    oStation.terminate();
    ASSERT_TRUE(stationExit(oRun, oStation));
    const QStringList lstLines = QString::fromLocal8Bit(oStation.readAllStandardError())
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The start's own debug lines, as they came before.
    for (const char *pszDebug :
         {"constrGui", "File lock secured", "Get token", "Read json file", "configure sentence"}) {
        EXPECT_TRUE(lstLines.filter(QLatin1String(pszDebug)).isEmpty())
            << pszDebug << "\n"
            << qPrintable(lstLines.join(QLatin1Char('\n')));
    }
}

namespace {

// Starts the station in oEnv, waits for its window ("Const done" in its log, or on standard
// error where the log cannot take it), asks it to end and waits for its exit; what it wrote to
// standard error in rstrError.
// Standard error goes to a file: the station drops log lines that a full pipe cannot take at
// once, and a test slowed on a loaded machine would empty its pipe too late for some.
::testing::AssertionResult startThenTerminate(CStationRun &oRun, const QProcessEnvironment &oEnv,
                                              QProcess &oStation, QString &rstrError)
{
    static int s_nRun = 0;
    const QString strErrorFile = oRun.root() + QStringLiteral("/stderr-%1.txt").arg(++s_nRun);
    QFile::remove(strErrorFile);
    const auto readErrors = [&] {
        QFile oFile(strErrorFile);
        rstrError
            = oFile.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(oFile.readAll()) : QString();
    };
    oStation.setProcessEnvironment(oEnv);
    oStation.setStandardErrorFile(strErrorFile);
    oStation.start(QStringLiteral(VDSX_STATION_BINARY), QStringList());
    oRun.watch(oStation);
    if (!oStation.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))))
        return ::testing::AssertionFailure() << "the station did not start";
    ::testing::AssertionResult oUp = stationWait(
        oRun,
        [&] {
            readErrors();
            return rstrError.contains(QLatin1String("Const done"))
                   || oRun.readFile(oRun.logFile()).contains(QLatin1String("Const done"));
        },
        kStationStartMs, "\"Const done\"");
    if (!oUp)
        return oUp;
    oStation.terminate();
    ::testing::AssertionResult oEnded = stationExit(oRun, oStation);
    readErrors();
    return oEnded;
}

} // namespace

// The configuration folder, and the log in it, on a full disk: the close cannot save its files
// and the log cannot take a line. Standard error then carries the log, each "Not saved" line
// with its file, the list of files not saved and the exit status 3.
TEST(StationBinary, FullConfigurationFolderTellsTheUnsavedFilesOnStandardError)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("fullfolder"));
    const QString strProgramData = oDisk.path() + QStringLiteral("/pd");
    const QString strConfig = strProgramData + QStringLiteral("/Vantrel Zevozezi/vdsx");
    ASSERT_TRUE(QDir().mkpath(strConfig));
    ASSERT_TRUE(QFile::copy(oRun.configDir() + QStringLiteral("/helpers.ini"),
                            strConfig + QStringLiteral("/helpers.ini")));
    const QString strLog = strConfig + QStringLiteral("/DSX5Main.log");
    vdsxtest::writeBytes(strConfig + QStringLiteral("/log4cplus_configure.ini"),
                         "log4cplus.rootLogger=INFO, F\n"
                         "log4cplus.appender.F=log4cplus::RollingFileAppender\n"
                         "log4cplus.appender.F.File="
                             + QFile::encodeName(strLog)
                             + "\nlog4cplus.appender.F.layout=log4cplus::PatternLayout\n"
                               "log4cplus.appender.F.layout.ConversionPattern=%m%n\n");
    // The projection is there before the disk fills: a start that cannot write its default
    // one has none, and its first view ends the station before any close, which would race
    // the termination this case sends.
    vdsxtest::writeBytes(strConfig + QStringLiteral("/dsx_projv6.txt"),
                         "<DSX_Projection>\r\nEPSG:4326\r\n"
                         "+proj=utm +zone=32 +north +datum=WGS84 +units=cm\r\n");
    // The close saves the layout, the display settings and gui.ini in the full folder.
    const QString strStore = oRun.root() + QStringLiteral("/xdg/Vantrel Zevozezi AS");
    ASSERT_TRUE(QDir().mkpath(strStore));
    vdsxtest::writeBytes(strStore + QStringLiteral("/V-DSX MainApp.conf"),
                         "[Application]\nSaveOnClose=true\nExitConfirm=false\n");
    ASSERT_TRUE(oDisk.leaveFreePages(0));
    QProcessEnvironment oEnv = oRun.environment();
    oEnv.insert(QStringLiteral("ProgramData"), strProgramData);
    QProcess oStation;
    QString strError;
    ASSERT_TRUE(startThenTerminate(oRun, oEnv, oStation, strError));
    EXPECT_EQ(oStation.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(oStation.exitCode(), 3) << qPrintable(strError);
    // A line goes to standard error only while the log file refuses it: once the station has
    // removed a file of the full folder, the log may take a few lines again.
    EXPECT_TRUE(
        (strError + oRun.readFile(strLog)).contains(QLatin1String("CMainWindow::closeEvent done")))
        << qPrintable(strError) << "\n--- the log file:\n"
        << qPrintable(oRun.readFile(strLog).right(3000));
    const QString strGuiIni = strConfig + QStringLiteral("/gui.ini");
    EXPECT_TRUE(strError.contains(QStringLiteral("Not saved: ") + strGuiIni))
        << qPrintable(strError);
    EXPECT_TRUE(strError.contains(QLatin1String("Files not saved at close: ")))
        << qPrintable(strError);
    // Every "Not saved" line names a file of the folder.
    for (const QString &strLine : strError.split(QLatin1Char('\n'))) {
        if (strLine.contains(QLatin1String("Not saved: "))) {
            EXPECT_TRUE(strLine.contains(strConfig + QLatin1Char('/'))) << qPrintable(strLine);
        }
    }
}

// FIFOs nobody writes at the names the start reads: the settings store and the sounder
// controller's settings (a broken installation), and the token trace in the temporary folder
// (another account of the machine). The start read the store through the toolkit and hung
// before any window, deaf to a termination request. Now each is refused, the window comes, a
// termination request ends the station, and the store, not saved, is named with exit status 3.
TEST(StationBinary, FifosAtTheStoreTheControllerSettingsAndTheTokenTraceHoldNoStart)
{
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("fifos"));
    const QString strTemp = oRun.root() + QStringLiteral("/tmp");
    const QString strStoreFolder = oRun.root() + QStringLiteral("/xdg/Vantrel Zevozezi AS");
    ASSERT_TRUE(QDir().mkpath(strTemp));
    ASSERT_TRUE(QDir().mkpath(strStoreFolder));
    const QString strStore = strStoreFolder + QStringLiteral("/V-DSX MainApp.conf");
    const QStringList lstFifos{strStore, strStoreFolder + QStringLiteral("/Tavrix.conf"),
                               strTemp + QStringLiteral("/missingtokens.txt")};
    for (const QString &strFifo : lstFifos) {
        QFile::remove(strFifo);
        ASSERT_EQ(::mkfifo(QFile::encodeName(strFifo).constData(), 0600), 0);
    }
    QProcessEnvironment oEnv = oRun.environment();
    oEnv.insert(QStringLiteral("TMPDIR"), strTemp);
    QProcess oStation;
    QString strError;
    ASSERT_TRUE(startThenTerminate(oRun, oEnv, oStation, strError));
    EXPECT_EQ(oStation.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(oStation.exitCode(), 3) << qPrintable(strError);
    EXPECT_TRUE(
        oRun.readFile(oRun.logFile()).contains(QLatin1String("CMainWindow::closeEvent done")))
        << qPrintable(oRun.progress());
    const QStringList lstNotSaved
        = strError.split(QLatin1Char('\n')).filter(QStringLiteral("Files not saved at close: "));
    ASSERT_EQ(lstNotSaved.size(), 1) << qPrintable(strError);
    EXPECT_TRUE(lstNotSaved.first().contains(strStore)) << qPrintable(lstNotSaved.first());
    for (const QString &strFifo : lstFifos) {
        struct stat oStat {};
        EXPECT_TRUE(::lstat(QFile::encodeName(strFifo).constData(), &oStat) == 0
                    && S_ISFIFO(oStat.st_mode))
            << qPrintable(strFifo);
        EXPECT_TRUE(strError.contains(strFifo)) << qPrintable(strFifo);
    }
}

namespace {

// The station's first view set up on the viewer stand-in (its interaction bindings came).
::testing::AssertionResult waitForFirstView(CStationRun &oRun)
{
    return stationWait(
        oRun,
        [&] {
            return oRun.readFile(oRun.standInLog())
                .contains(QLatin1String("SetInteractionActionsMessage"));
        },
        kStationStartMs, "the first view on the viewer");
}

} // namespace

// A viewer that makes its pipes late, as one does on a loaded machine, is waited for and the
// station comes up with it; one that makes none within the bound ends the station with the
// viewer's box, as one that never answers always did.
TEST(StationBinary, AViewerThatMakesItsPipesLateIsWaitedForWithinTheBound)
{
    const struct {
        const char *pszName;
        int nPipesAfterMs;
        const char *pszBoundMs; // null: the station's own, stretched like the test's waits
        bool bComesUp;
    } aRows[] = {{"pipes after 5 s", 5000, nullptr, true},
                 {"no pipes within a bound of 1 s", 60000, "1000", false}};
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CViewerPipeTurn oTurn;
        CStationRun oRun(QStringLiteral("latepipes-%1").arg(oRow.nPipesAfterMs));
        QFile::remove(oRun.logFile());
        QFile::remove(oRun.standInLog());
        oRun.mapViewerToStandIn({QStringLiteral("--PipesAfterMs=%1").arg(oRow.nPipesAfterMs)});
        QProcessEnvironment oEnv = oRun.environment();
        if (oRow.pszBoundMs)
            oEnv.insert(QStringLiteral("VDSX_VIEWER_WAIT_MS"), QLatin1String(oRow.pszBoundMs));
        else
            oEnv.insert(QStringLiteral("VDSX_VIEWER_WAIT_MS"),
                        QString::number(vdsxtest::scaledMs(kViewerPipesMs)));
        QProcess oStation;
        oStation.setProcessEnvironment(oEnv);
        oStation.start(QStringLiteral(VDSX_STATION_BINARY), QStringList());
        oRun.watch(oStation);
        ASSERT_TRUE(oStation.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
        const QLatin1String strNoWindow("Orvid Window is NULL, terminating");
        if (oRow.bComesUp) {
            ASSERT_TRUE(waitForFirstView(oRun));
            EXPECT_EQ(oStation.state(), QProcess::Running);
            oStation.terminate();
            ASSERT_TRUE(stationExit(oRun, oStation));
            EXPECT_EQ(oStation.exitCode(), 0);
        } else {
            ASSERT_TRUE(stationExit(oRun, oStation));
            EXPECT_NE(oStation.exitCode(), 0);
            EXPECT_TRUE(
                oRun.readFile(oRun.logFile()).contains(strNoWindow)
                || QString::fromLocal8Bit(oStation.readAllStandardError()).contains(strNoWindow))
                << qPrintable(oRun.progress());
        }
    }
}

// Closing the station ends the viewer object last, and nothing asks for it after: the log
// holds no access after its end, and the viewer got its goodbye.
TEST(StationBinary, CloseAsksNothingOfTheViewerAfterItsEnd)
{
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("closeviewer"));
    QFile::remove(oRun.logFile());
    QFile::remove(oRun.standInLog());
    QProcess oStation;
    ASSERT_TRUE(startStation(oRun, oStation, QStringList()));
    ASSERT_TRUE(waitForFirstView(oRun));
    oStation.terminate();
    ASSERT_TRUE(stationExit(oRun, oStation));
    EXPECT_EQ(oStation.exitCode(), 0);
    const QString strLog = oRun.readFile(oRun.logFile());
    EXPECT_TRUE(strLog.contains(QLatin1String("DSXMain stopped"))) << qPrintable(oRun.progress());
    EXPECT_FALSE(strLog.contains(QLatin1String("after destruction"))) << qPrintable(strLog);
    EXPECT_TRUE(oRun.readFile(oRun.standInLog()).contains(QLatin1String("DestroyViewerMessage")));
}

// A request to end while the station still waits for a slow viewer's pipes closes it within
// the exit bound, however long the wait's own bound is.
TEST(StationBinary, SigtermWhileWaitingForTheViewersPipesEndsTheStation)
{
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("termwhilepipes"));
    QFile::remove(oRun.logFile());
    QFile::remove(oRun.standInLog());
    oRun.mapViewerToStandIn({QStringLiteral("--PipesAfterMs=600000")});
    QProcessEnvironment oEnv = oRun.environment();
    oEnv.insert(QStringLiteral("VDSX_VIEWER_WAIT_MS"), QStringLiteral("600000"));
    QProcess oStation;
    oStation.setProcessEnvironment(oEnv);
    oStation.start(QStringLiteral(VDSX_STATION_BINARY), QStringList());
    oRun.watch(oStation);
    ASSERT_TRUE(oStation.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
    ASSERT_TRUE(stationWait(
        oRun,
        [&] {
            return oRun.readFile(oRun.logFile()).contains(QLatin1String("Create COrvidViewer"));
        },
        kStationStartMs, "the wait for the viewer's pipes"));
    oStation.terminate();
    ASSERT_TRUE(stationExit(oRun, oStation));
    EXPECT_TRUE(oRun.readFile(oRun.logFile())
                    .contains(QLatin1String("Termination requested while waiting")))
        << qPrintable(oRun.progress());
}

// A remote operator's station started before the edge connector ever wrote its settings waits
// about a minute for them; a request to end meanwhile closes it within the exit bound.
TEST(StationBinary, SigtermWhileWaitingForTheEdgeSettingsEndsTheStation)
{
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("termwhileedge"));
    QFile::remove(oRun.logFile());
    QProcess oStation;
    ASSERT_TRUE(startStation(oRun, oStation, {QStringLiteral("-remote")}));
    ASSERT_TRUE(stationWait(
        oRun, [&] { return oRun.readFile(oRun.logFile()).contains(QLatin1String("Waiting for ")); },
        kStationStartMs, "the wait for the edge connector's settings"));
    QElapsedTimer oExit;
    oExit.start();
    oStation.terminate();
    ASSERT_TRUE(stationExit(oRun, oStation)) << oExit.elapsed() << " ms after SIGTERM";
    EXPECT_EQ(oStation.exitCode(), 0);
    const QString strLog = oRun.readFile(oRun.logFile());
    EXPECT_TRUE(strLog.contains(QLatin1String("CMainWindow::closeEvent done")))
        << qPrintable(oRun.progress());
}

// The settings database out of reach in the two ways an account offers: $ODBCINI naming a FIFO
// nobody writes, which the driver manager opened so that the start hung before any window,
// deaf to a termination request; and the database held by another program (BEGIN
// EXCLUSIVE), where each statement waited the driver's 100 s. Now the window comes and a
// termination request ends the station: past the FIFO the station reaches its own database,
// and the held database's login fails after its bound (the start's "Database Error" box).
TEST(StationBinary, SettingsDatabaseOutOfReachHoldsNoStart)
{
    const struct {
        const char *pszName;
        bool bFifo;
        bool bHeld;
    } aRows[] = {{"ODBCINI a FIFO", true, false}, {"database held", false, true}};
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CViewerPipeTurn oTurn;
        CStationRun oRun(QString::fromLatin1(oRow.bFifo ? "odbcfifo" : "dbheld"));
        const QString strDatabase = oRun.configDir() + QStringLiteral("/vdsx.db");
        QFile::remove(strDatabase);
        sqlite3 *poDb = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(strDatabase), &poDb), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(poDb, "CREATE TABLE messages(number INTEGER, lang INTEGER);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(poDb);
        QProcessEnvironment oEnv = oRun.environment();
        const QString strFifo = oRun.root() + QStringLiteral("/odbc/user-odbc.ini");
        if (oRow.bFifo) {
            QFile::remove(strFifo);
            ASSERT_EQ(::mkfifo(QFile::encodeName(strFifo).constData(), 0600), 0);
            oEnv.insert(QStringLiteral("ODBCINI"), strFifo);
        }
        std::unique_ptr<vdsxtest::CHeldDatabase> poHeld;
        if (oRow.bHeld) {
            // Held for as long as the station's start and end may take on a loaded machine:
            // what counts is that the station came up and ended while it was held.
            poHeld = std::make_unique<vdsxtest::CHeldDatabase>(
                strDatabase, 4 * vdsxtest::scaledMs(kStationStartMs + kStationExitMs));
            ASSERT_TRUE(poHeld->isHeld());
        }
        QProcess oStation;
        QString strError;
        QElapsedTimer oClock;
        oClock.start();
        ASSERT_TRUE(startThenTerminate(oRun, oEnv, oStation, strError))
            << qPrintable(oRun.progress());
        RecordProperty(oRow.bFifo ? "fifo_start_to_exit_ms" : "held_start_to_exit_ms",
                       int(oClock.elapsed()));
        EXPECT_EQ(oStation.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(oStation.exitCode(), 0) << qPrintable(strError);
        const QString strAll = strError + oRun.readFile(oRun.logFile());
        // The login's own line: it connected and opened the database file.
        const bool bConnected = strError.contains(QLatin1String("DSX5Gui: Opened database"));
        if (oRow.bHeld) {
            EXPECT_FALSE(poHeld->wasWaitedOut()) << "the database was let go before the end";
            poHeld->release();
            EXPECT_FALSE(bConnected) << qPrintable(strAll);
        } else {
            struct stat oStat {};
            EXPECT_TRUE(::lstat(QFile::encodeName(strFifo).constData(), &oStat) == 0
                        && S_ISFIFO(oStat.st_mode));
            EXPECT_TRUE(bConnected) << qPrintable(strAll);
            EXPECT_TRUE(strAll.contains(QLatin1String("connects to its own database")))
                << qPrintable(strError);
        }
    }
}

// The settings database's own name a FIFO nobody writes: the view's token connection opened it
// on the GUI thread and the start hung there, deaf to a termination request. Now every
// connection leaves it unopened and says so; the window comes and the station ends on request.
TEST(StationBinary, SettingsDatabaseThatIsAFifoHoldsNoStart)
{
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("dbfifo"));
    const QString strDatabase = oRun.configDir() + QStringLiteral("/vdsx.db");
    QFile::remove(strDatabase);
    ASSERT_EQ(::mkfifo(QFile::encodeName(strDatabase).constData(), 0600), 0);
    QProcess oStation;
    QString strError;
    ASSERT_TRUE(startThenTerminate(oRun, oRun.environment(), oStation, strError))
        << qPrintable(oRun.progress());
    EXPECT_EQ(oStation.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(oStation.exitCode(), 0) << qPrintable(strError);
    struct stat oStat {};
    EXPECT_TRUE(::lstat(QFile::encodeName(strDatabase).constData(), &oStat) == 0
                && S_ISFIFO(oStat.st_mode));
    const QString strAll = strError + oRun.readFile(oRun.logFile());
    EXPECT_TRUE(
        strAll.contains(QStringLiteral("Settings database: %1 is not opened").arg(strDatabase)))
        << qPrintable(strAll);
}
