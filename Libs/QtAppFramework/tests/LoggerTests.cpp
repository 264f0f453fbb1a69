/*
 * Drives the loggers through their real outputs: files in a temporary folder, standard output and
 * error, Qt signals and UDP sockets on the local host. Text passes the enabled flag and the type
 * mask before it reaches a device, and each device has to be switched on first. The file cases
 * follow how an existing log is moved to its ".old" name, while the later ones cover receivers,
 * destinations and logging from several threads.
 */
#include "QtAppFramework/QtLogger.h"

#include "StderrCapture.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using vdsxtest::CStderrCapture;

namespace {

QByteArray readAll(const QString &strPath)
{
    // The marker text keeps a file that cannot be opened apart from an empty one, which matters
    // where an empty log is the expected result.
    QFile oFile(strPath);
    return oFile.open(QIODevice::ReadOnly) ? oFile.readAll() : QByteArray("<missing>");
}

// Gives each case its own folder, so logs and their ".old" files cannot meet those of another
// case. The lock is a member and therefore outlives the loggers that the test bodies create with a
// pointer to it.
class FileLogger : public ::testing::Test
{
protected:
    std::string path(const char *szName) const
    {
        return m_oDir.filePath(QString::fromLatin1(szName)).toStdString();
    }
    QTemporaryDir m_oDir;
    CQtRecursiveMutex m_oLock;
};

} // namespace

// With a limit of 100, the first two texts make 80 bytes. The third would make 120, so the file is
// moved aside before that text is written, and it starts the new file.
TEST_F(FileLogger, RotatesToOldWhenTheLimitIsPassed)
{
    const std::string strFile = path("rot.log");
    CLogger oLogger(strFile.c_str(), 100, &m_oLock);
    oLogger.enableOutput(gcn::ILogger::File);
    ASSERT_TRUE(oLogger.isOutputEnabled(gcn::ILogger::File));
    const std::string strA(40, 'a'), strB(40, 'b'), strC(40, 'c'), strD(20, 'd');
    std::string strBeforeRotation, strRotation;
    {
        // Two separate captures tie the messages to the third text: the first must stay empty, the
        // second must hold both notices.
        CStderrCapture oErr;
        oLogger.log(strA.c_str());
        oLogger.log(strB.c_str());
        strBeforeRotation = oErr.text();
    }
    {
        CStderrCapture oErr;
        oLogger.log(strC.c_str());
        strRotation = oErr.text();
    }
    oLogger.log(strD.c_str()); // 60 in the new file: no second rotation

    EXPECT_TRUE(strBeforeRotation.empty());
    EXPECT_NE(
        strRotation.find("Max log file size reached, file will be renamed and a new one opened."),
        std::string::npos);
    EXPECT_NE(strRotation.find("Renamed existing log file: " + strFile
                               + "\n                       to: " + strFile + ".old"),
              std::string::npos);
    EXPECT_EQ(readAll(QString::fromStdString(strFile + ".old")),
              QByteArray::fromStdString(strA + strB));
    EXPECT_EQ(readAll(QString::fromStdString(strFile)), QByteArray::fromStdString(strC + strD));
}

// Every switch-on moves the present file to ".old" and starts an empty one. The third switch-on
// replaces the older ".old", so "first" is gone and "second" has taken its place.
TEST_F(FileLogger, SwitchingTheFileOnMovesAnExistingFileAside)
{
    const std::string strFile = path("again.log");
    CLogger oLogger(strFile.c_str(), 1000, &m_oLock);
    oLogger.enableOutput(gcn::ILogger::File);
    oLogger.log("first\n");
    oLogger.enableOutput(gcn::ILogger::File);
    oLogger.log("second\n");
    oLogger.enableOutput(gcn::ILogger::File);
    EXPECT_EQ(readAll(QString::fromStdString(strFile + ".old")), QByteArray("second\n"));
    EXPECT_EQ(readAll(QString::fromStdString(strFile)), QByteArray());

    // A new name moves an existing file of that name aside too.
    const std::string strOther = path("other.log");
    QFile oOther(QString::fromStdString(strOther));
    ASSERT_TRUE(oOther.open(QIODevice::WriteOnly));
    oOther.write("older");
    oOther.close();
    // The file output stays on across the change of name, so "third" reaches the new file without
    // another enableOutput.
    oLogger.setFileName(strOther);
    oLogger.log("third");
    EXPECT_EQ(oLogger.getFileName(), strOther);
    EXPECT_EQ(readAll(QString::fromStdString(strOther + ".old")), QByteArray("older"));
    EXPECT_EQ(readAll(QString::fromStdString(strOther)), QByteArray("third"));
}

