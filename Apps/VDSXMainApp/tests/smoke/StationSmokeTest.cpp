// The station as a user starts it, on an X server: start-station.sh, the xcb platform, real
// web views. A termination request must close it in order within 20 s, end every process it
// started and free its lock.
#include "../StationRun.h"

#include "Platform/InstanceLock.h"
#include "Platform/Processes.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

TEST(StationSmoke, StartsOnXAndClosesInOrderOnSigterm)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X server (DISPLAY is not set); run under scripts/test.sh or Xvfb";
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("smoke"));
    QProcessEnvironment oEnv = oRun.environment();
    oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    oEnv.insert(QStringLiteral("VDSX_BUILD_DIR"), QStringLiteral(VDSX_BUILD_ROOT));
    QProcess oScript;
    oScript.setProcessEnvironment(oEnv);
    oScript.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    oScript.start(QStringLiteral(VDSX_SOURCE_ROOT "/scripts/start-station.sh"), QStringList());
    ASSERT_TRUE(oScript.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
    const CScriptGuard oGuard(oScript);
    ASSERT_TRUE(stationWait(
        oRun, [&] { return oRun.readFile(oRun.logFile()).contains(QLatin1String("Const done")); },
        kStationStartMs, "\"Const done\" in the station's log"));
    const QList<qint64> lstStarted = descendantsOf(oScript.processId());
    ASSERT_FALSE(lstStarted.isEmpty());

    QElapsedTimer oClock;
    oClock.start();
    oScript.terminate();
    // The 20 s an idle machine has, stretched as every station bound is.
    ASSERT_TRUE(stationWait(
        oRun, [&] { return oScript.state() == QProcess::NotRunning; }, 20000,
        "exit of the station within its close time"));
    const qint64 nStopMs = oClock.elapsed();
    std::printf("station closed %lld ms after SIGTERM\n", static_cast<long long>(nStopMs));
    EXPECT_EQ(oScript.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(oScript.exitCode(), 0);
    EXPECT_LT(nStopMs, vdsxtest::scaledMs(20000 * 2));
    const QString strLog = oRun.readFile(oRun.logFile());
    EXPECT_TRUE(strLog.contains(QLatin1String("CMainWindow::closeEvent done")));
    EXPECT_TRUE(strLog.contains(QLatin1String("DSXMain stopped")));
    // Children may need a moment to be reaped by whoever adopted them.
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] {
            for (qint64 nPid : lstStarted)
                if (platform::isProcessAlive(nPid))
                    return false;
            return true;
        },
        3000));
    CInstanceLock oAfter(oRun.lockName());
    EXPECT_TRUE(oAfter.tryLock());
}
