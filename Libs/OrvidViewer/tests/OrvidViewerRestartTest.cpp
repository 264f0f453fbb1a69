// A viewer process that died or hangs, started by the station's launcher: the liveness
// question, answered Yes, ends it, starts a new one and puts the scene into it again.
#include "OrvidViewer/OrvidServerLauncher.h"
#include "OrvidViewer/OrvidViewer.h"
#include "OrvidViewer/ShipModel.h"
#include "OrvidClient/MessageWriter.h"
#include "OrvidClient/OrvidHostWindow.h"
#include "OrvidViewerFakes.h"
#include "Platform/Fifo.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/stat.h>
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

// Whether the last stand-in got a message of that type.
bool logged(const QString &strLog, const char *pszType)
{
    return readLog(strLog).lstTypes.contains(QLatin1String(pszType));
}

// Gives the viewer its place in the host, as the window does before it starts the viewer.
void hostIn(COrvidViewer &oViewer, QWidget &oHost)
{
    oViewer.setHostWidget(&oHost, new QVBoxLayout(&oHost));
}

// The identity of the pipe of that name on disk, empty when there is none.
std::string fifoStamp(const std::string &strName)
{
    struct stat oStat {};
    if (::stat(platform::fifoPath(strName).c_str(), &oStat) != 0)
        return std::string();
    return std::to_string(oStat.st_dev) + ":" + std::to_string(oStat.st_ino);
}

// The stand-in's script in a file of the folder, named in its options: empty when it could
// not be written. Options are split at blanks, so the folder has none.
QString writeScript(const QTemporaryDir &oDir, const char *pszScript)
{
    const QString strPath = oDir.filePath(QStringLiteral("standin.script"));
    QFile oFile(strPath);
    const QByteArray baScript(pszScript);
    return oFile.open(QIODevice::WriteOnly) && oFile.write(baScript) == baScript.size() ? strPath
                                                                                        : QString();
}

const char *const kQuestion
    = "DSX Message|Geographical view is not responding. DSX needs to restart to correct this "
      "problem. Ping and log state wil NOT be disturbed\nDo you want to restart now?";

} // namespace

TEST(OrvidViewerRestart, ALostViewerComesBackWithTheScene)
{
    // A killed viewer leaves its pipes behind; a new one slower to make its own than the
    // pipes' open attempts last must still be the one connected to.
    struct SRow {
        const char *pszName;
        int nSignal;
        int nPipesAfterMs;
    } const aRows[]
        = {{"killed", SIGKILL, 0}, {"stopped", SIGSTOP, 0}, {"killed, slow pipes", SIGKILL, 3000}};
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        QTemporaryDir oDir;
        const QString strLog = oDir.filePath(QStringLiteral("standin.log"));
        qputenv("VDSX_VIEWER_STANDIN_LOG", strLog.toLocal8Bit());
        if (oRow.nPipesAfterMs > 0)
            qputenv("VDSX_VIEWER_STANDIN_OPTIONS",
                    QStringLiteral("--PipesAfterMs=%1").arg(oRow.nPipesAfterMs).toLocal8Bit());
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
        // The pipes' own open attempts (2 s here) end before the slow viewer's pipes come.
        oTimings.nPipesAppearMs = 4 * oRow.nPipesAfterMs + 200;
        oWorld.ptrRecord->lstAnswers = {QMessageBox::Yes};
        const pid_t nFirst = oLauncher.processId();
        // The operator takes a while to answer: a hung viewer may go on meanwhile.
        oWorld.ptrRecord->fnWhileBoxOpen = [nFirst] { ::kill(nFirst, SIGCONT); };
        QWidget oHost;
        COrvidViewer oViewer(nullptr, QString::fromStdString(strPipe), oParts, oTimings);
        hostIn(oViewer, oHost);
        oViewer.initViewer(0);
        ASSERT_NE(oViewer.getShipModel(), nullptr);
        oViewer.getShipModel()->pushDepthTail({500000.0, 6000000.0, -30.0}, QStringLiteral("EM"));
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            return logged(strLog, "CreatePointBufferMessage") && oViewer.unansweredLiveness() == 0
                   && logged(strLog, "QueryInteractionActionsMessage");
        }));

        ASSERT_EQ(::kill(nFirst, oRow.nSignal), 0);
        ASSERT_TRUE(vdsxtest::waitFor([&] { return readLog(strLog).nPid != nFirst; }, 20000))
            << qPrintable(oWorld.ptrRecord->lstBoxes.join(QLatin1Char('\n')));
        // The launcher is the restart's until it is done.
        ASSERT_TRUE(vdsxtest::waitFor([&] { return !oViewer.isRestarting(); }));
        EXPECT_EQ(oWorld.ptrRecord->lstBoxes, QStringList{QLatin1String(kQuestion)});
        EXPECT_NE(oLauncher.processId(), nFirst);
        EXPECT_EQ(readLog(strLog).nPid, oLauncher.processId());
        EXPECT_NE(::kill(nFirst, 0), 0); // the old one has gone, also the one that hung

        // The scene of the start, then the tail with the next points.
        ASSERT_TRUE(vdsxtest::waitFor([&] { return logged(strLog, "CreateGraticuleMessage"); }));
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
        qunsetenv("VDSX_VIEWER_STANDIN_OPTIONS");
    }
}

