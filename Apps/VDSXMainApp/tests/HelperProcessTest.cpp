// The helpers as real processes through the helper table: the stand-in under each stale
// helper's name ended at a start, the mode's helpers started with their folders, and the edge
// connector restarted while the window lives, its output read by nobody and kept nowhere; the
// tools the menus start (crossline tool, user-object handler, grid converter) with their
// arguments.

#include "EdgeSettingsFile.h"
#include "MainWindowFixture.h"
#include "ScopedSetting.h"

#include "Platform/ConfigFolder.h"
#include "Platform/HelperPrograms.h"
#include "Platform/Processes.h"
#include "TestFiles.h"
#include "VTUtils/SurveyData.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The operator's choice of an entry of the window's File menu.
void triggerFileEntry(CMainWindow *poWindow, const QString &strEntry)
{
    for (QAction *poMenuAction : poWindow->menuBar()->actions())
        if (poMenuAction->text() == QLatin1String("&File") && poMenuAction->menu())
            for (QAction *poAction : poMenuAction->menu()->actions())
                if (poAction->text() == strEntry && poAction->isEnabled()) {
                    poAction->trigger();
                    return;
                }
    ADD_FAILURE() << "no entry \"" << strEntry.toStdString() << "\" in the File menu";
}

QString standinFolder() { return vdsxtest::sandboxDir() + QStringLiteral("/standins"); }

// A link to the stand-in under the helper's name without ".exe": a process started through it
// runs under that name.
QString standin(const QString &strHelper)
{
    QDir().mkpath(standinFolder());
    const QString strLink
        = standinFolder() + QLatin1Char('/') + QString(strHelper).remove(QStringLiteral(".exe"));
    QFile::remove(strLink);
    QFile::link(QStringLiteral(VDSX_HELPER_DUMMY), strLink);
    return strLink;
}

QStringList recordedLines(const QString &strFile)
{
    QStringList lstLines;
    for (const QByteArray &baLine : vdsxtest::readBytes(strFile).split('\n'))
        if (!baLine.isEmpty() && baLine != "<missing>")
            lstLines << QString::fromUtf8(baLine).section(QLatin1Char(' '), 1);
    return lstLines;
}

// The helper table for the scope.
class CScopedHelperTable
{
public:
    explicit CScopedHelperTable(const QString &strText)
    {
        QDir().mkpath(platform::getProgramDataDir());
        vdsxtest::writeBytes(platform::getHelpersIniPath(), strText.toUtf8());
    }
    ~CScopedHelperTable() { QFile::remove(platform::getHelpersIniPath()); }
};

// A shell under a name of its own, so that no other shell counts as the helper running.
QString shellStandin()
{
    QDir().mkpath(standinFolder());
    const QString strLink = standinFolder() + QStringLiteral("/EdgeShell");
    QFile::remove(strLink);
    QFile::link(QStringLiteral("/bin/sh"), strLink);
    return strLink;
}

void useRealHelpers(CMainWindowFixture &oFixture)
{
    const SMainWindowServices oReal = SMainWindowServices::standard();
    oFixture.services().startHelper = oReal.startHelper;
    oFixture.services().isHelperRunning = oReal.isHelperRunning;
    oFixture.services().killHelper = [&oFixture, oReal](const QString &strHelper) {
        oFixture.lstKilled << strHelper;
        oReal.killHelper(strHelper);
    };
}

} // namespace

