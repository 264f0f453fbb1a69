#include "Platform/Processes.h"

#include "Platform/HelperProcess.h"

#include "ProcessSockets.h"
#include "TestEnvironment.h"
#include "TestProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

class ProcessesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (qint64 nPid : m_lstStarted)
            killProcessById(nPid);
    }

    qint64 start(const QString &strProgram, const QStringList &lstArgs)
    {
        const qint64 nPid = startDetachedProcess(strProgram, lstArgs);
        if (nPid > 0)
            m_lstStarted.append(nPid);
        return nPid;
    }

    static QString readFile(const QString &strPath)
    {
        QFile file(strPath);
        vdsxtest::waitFor([&] { return file.exists() && file.size() > 0; }, 5000);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    QList<qint64> m_lstStarted;
};

} // namespace

TEST_F(ProcessesTest, FindsAndKillsByExecutableName)
{
    const QString strName = uniqueName(QStringLiteral("Find"));
    const QString strProbe = copyProbeAs(strName);
    ASSERT_FALSE(strProbe.isEmpty());
    const qint64 nPid = start(strProbe, {QStringLiteral("sleep"), QStringLiteral("30")});
    ASSERT_GT(nPid, 0);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return findProcessesByName(strName).contains(nPid); }));

    // Finding may ignore case; killing by name does only what it is asked.
    const QString strUpper = strName.toUpper();
    EXPECT_TRUE(isProcessNameRunning(strUpper, Qt::CaseInsensitive));
    EXPECT_FALSE(isProcessNameRunning(strUpper, Qt::CaseSensitive));
    EXPECT_EQ(killProcessesByName(strUpper), 0);
    EXPECT_TRUE(isProcessAlive(nPid));

    EXPECT_EQ(killProcessesByName(strName), 1);
    EXPECT_TRUE(vdsxtest::waitFor([&] { return !isProcessAlive(nPid); }));
    EXPECT_TRUE(findProcessesByName(strName).isEmpty());
}

TEST_F(ProcessesTest, FindsByNameItWasStartedUnder)
{
    // Started through a link, the executable is the probe but the first argument is the link.
    const QString strTarget = copyProbeAs(uniqueName(QStringLiteral("Target")));
    const QString strLinkName = uniqueName(QStringLiteral("Link"));
    const QString strLink = vdsxtest::sandboxDir() + QLatin1Char('/') + strLinkName;
    QFile::remove(strLink); // left by an earlier run of this process
    ASSERT_TRUE(QFile::link(strTarget, strLink));
    const qint64 nPid = start(strLink, {QStringLiteral("sleep"), QStringLiteral("30")});
    ASSERT_GT(nPid, 0);
    EXPECT_TRUE(vdsxtest::waitFor([&] { return findProcessesByName(strLinkName).contains(nPid); }));
}