namespace {

// The state letter of /proc/<pid>/stat: 'T' once a stop has taken hold, 'Z' or none once
// the process has ended.
char processState(pid_t nPid)
{
    QFile oStat(QStringLiteral("/proc/%1/stat").arg(nPid));
    if (!oStat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray baStat = oStat.readAll();
    const int nClose = baStat.lastIndexOf(')');
    return nClose >= 0 && nClose + 2 < baStat.size() ? baStat.at(nClose + 2) : char(0);
}

} // namespace

// The operator's side of the sequence: the viewer hangs, the question comes, the viewer goes on
// (the question goes away by itself), hangs again, is kept with "No" and goes on, then dies:
// the question comes again. Real boxes in their own event loops; a box that nothing closes is
// answered Yes after the suite's bound, which a restart would show. The test gives the ticks,
// so a viewer that answers late on a busy machine is never taken for a silent one.
TEST(OrvidViewerRestart, TheQuestionFollowsTheViewerThroughHangsRecoveriesAndItsEnd)
{
    QTemporaryDir oDir;
    const QString strLog = oDir.filePath(QStringLiteral("standin.log"));
    qputenv("VDSX_VIEWER_STANDIN_LOG", strLog.toLocal8Bit());
    const std::string strPipe = "liveness-" + std::to_string(::getpid());
    COrvidServerLauncher::SOptions oOptions;
    oOptions.nTermGraceMs = 200;
    COrvidServerLauncher oLauncher(VDSX_VIEWER_STAND_IN, false, false, strPipe, 0, true, oOptions);
    const pid_t nViewer = oLauncher.processId();
    ASSERT_GT(nViewer, 0);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return readLog(strLog).nPid == nViewer; }));

    orvidviewertest::CViewerWorld oWorld(true);
    SOrvidViewerParts oParts = oWorld.parts();
    oParts.fnMakeShipModel = nullptr; // the real vessel and tail, whose points fill the pipe
    oParts.fnRestartViewerProcess
        = [&oLauncher] { return oLauncher.restart() ? QString() : QStringLiteral("not started"); };
    oParts.fnReapViewerProcess
        = [&oLauncher] { return QString::fromStdString(oLauncher.reapIfEnded()); };
    // While each box is open: the signal the viewer gets, and the operator's answer (none:
    // the box waits in its event loop).
    struct SStep {
        int nSignal;
        int nAnswer;
    };
    const std::vector<SStep> vecSteps
        = {{SIGCONT, QMessageBox::NoButton}, {SIGCONT, QMessageBox::No}, {0, QMessageBox::No}};
    QStringList lstBoxes;
    QList<int> lstWaited;
    bool bUnanswered = false;
    oParts.fnRunBox = [&](QMessageBox &oBox) {
        lstBoxes << oBox.windowTitle() + QLatin1Char('|') + oBox.text();
        const SStep oStep = vecSteps.at(std::min(size_t(lstBoxes.size()), vecSteps.size()) - 1);
        if (oStep.nSignal != 0)
            ::kill(nViewer, oStep.nSignal);
        if (oStep.nAnswer != QMessageBox::NoButton)
            return oStep.nAnswer;
        QTimer::singleShot(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs)), &oBox, [&] {
            bUnanswered = true;
            oBox.done(QMessageBox::Yes);
        });
        lstWaited << oBox.exec();
        return lstWaited.last();
    };
    SOrvidViewerTimings oTimings = orvidviewertest::shortTimings();
    oTimings.nLivenessFirstMs = 600000; // the test sends the first request ...
    oTimings.nLivenessTickMs = 600000;  // ... and gives the ticks
    int nRestarts = 0;
    QWidget oHost;
    COrvidViewer oViewer(nullptr, QString::fromStdString(strPipe), oParts, oTimings);
    QObject::connect(&oViewer, &COrvidViewer::restartDSXGui, [&] { ++nRestarts; });
    hostIn(oViewer, oHost);
    oViewer.initViewer(0);
    oViewer.getShipModel()->pushDepthTail({500000.0, 6000000.0, -30.0}, QStringLiteral("EM"));
    const auto requests = [&] {
        return readLog(strLog).lstTypes.count(QStringLiteral("QueryInteractionActionsMessage"));
    };
    const auto stop = [nViewer] {
        ::kill(nViewer, SIGSTOP);
        return vdsxtest::waitFor([nViewer] { return processState(nViewer) == 'T'; });
    };
    // The ticks of a silence long enough for the question.
    const auto silence = [&] {
        for (int i = 0; i <= oTimings.nUnansweredTicks; ++i)
            QMetaObject::invokeMethod(oViewer.livenessTimer(), "timeout");
    };

    // Hung longer than a write may wait: what is sent meanwhile, the liveness request among
    // it, is dropped. The question; going on, the viewer is asked again, its answer comes,
    // and the question goes away unanswered.
    ASSERT_TRUE(stop());
    QStringList lstErrors;
    QObject::connect(oViewer.hostWindow(),
                     &Vorn::Orvid::QtClient::OrvidHostWindow::ErrorMessageReceived,
                     [&](const Vantrel::Vorn::Orvid::ErrorMessage *poError) {
                         lstErrors << QString::fromStdString(poError->Message);
                     });
    oViewer.getShipModel()->pushDepthTail(std::vector<double>(3 * 100000, 1.0),
                                          QStringLiteral("EM"));
    oViewer.requestLiveness();
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return lstErrors.contains(
            QLatin1String(Vorn::Orvid::QtClient::MessageWriter::kWriteFailedText));
    }));
    silence();
    EXPECT_EQ(lstWaited, QList<int>{QMessageBox::No});
    EXPECT_FALSE(bUnanswered);
    EXPECT_EQ(lstBoxes, QStringList{QLatin1String(kQuestion)});
    // It is watched on: a further request comes only after an answer.
    const int nAfterFirst = requests();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return requests() >= nAfterFirst + 2; }));

    // Hung again: "No"; the viewer goes on and answers the new request.
    ASSERT_TRUE(stop());
    silence();
    ASSERT_EQ(lstBoxes.size(), 2);
    const int nAfterSecond = requests();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return requests() >= nAfterSecond + 2; }));
    EXPECT_EQ(lstBoxes.size(), 2);

    // Dead: asked again at the next silence, and at the one after "No".
    ASSERT_EQ(::kill(nViewer, SIGKILL), 0);
    ASSERT_TRUE(vdsxtest::waitFor([nViewer] { return processState(nViewer) == 'Z'; }));
    silence();
    EXPECT_EQ(lstBoxes.size(), 3);
    silence();
    EXPECT_EQ(lstBoxes.size(), 4);
    EXPECT_EQ(lstBoxes.last(), QLatin1String(kQuestion));
    EXPECT_EQ(nRestarts, 0);
    // The dead viewer, kept, is no zombie of the station.
    EXPECT_EQ(processState(nViewer), 0);
    EXPECT_EQ(oLauncher.processId(), -1);
    qunsetenv("VDSX_VIEWER_STANDIN_LOG");
}

