/*
 * Checks how a Windows-style helper name becomes a program to start, and how a service's state is
 * asked through systemctl, at once or from the event loop. The fixture points PATH at an empty
 * folder and removes helpers.ini, so a lookup finds only what the test has put there. Small shell
 * scripts stand in for the real programs, and what they write to a file shows how they were
 * called.
 */
#include "Platform/ConfigFolder.h"
#include "Platform/HelperPrograms.h"
#include "Platform/Processes.h"
#include "Platform/ServiceQuery.h"
#include "Platform/ServiceStatus.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A private PATH holding only the programs a test puts there, and a helpers.ini it writes.
class HelperTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldPath = qgetenv("PATH");
        m_strBin = vdsxtest::sandboxDir() + QStringLiteral("/bin");
        // Emptied before each test, so a systemctl script left by one test cannot answer in
        // another that expects none.
        QDir(m_strBin).removeRecursively();
        QDir().mkpath(m_strBin);
        QDir().mkpath(getProgramDataDir());
        QFile::remove(getHelpersIniPath());
        qputenv("PATH", m_strBin.toLocal8Bit());
    }
    void TearDown() override
    {
        // PATH belongs to the whole process, so later tests would find no programs if it were not
        // put back.
        qputenv("PATH", m_oldPath);
        QFile::remove(getHelpersIniPath());
    }

    // Returns the full path, which is what a lookup through PATH must give. The owner's execute
    // bit is set because a lookup passes over a file that cannot be run.
    QString addProgram(const QString &strName, const QByteArray &script = "#!/bin/sh\nexit 0\n")
    {
        const QString strPath = m_strBin + QLatin1Char('/') + strName;
        QFile file(strPath);
        file.open(QIODevice::WriteOnly);
        file.write(script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return strPath;
    }

    static void writeIni(const QByteArray &text)
    {
        QFile file(getHelpersIniPath());
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }

    QByteArray m_oldPath;
    QString m_strBin;
};

} // namespace

// With no table the ".exe" is dropped and the rest looked for on PATH: MxInterface is found as
// spelled, Tavrix under its lower-case name.
TEST_F(HelperTableTest, DefaultIsTheNameWithoutExeOnPath)
{
    const QString strTavrix = addProgram(QStringLiteral("tavrix"));
    const QString strMx = addProgram(QStringLiteral("MxInterface"));

    EXPECT_EQ(helperProgram(QStringLiteral("MxInterface.exe")).strProgram, strMx);
    EXPECT_EQ(helperProgram(QStringLiteral("Tavrix.exe")).strProgram, strTavrix);
    const SHelperProgram missing = helperProgram(QStringLiteral("ErrorMsg.exe"));
    // A program found nowhere still gives its bare name, not an empty string.
    EXPECT_EQ(missing.strProgram, QStringLiteral("ErrorMsg"));
    EXPECT_TRUE(missing.lstArguments.isEmpty());
    EXPECT_TRUE(missing.strWorkingDir.isEmpty());
    EXPECT_EQ(helperProcessName(QStringLiteral("Tavrix.exe")), QStringLiteral("tavrix"));
}

TEST_F(HelperTableTest, TableEntriesMatchIgnoringCase)
{
    const QString strWd = addProgram(QStringLiteral("vdsx-watchdog"));
    writeIni("[WatchDog.exe]\n"
             "Program=vdsx-watchdog\n"
             "Arguments=--minimised, \"a,b\"\n"
             "WorkingFolder=/opt/wd\n"
             "[ErrorMsg.exe]\n"
             "Program=tools/errormsg\n"
             "[Tavrix.exe]\n"
             "Program=/opt/tavrix/bin/tavrix\n");

    // The section is spelled WatchDog.exe and asked for as Watchdog.exe. Its Program is a bare
    // name, so it is looked up on PATH and comes back as a full path.
    const SHelperProgram wd = helperProgram(QStringLiteral("Watchdog.exe"));
    EXPECT_EQ(wd.strProgram, strWd);
    // The comma separates arguments except inside quotes, so the line gives two and not three.
    EXPECT_EQ(wd.lstArguments, QStringList({QStringLiteral("--minimised"), QStringLiteral("a,b")}));
    EXPECT_EQ(wd.strWorkingDir, QStringLiteral("/opt/wd"));

    // A relative path with a folder in it is taken from the program data folder, not from PATH; an
    // absolute one, as for Tavrix below, stays as written.
    EXPECT_EQ(helperProgram(QStringLiteral("ErrorMsg.exe")).strProgram,
              getProgramDataDir() + QStringLiteral("tools/errormsg"));
    EXPECT_EQ(helperProgram(QStringLiteral("Tavrix.exe")).strProgram,
              QStringLiteral("/opt/tavrix/bin/tavrix"));
    EXPECT_EQ(helperProcessName(QStringLiteral("TAVRIX.EXE")), QStringLiteral("tavrix"));
}

