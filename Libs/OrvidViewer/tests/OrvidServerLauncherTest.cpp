// Where the launcher looks for the viewer, what it starts it with, and how it ends it.
#include "OrvidViewer/OrvidServerLauncher.h"
#include "Platform/Fifo.h"
#include "Platform/Processes.h"

#include "ProcessSockets.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <cstdlib>
#include <thread>
#include <utility>
#include <cstdio>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sets or clears environment variables for one test and restores them afterwards.
class CEnvironment
{
public:
    // Call it before the launcher is constructed: candidates are tried, and a real viewer inherits
    // the environment, during construction. A null pszValue removes the variable, which differs
    // from setting it to an empty string.
    void set(const char *pszName, const char *pszValue)
    {
        // Only the first change of a name saves the old value. The candidates test sets PATH
        // twice; saving again there would make the destructor restore the test's own first PATH.
        if (!m_vecSaved.count(pszName)) {
            const char *pszOld = std::getenv(pszName);
            // The value is copied into a string because the memory getenv() points to may change
            // with the next setenv(). A variable that was not set is kept as nullopt, so it can be
            // told from an empty one.
            m_vecSaved[pszName] = pszOld ? std::optional<std::string>(pszOld) : std::nullopt;
        }
        if (pszValue)
            ::setenv(pszName, pszValue, 1);
        else
            ::unsetenv(pszName);
    }
    // Runs also when an ASSERT leaves the test early, so a failed test does not pass its PATH or
    // ORVIDDIR on to the next one.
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
    // A name missing here was not touched; a name with nullopt was unset before the test and is
    // unset again.
    std::map<std::string, std::optional<std::string>> m_vecSaved;
};

std::string attemptText(const SViewerStart &o)
{
    return o.strExecutable + " in [" + o.strWorkingDir + "]";
}

// Lists the candidates in the order the launcher tries them, without starting anything: fnStart
// only records and answers. nSucceedAt counts from 0, and the default -1 matches no call, so every
// candidate fails. "started" at the end means the launcher took over the fake pid.
std::vector<std::string> attempts(const std::string &strPath, int nSucceedAt = -1)
{
    std::vector<std::string> vec;
    COrvidServerLauncher::SOptions oOptions;
    oOptions.fnStart = [&vec, nSucceedAt](const SViewerStart &o) -> pid_t {
        vec.push_back(attemptText(o));
        // The entry is already pushed, so size - 1 is the index of this call: with nSucceedAt 4
        // the fifth call sees size 5 and returns 4242, earlier ones return -1.
        return static_cast<int>(vec.size()) - 1 == nSucceedAt ? 4242 : -1;
    };
    // The whole start sequence runs inside the constructor, so vec is complete once it returns.
    COrvidServerLauncher oLauncher(strPath, false, false, "p", 0, true, oOptions);
    // The fake pid is not the launcher's child: it is never signalled.
    if (oLauncher.processId() == 4242)
        vec.push_back("started");
    return vec;
}

// Polls every 5 ms until fnDone holds or the scaled 4000 ms are over. fnDone runs at least twice
// even when it holds at once, so it must be repeatable.
bool waitUntil(const std::function<bool()> &fnDone)
{
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(vdsxtest::scaledMs(4000));
    while (!fnDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // another process
    // Asked once more after the loop, so a condition that came true during the last sleep still
    // counts.
    return fnDone();
}

} // namespace