TEST(HelperProcesses, StaleHelpersEndedInOrderAndTheModesHelpersStarted)
{
    const QString strRecord = vdsxtest::sandboxDir() + QStringLiteral("/helperstarts.txt");
    QFile::remove(strRecord);
    QString strTable;
    for (const char *pszHelper : {"Watchdog.exe", "MxInterface.exe", "Tavrix.exe", "DSXWeb.exe"})
        strTable
            += QStringLiteral("[%1]\nProgram=%2\nArguments=--record=%3, --record-cwd, --exit=0\n\n")
                   .arg(QLatin1String(pszHelper), standin(QString::fromLatin1(pszHelper)),
                        strRecord);
    const CScopedHelperTable oTable(strTable);
    // One stand-in runs under each stale helper's name.
    QList<qint64> lstStale;
    for (const QString &strName : CMainWindow::staleHelperNames()) {
        const qint64 nPid = platform::startDetachedProcess(standin(strName), {});
        ASSERT_GT(nPid, 0) << strName.toStdString();
        lstStale << nPid;
    }
    for (const QString &strName : CMainWindow::staleHelperNames())
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            return platform::isProcessNameRunning(platform::helperProcessName(strName),
                                                  Qt::CaseInsensitive);
        })) << strName.toStdString();

    const QString strWork = vdsxtest::sandboxDir() + QStringLiteral("/hp/a/b");
    ASSERT_TRUE(QDir().mkpath(strWork));
    ASSERT_TRUE(QDir().mkpath(vdsxtest::sandboxDir() + QStringLiteral("/hp/a/DSXWeb")));
    const vdsxtest::CScopedEnv oPuHome("PUDSXHOME", vdsxtest::sandboxDir() + QStringLiteral("/pu"));
    ASSERT_TRUE(QDir().mkpath(vdsxtest::sandboxDir() + QStringLiteral("/pu/bin")));
    const vdsxtest::CScopedSetting oCrossNew(QStringLiteral("Application/CrossNew"), true);
    const QString strSaved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(strWork));
    {
        CMainWindowFixture oFixture;
        useRealHelpers(oFixture);
        oFixture.build();
        ASSERT_TRUE(QDir::setCurrent(strSaved));
        EXPECT_EQ(oFixture.lstKilled, CMainWindow::staleHelperNames());
        for (qint64 nPid : qAsConst(lstStale))
            EXPECT_TRUE(vdsxtest::waitFor([&] { return !platform::isProcessAlive(nPid); })) << nPid;
        ASSERT_TRUE(vdsxtest::waitFor([&] { return recordedLines(strRecord).size() == 4; }));
        EXPECT_TRUE(oFixture.lstBoxes.filter(QStringLiteral("Failed to start")).isEmpty());
    }
    QDir::setCurrent(strSaved);
    // Watchdog and sounder interface in the station's folder, the controller in its own, the
    // web server beside.
    QStringList lstLines = recordedLines(strRecord);
    lstLines.sort();
    const QString strPuBin
        = QDir(vdsxtest::sandboxDir() + QStringLiteral("/pu/bin")).canonicalPath();
    const QString strWeb
        = QDir(vdsxtest::sandboxDir() + QStringLiteral("/hp/a/DSXWeb")).canonicalPath();
    const QString strHere = QDir(strWork).canonicalPath();
    QStringList lstExpected{QStringLiteral("\t") + strHere, QStringLiteral("\t") + strHere,
                            QStringLiteral("\t") + strPuBin, QStringLiteral("\t") + strWeb};
    lstExpected.sort();
    EXPECT_EQ(lstLines, lstExpected);
}

TEST(HelperProcesses, EdgeConnectorRestartsWithDoublingWaitsUntilClose)
{
    const QString strRecord = vdsxtest::sandboxDir() + QStringLiteral("/edgestarts.txt");
    QFile::remove(strRecord);
    const CScopedHelperTable oTable(
        QStringLiteral(
            "[ZA.Dezezo.Vazo.Razezovar.exe]\nProgram=%1\nArguments=--record=%2, --exit=1\n")
            .arg(standin(QStringLiteral("EdgeStandin.exe")), strRecord));
    const vdsxtest::CScopedVesselRemote oVesselRemote(true);
    const vdsxtest::CScopedEdgeSettings oEdge;
    {
        CMainWindowFixture oFixture;
        useRealHelpers(oFixture);
        CMainWindow *poWindow = oFixture.build({QStringLiteral("-norestart")});
        ASSERT_TRUE(vdsxtest::waitFor([&] { return recordedLines(strRecord).size() >= 4; }));
        ASSERT_TRUE(vdsxtest::waitFor([&] { return poWindow->edgeRestartDelayMs() == 40; }));
        poWindow->close();
        oFixture.settle();
    }
    const int nStarts = recordedLines(strRecord).size();
    // Nothing is left to restart it: a start would have to come from an event now.
    QCoreApplication::processEvents();
    EXPECT_EQ(recordedLines(strRecord).size(), nStarts);
}