TEST_F(ProcessesTest, FindsAndKillsHelperScriptsByTheirOwnName)
{
    // A script runs as its interpreter: the executable is the shell and the first argument
    // the interpreter's path, so only the script's own name can find it. Each script waits
    // on a FIFO nobody writes to: it forks nothing (a forked copy would carry the same name)
    // and burns no time.
    const QString strPid = QString::number(QCoreApplication::applicationPid());
    const QString strFifo = vdsxtest::sandboxDir() + QStringLiteral("/scripts.fifo");
    QFile::remove(strFifo);
    ASSERT_EQ(::mkfifo(QFile::encodeName(strFifo).constData(), 0600), 0);
    const QByteArray oWaitSh = "read x < '" + QFile::encodeName(strFifo) + "'\n";
    const struct {
        const char *pszName;
        QString strName;
        QByteArray oScript;
    } kCases[] = {
        {"shell script", uniqueName(QStringLiteral("Sh")), "#!/bin/sh\n" + oWaitSh},
        {"interpreter with an option", uniqueName(QStringLiteral("ShOpt")),
         "#!/bin/sh -e\n" + oWaitSh},
        {"interpreter through env", uniqueName(QStringLiteral("Env")),
         "#!/usr/bin/env sh\n" + oWaitSh},
        {"unknown interpreter, short name", QStringLiteral("vdsxawk") + strPid,
         "#!/usr/bin/awk -f\nBEGIN { getline x < \"" + QFile::encodeName(strFifo) + "\" }\n"},
    };
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        const QString strPath = vdsxtest::sandboxDir() + QLatin1Char('/') + oCase.strName;
        {
            QFile oFile(strPath);
            ASSERT_TRUE(oFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
            oFile.write(oCase.oScript);
        }
        QFile::setPermissions(strPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const qint64 nPid = start(strPath, {});
        ASSERT_GT(nPid, 0);
        ASSERT_TRUE(
            vdsxtest::waitFor([&] { return findProcessesByName(oCase.strName).contains(nPid); }));
        EXPECT_TRUE(isProcessNameRunning(oCase.strName.toUpper(), Qt::CaseInsensitive));
        EXPECT_EQ(killProcessesByName(oCase.strName.toUpper()), 0);
        EXPECT_EQ(killProcessesByName(oCase.strName), 1);
        EXPECT_TRUE(vdsxtest::waitFor([&] { return !isProcessAlive(nPid); }));
    }
}

TEST_F(ProcessesTest, NeverFindsOrKillsItself)
{
    const QString strSelf = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_FALSE(findProcessesByName(strSelf).contains(QCoreApplication::applicationPid()));
    EXPECT_FALSE(killProcessById(QCoreApplication::applicationPid()));
    EXPECT_TRUE(findProcessesByName(QString()).isEmpty());
}

TEST_F(ProcessesTest, FindsByCommandLinePart)
{
    const QString strPipe
        = QStringLiteral("--PipeName=dsx5%1").arg(uniqueName(QStringLiteral("Cmd")));
    const QString strProbe = copyProbeAs(uniqueName(QStringLiteral("Cmd")));
    const qint64 nPid = start(strProbe, {QStringLiteral("sleep"), QStringLiteral("30"), strPipe});
    ASSERT_GT(nPid, 0);
    EXPECT_TRUE(
        vdsxtest::waitFor([&] { return findProcessesByCommandLine(strPipe).contains(nPid); }));
    EXPECT_FALSE(findProcessesByCommandLine(strPipe + QStringLiteral("x")).contains(nPid));
}

TEST_F(ProcessesTest, StartPassesArgumentsUntouchedInWorkingFolder)
{
    const QString strDir = vdsxtest::sandboxDir() + QStringLiteral("/work dir");
    ASSERT_TRUE(QDir().mkpath(strDir));
    // Blanks, quotes and shell characters reach the program as they are: no shell between.
    // The answer is renamed into place whole, so the reader never sees half of it.
    const QStringList lstArgs = {QStringLiteral("-c"),
                                 QStringLiteral("{ pwd; printf '%s\\n' \"$@\"; } > out.tmp && "
                                                "mv out.tmp out.txt"),
                                 QStringLiteral("sh"),
                                 QStringLiteral("a b"),
                                 QStringLiteral("$HOME;x"),
                                 QStringLiteral("\"q\"")};
    const qint64 nPid = startDetachedProcess(QStringLiteral("/bin/sh"), lstArgs, strDir);
    ASSERT_GT(nPid, 0);
    const QString strOut = readFile(strDir + QStringLiteral("/out.txt"));
    EXPECT_EQ(strOut, QDir(strDir).canonicalPath() + QStringLiteral("\na b\n$HOME;x\n\"q\"\n"));
}

// A relative program with a folder part is found from the caller's working folder, not again
// from inside the program's working folder.
TEST_F(ProcessesTest, RelativeProgramIsFoundFromTheCallersFolder)
{
    const QString strSaved = QDir::currentPath();
    const QString strRoot = vdsxtest::sandboxDir() + QStringLiteral("/relative start");
    QDir(strRoot).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(strRoot + QStringLiteral("/a/b")));
    const QString strScript = strRoot + QStringLiteral("/a/b/prog");
    {
        QFile oScript(strScript);
        ASSERT_TRUE(oScript.open(QIODevice::WriteOnly));
        oScript.write("#!/bin/sh\npwd > ran.tmp && mv ran.tmp ran.txt\n");
    }
    ASSERT_EQ(0, ::chmod(QFile::encodeName(strScript).constData(), 0755));
    ASSERT_TRUE(QDir::setCurrent(strRoot));
    const qint64 nPid = startDetachedProcess(QStringLiteral("a/b/prog"), {}, QStringLiteral("a/b"));
    QDir::setCurrent(strSaved);
    ASSERT_GT(nPid, 0);
    EXPECT_EQ(readFile(strRoot + QStringLiteral("/a/b/ran.txt")),
              QDir(strRoot + QStringLiteral("/a/b")).canonicalPath() + QLatin1Char('\n'));
}

TEST_F(ProcessesTest, StartFailuresGiveMinusOne)
{
    const QString strMissing = vdsxtest::sandboxDir() + QStringLiteral("/no-such-program");
    EXPECT_EQ(startDetachedProcess(strMissing, {}), -1);
    EXPECT_EQ(startDetachedProcess(QString(), {}), -1);
    EXPECT_EQ(startDetachedProcess(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), QStringLiteral("true")},
                                   vdsxtest::sandboxDir() + QStringLiteral("/no-such-dir")),
              -1);
}