TEST(OrvidServerLauncher, SplitsPathsAndTextsLikeTheStartSequenceNeeds)
{
    // A trailing separator yields a last empty part, and an empty text yields one empty part, not
    // none. The PATH search meets the first case when PATH ends in ':'.
    EXPECT_EQ(splitString("a:b:", ':'), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(splitString("", ':'), (std::vector<std::string>{""}));
    EXPECT_EQ(splitString("a", ':'), (std::vector<std::string>{"a"}));
}

TEST(OrvidServerLauncher, TriesTheCandidatesInOrderUntilOneStarts)
{
    QTemporaryDir oDir;
    for (const char *psz : {"one", "two", "three"})
        QDir(oDir.path()).mkpath(psz);
    // Only the third folder holds the file, so the bare name is found there only if the search
    // goes on past "one" and "two". Its content does not matter, as it is never run.
    QFile oFile(oDir.filePath("three/viewer"));
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
    oFile.close();
    const std::string strRoot = oDir.path().toStdString();
    // A relative folder is the one below our working folder.
    const std::string strHere = QDir::currentPath().toStdString() + "/";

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
    // The order is the given path, then the bare file name in ORVIDDIR, ORVIDDIR/bin, VORNDIR and
    // VORNDIR/bin. Both '/' and '\' separate folder and file, and the last one in the path
    // decides: "a/b\viewer.exe" splits into "a/b" and "viewer.exe", while the backslash in
    // "D:\viewer" stays part of the folder name. A bare name not found in PATH is still tried as
    // it stands, with an empty working folder.
    const std::vector<Row> vecRows{
        {"folder with a backslash",
         "D:\\viewer/Vantrel.Vorn.Orvid.exe",
         0,
         {strHere + "D:\\viewer/Vantrel.Vorn.Orvid.exe in [" + strHere + "D:\\viewer]", "started"}},
        {"last separator wins",
         "a/b\\viewer.exe",
         0,
         {strHere + "a/b/viewer.exe in [" + strHere + "a/b]", "started"}},
        {"bare name in the third PATH entry",
         "viewer",
         0,
         {strRoot + "/three/viewer in [" + strRoot + "/three]", "started"}},
        {"bare name nowhere in PATH", "absent", 0, {"absent in []", "started"}},
        {"five failures",
         "x/v",
         -1,
         {strHere + "x/v in [" + strHere + "x]", "/o/v in [/o]", "/o/bin/v in [/o/bin]",
          "/v/v in [/v]", "/v/bin/v in [/v/bin]"}},
        {"the second VORNDIR try",
         "x/v",
         4,
         {strHere + "x/v in [" + strHere + "x]", "/o/v in [/o]", "/o/bin/v in [/o/bin]",
          "/v/v in [/v]", "/v/bin/v in [/v/bin]", "started"}},
    };
    for (const Row &oRow : vecRows) {
        SCOPED_TRACE(oRow.pszName);
        EXPECT_EQ(attempts(oRow.strPath, oRow.nSucceedAt), oRow.vecExpected);
    }
    // A trailing ':' is one more, empty entry: "/viewer" at the root.
    oEnv.set("PATH", "/nonexistent:");
    // The empty entry leads to "/bin", which exists on Linux but is a folder, and a folder must
    // not be taken for a program.
    EXPECT_EQ(findInPath("bin"), "");
    EXPECT_EQ(findInPath("absent-file"), "");
    oEnv.set("VORNDIR", nullptr);
    oEnv.set("ORVIDDIR", nullptr);
    // With both variables unset there is nothing to fall back on: one attempt, and no "started"
    // because the default -1 lets it fail.
    EXPECT_EQ(attempts("x/v"), std::vector<std::string>{strHere + "x/v in [" + strHere + "x]"});
}

// A candidate that somebody else could have put there is refused with the reason the log
// shows: the program, its folder, a folder above, or those of the file a link leads to.
TEST(OrvidServerLauncher, RefusesProgramsOthersCouldHavePlanted)
{
    QTemporaryDir oDir;
    const std::string strRoot = oDir.path().toStdString();
    struct Row {
        const char *pszName;
        mode_t nAboveMode; // 0: the folder lies right in the test's own folder
        mode_t nFolderMode;
        uid_t nFolderOwner; // 0: ours
        mode_t nProgramMode;
        bool bLinkIntoWorldWritable; // the program is a link to one in a folder all may write
        const char *pszRefusal;      // empty: started; % is the folder, @ the one above
    };
    // The sticky bit counts only for the folder above: mode 01777 there is accepted, but on the
    // folder that holds the program it is refused like 0777. The group row stops before the group
    // itself, which depends on the account running the test.
    const Row aRows[] = {
        {"own folder", 0, 0755, 0, 0755, false, ""},
        {"world-writable folder", 0, 0777, 0, 0755, false,
         "its folder % may be written by every user (mode 0777)"},
        {"world-writable sticky folder", 0, 01777, 0, 0755, false,
         "its folder % may be written by every user (mode 1777)"},
        {"group-writable folder", 0, 0775, 0, 0755, false,
         "its folder % may be written by the members of group "},
        {"folder of another user", 0, 0755, 4321, 0755, false,
         "its folder % belongs to uid 4321, who is neither us nor root"},
        {"world-writable program", 0, 0755, 0, 0757, false, "program %/viewer may be written by"},
        {"below a world-writable folder", 0777, 0755, 0, 0755, false,
         "the folder above it @ may be written by every user and is not sticky (mode 0777)"},
        {"below a sticky world-writable folder", 01777, 0755, 0, 0755, false, ""},
        {"link into a world-writable folder", 0, 0755, 0, 0755, true,
         "may be written by every user (mode 0777)"},
    };
    CEnvironment oEnv;
    // Without the fallback folders each row has exactly one candidate, so one attempt or one
    // refusal is the full result.
    oEnv.set("ORVIDDIR", nullptr);
    oEnv.set("VORNDIR", nullptr);
    int nRow = 0;
    for (const Row &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // Each row gets its own numbered folder, so the modes and owners set for one row do not
        // affect the next.
        const std::string strAbove = strRoot + "/" + std::to_string(nRow++);
        const std::string strFolder = strAbove + "/sub";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(strFolder)));
        // The file really created and given its mode; it differs from the path handed to the
        // launcher only in the link row.
        std::string strTarget = strFolder + "/viewer";
        if (oRow.bLinkIntoWorldWritable) {
            const std::string strShared = strAbove + "/shared";
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(strShared)));
            ASSERT_EQ(::chmod(strShared.c_str(), 0777), 0);
            strTarget = strShared + "/viewer";
            // The link points to nothing until the program is created below, which symlink()
            // allows.
            ASSERT_EQ(::symlink(strTarget.c_str(), (strFolder + "/viewer").c_str()), 0);
        }
        QFile oProgram(QString::fromStdString(strTarget));
        ASSERT_TRUE(oProgram.open(QIODevice::WriteOnly));
        oProgram.close();
        // Modes are set by chmod() after creation, because the umask would strip bits such as
        // group or world write from a mode given when creating.
        ASSERT_EQ(::chmod(strTarget.c_str(), oRow.nProgramMode), 0);
        ASSERT_EQ(::chmod(strFolder.c_str(), oRow.nFolderMode), 0);
        if (oRow.nAboveMode != 0) {
            ASSERT_EQ(::chmod(strAbove.c_str(), oRow.nAboveMode), 0);
        }
        // Only root can give a folder away, so for other users this row is skipped and the
        // remaining rows still run. gid_t(-1) leaves the group unchanged.
        if (oRow.nFolderOwner != 0
            && ::chown(strFolder.c_str(), oRow.nFolderOwner, gid_t(-1)) != 0) {
            std::printf("skipped: cannot give a folder to another user (not root)\n");
            continue;
        }
        std::vector<std::string> vecTried;
        COrvidServerLauncher::SOptions oOptions;
        // Returning -1 means nothing is ever started; an accepted candidate shows only as an entry
        // in vecTried.
        oOptions.fnStart = [&vecTried](const SViewerStart &o) -> pid_t {
            vecTried.push_back(attemptText(o));
            return -1;
        };
        const std::string strPath = strFolder + "/viewer";
        COrvidServerLauncher oLauncher(strPath, false, false, "p", 0, true, oOptions);
        if (*oRow.pszRefusal == '\0') {
            EXPECT_EQ(vecTried, std::vector<std::string>{strPath + " in [" + strFolder + "]"});
            EXPECT_TRUE(oLauncher.refusals().empty());
            continue;
        }
        // A refusal comes before the start function: it must not be called at all for such a
        // candidate.
        EXPECT_TRUE(vecTried.empty());
        ASSERT_EQ(oLauncher.refusals().size(), 1u);
        std::string strExpected = oRow.pszRefusal;
        // Puts the row's real folders in place of the first '%' and '@'; in the row "below a
        // world-writable folder" only '@' occurs and becomes strAbove.
        for (const auto &oPlace : {std::make_pair('%', strFolder), std::make_pair('@', strAbove)}) {
            const size_t nAt = strExpected.find(oPlace.first);
            if (nAt != std::string::npos)
                strExpected.replace(nAt, 1, oPlace.second);
        }
        const std::string &strRefusal = oLauncher.refusals().front();
        // rfind() with position 0 can match only at the start, so this checks the prefix; the
        // reason itself may stand anywhere after it.
        EXPECT_EQ(strRefusal.rfind("Viewer " + strPath + " not started: ", 0), 0u) << strRefusal;
        EXPECT_NE(strRefusal.find(strExpected), std::string::npos) << strRefusal;
    }
}

