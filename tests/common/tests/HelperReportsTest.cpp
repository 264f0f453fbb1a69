// What a program that a test starts reports under the checker fails that test, whether or not
// the test looks at how the program ended (most end their helpers and never do).
#include "FreshProcess.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char kModeVariable[] = "VDSX_PROBE_MODE";
// Set: the probe is started from a case that runs in a process of its own.
constexpr char kFreshVariable[] = "VDSX_PROBE_FRESH";

// Started by the test below, in a run of this program of its own: it starts the probe as most
// tests start their helpers and passes whatever the probe did, unless told it must crash.
TEST(HelperReports, DISABLED_StartsTheProbe)
{
    const QString strMode = qEnvironmentVariable(kModeVariable);
    const auto start = [&] {
        QProcess oProbe;
        oProbe.setProcessChannelMode(QProcess::ForwardedChannels);
        oProbe.start(QStringLiteral(VDSX_SANITIZER_PROBE), {strMode});
        ASSERT_TRUE(oProbe.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
        ASSERT_TRUE(oProbe.waitForFinished(int(vdsxtest::scaledMs(60000))));
        if (strMode == QLatin1String("abort")) {
            EXPECT_EQ(oProbe.exitStatus(), QProcess::CrashExit);
        }
    };
    if (qEnvironmentVariableIsSet(kFreshVariable))
        vdsxtest::runInFreshProcess(start);
    else
        start();
}

TEST(HelperReports, AFindingOfAHelperFailsTheTestThatStartedIt)
{
    const struct {
        const char *pszMode;
        bool bFresh;
        const char *pszFinding; // what the failure shows; none: the test passes
    } aRows[] = {
#ifdef VDSX_TSAN
        {"race", false, "ThreadSanitizer: data race"},
        {"race", true, "ThreadSanitizer: data race"},
#else
        {"index", false, "__ubsan_handle_out_of_bounds"},
        {"index", true, "__ubsan_handle_out_of_bounds"},
        {"overflow", false, "AddressSanitizer: heap-buffer-overflow"},
        {"leak", false, "LeakSanitizer: detected memory leaks"},
        // An abort the helper chose is a crash its test sees, not a finding.
        {"abort", false, nullptr},
        {"abort", true, nullptr},
#endif
        {"clean", false, nullptr},
        {"clean", true, nullptr},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(std::string(oRow.pszMode) + (oRow.bFresh ? ", in a process of its own" : ""));
        QProcess oRun;
        QProcessEnvironment oEnv = QProcessEnvironment::systemEnvironment();
        oEnv.insert(QString::fromLatin1(kModeVariable), QString::fromLatin1(oRow.pszMode));
        if (oRow.bFresh)
            oEnv.insert(QString::fromLatin1(kFreshVariable), QStringLiteral("1"));
        oRun.setProcessEnvironment(oEnv);
        oRun.setProcessChannelMode(QProcess::MergedChannels);
        oRun.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_also_run_disabled_tests"),
                    QStringLiteral("--gtest_filter=HelperReports.DISABLED_StartsTheProbe")});
        ASSERT_TRUE(oRun.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
        ASSERT_TRUE(oRun.waitForFinished(int(vdsxtest::scaledMs(120000))));
        const QString strOutput = QString::fromLocal8Bit(oRun.readAll());
        ASSERT_EQ(oRun.exitStatus(), QProcess::NormalExit) << qPrintable(strOutput);
        if (!oRow.pszFinding) {
            EXPECT_EQ(oRun.exitCode(), 0) << qPrintable(strOutput);
            continue;
        }
        EXPECT_NE(oRun.exitCode(), 0) << qPrintable(strOutput);
        EXPECT_TRUE(strOutput.contains(QLatin1String("a program this test started reported:")))
            << qPrintable(strOutput);
        EXPECT_TRUE(strOutput.contains(QLatin1String(oRow.pszFinding))) << qPrintable(strOutput);
        EXPECT_TRUE(strOutput.contains(QLatin1String("SanitizerProbe.cpp")))
            << qPrintable(strOutput);
    }
}

} // namespace