TEST_F(FileLogger, PlantedLinksAreMovedAsideNeverWrittenThrough)
{
    // Another user of a shared temporary folder may leave a link at the log's name or at its
    // ".old" name; the logger must never truncate or append to what the link points at.
    const QString strVictim = m_oDir.filePath(QStringLiteral("victim.txt"));
    const struct {
        const char *pszName;
        bool bLinkAtName;
        bool bLinkAtOld;
        bool bDangling;
    } kCases[] = {
        {"link at the name", true, false, false},
        {"dangling link at the name", true, false, true},
        {"link at the old name", false, true, false},
        {"links at both names", true, true, false},
    };
    int nCase = 0;
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        // The victim is written afresh for each case, so damage done in one cannot show up in the
        // next.
        QFile::remove(strVictim);
        {
            QFile oVictim(strVictim);
            ASSERT_TRUE(oVictim.open(QIODevice::WriteOnly));
            oVictim.write("precious");
        }
        // A number in the name gives each case its own log and ".old" path, clear of the links
        // left by earlier cases.
        const std::string strFile = path(("linked" + std::to_string(++nCase) + ".log").c_str());
        const QString strLog = QString::fromStdString(strFile);
        // The target "gone" is never created here. If the logger opened its file through the
        // dangling link, that file would appear, which the last check of the loop rules out.
        const QString strTarget
            = oCase.bDangling ? m_oDir.filePath(QStringLiteral("gone")) : strVictim;
        if (oCase.bLinkAtName) {
            ASSERT_TRUE(QFile::link(strTarget, strLog));
        } else {
            // An ordinary file has to stand at the log's name, otherwise there would be nothing to
            // move and the link at the ".old" name would not come into play.
            ASSERT_TRUE(QFile(strLog).open(QIODevice::WriteOnly));
        }
        if (oCase.bLinkAtOld) {
            ASSERT_TRUE(QFile::link(strVictim, strLog + QStringLiteral(".old")));
        }

        CStderrCapture oErr;
        CLogger oLogger(strFile.c_str(), 1000, &m_oLock);
        oLogger.enableOutput(gcn::ILogger::File);
        oLogger.log("new text");
        oErr.text();

        EXPECT_EQ(readAll(strVictim), QByteArray("precious"));
        // The log's name must now be a plain file holding just the new text, whichever link was
        // there before.
        EXPECT_FALSE(QFileInfo(strLog).isSymLink());
        EXPECT_EQ(readAll(strLog), QByteArray("new text"));
        EXPECT_FALSE(QFileInfo::exists(m_oDir.filePath(QStringLiteral("gone"))));
    }
}

// A text passes when its type shares a bit with the mask. Types 0 and 0x10000 have none in common
// with 0xFFFF, while 4 has. This logger also works with no lock at all.
TEST_F(FileLogger, TypeMaskEnabledFlagAndDeviceBits)
{
    const std::string strFile = path("mask.log");
    CLogger oLogger(strFile.c_str(), 1000, nullptr);
    EXPECT_EQ(oLogger.getTypeMask(), 0xFFFF);
    EXPECT_EQ(oLogger.getMaxFileSize(), 1000);
    EXPECT_TRUE(oLogger.isEnabled());
    oLogger.enableOutput(gcn::ILogger::File);
    // Asking for several devices is true only if all of them are on; here the file is on and
    // standard output is not.
    EXPECT_FALSE(oLogger.isOutputEnabled(gcn::ILogger::File | gcn::ILogger::StdOut));
    oLogger.log("zero", 0);
    oLogger.log("wide", 0x10000);
    oLogger.log("ok", 4);
    oLogger.disable();
    oLogger.log("off", 1);
    oLogger.disableOutput(gcn::ILogger::File);
    EXPECT_FALSE(oLogger.isOutputEnabled(gcn::ILogger::File));
    oLogger.enableOutput(gcn::ILogger::File); // still opens while disabled
    EXPECT_TRUE(oLogger.isOutputEnabled(gcn::ILogger::File));
    // Switching the file on again moved the earlier log aside, so the ".old" file shows everything
    // that was let through: "ok" alone.
    EXPECT_EQ(readAll(QString::fromStdString(strFile + ".old")), QByteArray("ok"));
}