// A relative path starts the program below our working folder, not below the folder the
// child changes to first.
TEST(OrvidServerLauncher, RelativePathStartsTheProgramBelowOurWorkingFolder)
{
    QTemporaryDir oDir;
    ASSERT_TRUE(QDir(oDir.path()).mkpath(QStringLiteral("a/b")));
    ASSERT_TRUE(QFile::link(VDSX_VIEWER_STAND_IN, oDir.filePath("a/b/Vantrel.Vorn.Orvid")));
    const QString strBefore = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(oDir.path()));
    CEnvironment oEnv;
    oEnv.set("ORVIDDIR", nullptr);
    oEnv.set("VORNDIR", nullptr);
    // The process id keeps pipe names apart when several test runs share a machine.
    const std::string strPipe = "relative-" + std::to_string(::getpid());
    auto *poLauncher
        = new COrvidServerLauncher("a/b/Vantrel.Vorn.Orvid", false, false, strPipe, 0, false);
    // The old folder comes back before any check can end the test. The viewer has been started by
    // then, so this no longer affects how its path is resolved.
    QDir::setCurrent(strBefore);
    const pid_t nPid = poLauncher->processId();
    // EXPECT, not ASSERT: the test must go on to the deletion, which ends the viewer.
    EXPECT_GT(nPid, 0);
    if (nPid > 0) {
        EXPECT_EQ(QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(nPid)),
                  oDir.filePath(QStringLiteral("a/b")));
    }
    delete poLauncher;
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
    // Each entry fails in its own way: a folder without permissions, a file used as a folder, a
    // name of 300 characters where Linux file systems usually allow 255, and a missing folder.
    // Root may search the locked folder, but finds no viewer there, so the result is the same.
    oEnv.set("PATH", (strRoot + "/locked:" + strRoot + "/plain:" + std::string(300, 'x') + ":"
                      + strRoot + "/missing")
                         .c_str());
    EXPECT_NO_THROW(EXPECT_EQ(findInPath("viewer"), ""));
    // Without its permissions back the folder could not be searched when the temporary folder is
    // removed.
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
    // The file is closed on each round so that the next one reads it anew, including the extra
    // call waitUntil() makes after success.
    EXPECT_TRUE(waitUntil([&] {
        // Until exec has run the child still shows our own command line.
        if (!oCmdline.open(QIODevice::ReadOnly))
            return false;
        oArgs = oCmdline.readAll();
        oCmdline.close();
        return oArgs.startsWith(QByteArray::fromStdString(strExe));
    }));
    // The kernel ends every argument with a NUL, the last one too, so the split gives an empty
    // last part. The 1500 passed to the launcher returns as the connect timeout.
    EXPECT_EQ(oArgs.split('\0'),
              (QList<QByteArray>{QByteArray::fromStdString(strExe),
                                 "--PipeName=" + QByteArray::fromStdString(strPipe),
                                 "--PreferNvidia", "--ClientConnectTimeoutMs=1500", ""}));
    EXPECT_EQ(QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(nPid)), oDir.path());
    delete poLauncher;
    int nStatus = 0;
    // -1 means there is no such child any more. 0 would mean it still runs, and its pid that it
    // had ended but nobody had collected it.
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
    // Before exec the child still bears the test program's name; the checks that nothing is killed
    // would then pass without proving anything.
    ASSERT_TRUE(waitUntil(
        [&] { return platform::findProcessesByName("Vantrel.Vorn.Orvid").contains(nPid); }));
    // Neither another case nor a full path matches the process name. Both calls return true though
    // they kill nothing, so the proof is that the viewer is still alive afterwards.
    EXPECT_TRUE(killProcessesByExeName("vantrel.vorn.orvid"));
    EXPECT_TRUE(killProcessesByExeName(oDir.filePath("Vantrel.Vorn.Orvid").toStdString()));
    EXPECT_TRUE(platform::isProcessAlive(nPid));
    // The pipe name is cut by its last character: for "kill-123" this asks for "kill-12", and the
    // count of ended viewers must be 0.
    EXPECT_EQ(killStaleViewers("Vantrel.Vorn.Orvid", strPipe.substr(0, strPipe.size() - 1), 200), 0)
        << "a pipe name that is a prefix of another must not match";
    EXPECT_TRUE(platform::isProcessAlive(nPid));
    EXPECT_EQ(killStaleViewers("Vantrel.Vorn.Orvid", strPipe, 2000), 1);
}