TEST_F(HelperTableTest, ServiceStatusAsksTheServiceManager)
{
    // Without a service manager nothing runs.
    EXPECT_FALSE(isServiceActive(QStringLiteral("anything.service")));

    const QString strLog = m_strBin + QStringLiteral("/systemctl.log");
    // The script logs its arguments and succeeds only when the third is up.service, as in
    // "is-active --quiet up.service". It uses nothing but shell built-ins, since the private PATH
    // holds no other programs.
    addProgram(QStringLiteral("systemctl"),
               QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n[ \"$3\" = up.service ]\n")
                   .arg(strLog)
                   .toUtf8());
    writeIni("[Services]\nVTTessaryConnector=up.service\n");

    EXPECT_TRUE(isServiceActive(QStringLiteral("up.service")));
    EXPECT_FALSE(isServiceActive(QStringLiteral("down.service")));
    EXPECT_TRUE(isServiceActive(QStringLiteral("VTTessaryConnector")));
    EXPECT_EQ(serviceUnitName(QStringLiteral("Other")), QStringLiteral("Other"));
    // A name that systemctl would read as an option is answered without starting it: four asks are
    // made with the script in place, but the log below holds three lines.
    EXPECT_FALSE(isServiceActive(QStringLiteral("--all")));

    QFile log(strLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("is-active --quiet up.service\n"
                                        "is-active --quiet down.service\n"
                                        "is-active --quiet up.service\n"));
}

// The question the window asks: answered from the event loop, one at a time, and a service
// manager that hangs is ended at the bound with the answer "not running".
TEST_F(HelperTableTest, ServiceQueryAnswersLaterAndEndsAHungServiceManager)
{
    const QString strPid = vdsxtest::sandboxDir() + QStringLiteral("/systemctl.pid");
    QFile::remove(strPid);
    // The exec keeps the process id, so the number written is that of the sleep itself and the
    // check at the end follows the process that hangs. The sleep is named by its full path because
    // PATH is private.
    addProgram(QStringLiteral("systemctl"),
               QStringLiteral("#!/bin/sh\necho $$ > '%1'\n[ \"$3\" = hung.service ] && exec "
                              "/bin/sleep 600\n[ \"$3\" = up.service ]\n")
                   .arg(strPid)
                   .toUtf8());
    // The bound of 60000 ms is far longer than the scripts need, so those answers come from the
    // exit code or the refused name; only the hung row is meant to reach its bound.
    const struct {
        const char *pszService;
        int nBoundMs;
        bool bRunning;
    } aRows[] = {
        {"up.service", 60000, true},
        {"down.service", 60000, false},
        {"--all", 60000, false},
        {"hung.service", 100, false},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszService);
        CServiceQuery oQuery;
        QList<bool> lstAnswers;
        QObject::connect(&oQuery, &CServiceQuery::answered,
                         [&](bool bRunning) { lstAnswers << bRunning; });
        ASSERT_TRUE(oQuery.ask(QString::fromLatin1(oRow.pszService), oRow.nBoundMs));
        // A second ask is refused while the first is open.
        EXPECT_FALSE(oQuery.ask(QString::fromLatin1(oRow.pszService), oRow.nBoundMs));
        // No answer may arrive inside ask() itself, not even for "--all": a caller can rely on the
        // signal coming later, from the event loop.
        EXPECT_TRUE(lstAnswers.isEmpty());
        ASSERT_TRUE(vdsxtest::waitFor([&] { return !lstAnswers.isEmpty(); }));
        // Comparing the whole list also shows that the refused second ask added no answer.
        EXPECT_EQ(lstAnswers, QList<bool>{oRow.bRunning});
        EXPECT_FALSE(oQuery.isOpen());
    }
    // The hung one noted its start before the bound, or was ended before it could: either
    // way none is left running.
    QFile oPid(strPid);
    if (oPid.open(QIODevice::ReadOnly)) {
        const qint64 nPid = oPid.readAll().trimmed().toLongLong();
        EXPECT_TRUE(vdsxtest::waitFor([&] { return !isProcessAlive(nPid); }));
    }
}