// A restart that starts no new viewer is told. What there was stays: the window and the
// connection, and the watch on them, so that the operator is asked again while the viewer
// stays silent; a viewer not ended by the restart goes on being asked.
TEST(OrvidViewerRestart, AFailedRestartIsTold)
{
    struct SRow {
        const char *pszName;
        bool bEndsTheOldOne;
    } const aRows[] = {{"no program", false}, {"ended, none started", true}};
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        QTemporaryDir oDir;
        const QString strLog = oDir.filePath(QStringLiteral("standin.log"));
        qputenv("VDSX_VIEWER_STANDIN_LOG", strLog.toLocal8Bit());
        const std::string strPipe = "restart-fail-" + std::to_string(::getpid());
        COrvidServerLauncher::SOptions oOptions;
        oOptions.nTermGraceMs = 200;
        auto poLauncher = std::make_unique<COrvidServerLauncher>(VDSX_VIEWER_STAND_IN, false, false,
                                                                 strPipe, 0, true, oOptions);
        const pid_t nViewer = poLauncher->processId();
        ASSERT_GT(nViewer, 0);
        ASSERT_TRUE(vdsxtest::waitFor([&] { return readLog(strLog).nPid == nViewer; }));
        orvidviewertest::CViewerWorld oWorld(true);
        SOrvidViewerParts oParts = oWorld.parts();
        oParts.fnRestartViewerProcess = [&poLauncher, &oRow] {
            if (!oRow.bEndsTheOldOne)
                return QStringLiteral("no program");
            poLauncher.reset();
            return QStringLiteral("not started");
        };
        QWidget oHost;
        COrvidViewer oViewer(nullptr, QString::fromStdString(strPipe), oParts,
                             orvidviewertest::shortTimings());
        hostIn(oViewer, oHost);
        ASSERT_NE(oViewer.hostWindow(), nullptr);
        const int nAsked
            = readLog(strLog).lstTypes.count(QStringLiteral("QueryInteractionActionsMessage"));
        EXPECT_TRUE(oViewer.restartViewer());
        ASSERT_TRUE(vdsxtest::waitFor([&] { return !oWorld.ptrRecord->lstBoxes.isEmpty(); }));
        // The first box; the watch may have asked about a silent viewer since.
        EXPECT_EQ(oWorld.ptrRecord->lstBoxes.value(0),
                  QStringLiteral("DSX Message|Geographical view could not be restarted: %1.\n"
                                 "Restart DSX to get it back.")
                      .arg(QLatin1String(oRow.bEndsTheOldOne ? "not started" : "no program")));
        EXPECT_FALSE(oViewer.isRestarting());
        EXPECT_NE(oViewer.hostWindow(), nullptr);
        if (oRow.bEndsTheOldOne) {
            EXPECT_TRUE(vdsxtest::waitFor([&] {
                return oWorld.ptrRecord->lstBoxes.value(1) == QLatin1String(kQuestion);
            })) << "the silent viewer is asked about again";
        } else {
            EXPECT_TRUE(vdsxtest::waitFor([&] {
                return readLog(strLog).lstTypes.count(
                           QStringLiteral("QueryInteractionActionsMessage"))
                       > nAsked;
            })) << "the viewer there was is asked whether it answers";
        }
        qunsetenv("VDSX_VIEWER_STANDIN_LOG");
    }
}