TEST(OrvidServerLauncher, AViewerThatIgnoresSigtermIsKilledAfterTheBoundAndReaped)
{
    COrvidServerLauncher::SOptions oOptions;
    oOptions.nTermGraceMs = 200;
    // The path "x/v" is never run: whatever the candidate, the probe is started, as a real child
    // that the launcher must end and reap.
    oOptions.fnStart = [](const SViewerStart &) {
        return startViewerProcess({VDSX_PLATFORM_PROBE, "", {VDSX_PLATFORM_PROBE, "term-ignore"}});
    };
    auto *poLauncher = new COrvidServerLauncher("x/v", false, false, "p", 0, false, oOptions);
    const pid_t nPid = poLauncher->processId();
    // The wait is needed because a SIGTERM that arrives before the probe ignores it would end the
    // probe at once, and the grace period would never be measured.
    ASSERT_GT(nPid, 0);
    // SIGTERM (15) ignored: bit 14 of the ignored-signal mask.
    EXPECT_TRUE(waitUntil([nPid] {
        QFile oStatus(QStringLiteral("/proc/%1/status").arg(nPid));
        if (!oStatus.open(QIODevice::ReadOnly))
            return false;
        // The mask is hexadecimal with signal n at bit n - 1: 4000 has bit 14 set, which is signal
        // 15. mid(7) skips the label "SigIgn:".
        for (const QByteArray &oLine : oStatus.readAll().split('\n'))
            if (oLine.startsWith("SigIgn:"))
                return (oLine.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << 14)) != 0;
        return false;
    }));
    const auto start = std::chrono::steady_clock::now();
    delete poLauncher;
    // Only the lower bound is checked: a shorter time would mean that SIGKILL came before the
    // grace period was over.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    int nStatus = 0;
    EXPECT_EQ(::waitpid(nPid, &nStatus, WNOHANG), -1) << "no zombie left";
    EXPECT_FALSE(platform::isProcessAlive(nPid));
}

