// The window against the calibration tool's stand-in, started as the station starts the tool:
// through the helper table, as a child process of its own.
#include "LocalPorts.h"
#include "MainWindowFixture.h"

#include "Platform/ConfigFolder.h"
#include "Platform/HelperPrograms.h"
#include "Platform/Processes.h"
#include "Platform/X11Activate.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

namespace {

const QString kCalibrationPrefix = QStringLiteral("$WSDSXQA,CALIBRATION,");

// Tools -> Calibration with the tool's stand-in; at the end either the operator closes the
// tool or it is killed.
void runTool(bool bOperatorCloses)
{
    QTemporaryDir oDir;
    const QString strRecord = oDir.filePath(QStringLiteral("calib.txt"));
    const quint16 nPort = freeTcpPort();
    const QString strReplies = oDir.filePath(QStringLiteral("replies.txt"));
    {
        QFile oReplies(strReplies);
        ASSERT_TRUE(oReplies.open(QIODevice::WriteOnly));
        oReplies.write(
            (kCalibrationPrefix + QStringLiteral("CALIBRATION_PARAMETERS,x,,y\n")).toUtf8());
    }
    QDir().mkpath(QFileInfo(platform::getHelpersIniPath()).absolutePath());
    {
        QSettings oTable(platform::getHelpersIniPath(), QSettings::IniFormat);
        oTable.setValue(QStringLiteral("Calibrate.exe/Program"),
                        QStringLiteral(VDSX_CALIBRATION_STAND_IN));
        oTable.setValue(QStringLiteral("Calibrate.exe/Arguments"),
                        QStringList{QStringLiteral("--port=%1").arg(nPort),
                                    QStringLiteral("--listen-after-ms=300"),
                                    QStringLiteral("--record=") + strRecord,
                                    QStringLiteral("--on-corridor=") + strReplies});
    }
    // The raw files of the survey.
    QSettings(QDir::cleanPath(platform::getProgramDataDir() + QStringLiteral("SurveyInfo.ini")),
              QSettings::IniFormat)
        .setValue(QStringLiteral("Common/RawDataRoot"), oDir.path());
    QDir().mkpath(oDir.filePath(QStringLiteral("L1")));
    QFile(oDir.filePath(QStringLiteral("L1/L1.pingx"))).open(QIODevice::WriteOnly);

    CMainWindowFixture oFixture;
    const SMainWindowServices oStandard = SMainWindowServices::standard();
    QList<qint64> lstPids;
    // A test that stops half-way leaves no tool behind.
    struct SEndTools {
        QList<qint64> &lst;
        ~SEndTools()
        {
            for (qint64 nPid : lst)
                if (nPid > 0)
                    ::kill(pid_t(nPid), SIGKILL);
        }
    } oEndTools{lstPids};
    oFixture.services().startHelper
        = [&](const QString &strHelper, const QStringList &lstArgs, const QString &strDir) {
              // Only the calibration tool is real here.
              if (strHelper != QLatin1String("Calibrate.exe"))
                  return qint64(4242);
              const qint64 nPid = oStandard.startHelper(strHelper, lstArgs, strDir);
              lstPids << nPid;
              return nPid;
          };
    // Only this test's own tool counts: another test may run a tool of the same name.
    oFixture.services().isHelperRunning = [&](const QString &strHelper) {
        return strHelper == QLatin1String("Calibrate.exe")
               && std::any_of(lstPids.cbegin(), lstPids.cend(), &platform::isProcessAlive);
    };
    oFixture.services().activateWindow = oStandard.activateWindow;
    oFixture.services().nCalibrationPort = nPort;
    // With an X server the tool shows its window there.
    const bool bX11 = qEnvironmentVariableIsSet("DISPLAY");
    const QByteArray baPlatform = qgetenv("QT_QPA_PLATFORM");
    if (bX11)
        qputenv("QT_QPA_PLATFORM", "xcb");
    CMainWindow *poWindow = oFixture.build();
    QAction *poCalib = nullptr;
    for (QAction *poAction : poWindow->findChildren<QAction *>())
        if (poAction->text() == QLatin1String("Calibration"))
            poCalib = poAction;
    ASSERT_NE(poCalib, nullptr);
    poCalib->trigger();
    qputenv("QT_QPA_PLATFORM", baPlatform);
    ASSERT_EQ(lstPids.size(), 1);
    ASSERT_GT(lstPids.first(), 0);
    auto connected = [&] {
        return poWindow->calibrationSocket()
               && poWindow->calibrationSocket()->state() == QAbstractSocket::ConnectedState;
    };
    ASSERT_TRUE(vdsxtest::waitFor(connected, 5000))
        << recordLines(strRecord).join('\n').toStdString();
    // Switched on again while it runs: not started again.
    poCalib->trigger();
    poCalib->trigger();
    EXPECT_EQ(lstPids.size(), 1);
    ASSERT_TRUE(vdsxtest::waitFor(connected, 5000));

    QPoint oStart(1, -2), oEnd(3, 4);
    poWindow->startCalibSlot({QStringLiteral("L1")}, oStart, oEnd);
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return !oFixture.runtimeCalls().filter(QStringLiteral("request 482")).isEmpty(); }));
    EXPECT_EQ(oFixture.runtimeCalls().filter(QStringLiteral("request 482")),
              QStringList(QStringLiteral("request 482 [x,,y]")));
    const QStringList lstRecord = recordLines(strRecord);
    EXPECT_EQ(lstRecord.filter(QStringLiteral("args ")),
              QStringList(QStringLiteral("args -view-mode=REALTIME")));
    EXPECT_EQ(
        lstRecord.filter(QStringLiteral("recv ")),
        QStringList({QStringLiteral("recv ") + kCalibrationPrefix + QStringLiteral("SHOW"),
                     QStringLiteral("recv ") + kCalibrationPrefix + QStringLiteral("ADDLINE,LINE=")
                         + QFileInfo(oDir.filePath("L1/L1.pingx")).absoluteFilePath(),
                     QStringLiteral("recv ") + kCalibrationPrefix
                         + QStringLiteral("SETCORRIDOR,STARTX=1,STARTY=-2,ENDX=3,ENDY=4")}));
    if (bX11) {
        // Its window is there to be brought to the front, as a corridor does.
        EXPECT_TRUE(vdsxtest::waitFor(
            [] { return platform::findTopLevelWindow(QStringLiteral("Calibration")) != 0; }));
        EXPECT_TRUE(platform::activateTopLevelWindow(QStringLiteral("Calibration")));
    }

    if (bOperatorCloses) {
        // The operator closes the tool: calibration ends and the socket goes with the tool.
        ASSERT_EQ(::kill(pid_t(lstPids.first()), SIGUSR1), 0);
        EXPECT_TRUE(vdsxtest::waitFor(
            [&] { return !poCalib->isChecked() && poWindow->calibrationSocket() == nullptr; }));
        EXPECT_FALSE(
            poWindow->findChild<QDockWidget *>(QStringLiteral("Lines"))->isVisibleTo(poWindow));
        EXPECT_EQ(lstPids.size(), 1);
        return;
    }
    // The tool is killed: its socket goes.
    ::kill(pid_t(lstPids.first()), SIGKILL);
    lstPids.clear();
    EXPECT_TRUE(vdsxtest::waitFor([&] { return poWindow->calibrationSocket() == nullptr; }, 5000));
    poCalib->trigger(); // off: no retries are left behind
    EXPECT_FALSE(poCalib->isChecked());
}

TEST(CalibrationStandIn, ToolStartedOnceListensLateAnswersAndGoes) { runTool(false); }

TEST(CalibrationStandIn, OperatorClosingTheToolEndsCalibration) { runTool(true); }

} // namespace