// A new viewer slow to make its pipes: the window's thread goes on meanwhile. Here the new
// viewer is started only once the window's thread has answered after the restart began, and
// makes its pipes only a while after its start, so a restart that waited on that thread would
// wait out its bound and fail. The window's thread must also answer while the new viewer's
// pipes are missing. The longest it went without answering is printed.
TEST(OrvidViewerRestart, TheWindowGoesOnWhileTheNewViewerMakesItsPipes)
{
    QTemporaryDir oDir;
    const QString strLog = oDir.filePath(QStringLiteral("standin.log"));
    qputenv("VDSX_VIEWER_STANDIN_LOG", strLog.toLocal8Bit());
    const std::string strPipe = "late-pipes-" + std::to_string(::getpid());
    COrvidServerLauncher::SOptions oOptions;
    oOptions.nTermGraceMs = 200;
    auto poFirst = std::make_unique<COrvidServerLauncher>(VDSX_VIEWER_STAND_IN, false, false,
                                                          strPipe, 0, true, oOptions);
    ASSERT_GT(poFirst->processId(), 0);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return readLog(strLog).nPid == poFirst->processId(); }));

    orvidviewertest::CViewerWorld oWorld(true);
    SOrvidViewerParts oParts = oWorld.parts();
    // The old viewer ends; the new one comes when the test starts it.
    oParts.fnRestartViewerProcess = [&poFirst] {
        poFirst.reset();
        return QString();
    };
    SOrvidViewerTimings oTimings = orvidviewertest::shortTimings();
    oTimings.nPipesAppearMs = int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs));
    QWidget oHost;
    COrvidViewer oViewer(nullptr, QString::fromStdString(strPipe), oParts, oTimings);
    hostIn(oViewer, oHost);
    oViewer.initViewer(0);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return logged(strLog, "CreateGraticuleMessage"); }));

    // The old viewer's pipe, left when it was killed.
    const std::string strOldPipe = fifoStamp(strPipe);
    std::unique_ptr<COrvidServerLauncher> poSecond;
    QElapsedTimer oSince;
    qint64 nLongestMs = 0;
    int nTicksWithoutPipes = 0;
    QTimer oTick;
    QObject::connect(&oTick, &QTimer::timeout, [&] {
        nLongestMs = std::max(nLongestMs, oSince.restart());
        if (!poSecond) {
            qputenv("VDSX_VIEWER_STANDIN_OPTIONS", "--PipesAfterMs=1500");
            poSecond = std::make_unique<COrvidServerLauncher>(VDSX_VIEWER_STAND_IN, false, false,
                                                              strPipe, 0, true, oOptions);
            qunsetenv("VDSX_VIEWER_STANDIN_OPTIONS");
        } else if (oViewer.isRestarting() && readLog(strLog).nPid == poSecond->processId()) {
            const std::string strNow = fifoStamp(strPipe);
            nTicksWithoutPipes += strNow.empty() || strNow == strOldPipe ? 1 : 0;
        }
    });
    oSince.start();
    oTick.start(10);
    EXPECT_TRUE(oViewer.restartViewer());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return poSecond && !oViewer.isRestarting(); }));
    oTick.stop();
    EXPECT_EQ(oWorld.ptrRecord->lstBoxes, QStringList());
    EXPECT_GT(nTicksWithoutPipes, 0) << "the window's thread answered while the pipes were late";
    ASSERT_GT(poSecond->processId(), 0);
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        return readLog(strLog).nPid == poSecond->processId()
               && logged(strLog, "CreateGraticuleMessage");
    })) << qPrintable(readLog(strLog).lstTypes.join(QLatin1Char(' ')));
    std::printf("The window's thread answered within %lld ms throughout the restart\n",
                static_cast<long long>(nLongestMs));
    qunsetenv("VDSX_VIEWER_STANDIN_LOG");
}