TEST_F(FileLogger, MissingFolderWarnsOnceAndStandardOutputGoesOn)
{
    const std::string strFile = path("no/such/folder/x.log");
    CLogger oLogger(strFile.c_str(), 1000, &m_oLock);
    CStderrCapture oErr;
    oLogger.enableOutput(gcn::ILogger::File | gcn::ILogger::StdOut);
    oLogger.enableOutput(gcn::ILogger::File);
    const std::string strErr = oErr.text();
    // Comparing the whole captured text proves that the second attempt added no further warning.
    EXPECT_EQ(strErr,
              "\nWARNING: Not able to open log file " + strFile + ". Logging to file aborted\n");
    // The failed open clears the file bit only; standard output, requested in the same call, stays
    // on.
    EXPECT_FALSE(oLogger.isOutputEnabled(gcn::ILogger::File));
    testing::internal::CaptureStdout();
    oLogger.log("still here\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "still here\n");
}

// A receiver of msg connected directly may hand work to another thread and wait for it;
// that thread must be able to log meanwhile.
TEST_F(FileLogger, MsgReceiversMayWaitForAnotherThreadThatLogs)
{
    CQtLogger oLogger(path("msg.log").c_str(), 1u << 20, 5);
    oLogger.enableOutput(gcn::ILogger::Signal);
    // Atomic, because the receiver runs in both the owner's and the worker's thread.
    std::atomic<int> nReceived{0};
    std::promise<void> oLogged;
    std::thread oWorker;
    bool bOtherLogged = false;
    // Connected without a receiver object, the lambda runs directly in the thread that logs, while
    // log is still under way.
    QObject::connect(&oLogger, &CQtLogger::msg, [&](QString, uint, uint) {
        // The worker's own text arrives here too. It must return at once, or it would start yet
        // another thread and wait again.
        if (++nReceived > 1)
            return;
        oWorker = std::thread([&] {
            oLogger.log("from the worker\n");
            oLogged.set_value();
        });
        // If the logger held its lock while emitting msg, the worker could not finish and this
        // wait would time out. The limit turns such a deadlock into a failed check, since the
        // worker can go on once the receiver returns.
        bOtherLogged
            = oLogged.get_future().wait_for(std::chrono::milliseconds(vdsxtest::scaledMs(10000)))
              == std::future_status::ready;
    });
    oLogger.log("from the owner\n");
    oWorker.join();
    EXPECT_TRUE(bOtherLogged) << "the worker's log waited for the receiver of msg";
    EXPECT_EQ(nReceived.load(), 2);
}

TEST_F(FileLogger, EmptyNameFallsBackToTheTemporaryFolder)
{
    CLogger oLogger("", 10, nullptr);
    EXPECT_EQ(oLogger.getFileName(),
              QDir(QDir::tempPath()).filePath("_logger_default.log").toStdString());
}

namespace {

// Provides two local receivers, so that a case can see which destination got a text and how often.
class QtLoggerUdp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system choose a free port, which keeps parallel runs from colliding;
        // port() reports the one chosen.
        for (QUdpSocket &oSocket : m_aoReceivers)
            ASSERT_TRUE(oSocket.bind(QHostAddress(QHostAddress::LocalHost), 0));
    }
    ushort port(int n) const { return m_aoReceivers[n].localPort(); }
    // Datagrams that arrive within a short quiet period after the last one.
    QList<QByteArray> drain(int n, int nExpected)
    {
        QList<QByteArray> oGot;
        QUdpSocket &oSocket = m_aoReceivers[n];
        // Reading stops at one datagram more than expected, so a surplus shows up as a wrong count
        // instead of being overlooked.
        for (int nWait = 0; nWait < 100 && oGot.size() < nExpected + 1; ++nWait) {
            // Waits are long while datagrams are still due and short once they are all in. A quiet
            // wait ends the loop only when the expected number has arrived. With nothing arriving
            // and 2 expected, it gives up after 50 waits of 100 ms and 50 of 10 ms, about 5.5 s.
            if (!oSocket.waitForReadyRead(nWait < 50 && oGot.size() < nExpected ? 100 : 10))
                if (oGot.size() >= nExpected)
                    break;
            // One wake-up may stand for several datagrams, so the queue is emptied before waiting
            // again.
            while (oSocket.hasPendingDatagrams()) {
                // The buffer takes the size of the next datagram, as a smaller one would lose the
                // rest of it.
                QByteArray oData(int(oSocket.pendingDatagramSize()), '\0');
                oSocket.readDatagram(oData.data(), oData.size());
                oGot << oData;
            }
        }
        return oGot;
    }
    QUdpSocket m_aoReceivers[2];
};

} // namespace

