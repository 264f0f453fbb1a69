// What a program that a test starts reports under the checker fails that test, whether or not
// the test looks at how the program ended (most end their helpers and never do).
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

constexpr char kModeVariable[] = "VDSX_PROBE_MODE";

// Started by the test below, in a run of this program of its own: it starts the probe as most
// tests start their helpers and passes whatever the probe did, unless told it must crash.
TEST(HelperReports, DISABLED_StartsTheProbe)
{
    const QString strMode = qEnvironmentVariable(kModeVariable);
    QProcess oProbe;
    oProbe.setProcessChannelMode(QProcess::ForwardedChannels);
    oProbe.start(QStringLiteral(VDSX_SANITIZER_PROBE), {strMode});
    ASSERT_TRUE(oProbe.waitForStarted());
    ASSERT_TRUE(oProbe.waitForFinished(int(vdsxtest::scaledMs(60000))));
    if (strMode == QLatin1String("abort")) {
        EXPECT_EQ(oProbe.exitStatus(), QProcess::CrashExit);
    }
}

TEST(HelperReports, AFindingOfAHelperFailsTheTestThatStartedIt)
{
    const struct {
        const char *pszMode;
        const char *pszFinding; // what the failure shows; none: the test passes
    } aRows[] = {
#ifdef VDSX_TSAN
        {"race", "ThreadSanitizer: data race"},
#else
        {"index", "__ubsan_handle_out_of_bounds"},
        {"overflow", "AddressSanitizer: heap-buffer-overflow"},
        {"leak", "LeakSanitizer: detected memory leaks"},
        // An abort the helper chose is a crash its test sees, not a finding.
        {"abort", nullptr},
#endif
        {"clean", nullptr},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszMode);
        QProcess oRun;
        QProcessEnvironment oEnv = QProcessEnvironment::systemEnvironment();
        oEnv.insert(QString::fromLatin1(kModeVariable), QString::fromLatin1(oRow.pszMode));
        oRun.setProcessEnvironment(oEnv);
        oRun.setProcessChannelMode(QProcess::MergedChannels);
        oRun.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_also_run_disabled_tests"),
                    QStringLiteral("--gtest_filter=HelperReports.DISABLED_StartsTheProbe")});
        ASSERT_TRUE(oRun.waitForStarted());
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
