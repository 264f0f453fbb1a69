// A viewer process that died or hangs, started by the station's launcher: the liveness
// question, answered Yes, ends it, starts a new one and puts the scene into it again.
#include "OrvidViewer/OrvidServerLauncher.h"
#include "OrvidViewer/OrvidViewer.h"
#include "OrvidViewer/ShipModel.h"
#include "OrvidClient/MessageWriter.h"
#include "OrvidClient/OrvidHostWindow.h"
#include "OrvidViewerFakes.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <csignal>
#include <memory>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace {

// What the last stand-in started on the log logged: its process id and the types of the
// messages it got. Each stand-in appends, starting with its arguments and process id.
struct SStandInLog {
    qint64 nPid = 0;
    QStringList lstTypes;
};

SStandInLog readLog(const QString &strPath)
{
    SStandInLog oLog;
    QFile oFile(strPath);
    if (!oFile.open(QIODevice::ReadOnly))
        return oLog;
    static const QRegularExpression rePid(QStringLiteral("\"pid\":(\\d+)"));
    static const QRegularExpression reType(QStringLiteral("\"type\":\"[^\"]*\\.([^\".]*)\""));
    for (const QString &strLine : QString::fromUtf8(oFile.readAll()).split(QLatin1Char('\n'))) {
        if (const auto oPid = rePid.match(strLine); oPid.hasMatch()) {
            oLog.nPid = oPid.captured(1).toLongLong();
            oLog.lstTypes.clear();
        }
        if (const auto oType = reType.match(strLine); oType.hasMatch())
            oLog.lstTypes << oType.captured(1);
    }
    return oLog;
}

const char *const kQuestion
    = "DSX Message|Geographical view is not responding. DSX needs to restart to correct this "
      "problem. Ping and log state wil NOT be disturbed\nDo you want to restart now?";

} // namespace

TEST(OrvidViewerRestart, ALostViewerComesBackWithTheScene)
{
    struct SRow {
        const char *pszName;
        int nSignal;
    } const aRows[] = {{"killed", SIGKILL}, {"stopped", SIGSTOP}};
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        QTemporaryDir oDir;
        const QString strLog = oDir.filePath(QStringLiteral("standin.log"));
        qputenv("VDSX_VIEWER_STANDIN_LOG", strLog.toLocal8Bit());
        const std::string strPipe
            = "restart-" + std::to_string(::getpid()) + "-" + std::string(oRow.pszName);
        COrvidServerLauncher::SOptions oOptions;
        oOptions.nTermGraceMs = 200;
        COrvidServerLauncher oLauncher(VDSX_VIEWER_STAND_IN, false, false, strPipe, 0, true,
                                       oOptions);
        ASSERT_GT(oLauncher.processId(), 0);
        ASSERT_TRUE(
            vdsxtest::waitFor([&] { return readLog(strLog).nPid == oLauncher.processId(); }));

        orvidviewertest::CViewerWorld oWorld(true);
        SOrvidViewerParts oParts = oWorld.parts();
        oParts.fnMakeShipModel = nullptr; // the real vessel and tail
        oParts.fnRestartViewerProcess = [&oLauncher] {
            return oLauncher.restart() ? QString() : QStringLiteral("not started");
        };
        SOrvidViewerTimings oTimings = orvidviewertest::shortTimings();
        oTimings.nUnansweredTicks = 3;
        oWorld.ptrRecord->lstAnswers = {QMessageBox::Yes};
        const pid_t nFirst = oLauncher.processId();
        // The operator takes a while to answer: a hung viewer may go on meanwhile.
        oWorld.ptrRecord->fnWhileBoxOpen = [nFirst] { ::kill(nFirst, SIGCONT); };
        QWidget oHost;
        auto *poLayout = new QVBoxLayout(&oHost);
        COrvidViewer oViewer(nullptr, QString::fromStdString(strPipe), oParts, oTimings);
        oViewer.setHostWidget(&oHost, poLayout);
        oViewer.initViewer(0);
        ASSERT_NE(oViewer.getShipModel(), nullptr);
        oViewer.getShipModel()->pushDepthTail({500000.0, 6000000.0, -30.0}, QStringLiteral("EM"));
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            return readLog(strLog).lstTypes.contains(QStringLiteral("CreatePointBufferMessage"))
                   && oViewer.unansweredLiveness() == 0
                   && readLog(strLog).lstTypes.contains(
                       QStringLiteral("QueryInteractionActionsMessage"));
        }));

        ASSERT_EQ(::kill(nFirst, oRow.nSignal), 0);
        ASSERT_TRUE(vdsxtest::waitFor([&] { return readLog(strLog).nPid != nFirst; }, 20000))
            << qPrintable(oWorld.ptrRecord->lstBoxes.join(QLatin1Char('\n')));
        EXPECT_EQ(oWorld.ptrRecord->lstBoxes, QStringList{QLatin1String(kQuestion)});
        EXPECT_NE(oLauncher.processId(), nFirst);
        EXPECT_EQ(readLog(strLog).nPid, oLauncher.processId());
        EXPECT_NE(::kill(nFirst, 0), 0); // the old one has gone, also the one that hung

        // The scene of the start, then the tail with the next points.
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            return readLog(strLog).lstTypes.contains(QStringLiteral("CreateGraticuleMessage"));
        }));
        oViewer.getShipModel()->pushDepthTail({500010.0, 6000010.0, -31.0}, QStringLiteral("EM"));
        const QStringList lstScene
            = {"OrvidVersionMessage",    "CreateViewerMessage",     "CreateLayersMessage",
               "SetCameraDataMessage",   "CreateCubeMessage",       "SetInteractionActionsMessage",
               "CreateGraticuleMessage", "CreatePointBufferMessage"};
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            const QStringList lstTypes = readLog(strLog).lstTypes;
            return std::all_of(lstScene.begin(), lstScene.end(),
                               [&](const QString &strType) { return lstTypes.contains(strType); });
        })) << qPrintable(readLog(strLog).lstTypes.join(QLatin1Char(' ')));
        EXPECT_EQ(readLog(strLog).lstTypes.value(0), QStringLiteral("OrvidVersionMessage"));
        // The new viewer is watched again, and its answers count.
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            return readLog(strLog).lstTypes.count(QStringLiteral("QueryInteractionActionsMessage"))
                   >= 2;
        }));
        EXPECT_EQ(oViewer.unansweredLiveness(), 0);
        EXPECT_EQ(oWorld.ptrRecord->lstExits, QList<int>());
        qunsetenv("VDSX_VIEWER_STANDIN_LOG");
    }
}