// A connector that ran long was working: its end is restarted after the first wait again, not
// after the longest.
TEST(HelperProcesses, EdgeConnectorThatRanLongerThanTheCapRestartsSoon)
{
    const QString strDir = vdsxtest::sandboxDir() + QStringLiteral("/edgelong");
    QDir(strDir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(strDir));
    const QString strLong = strDir + QStringLiteral("/long"),
                  strStop = strDir + QStringLiteral("/stop");
    const QString strRunning = strDir + QStringLiteral("/running");
    // Ends at once until told to run; from then on each start runs until told to stop. Its
    // mark of running goes before the request to stop, so that a mark seen after the request
    // went is the next start's.
    const CScopedHelperTable oTable(
        QStringLiteral("[ZA.Dezezo.Vazo.Razezovar.exe]\nProgram=%1\nArguments=-c, "
                       "\"[ -e %2 ] || exit 1; touch %3; while [ ! -e %4 ]; do sleep 0.01; "
                       "done; rm -f %3; rm -f %4; exit 1\"\n")
            .arg(shellStandin(), strLong, strRunning, strStop));
    const vdsxtest::CScopedVesselRemote oVesselRemote(true);
    const vdsxtest::CScopedEdgeSettings oEdge;
    {
        CMainWindowFixture oFixture;
        useRealHelpers(oFixture);
        // A start that ends at once must count as short however busy the machine: a shell
        // started from a large process on a loaded machine took seconds from start to end.
        const int nLongMs = int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs / 10));
        oFixture.services().nEdgeRunResetMs = nLongMs;
        CMainWindow *poWindow = oFixture.build({QStringLiteral("-norestart")});
        ASSERT_TRUE(vdsxtest::waitFor([&] { return poWindow->edgeRestartDelayMs() == 40; }));
        vdsxtest::writeBytes(strLong, "");
        ASSERT_TRUE(vdsxtest::waitFor([&] { return QFile::exists(strRunning); }));
        // It runs past the time that makes a run long before it is told to end.
        QElapsedTimer oRun;
        oRun.start();
        ASSERT_TRUE(vdsxtest::waitFor([&] { return oRun.elapsed() > nLongMs; }));
        vdsxtest::writeBytes(strStop, "");
        ASSERT_TRUE(vdsxtest::waitFor([&] { return !QFile::exists(strStop); }));
        // The next start runs again, so the wait that brought it stays to be read.
        ASSERT_TRUE(vdsxtest::waitFor([&] { return QFile::exists(strRunning); }));
        EXPECT_EQ(poWindow->edgeRestartDelayMs(), 10);
        poWindow->close();
        oFixture.settle();
        vdsxtest::writeBytes(strStop, "");
    }
}

TEST(HelperProcesses, EdgeConnectorOutputIsKeptNowhere)
{
    const QString strMark = vdsxtest::sandboxDir() + QStringLiteral("/edge-output-done");
    QFile::remove(strMark);
    const CScopedHelperTable oTable(
        QStringLiteral("[ZA.Dezezo.Vazo.Razezovar.exe]\nProgram=%2\nArguments=-c, "
                       "\"head -c 10485760 /dev/zero; head -c 1048576 /dev/zero >&2; touch %1; "
                       "exec sleep 30\"\n")
            .arg(strMark, shellStandin()));
    const vdsxtest::CScopedVesselRemote oVesselRemote(true);
    const vdsxtest::CScopedEdgeSettings oEdge;
    {
        CMainWindowFixture oFixture;
        useRealHelpers(oFixture);
        CMainWindow *poWindow = oFixture.build({QStringLiteral("-norestart")});
        ASSERT_TRUE(vdsxtest::waitFor([&] { return QFile::exists(strMark); }, 10000));
        QCoreApplication::processEvents();
        const QList<QProcess *> lstProcesses = poWindow->findChildren<QProcess *>();
        ASSERT_EQ(lstProcesses.size(), 1);
        EXPECT_EQ(lstProcesses.first()->bytesAvailable(), 0);
        EXPECT_TRUE(lstProcesses.first()->readAllStandardError().isEmpty());
        poWindow->close();
        oFixture.settle();
    }
}

