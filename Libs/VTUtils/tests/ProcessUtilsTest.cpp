#include "MachineTurn.h"
#include "TestEnvironment.h"
#include "VTUtils/ProcessUtils.h"

#include "Platform/ConfigFolder.h"
#include "Platform/HelperPrograms.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <memory>

namespace {
// A helper under the station's name for it: a copy of sleep called "Tavrix".
// Processes are found and killed by name machine-wide, so ctest's parallel runs of these
// tests would see and end each other's helper: one lock file takes them in turn.
class ProcessUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_poTurn = std::make_unique<vdsxtest::CMachineTurn>(
            QStringLiteral("vdsx-processutils-test.lock"));
        ASSERT_TRUE(m_poTurn->held());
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
        m_poTurn.reset();
    }

    QString m_strProgram;
    QProcess m_oProcess;
    std::unique_ptr<vdsxtest::CMachineTurn> m_poTurn;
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

TEST_F(ProcessUtilsTest, KillKeepsTheExactNameRuleWhenTheHelperTableMapsTheName)
{
    // The table matches helper names without regard to case; ending one by name must not.
    // The helper's program here has a name of its own, so only the table leads to it, and
    // the helper name is one no other test uses (a name without a group ends processes of
    // that name).
    QDir().mkpath(platform::getProgramDataDir());
    const QString strProgram = vdsxtest::sandboxDir() + QStringLiteral("/vdsx-survex-helper");
    QFile::remove(strProgram);
    ASSERT_TRUE(QFile::copy(m_strProgram, strProgram));
    QFile::setPermissions(strProgram, QFile::permissions(strProgram) | QFile::ExeOwner);
    const struct {
        const char *pszName;
        QByteArray oGroup;
        const wchar_t *pszOther;
        const wchar_t *pszExact;
    } kCases[] = {
        {"group spelled as the station does", "[Survex.exe]", L"SURVEX.EXE", L"Survex.exe"},
        // (a size of its own, so the settings class's cache cannot take it for the first)
        {"group in capitals", "; capitals\n[SURVEX.EXE]", L"Survex.exe", L"SURVEX.EXE"},
    };
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        {
            QFile oIni(platform::getHelpersIniPath());
            ASSERT_TRUE(oIni.open(QIODevice::WriteOnly | QIODevice::Truncate));
            oIni.write(oCase.oGroup + "\nProgram=" + strProgram.toUtf8() + "\n");
        }
        QProcess oHelper;
        oHelper.start(strProgram, {QStringLiteral("30")});
        ASSERT_TRUE(oHelper.waitForStarted(5000));
        EXPECT_TRUE(isProcessRunning(oCase.pszOther));
        killProcessByName(oCase.pszOther);
        EXPECT_FALSE(oHelper.waitForFinished(300));
        EXPECT_EQ(oHelper.state(), QProcess::Running);
        killProcessByName(oCase.pszExact);
        EXPECT_TRUE(oHelper.waitForFinished(5000));
        oHelper.kill();
        oHelper.waitForFinished(5000);
    }
    QFile::remove(platform::getHelpersIniPath());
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
