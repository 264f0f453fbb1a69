// A termination request ends the station in bounded time whatever box waits for the operator:
// the station is started as an operator would have it (no unattended answers) with a settings
// database it cannot reach, so the start waits in its "Database Error" box.
#include "../StationRun.h"

#include "Platform/InstanceLock.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The data source names a driver that is not there: the login fails at once.
void breakSettingsDatabase(const CStationRun &oRun, const QString &strOdbcIni)
{
    QFile oIni(strOdbcIni);
    ASSERT_TRUE(oIni.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream(&oIni) << "[VDSXDB]\nDescription=unreachable\n"
                       << "Driver=" << oRun.configDir() << "/no-such-driver.so\n"
                       << "Database=" << oRun.configDir() << "/vdsx.db\n";
}

} // namespace

TEST(StationTermination, SigtermEndsTheStartWhileTheDatabaseBoxWaits)
{
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("dbbox"));
    // A repeated run finds the log of the one before.
    QFile::remove(oRun.logFile());
    QProcessEnvironment oEnv = oRun.environment();
    oEnv.remove(QStringLiteral("VDSX_UNATTENDED"));
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    breakSettingsDatabase(oRun, oEnv.value(QStringLiteral("ODBCINI")));

    QProcess oStation;
    oStation.setProcessEnvironment(oEnv);
    oStation.setProcessChannelMode(QProcess::ForwardedChannels);
    oStation.start(QStringLiteral(VDSX_STATION_BINARY), QStringList());
    ASSERT_TRUE(oStation.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
    struct SGuard {
        QProcess &oProcess;
        ~SGuard()
        {
            if (oProcess.state() != QProcess::NotRunning) {
                oProcess.kill();
                oProcess.waitForFinished(int(vdsxtest::scaledMs(5000)));
            }
        }
    } oGuard{oStation};
    ASSERT_TRUE(stationWait(
        oRun,
        [&] {
            return oRun.readFile(oRun.logFile())
                .contains(QLatin1String("Box \"Database Error\" waits for the operator"));
        },
        kStationStartMs, "\"Box Database Error waits for the operator\""))
        << qPrintable(oRun.readFile(oRun.logFile()));

    QElapsedTimer oClock;
    oClock.start();
    oStation.terminate();
    const ::testing::AssertionResult bEnded = stationExit(oRun, oStation);
    const qint64 nStopMs = oClock.elapsed();
    std::printf("station ended %lld ms after SIGTERM with the database box open\n",
                static_cast<long long>(nStopMs));
    ASSERT_TRUE(bEnded) << qPrintable(oRun.readFile(oRun.logFile()));
    EXPECT_EQ(oStation.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(oStation.exitCode(), 0);
    // The start built nothing more once asked to end, and closed in order what it had built,
    // never shown.
    const QString strLog = oRun.readFile(oRun.logFile());
    EXPECT_FALSE(strLog.contains(QLatin1String("Const done")));
    EXPECT_TRUE(strLog.contains(QLatin1String("and what follows not built")));
    EXPECT_TRUE(strLog.contains(QLatin1String("Termination requested during start, closing")));
    EXPECT_TRUE(strLog.contains(QLatin1String("CMainWindow::closeEvent done")));
    EXPECT_TRUE(strLog.contains(QLatin1String("DSXMain stopped")));
    CInstanceLock oAfter(oRun.lockName());
    EXPECT_TRUE(oAfter.tryLock());
}

// The box of a second instance comes before anything else of the start; a termination request
// closes it too, and the program ends as a second instance does.
TEST(StationTermination, SigtermClosesTheSecondInstanceBox)
{
    CStationRun oRun(QStringLiteral("secondbox"));
    CInstanceLock oFirst(oRun.lockName());
    ASSERT_TRUE(oFirst.tryLock());
    QProcessEnvironment oEnv = oRun.environment();
    oEnv.remove(QStringLiteral("VDSX_UNATTENDED"));
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess oStation;
    oStation.setProcessEnvironment(oEnv);
    oStation.setProcessChannelMode(QProcess::MergedChannels);
    oStation.start(QStringLiteral(VDSX_STATION_BINARY), {QStringLiteral("-noorvidstart")});
    ASSERT_TRUE(oStation.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
    QByteArray oOutput;
    ASSERT_TRUE(stationWait(
        oRun,
        [&] {
            oOutput += oStation.readAll();
            return oOutput.contains("Box \"DSX5 Error\" waits for the operator");
        },
        kStationStartMs, "\"Box DSX5 Error waits for the operator\""));
    oStation.terminate();
    const ::testing::AssertionResult bEnded = stationExit(oRun, oStation);
    if (!bEnded) {
        oStation.kill();
        oStation.waitForFinished(int(vdsxtest::scaledMs(5000)));
    }
    ASSERT_TRUE(bEnded) << "the box kept the program alive";
    EXPECT_EQ(oStation.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(oStation.exitCode(), 255);
}