// Destinations form a list, not a set: the second port is entered twice and gets each text twice.
TEST_F(QtLoggerUdp, EachDestinationEntryGetsTheTextAlone)
{
    CQtLogger oLogger("", 1000, 7);
    oLogger.addDestination(QStringLiteral("127.0.0.1"), port(0));
    oLogger.addDestination(QStringLiteral("127.0.0.1"), port(1));
    oLogger.addDestination(QStringLiteral("127.0.0.1"), port(1));
    // Sent before the UDP output is on, this text must not turn up in any of the counts below.
    oLogger.log("no socket yet\n");
    oLogger.enableOutput(gcn::ILogger::Udp);
    oLogger.log("line one\n");
    oLogger.log(
        QString::fromUtf8("wei\xC3\x9F \xE2\x82\xAC\n")); // the euro sign is outside Latin-1
    // Texts go out as Latin-1: the sharp s becomes the single byte 0xDF and the euro sign a
    // question mark.
    EXPECT_EQ(drain(0, 2), QList<QByteArray>({"line one\n", "wei\xDF ?\n"}));
    EXPECT_EQ(drain(1, 4),
              QList<QByteArray>({"line one\n", "line one\n", "wei\xDF ?\n", "wei\xDF ?\n"}));

    // One call removes both entries of that port, so the second receiver falls silent altogether.
    oLogger.removeDestination(QStringLiteral("127.0.0.1"), port(1));
    oLogger.log("after removal\n");
    EXPECT_EQ(drain(0, 1), QList<QByteArray>({"after removal\n"}));
    EXPECT_TRUE(drain(1, 0).isEmpty());

    oLogger.disableOutput(gcn::ILogger::Udp);
    oLogger.log("udp off\n");
    EXPECT_TRUE(drain(0, 0).isEmpty());
}

// msgToFile is emitted for all three texts, whatever the mask and the enabled flag say, whereas
// msg and UDP carry just the one that passes both.
TEST_F(QtLoggerUdp, MaskedAndDisabledTextsOnlyReachMsgToFile)
{
    CQtLogger oLogger("", 1000, 3);
    oLogger.addDestination(QStringLiteral("127.0.0.1"), port(0));
    oLogger.enableOutput(gcn::ILogger::Udp | gcn::ILogger::Signal);
    QSignalSpy oToFile(&oLogger, &CQtLogger::msgToFile);
    QSignalSpy oMsg(&oLogger, &CQtLogger::msg);
    oLogger.log("masked", 0x10000);
    oLogger.log("shown", 2);
    oLogger.disable();
    oLogger.log("disabled", 1);
    EXPECT_EQ(oToFile.count(), 3);
    ASSERT_EQ(oMsg.count(), 1);
    EXPECT_EQ(oMsg[0][0].toString(), QStringLiteral("shown"));
    // msg carries the type given to log and then the number given to the logger's constructor,
    // here 2 and 3.
    EXPECT_EQ(oMsg[0][1].toUInt(), 2u);
    EXPECT_EQ(oMsg[0][2].toUInt(), 3u);
    EXPECT_EQ(drain(0, 1), QList<QByteArray>({"shown"}));
}

TEST_F(QtLoggerUdp, ManyThreadsMayLogAtOnce)
{
    QTemporaryDir oDir;
    const QString strFile = oDir.filePath(QStringLiteral("threads.log"));
    {
        // The inner block destroys the logger before the file is read. The limit of 1048576 bytes
        // is far above the 2200 written, so no rotation can split the result.
        CQtLogger oLogger(strFile.toUtf8().constData(), 1u << 20, 1);
        oLogger.addDestination(QStringLiteral("127.0.0.1"), port(0));
        oLogger.enableOutput(gcn::ILogger::Udp | gcn::ILogger::File);
        std::vector<std::thread> aThreads;
        for (int nThread = 0; nThread < 4; ++nThread)
            aThreads.emplace_back([&oLogger] {
                for (int n = 0; n < 50; ++n)
                    oLogger.log("0123456789\n");
            });
        for (std::thread &oThread : aThreads)
            oThread.join();
        EXPECT_EQ(drain(0, 200).size(), 200);
    }
    // Four threads write 50 texts of 11 bytes each; lost or torn writes would change the total of
    // 2200.
    EXPECT_EQ(readAll(strFile).size(), 200 * 11);
}