// A start function may hand back a pid that is not the launcher's child; deletion must leave
// that process alone (a fixed fake pid once sent SIGTERM to whatever ran under it).
TEST(OrvidServerLauncher, NeverSignalsAProcessThatIsNotItsChild)
{
    // Started detached, so it is not a child of this process; the 30 seconds bound its life should
    // the test stop early.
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
    // SigPnd lists signals pending for the thread, ShdPnd those for the whole process, where
    // kill() puts them; both labels are 7 characters long.
    for (const QByteArray &oLine : oStatus.readAll().split('\n'))
        if (oLine.startsWith("SigPnd:") || oLine.startsWith("ShdPnd:"))
            bTermPending |= (oLine.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << 14)) != 0;
    EXPECT_FALSE(bTermPending);
    EXPECT_TRUE(platform::isProcessAlive(nStranger));
    // Nobody else ends the stranger, so the test does it itself once the checks are made.
    EXPECT_TRUE(platform::terminateProcess(nStranger, 2000));
}

// The viewer holds none of our sockets, also those opened without close-on-exec: a viewer that
// outlives the station would keep its ports bound. Without a runtime folder it alone learns
// our FIFO folder, from its own environment; ours stays as it was, for every other program.
TEST(OrvidServerLauncher, TheViewerHoldsNoneOfOurSocketsAndAloneLearnsTheFifoFolder)
{
    const QString strTmp = vdsxtest::sandboxDir() + QStringLiteral("/launcher-tmp");
    ASSERT_TRUE(QDir().mkpath(strTmp));
    CEnvironment oEnv;
    // Without XDG_RUNTIME_DIR the FIFO folder falls below TMPDIR, which the test has pointed at
    // its own folder.
    oEnv.set("XDG_RUNTIME_DIR", nullptr);
    oEnv.set("TMPDIR", strTmp.toLocal8Bit().constData());
    // Opened without SOCK_CLOEXEC on purpose: exec alone would leave this socket open in the
    // viewer.
    const int nUdp = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in oAddress{};
    oAddress.sin_family = AF_INET;
    oAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port stays 0 from the initialisation, so the kernel picks a free one and parallel runs
    // do not collide.
    ASSERT_EQ(::bind(nUdp, reinterpret_cast<sockaddr *>(&oAddress), sizeof oAddress), 0);
    // Started without a launcher, so nothing ends or reaps this child but the test itself.
    const pid_t nPid
        = startViewerProcess({VDSX_PLATFORM_PROBE, "", {VDSX_PLATFORM_PROBE, "sleep", "30"}});
    ASSERT_GT(nPid, 0);
    // Until exec has run the child is a copy of us, with all we hold.
    EXPECT_TRUE(waitUntil([&] { return vdsxtest::runsProgram(nPid, VDSX_PLATFORM_PROBE); }));
    // Environment and sockets are read while the child lives, because its /proc entries go with
    // it. The checks follow only after it is killed and reaped, so a failing one leaves no process
    // behind.
    QFile oFile(QStringLiteral("/proc/%1/environ").arg(nPid));
    const QByteArray oEnvironment
        = oFile.open(QIODevice::ReadOnly) ? oFile.readAll() : QByteArray();
    const QSet<QString> setShared = vdsxtest::sharedSockets(::getpid(), nPid);
    ::kill(nPid, SIGKILL);
    ::waitpid(nPid, nullptr, 0);
    ::close(nUdp);
    EXPECT_TRUE(setShared.isEmpty()) << qPrintable(QStringList(setShared.values()).join(' '));
    std::string strFolder = platform::fifoFolder();
    ASSERT_TRUE(QString::fromStdString(strFolder).startsWith(strTmp));
    // fifoFolder() returns the path with one closing character more than the variable holds, so it
    // is dropped before comparing.
    strFolder.pop_back();
    EXPECT_TRUE(
        oEnvironment.split('\0').contains(QByteArray::fromStdString("VDSX_FIFO_DIR=" + strFolder)))
        << QByteArray(oEnvironment).replace('\0', '\n').toStdString();
    // The variable was given to the child alone; set in our own environment, every program started
    // later would inherit it.
    EXPECT_EQ(std::getenv("VDSX_FIFO_DIR"), nullptr);
}