// A new viewer that makes its pipes at once but confirms its viewer late, or never: the
// window's thread goes on while the confirmation is awaited. A late one gets the scene; one
// that never comes ends the restart at the creation's bound, told as a viewer that made no
// window. Counted are the window's ticks while the restart is under way and the new viewer has
// its creation request.
TEST(OrvidViewerRestart, TheWindowGoesOnWhileTheNewViewerConfirmsLate)
{
    struct SRow {
        const char *pszName;
        const char *pszScript;
        bool bConfirms;
    } const aRows[]
        = {{"late", "CreateViewer delay 2000\n", true}, {"never", "CreateViewer silent\n", false}};
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        QTemporaryDir oDir(QDir::tempPath() + QStringLiteral("/late-confirm-XXXXXX"));
        const QString strLog = oDir.filePath(QStringLiteral("standin.log"));
        const QString strScript = writeScript(oDir, oRow.pszScript);
        ASSERT_FALSE(strScript.isEmpty());
        qputenv("VDSX_VIEWER_STANDIN_LOG", strLog.toLocal8Bit());
        const std::string strPipe
            = "late-confirm-" + std::to_string(::getpid()) + "-" + std::string(oRow.pszName);
        COrvidServerLauncher::SOptions oOptions;
        oOptions.nTermGraceMs = 200;
        std::unique_ptr<COrvidServerLauncher> poSecond;
        std::atomic<qint64> nSecond{0};
        auto poFirst = std::make_unique<COrvidServerLauncher>(VDSX_VIEWER_STAND_IN, false, false,
                                                              strPipe, 0, true, oOptions);
        ASSERT_GT(poFirst->processId(), 0);
        ASSERT_TRUE(
            vdsxtest::waitFor([&] { return readLog(strLog).nPid == poFirst->processId(); }));

        orvidviewertest::CViewerWorld oWorld(true);
        SOrvidViewerParts oParts = oWorld.parts();
        oParts.fnRestartViewerProcess = [&] {
            poFirst.reset();
            poSecond = std::make_unique<COrvidServerLauncher>(VDSX_VIEWER_STAND_IN, false, false,
                                                              strPipe, 0, true, oOptions);
            nSecond = poSecond->processId();
            return nSecond > 0 ? QString() : QStringLiteral("not started");
        };
        SOrvidViewerTimings oTimings = orvidviewertest::shortTimings();
        oTimings.oHost.createTimeout
            = oRow.bConfirms
                  ? std::chrono::milliseconds(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))
                  : std::chrono::milliseconds(1500);
        QWidget oHost;
        COrvidViewer oViewer(nullptr, QString::fromStdString(strPipe), oParts, oTimings);
        hostIn(oViewer, oHost);
        oViewer.initViewer(0);
        ASSERT_TRUE(vdsxtest::waitFor([&] { return logged(strLog, "CreateGraticuleMessage"); }));

        int nTicksAwaiting = 0;
        QTimer oTick;
        QObject::connect(&oTick, &QTimer::timeout, [&] {
            const SStandInLog oLog = readLog(strLog);
            const bool bAsked = nSecond != 0 && oLog.nPid == nSecond
                                && oLog.lstTypes.contains(QStringLiteral("CreateViewerMessage"));
            nTicksAwaiting += bAsked && oViewer.isRestarting() ? 1 : 0;
        });
        oTick.start(10);
        qputenv("VDSX_VIEWER_STANDIN_OPTIONS",
                QStringLiteral("--Script=%1").arg(strScript).toLocal8Bit());
        EXPECT_TRUE(oViewer.restartViewer());
        ASSERT_TRUE(vdsxtest::waitFor([&] { return !oViewer.isRestarting(); }));
        oTick.stop();
        qunsetenv("VDSX_VIEWER_STANDIN_OPTIONS");
        EXPECT_GT(nTicksAwaiting, 0)
            << "the window's thread answered while the confirmation was late";
        ASSERT_TRUE(poSecond);
        EXPECT_EQ(readLog(strLog).nPid, poSecond->processId());
        EXPECT_EQ(oHost.cursor().shape(), Qt::ArrowCursor) << "the restart's cursor has gone";
        if (oRow.bConfirms) {
            EXPECT_EQ(oWorld.ptrRecord->lstBoxes, QStringList());
            EXPECT_NE(oViewer.hostWindow(), nullptr);
            EXPECT_TRUE(vdsxtest::waitFor([&] { return logged(strLog, "CreateGraticuleMessage"); }))
                << qPrintable(readLog(strLog).lstTypes.join(QLatin1Char(' ')));
        } else {
            EXPECT_EQ(oWorld.ptrRecord->lstBoxes.value(0),
                      QStringLiteral("DSX Message|Geographical view could not be restarted: the "
                                     "new viewer did not make its window.\nRestart DSX to get it "
                                     "back."));
            EXPECT_EQ(oViewer.hostWindow(), nullptr);
            EXPECT_FALSE(logged(strLog, "CreateLayersMessage"));
        }
        std::printf("%s: %d ticks of the window while the confirmation was awaited\n", oRow.pszName,
                    nTicksAwaiting);
        qunsetenv("VDSX_VIEWER_STANDIN_LOG");
    }
}