// The crossline tool, the user-object handler (the File menu's "Edit Map Objects") and the grid
// converter start through the helper table: a recording stand-in in a folder of its own gets the
// arguments the station gives them (the grid's folder below the grid data root, with '/'), in the
// station's working folder. A tool the table does not name and that is nowhere on PATH, and a
// handler script missing from the working folder, are told to the operator and start nothing.
TEST(HelperProcesses, CrosslinesHandlerAndConverterStartThroughTheHelperTable)
{
    QTemporaryDir oTools;
    QTemporaryDir oWork;
    ASSERT_TRUE(oTools.isValid() && oWork.isValid());
    const QString strRecord = oTools.filePath(QStringLiteral("argv.txt"));
    const auto entry = [&](const char *pszHelper, const char *pszFile) {
        const QString strProgram = oTools.filePath(QLatin1String(pszFile));
        QFile::link(QStringLiteral(VDSX_HELPER_DUMMY), strProgram);
        return QStringLiteral("[%1]\nProgram=%2\nArguments=--record=%3, --record-cwd, --exit=0\n\n")
            .arg(QLatin1String(pszHelper), strProgram, strRecord);
    };
    const QString strAll = entry("ZEVAR_crosslines.exe", "crosslines")
                           + entry("valtyhandler.bat", "valtyhandler")
                           + entry("Vantrel.Quarn.Converter.exe", "converter");
    const QString strGrid
        = QString::fromStdString(CSurveyData().getGridDataRoot()) + QStringLiteral("/Alpha/S1");
    const QString strHere = QDir(oWork.path()).canonicalPath();
    const QString strScript = oWork.filePath(QStringLiteral("valtyhandler.bat"));

    const QStringList lstUnderTest{QStringLiteral("ZEVAR_crosslines.exe"),
                                   QStringLiteral("valtyhandler.bat"),
                                   QStringLiteral("Vantrel.Quarn.Converter.exe")};
    const SMainWindowServices oReal = SMainWindowServices::standard();
    QStringList lstStarted;
    CMainWindowFixture oFixture;
    oFixture.services().startHelper
        = [&](const QString &strHelper, const QStringList &lstArgs, const QString &strDir) {
              if (!lstUnderTest.contains(strHelper))
                  return qint64(4242);
              lstStarted << strHelper;
              return oReal.startHelper(strHelper, lstArgs, strDir);
          };
    CMainWindow *poWindow = oFixture.build();
    ASSERT_TRUE(poWindow);
    const QString strSaved = QDir::currentPath();

    const struct {
        const char *pszName;
        bool bWholeTable;
        bool bScript;
        std::function<void()> fnAct;
        QStringList lstStarted;
        QString strRecorded; // argv joined by '|', a tab, the working folder; empty: none
        QString strBox;
    } aRows[] = {
        {"crossline tool",
         true,
         false,
         [&] { poWindow->onActionCrosslines(); },
         {QStringLiteral("ZEVAR_crosslines.exe")},
         QStringLiteral("\t") + strHere,
         QString()},
        {"crossline tool nowhere",
         false,
         false,
         [&] { poWindow->onActionCrosslines(); },
         {QStringLiteral("ZEVAR_crosslines.exe")},
         QString(),
         QStringLiteral("Crosslines|Failed to launch Crosslines application")},
        {"handler script there",
         true,
         true,
         [&] { triggerFileEntry(poWindow, QStringLiteral("Edit Map Objects")); },
         {QStringLiteral("valtyhandler.bat")},
         QStringLiteral("\t") + strHere,
         QString()},
        {"handler script missing",
         true,
         false,
         [&] { triggerFileEntry(poWindow, QStringLiteral("Edit Map Objects")); },
         {},
         QString(),
         QStringLiteral("File not found|Could not find the file:\n") + strHere
             + QStringLiteral("/valtyhandler.bat")},
        {"converter",
         true,
         false,
         [&] {
             oFixture.strFolderAnswer = strGrid;
             poWindow->onActionRegrid();
         },
         {QStringLiteral("Vantrel.Quarn.Converter.exe")},
         strGrid + QLatin1Char('|') + strGrid
             + QStringLiteral("/Terrain|--autostart|--autoclose|--maxsurveysizekm=2000|"
                              "--offline\t")
             + strHere,
         QString()},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        const CScopedHelperTable oTable(oRow.bWholeTable ? strAll : QString());
        QFile::remove(strRecord);
        QFile::remove(strScript);
        if (oRow.bScript)
            vdsxtest::writeBytes(strScript, "exit 0\n");
        lstStarted.clear();
        oFixture.lstBoxes.clear();
        ASSERT_TRUE(QDir::setCurrent(strHere));
        oRow.fnAct();
        ASSERT_TRUE(QDir::setCurrent(strSaved));
        EXPECT_EQ(lstStarted, oRow.lstStarted);
        EXPECT_EQ(oFixture.lstBoxes,
                  oRow.strBox.isEmpty() ? QStringList() : QStringList(oRow.strBox));
        if (oRow.strRecorded.isEmpty()) {
            // Nothing was started, so nothing can still be on its way.
            EXPECT_EQ(recordedLines(strRecord), QStringList());
            continue;
        }
        EXPECT_TRUE(vdsxtest::waitFor([&] { return !recordedLines(strRecord).isEmpty(); }));
        EXPECT_EQ(recordedLines(strRecord), QStringList(oRow.strRecorded));
    }
    QDir::setCurrent(strSaved);
    oFixture.lstAnswers.push_back({QMessageBox::Yes});
    poWindow->close();
    oFixture.settle();
}