// Without a program to start, the operator is told, and nothing else happens.
TEST(OrvidViewerRestart, AFailedRestartIsTold)
{
    orvidviewertest::CViewerWorld oWorld(true);
    SOrvidViewerParts oParts = oWorld.parts();
    oParts.fnRestartViewerProcess = [] { return QStringLiteral("no program"); };
    COrvidServerLauncher oLauncher(VDSX_VIEWER_STAND_IN, false, false,
                                   "restart-fail-" + std::to_string(::getpid()), 0, true);
    ASSERT_GT(oLauncher.processId(), 0);
    QWidget oHost;
    auto *poLayout = new QVBoxLayout(&oHost);
    COrvidViewer oViewer(nullptr,
                         QString::fromStdString("restart-fail-" + std::to_string(::getpid())),
                         oParts, orvidviewertest::shortTimings());
    oViewer.setHostWidget(&oHost, poLayout);
    ASSERT_NE(oViewer.hostWindow(), nullptr);
    EXPECT_FALSE(oViewer.restartViewer());
    EXPECT_EQ(oWorld.ptrRecord->lstBoxes,
              QStringList{"DSX Message|Geographical view could not be restarted: no program.\n"
                          "Restart DSX to get it back."});
    EXPECT_NE(oViewer.hostWindow(), nullptr);
}

// A viewer that stopped reading for longer than a write may wait, and goes on: what was sent
// meanwhile is dropped, a liveness request with it, which is sent again once writing resumed,
// so the viewer's answer comes and nobody is asked to restart it.
TEST(OrvidViewerRestart, AViewerThatPausedIsAskedAgainNotRestarted)
{
    qunsetenv("CAMTIMER");
    QTemporaryDir oDir;
    const QString strLog = oDir.filePath(QStringLiteral("standin.log"));
    qputenv("VDSX_VIEWER_STANDIN_LOG", strLog.toLocal8Bit());
    const std::string strPipe = "paused-" + std::to_string(::getpid());
    COrvidServerLauncher oLauncher(VDSX_VIEWER_STAND_IN, false, false, strPipe, 0, true);
    const pid_t nViewer = oLauncher.processId();
    ASSERT_GT(nViewer, 0);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return readLog(strLog).nPid == nViewer; }));

    orvidviewertest::CViewerWorld oWorld(true);
    SOrvidViewerParts oParts = oWorld.parts();
    oParts.fnMakeShipModel = nullptr;
    SOrvidViewerTimings oTimings = orvidviewertest::shortTimings();
    oTimings.nLivenessTickMs = 1000;    // the question after ten seconds without an answer
    oTimings.nLivenessAgainMs = 600000; // the next request only when the test asks
    QWidget oHost;
    auto *poLayout = new QVBoxLayout(&oHost);
    COrvidViewer oViewer(nullptr, QString::fromStdString(strPipe), oParts, oTimings);
    oViewer.setHostWidget(&oHost, poLayout);
    ASSERT_NE(oViewer.hostWindow(), nullptr);
    QStringList lstErrors;
    QObject::connect(oViewer.hostWindow(),
                     &Vorn::Orvid::QtClient::OrvidHostWindow::ErrorMessageReceived,
                     [&](const Vantrel::Vorn::Orvid::ErrorMessage *poError) {
                         lstErrors << QString::fromStdString(poError->Message);
                     });
    oViewer.initViewer(0);
    oViewer.getShipModel()->pushDepthTail({500000.0, 6000000.0, -30.0}, QStringLiteral("EM"));
    const auto answered = [&] {
        return oViewer.livenessTimer() && !oViewer.livenessTimer()->isActive()
               && oViewer.unansweredLiveness() == 0;
    };
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return answered()
               && readLog(strLog).lstTypes.contains(
                   QStringLiteral("QueryInteractionActionsMessage"));
    }));

    ASSERT_EQ(::kill(nViewer, SIGSTOP), 0);
    // More than the pipe holds: the write waits out its bound and fails.
    oViewer.getShipModel()->pushDepthTail(std::vector<double>(3 * 100000, 1.0),
                                          QStringLiteral("EM"));
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return lstErrors.contains(
            QLatin1String(Vorn::Orvid::QtClient::MessageWriter::kWriteFailedText));
    }));
    oViewer.requestLiveness();
    ::kill(nViewer, SIGCONT);
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return lstErrors.contains(
            QLatin1String(Vorn::Orvid::QtClient::MessageWriter::kWriteResumedText));
    }));
    EXPECT_TRUE(vdsxtest::waitFor(answered));
    EXPECT_EQ(oWorld.ptrRecord->lstBoxes, QStringList());
    EXPECT_EQ(readLog(strLog).nPid, nViewer);
    EXPECT_GE(readLog(strLog).lstTypes.count(QStringLiteral("QueryInteractionActionsMessage")), 2);
    qunsetenv("VDSX_VIEWER_STANDIN_LOG");
}
