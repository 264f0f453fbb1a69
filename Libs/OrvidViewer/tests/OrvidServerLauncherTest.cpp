// Where the launcher looks for the viewer, what it starts it with, and how it ends it.
#include "OrvidViewer/OrvidServerLauncher.h"
#include "Platform/Processes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <cstdlib>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sets or clears environment variables for one test and restores them afterwards.
class CEnvironment
{
public:
    void set(const char *pszName, const char *pszValue)
    {
        if (!m_vecSaved.count(pszName)) {
            const char *pszOld = std::getenv(pszName);
            m_vecSaved[pszName] = pszOld ? std::optional<std::string>(pszOld) : std::nullopt;
        }
        if (pszValue)
            ::setenv(pszName, pszValue, 1);
        else
            ::unsetenv(pszName);
    }
    ~CEnvironment()
    {
        for (const auto &o : m_vecSaved) {
            if (o.second)
                ::setenv(o.first.c_str(), o.second->c_str(), 1);
            else
                ::unsetenv(o.first.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> m_vecSaved;
};

std::string attemptText(const SViewerStart &o)
{
    return o.strExecutable + " in [" + o.strWorkingDir + "]";
}

std::vector<std::string> attempts(const std::string &strPath, int nSucceedAt = -1)
{
    std::vector<std::string> vec;
    COrvidServerLauncher::SOptions oOptions;
    oOptions.fnStart = [&vec, nSucceedAt](const SViewerStart &o) -> pid_t {
        vec.push_back(attemptText(o));
        return static_cast<int>(vec.size()) - 1 == nSucceedAt ? 4242 : -1;
    };
    COrvidServerLauncher oLauncher(strPath, false, false, "p", 0, true, oOptions);
    // The fake pid is not the launcher's child: it is never signalled.
    if (oLauncher.processId() == 4242)
        vec.push_back("started");
    return vec;
}

bool waitUntil(const std::function<bool()> &fnDone)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(4000);
    while (!fnDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // another process
    return fnDone();
}

} // namespace

TEST(OrvidServerLauncher, SplitsPathsAndTextsLikeTheStartSequenceNeeds)
{
    EXPECT_EQ(splitString("a:b:", ':'), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(splitString("", ':'), (std::vector<std::string>{""}));
    EXPECT_EQ(splitString("a", ':'), (std::vector<std::string>{"a"}));
}

TEST(OrvidServerLauncher, TriesTheCandidatesInOrderUntilOneStarts)
{
    QTemporaryDir oDir;
    for (const char *psz : {"one", "two", "three"})
        QDir(oDir.path()).mkpath(psz);
    QFile oFile(oDir.filePath("three/viewer"));
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
    oFile.close();
    const std::string strRoot = oDir.path().toStdString();

    CEnvironment oEnv;
    oEnv.set("ORVIDDIR", "/o");
    oEnv.set("VORNDIR", "/v");
    oEnv.set("PATH", (strRoot + "/one:" + strRoot + "/two:" + strRoot + "/three:").c_str());
    struct Row {
        const char *pszName;
        std::string strPath;
        int nSucceedAt;
        std::vector<std::string> vecExpected;
    };
    const std::vector<Row> vecRows{
        {"folder with a backslash",
         "D:\\viewer/Vantrel.Vorn.Orvid.exe",
         0,
         {"D:\\viewer/Vantrel.Vorn.Orvid.exe in [D:\\viewer]", "started"}},
        {"last separator wins", "a/b\\viewer.exe", 0, {"a/b/viewer.exe in [a/b]", "started"}},
        {"bare name in the third PATH entry",
         "viewer",
         0,
         {"viewer in [" + strRoot + "/three]", "started"}},
        {"bare name nowhere in PATH", "absent", 0, {"absent in []", "started"}},
        {"five failures",
         "x/v",
         -1,
         {"x/v in [x]", "/o/v in [/o]", "/o/bin/v in [/o/bin]", "/v/v in [/v]",
          "/v/bin/v in [/v/bin]"}},
        {"the second VORNDIR try",
         "x/v",
         4,
         {"x/v in [x]", "/o/v in [/o]", "/o/bin/v in [/o/bin]", "/v/v in [/v]",
          "/v/bin/v in [/v/bin]", "started"}},
    };
    for (const Row &oRow : vecRows) {
        SCOPED_TRACE(oRow.pszName);
        EXPECT_EQ(attempts(oRow.strPath, oRow.nSucceedAt), oRow.vecExpected);
    }
    // A trailing ':' is one more, empty entry: "/viewer" at the root.
    oEnv.set("PATH", "/nonexistent:");
    EXPECT_EQ(findInPath("bin"), "");
    EXPECT_EQ(findInPath("absent-file"), "");
    oEnv.set("VORNDIR", nullptr);
    oEnv.set("ORVIDDIR", nullptr);
    EXPECT_EQ(attempts("x/v"), std::vector<std::string>{"x/v in [x]"});
}

TEST(OrvidServerLauncher, APathFolderWeMayNotSearchIsAbsentNotAnError)
{
    QTemporaryDir oDir;
    QDir(oDir.path()).mkpath("locked");
    QFile oPlain(oDir.filePath("plain"));
    ASSERT_TRUE(oPlain.open(QIODevice::WriteOnly));
    oPlain.close();
    QFile::setPermissions(oDir.filePath("locked"), QFileDevice::Permissions());
    const std::string strRoot = oDir.path().toStdString();
    CEnvironment oEnv;
    oEnv.set("PATH", (strRoot + "/locked:" + strRoot + "/plain:" + std::string(300, 'x') + ":"
                      + strRoot + "/missing")
                         .c_str());
    EXPECT_NO_THROW(EXPECT_EQ(findInPath("viewer"), ""));
    QFile::setPermissions(oDir.filePath("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(OrvidServerLauncher, StartsTheViewerWithItsArgumentsAndEndsAndReapsItOnDeletion)
{
    QTemporaryDir oDir;
    ASSERT_TRUE(QFile::link(VDSX_VIEWER_STAND_IN, oDir.filePath("Vantrel.Vorn.Orvid")));
    CEnvironment oEnv;
    oEnv.set("ORVIDDIR", oDir.path().toLocal8Bit().constData());
    oEnv.set("VORNDIR", nullptr);
    const std::string strPipe = "launch-" + std::to_string(::getpid());
    auto *poLauncher
        = new COrvidServerLauncher("Vantrel.Vorn.Orvid", false, false, strPipe, 1500, true);
    const pid_t nPid = poLauncher->processId();
    ASSERT_GT(nPid, 0);
    const std::string strExe = oDir.filePath("Vantrel.Vorn.Orvid").toStdString();
    QFile oCmdline(QStringLiteral("/proc/%1/cmdline").arg(nPid));
    QByteArray oArgs;
    EXPECT_TRUE(waitUntil([&] {
        // Until exec has run the child still shows our own command line.
        if (!oCmdline.open(QIODevice::ReadOnly))
            return false;
        oArgs = oCmdline.readAll();
        oCmdline.close();
        return oArgs.startsWith(QByteArray::fromStdString(strExe));
    }));
    EXPECT_EQ(oArgs.split('\0'),
              (QList<QByteArray>{QByteArray::fromStdString(strExe),
                                 "--PipeName=" + QByteArray::fromStdString(strPipe),
                                 "--PreferNvidia", "--ClientConnectTimeoutMs=1500", ""}));
    EXPECT_EQ(QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(nPid)), oDir.path());
    delete poLauncher;
    int nStatus = 0;
    EXPECT_EQ(::waitpid(nPid, &nStatus, WNOHANG), -1) << "the launcher reaps its viewer";
    EXPECT_FALSE(platform::isProcessAlive(nPid));
}

TEST(OrvidServerLauncher, KillsByTheExactExecutableNameOnly)
{
    QTemporaryDir oDir;
    ASSERT_TRUE(QFile::link(VDSX_VIEWER_STAND_IN, oDir.filePath("Vantrel.Vorn.Orvid")));
    CEnvironment oEnv;
    oEnv.set("ORVIDDIR", oDir.path().toLocal8Bit().constData());
    const std::string strPipe = "kill-" + std::to_string(::getpid());
    COrvidServerLauncher oLauncher("Vantrel.Vorn.Orvid", false, false, strPipe, 0, false);
    const pid_t nPid = oLauncher.processId();
    ASSERT_GT(nPid, 0);
    ASSERT_TRUE(waitUntil(
        [&] { return platform::findProcessesByName("Vantrel.Vorn.Orvid").contains(nPid); }));
    EXPECT_TRUE(killProcessesByExeName("vantrel.vorn.orvid"));
    EXPECT_TRUE(killProcessesByExeName(oDir.filePath("Vantrel.Vorn.Orvid").toStdString()));
    EXPECT_TRUE(platform::isProcessAlive(nPid));
    EXPECT_EQ(killStaleViewers("Vantrel.Vorn.Orvid", strPipe.substr(0, strPipe.size() - 1), 200), 0)
        << "a pipe name that is a prefix of another must not match";
    EXPECT_TRUE(platform::isProcessAlive(nPid));
    EXPECT_EQ(killStaleViewers("Vantrel.Vorn.Orvid", strPipe, 2000), 1);
}

TEST(OrvidServerLauncher, AViewerThatIgnoresSigtermIsKilledAfterTheBoundAndReaped)
{
    COrvidServerLauncher::SOptions oOptions;
    oOptions.nTermGraceMs = 200;
    oOptions.fnStart = [](const SViewerStart &) {
        return startViewerProcess({VDSX_PLATFORM_PROBE, "", {VDSX_PLATFORM_PROBE, "term-ignore"}});
    };
    auto *poLauncher = new COrvidServerLauncher("x/v", false, false, "p", 0, false, oOptions);
    const pid_t nPid = poLauncher->processId();
    ASSERT_GT(nPid, 0);
    // SIGTERM (15) ignored: bit 14 of the ignored-signal mask.
    EXPECT_TRUE(waitUntil([nPid] {
        QFile oStatus(QStringLiteral("/proc/%1/status").arg(nPid));
        if (!oStatus.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &oLine : oStatus.readAll().split('\n'))
            if (oLine.startsWith("SigIgn:"))
                return (oLine.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << 14)) != 0;
        return false;
    }));
    const auto start = std::chrono::steady_clock::now();
    delete poLauncher;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    int nStatus = 0;
    EXPECT_EQ(::waitpid(nPid, &nStatus, WNOHANG), -1) << "no zombie left";
    EXPECT_FALSE(platform::isProcessAlive(nPid));
}

// A start function may hand back a pid that is not the launcher's child; deletion must leave
// that process alone (a fixed fake pid once sent SIGTERM to whatever ran under it).
TEST(OrvidServerLauncher, NeverSignalsAProcessThatIsNotItsChild)
{
    const qint64 nStranger = platform::startDetachedProcess(
        VDSX_PLATFORM_PROBE, {QStringLiteral("sleep"), QStringLiteral("30")});
    ASSERT_GT(nStranger, 0);
    COrvidServerLauncher::SOptions oOptions;
    oOptions.nTermGraceMs = 100;
    oOptions.fnStart = [nStranger](const SViewerStart &) { return pid_t(nStranger); };
    delete new COrvidServerLauncher("x/v", false, false, "p", 0, false, oOptions);
    // A SIGTERM sent before deletion returned would still be pending, or would have ended
    // the process.
    bool bTermPending = false;
    QFile oStatus(QStringLiteral("/proc/%1/status").arg(nStranger));
    ASSERT_TRUE(oStatus.open(QIODevice::ReadOnly));
    for (const QByteArray &oLine : oStatus.readAll().split('\n'))
        if (oLine.startsWith("SigPnd:") || oLine.startsWith("ShdPnd:"))
            bTermPending |= (oLine.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << 14)) != 0;
    EXPECT_FALSE(bTermPending);
    EXPECT_TRUE(platform::isProcessAlive(nStranger));
    EXPECT_TRUE(platform::terminateProcess(nStranger, 2000));
}