// The window closes while a restart waits for a new viewer that makes no pipes, or for one
// that never confirms its viewer: the viewer object's end stops the restart's thread instead of
// waiting out the wait's bound, and the operator is told nothing.
TEST(OrvidViewerRestart, ACloseDuringARestartEndsIt)
{
    struct SRow {
        const char *pszName;
        const char *pszNewViewer; // the new viewer's script; null: none is started
    } const aRows[] = {{"the pipes", nullptr}, {"the confirmation", "CreateViewer silent\n"}};
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        QTemporaryDir oDir(QDir::tempPath() + QStringLiteral("/close-restart-XXXXXX"));
        const QString strLog = oDir.filePath(QStringLiteral("standin.log"));
        const QString strScript = writeScript(oDir, oRow.pszNewViewer ? oRow.pszNewViewer : "");
        ASSERT_FALSE(strScript.isEmpty());
        qputenv("VDSX_VIEWER_STANDIN_LOG", strLog.toLocal8Bit());
        const std::string strPipe
            = "close-restart-" + std::to_string(::getpid()) + "-" + std::to_string(&oRow - aRows);
        COrvidServerLauncher::SOptions oOptions;
        oOptions.nTermGraceMs = 200;
        std::unique_ptr<COrvidServerLauncher> poSecond;
        auto poFirst = std::make_unique<COrvidServerLauncher>(VDSX_VIEWER_STAND_IN, false, false,
                                                              strPipe, 0, true, oOptions);
        ASSERT_GT(poFirst->processId(), 0);
        orvidviewertest::CViewerWorld oWorld(true);
        SOrvidViewerParts oParts = oWorld.parts();
        std::atomic<qint64> nSecond{0};
        oParts.fnRestartViewerProcess = [&] {
            poFirst.reset();
            if (oRow.pszNewViewer) {
                poSecond = std::make_unique<COrvidServerLauncher>(
                    VDSX_VIEWER_STAND_IN, false, false, strPipe, 0, true, oOptions);
                nSecond = poSecond->processId();
            } else {
                nSecond = -1;
            }
            return QString();
        };
        SOrvidViewerTimings oTimings = orvidviewertest::shortTimings();
        oTimings.nPipesAppearMs = 600000;
        oTimings.oHost.createTimeout = std::chrono::milliseconds(600000);
        QWidget oHost;
        auto poViewer = std::make_unique<COrvidViewer>(nullptr, QString::fromStdString(strPipe),
                                                       oParts, oTimings);
        hostIn(*poViewer, oHost);
        ASSERT_NE(poViewer->hostWindow(), nullptr);
        qputenv("VDSX_VIEWER_STANDIN_OPTIONS",
                QStringLiteral("--Script=%1").arg(strScript).toLocal8Bit());
        EXPECT_TRUE(poViewer->restartViewer());
        // Ended, or the new viewer asked for its viewer.
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            return nSecond < 0
                   || (nSecond > 0 && readLog(strLog).nPid == nSecond
                       && logged(strLog, "CreateViewerMessage"));
        }));
        qunsetenv("VDSX_VIEWER_STANDIN_OPTIONS");
        EXPECT_TRUE(poViewer->isRestarting());
        QElapsedTimer oClose;
        oClose.start();
        poViewer.reset();
        EXPECT_LT(oClose.elapsed(), 600000) << "the wait's bound was not waited out";
        std::printf("%s: the viewer object ended %lld ms into the restart's wait\n", oRow.pszName,
                    static_cast<long long>(oClose.elapsed()));
        EXPECT_EQ(oWorld.ptrRecord->lstBoxes, QStringList());
        EXPECT_EQ(oHost.cursor().shape(), Qt::ArrowCursor) << "the restart's cursor went with it";
        qunsetenv("VDSX_VIEWER_STANDIN_LOG");
    }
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
    COrvidViewer oViewer(nullptr, QString::fromStdString(strPipe), oParts, oTimings);
    hostIn(oViewer, oHost);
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
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return answered() && logged(strLog, "QueryInteractionActionsMessage"); }));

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
