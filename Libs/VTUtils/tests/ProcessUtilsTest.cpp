#include "TestEnvironment.h"
#include "VTUtils/ProcessUtils.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {
// A helper under the station's name for it: a copy of sleep called "Tavrix".
class ProcessUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString strSleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        ASSERT_FALSE(strSleep.isEmpty());
        m_strProgram = vdsxtest::sandboxDir() + QStringLiteral("/Tavrix");
        QFile::remove(m_strProgram);
        ASSERT_TRUE(QFile::copy(strSleep, m_strProgram));
        QFile::setPermissions(m_strProgram, QFile::permissions(m_strProgram) | QFile::ExeOwner);
        m_oProcess.start(m_strProgram, {QStringLiteral("30")});
        ASSERT_TRUE(m_oProcess.waitForStarted(5000));
    }

    void TearDown() override
    {
        m_oProcess.kill();
        m_oProcess.waitForFinished(5000);
    }

    QString m_strProgram;
    QProcess m_oProcess;
};
} // namespace

TEST_F(ProcessUtilsTest, FoundWithoutRegardToCaseButKilledOnlyByTheExactName)
{
    EXPECT_TRUE(isProcessRunning(L"TAVRIX.EXE"));
    EXPECT_TRUE(isProcessRunning(L"Tavrix.exe"));
    EXPECT_FALSE(isProcessRunning(L"NoSuchHelper.exe"));

    killProcessByName(L"TAVRIX.EXE");
    EXPECT_FALSE(m_oProcess.waitForFinished(300));
    EXPECT_EQ(m_oProcess.state(), QProcess::Running);

    killProcessByName(L"Tavrix.exe");
    ASSERT_TRUE(m_oProcess.waitForFinished(5000));
    EXPECT_EQ(m_oProcess.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(isProcessRunning(L"Tavrix.exe"));
}

TEST_F(ProcessUtilsTest, KillByIdReportsWhetherItCouldSignal)
{
    const int nPid = static_cast<int>(m_oProcess.processId());
    EXPECT_NE(killProcess(nPid), 0);
    ASSERT_TRUE(m_oProcess.waitForFinished(5000));
    EXPECT_EQ(killProcess(nPid), 0); // gone and reaped
    EXPECT_EQ(killProcess(0), 0);    // never the process group
    EXPECT_EQ(killProcess(-5), 0);
}

TEST(ServiceStatus, UnknownServiceIsNotRunning)
{
    EXPECT_FALSE(isServiceRunning("vdsx-no-such-service-7f3a"));
    EXPECT_FALSE(isServiceRunning(""));
}
