// The station program as a new user meets these services: a decode plugin dropped into a
// "plugins" folder of the folder the station is started in loads at start, and a style sheet
// of the operator's own in the configuration folder is the one the window uses.

#include "StationRun.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

TEST(StationPlugins, APluginInTheWorkingFolderAndTheOperatorsStyleAreUsedAtStart)
{
    CViewerPipeTurn oTurn;
    CStationRun oRun(QStringLiteral("plugins"));
    {
        // The debug lines too: the plugin loader writes its findings there.
        QFile oLog(oRun.configDir() + QStringLiteral("/log4cplus_configure.ini"));
        ASSERT_TRUE(oLog.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream(&oLog) << "log4cplus.rootLogger=DEBUG, F\n"
                           << "log4cplus.appender.F=log4cplus::FileAppender\n"
                           << "log4cplus.appender.F.File=" << oRun.logFile() << "\n"
                           << "log4cplus.appender.F.layout=log4cplus::PatternLayout\n"
                           << "log4cplus.appender.F.layout.ConversionPattern=%m%n\n";
    }
    const QString strWork = oRun.root() + QStringLiteral("/work");
    ASSERT_TRUE(QDir().mkpath(strWork + QStringLiteral("/plugins")));
    QFile::remove(strWork + QStringLiteral("/plugins/libalphaplugin.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VDSX_TEST_PLUGIN_DIR "/libalphaplugin.so"),
                            strWork + QStringLiteral("/plugins/libalphaplugin.so")));
    const QString strStyle = oRun.configDir() + QStringLiteral("/userStyle.css");
    {
        QFile oStyle(strStyle);
        ASSERT_TRUE(oStyle.open(QIODevice::WriteOnly | QIODevice::Truncate));
        oStyle.write("QMainWindow { border: 1px solid red; }\n");
    }

    QProcess oStation;
    oStation.setProcessEnvironment(oRun.environment());
    oStation.setWorkingDirectory(strWork);
    oStation.start(QStringLiteral(VDSX_STATION_BINARY), QStringList());
    oRun.watch(oStation);
    ASSERT_TRUE(oStation.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
    const ::testing::AssertionResult bLoaded = stationWait(
        oRun,
        [&] {
            return oRun.readFile(oRun.logFile())
                .contains(QLatin1String("CMainWindow::loadPlugins - INFO - Plugin loaded "
                                        "succesfully. libalphaplugin.so"));
        },
        kStationStartMs, "plugin's load in the log");
    oStation.terminate();
    EXPECT_TRUE(stationExit(oRun, oStation));
    const QString strLog = oRun.readFile(oRun.logFile());
    EXPECT_TRUE(bLoaded) << qPrintable(strLog);
    EXPECT_TRUE(
        strLog.contains(QLatin1String("CMainWindow::loadPlugins - INFO - loading plugins from ")
                        + strWork + QLatin1String("/plugins")));
    EXPECT_TRUE(strLog.contains(QLatin1String("Style sheet ") + strStyle));
    EXPECT_FALSE(strLog.contains(QLatin1String("Style sheet :/")));
}
