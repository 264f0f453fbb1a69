#include "MachineTurn.h"
#include "TestEnvironment.h"
#include "VTUtils/ProcessUtils.h"

#include "Platform/ConfigFolder.h"
#include "Platform/HelperPrograms.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
// A helper under a name of this test program's own: a copy of sleep called "VxTest<pid>".
// Processes are found and killed by name across the account, so a helper's real name (the
// station's "Tavrix") would end a running station's helper: the test ends only what it
// started. The lock file still takes ctest's parallel runs of these tests in turn.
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
        m_strProgram = vdsxtest::sandboxDir() + QLatin1Char('/') + m_strName;
        QFile::remove(m_strProgram);
        ASSERT_TRUE(QFile::copy(strSleep, m_strProgram));
        QFile::setPermissions(m_strProgram, QFile::permissions(m_strProgram) | QFile::ExeOwner);
        m_oProcess.start(m_strProgram, {QStringLiteral("30")});
        ASSERT_TRUE(m_oProcess.waitForStarted(int(vdsxtest::scaledMs(5000))));
    }

    void TearDown() override
    {
        m_oProcess.kill();
        m_oProcess.waitForFinished(int(vdsxtest::scaledMs(5000)));
        m_poTurn.reset();
    }

    // The helper's name, and as a program's name in the two spellings the tests use.
    const QString m_strName = QStringLiteral("VxTest%1").arg(QCoreApplication::applicationPid());
    const std::wstring m_strExe = (m_strName + QStringLiteral(".exe")).toStdWString();
    const std::wstring m_strUpperExe
        = (m_strName + QStringLiteral(".exe")).toUpper().toStdWString();
    QString m_strProgram;
    QProcess m_oProcess;
    std::unique_ptr<vdsxtest::CMachineTurn> m_poTurn;
};
} // namespace

TEST_F(ProcessUtilsTest, FoundWithoutRegardToCaseButKilledOnlyByTheExactName)
{
    EXPECT_TRUE(isProcessRunning(m_strUpperExe.c_str()));
    EXPECT_TRUE(isProcessRunning(m_strExe.c_str()));
    EXPECT_FALSE(isProcessRunning(L"NoSuchHelper.exe"));

    killProcessByName(m_strUpperExe.c_str());
    EXPECT_FALSE(m_oProcess.waitForFinished(int(vdsxtest::scaledMs(300))));
    EXPECT_EQ(m_oProcess.state(), QProcess::Running);

    killProcessByName(m_strExe.c_str());
    ASSERT_TRUE(m_oProcess.waitForFinished(int(vdsxtest::scaledMs(5000))));
    EXPECT_EQ(m_oProcess.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(isProcessRunning(m_strExe.c_str()));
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
        ASSERT_TRUE(oHelper.waitForStarted(int(vdsxtest::scaledMs(5000))));
        EXPECT_TRUE(isProcessRunning(oCase.pszOther));
        killProcessByName(oCase.pszOther);
        EXPECT_FALSE(oHelper.waitForFinished(int(vdsxtest::scaledMs(300))));
        EXPECT_EQ(oHelper.state(), QProcess::Running);
        killProcessByName(oCase.pszExact);
        EXPECT_TRUE(oHelper.waitForFinished(int(vdsxtest::scaledMs(5000))));
        oHelper.kill();
        oHelper.waitForFinished(int(vdsxtest::scaledMs(5000)));
    }
    QFile::remove(platform::getHelpersIniPath());
}

TEST_F(ProcessUtilsTest, KillByIdReportsWhetherItCouldSignal)
{
    const int nPid = static_cast<int>(m_oProcess.processId());
    EXPECT_NE(killProcess(nPid), 0);
    ASSERT_TRUE(m_oProcess.waitForFinished(int(vdsxtest::scaledMs(5000))));
    EXPECT_EQ(killProcess(nPid), 0); // gone and reaped
    EXPECT_EQ(killProcess(0), 0);    // never the process group
    EXPECT_EQ(killProcess(-5), 0);
}

TEST(ServiceStatus, UnknownServiceIsNotRunning)
{
    EXPECT_FALSE(isServiceRunning("vdsx-no-such-service-7f3a"));
    EXPECT_FALSE(isServiceRunning(""));
}