TEST_F(ProcessesTest, TerminateEscalatesWhenTermIsIgnored)
{
    QProcess stubborn;
    stubborn.start(QStringLiteral(VDSX_PLATFORM_PROBE), {QStringLiteral("term-ignore")});
    ASSERT_TRUE(stubborn.waitForReadyRead(int(vdsxtest::scaledMs(5000))));
    const qint64 nPid = stubborn.processId();
    EXPECT_TRUE(terminateProcess(nPid, 200));
    EXPECT_TRUE(stubborn.waitForFinished(int(vdsxtest::scaledMs(5000))));
    EXPECT_EQ(stubborn.exitStatus(), QProcess::CrashExit);

    const QString strProbe = copyProbeAs(uniqueName(QStringLiteral("Term")));
    const qint64 nPolite = start(strProbe, {QStringLiteral("sleep"), QStringLiteral("30")});
    ASSERT_GT(nPolite, 0);
    EXPECT_TRUE(terminateProcess(nPolite, 3000));
    EXPECT_FALSE(isProcessAlive(nPolite));
    EXPECT_TRUE(terminateProcess(nPolite, 100)); // already gone
}

// A helper holds none of the caller's sockets, also those opened without close-on-exec (as
// asynchronous I/O libraries open theirs): one that outlives the station would keep its ports.
TEST_F(ProcessesTest, StartedHelpersHoldNoneOfTheCallersSockets)
{
    const int nUdp = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int nTcp = ::socket(AF_INET, SOCK_STREAM, 0);
    struct SClose {
        int nA, nB;
        ~SClose()
        {
            ::close(nA);
            ::close(nB);
        }
    } oClose{nUdp, nTcp};
    sockaddr_in oAddress{};
    oAddress.sin_family = AF_INET;
    oAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(nUdp, reinterpret_cast<sockaddr *>(&oAddress), sizeof oAddress), 0);
    ASSERT_EQ(::bind(nTcp, reinterpret_cast<sockaddr *>(&oAddress), sizeof oAddress), 0);
    ASSERT_EQ(::listen(nTcp, 1), 0);
    ASSERT_GE(vdsxtest::socketsOf(::getpid()).size(), 2);

    const QString strProbe = copyProbeAs(uniqueName(QStringLiteral("Sockets")));
    const QStringList lstSleep{QStringLiteral("sleep"), QStringLiteral("30")};
    CHelperProcess oWatched;
    oWatched.start(strProbe, lstSleep);
    ASSERT_TRUE(oWatched.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
    const struct {
        const char *szName;
        qint64 nPid;
    } aCases[] = {{"detached", start(strProbe, lstSleep)}, {"watched", oWatched.processId()}};
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.szName);
        ASSERT_GT(c.nPid, 0);
        // Until its exec the child is a copy of us, with all we hold.
        ASSERT_TRUE(vdsxtest::waitFor([&] { return vdsxtest::runsProgram(c.nPid, strProbe); }));
        EXPECT_TRUE(vdsxtest::sharedSockets(::getpid(), c.nPid).isEmpty())
            << qPrintable(QStringList(vdsxtest::sharedSockets(::getpid(), c.nPid).values())
                              .join(QLatin1Char(' ')));
    }
    oWatched.kill();
    oWatched.waitForFinished(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs)));
}

// A helper's output that nobody reads is kept nowhere: however much it writes to its output
// and its error, the station holds none of it, and the helper is not held up by a full pipe.
// An owner that forwards the helper's error output still gets nothing of its output.
TEST(HelperProcess, WhatAHelperWritesIsNotKept)
{
    const QString strWrite
        = QStringLiteral("head -c 16777216 /dev/zero; head -c 16777216 /dev/zero >&2");
    const struct {
        const char *pszName;
        bool bForwardErrors;
    } aRows[] = {{"by default", false}, {"its errors forwarded", true}};
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CHelperProcess oHelper;
        if (oRow.bForwardErrors)
            oHelper.forwardErrorOutput();
        // Errors forwarded go where the test program's go: not 16 MiB of them.
        oHelper.start(QStringLiteral("sh"),
                      {QStringLiteral("-c"), oRow.bForwardErrors
                                                 ? QStringLiteral("head -c 16777216 /dev/zero; "
                                                                  "echo forwarded >&2")
                                                 : strWrite});
        ASSERT_TRUE(oHelper.waitForFinished(int(vdsxtest::scaledMs(30000))));
        EXPECT_EQ(oHelper.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(oHelper.exitCode(), 0);
        oHelper.setReadChannel(QProcess::StandardOutput);
        EXPECT_EQ(oHelper.bytesAvailable(), 0);
        oHelper.setReadChannel(QProcess::StandardError);
        EXPECT_EQ(oHelper.bytesAvailable(), 0);
    }
}
