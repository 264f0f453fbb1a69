/*
 * Stores datagrams in the stave and water-column double buffers and checks when a new ping makes
 * the halves change places, what is refused, and what waits for a reader. The datagrams come from
 * mst() and mwc() and go in through storeCopy(), which gives false for a kept datagram; pings()
 * then reads the counters back, half B showing the ping being filled and half A the one finished
 * before it. waitsFor() uses a second thread to show that a store or a change of heads blocks on a
 * read lock. The logging tests hang appenders on process-wide log4cplus loggers, so they detach
 * them again before checking the results.
 */
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdStaveDoubleBuffer.h"
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"
#include "RtdCapturingLogger.h"
#include "RtdPingDgmBuilder.h"
#include "RtdTestUtil.h"
#include "TestEnvironment.h"
#include "ThreadState.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <log4cplus/appender.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace rtdtest;

namespace {

using EBuffer = CRtdDoubleBuffer::EBuffer;
// These name roles, not objects: a swap exchanges the two objects, so after one swap half A is the
// object called ..._B. Tests that look at getName() count swaps this way.
constexpr EBuffer A = CRtdDoubleBuffer::eBufferA;
constexpr EBuffer B = CRtdDoubleBuffer::eBufferB;

// Ping counters of the datagrams kept in head 0 of a half, oldest first.
template <typename D>
std::vector<int> pings(D &oBuffer, EBuffer e)
{
    // Held until the return, so the choice of half and the walk over its records see one state.
    // The walk ends at the first null record, and an empty half gives an empty vector.
    typename D::CReadLock oLock(oBuffer);
    std::vector<int> an;
    for (unsigned i = 0; const auto *r = oLock.getHalf(e)->getRecord(0, i); ++i)
        an.push_back(CRtdByteReader(r->getBytes(), r->getSize()).u16(26));
    return an;
}

Bytes mst(uint16_t nPing) { return buildMst(makeMstPing(64, 8, nPing)); }

// The defaults let a test vary just what decides a change of ping: the time stamp below version 2,
// the counter and the swath from version 2 on.
Bytes mwc(uint16_t nPing, uint8_t nVersion, uint32_t nSeconds = 1710504000, uint32_t nNano = 0,
          uint8_t nSwath = 0)
{
    SMwc a = makeMwcPing(2, 4, nPing, nVersion);
    a.h.nSeconds = nSeconds;
    a.h.nNanoSeconds = nNano;
    a.nSwath = nSwath;
    return buildMwc(a);
}

// Runs f on another thread and tells whether it waited for oHeld: its thread blocked while
// the caller held oHeld, and it finished once oHeld went. A thread that blocked on something
// else for a moment can only hide a fault here, never invent one.
template <typename L, typename F>
bool waitsFor(L &oHeld, F &&f)
{
    // 0 stands for "not started yet", so the state of the other thread is not looked up before it
    // has stored its id.
    std::atomic<pid_t> nTid{0};
    std::atomic<bool> bDone{false};
    std::thread oOther([&] {
        nTid = vdsxtest::threadId();
        f();
        bDone = true;
    });
    // The wait also ends when f finishes without blocking. bDone is then true and the last term
    // turns the result into false, so a call that did not wait is told from one that did.
    const bool bBlocked
        = vdsxtest::waitFor([&] { return bDone || (nTid != 0 && vdsxtest::blockedInFutex(nTid)); })
          && !bDone;
    // The lock has to go before the join: f may be waiting for it, and joining first would leave
    // both threads waiting for ever.
    oHeld.reset();
    oOther.join();
    return bBlocked && bDone;
}

// Keeps the messages logged to one log4cplus logger.
class CLogCapture : public log4cplus::Appender
{
public:
    // log4cplus wants destructorImpl() called from the derived destructor, because it calls the
    // virtual close(), which the base destructor could no longer reach in this class.
    ~CLogCapture() override { destructorImpl(); }
    void close() override {}
    std::vector<std::string> m_astrLines;

protected:
    // Keeps the bare message without a layout, so that tests can compare it with the exact text or
    // search for it in a file.
    void append(const log4cplus::spi::InternalLoggingEvent &e) override
    {
        m_astrLines.push_back(LOG4CPLUS_TSTRING_TO_STRING(e.getMessage()));
    }
};

} // namespace

TEST(StaveDoubleBuffer, AnnouncesItselfOnItsLogger)
{
    log4cplus::Logger oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("RtdStaveDoubleBuffer"));
    // The shared pointer below owns the appender; the plain pointer is for reading m_astrLines and
    // stays valid as long as oAppender does.
    auto *poCapture = new CLogCapture;
    log4cplus::SharedAppenderPtr oAppender(poCapture);
    oLogger.addAppender(oAppender);
    oLogger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
    {
        // The buffer is built and destroyed while the appender is attached, so a line logged by
        // its destructor would also break the count of two.
        CRtdStaveDoubleBuffer b(20, "PD0_STV_BUF", nullptr, 0x10);
    }
    oLogger.removeAppender(oAppender);
    ASSERT_EQ(poCapture->m_astrLines.size(), 2u);
    EXPECT_EQ(poCapture->m_astrLines[0],
              "               *********CRtdStaveDoubleBuffer started*********");
    EXPECT_EQ(poCapture->m_astrLines[1].substr(0, 15), std::string(15, ' '));
    EXPECT_NE(poCapture->m_astrLines[1].find(" The used debug level is changed by updating "
                                             "rootLogger in log4cplus_configure.ini"),
              std::string::npos)
        << poCapture->m_astrLines[1];
}

// The line that says where the log goes names the file its own line is found in, wherever
// the configuration put it: the buffer's own logger's file, or the root's that it passes its
// lines on to; none when no file takes them.
TEST(StaveDoubleBuffer, NamesTheLogFileItsLineIsWrittenTo)
{
    enum class EAt { Own, Root, RootNotPassedOn };
    const struct {
        const char *pszName;
        EAt eAt;
    } aCases[] = {
        {"file of its own logger", EAt::Own},
        {"file of the root logger", EAt::Root},
        {"root's file, lines not passed on", EAt::RootNotPassedOn},
    };
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.pszName);
        QTemporaryDir oDir;
        ASSERT_TRUE(oDir.isValid());
        const std::string strFile = oDir.filePath(QStringLiteral("station.log")).toStdString();
        log4cplus::Logger oLogger
            = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("RtdStaveDoubleBuffer"));
        log4cplus::Logger oRoot = log4cplus::Logger::getRoot();
        // A Logger is a handle: the copy refers to the same logger, and an appender added through
        // oHolder is really added to oLogger or oRoot.
        log4cplus::Logger oHolder = c.eAt == EAt::Own ? oLogger : oRoot;
        log4cplus::SharedAppenderPtr oFile(
            new log4cplus::FileAppender(LOG4CPLUS_STRING_TO_TSTRING(strFile)));
        // Message and line end alone, so that the captured line can be found unchanged in the
        // file.
        oFile->setLayout(std::make_unique<log4cplus::PatternLayout>(LOG4CPLUS_TEXT("%m%n")));
        oHolder.addAppender(oFile);
        // The root logger is shared by the whole process, so its level is kept here and put back
        // below.
        const log4cplus::LogLevel nRootLevel = oRoot.getLogLevel();
        oRoot.setLogLevel(log4cplus::INFO_LOG_LEVEL);
        oLogger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
        // With additivity off, lines of the buffer's logger stop there and do not reach the root's
        // appenders, although the root does have an open file.
        oLogger.setAdditivity(c.eAt != EAt::RootNotPassedOn);
        auto *poCapture = new CLogCapture;
        log4cplus::SharedAppenderPtr oCapture(poCapture);
        // The capture sits on the buffer's own logger and so gets the lines in all three cases,
        // whatever the additivity.
        oLogger.addAppender(oCapture);
        {
            CRtdStaveDoubleBuffer b(20, "PD0_STV_BUF", nullptr, 0x10);
        }
        // Detaching and restoring come before the first ASSERT, which would leave the function and
        // let later tests log to a file in a deleted folder. Closing the appender also makes sure
        // that its output is on disk before it is read.
        oLogger.removeAppender(oCapture);
        oHolder.removeAppender(oFile);
        oFile->close();
        oLogger.setAdditivity(true);
        oRoot.setLogLevel(nRootLevel);

        ASSERT_EQ(poCapture->m_astrLines.size(), 2u);
        const std::string &strLine = poCapture->m_astrLines[1];
        QFile oWritten(QString::fromStdString(strFile));
        ASSERT_TRUE(oWritten.open(QIODevice::ReadOnly));
        const std::string strWritten = oWritten.readAll().toStdString();
        if (c.eAt == EAt::RootNotPassedOn) {
            // The appender created the file when it was built, so it can be opened and is empty.
            EXPECT_EQ(strWritten, "");
            EXPECT_EQ(strLine.find("Logged to file"), std::string::npos) << strLine;
            EXPECT_NE(strLine.find("Not logged to a file."), std::string::npos) << strLine;
        } else {
            EXPECT_NE(strWritten.find(strLine), std::string::npos)
                << "the line is in the file it names:\n"
                << strWritten;
            // The full stop and space after the name show that the path is given whole, with
            // nothing appended.
            EXPECT_NE(strLine.find("Logged to file " + strFile + ". "), std::string::npos)
                << strLine;
        }
    }
}

// A log file that could not be opened takes no line: the line does not name it as where the
// log goes.
TEST(StaveDoubleBuffer, DoesNotNameALogFileThatIsNotOpen)
{
    QTemporaryDir oDir;
    ASSERT_TRUE(oDir.isValid());
    // The folder is missing and FileAppender does not create folders unless told to, so opening
    // fails although the appender is still attached to the logger.
    const std::string strFile
        = oDir.filePath(QStringLiteral("no-such-folder/station.log")).toStdString();
    log4cplus::Logger oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("RtdStaveDoubleBuffer"));
    log4cplus::SharedAppenderPtr oFile(
        new log4cplus::FileAppender(LOG4CPLUS_STRING_TO_TSTRING(strFile)));
    oLogger.addAppender(oFile);
    oLogger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
    auto *poCapture = new CLogCapture;
    log4cplus::SharedAppenderPtr oCapture(poCapture);
    oLogger.addAppender(oCapture);
    {
        CRtdStaveDoubleBuffer b(20, "PD0_STV_BUF", nullptr, 0x10);
    }
    oLogger.removeAppender(oCapture);
    oLogger.removeAppender(oFile);
    oFile->close();
    ASSERT_EQ(poCapture->m_astrLines.size(), 2u);
    EXPECT_EQ(poCapture->m_astrLines[1].find(strFile), std::string::npos)
        << poCapture->m_astrLines[1];
    EXPECT_FALSE(QFile::exists(QString::fromStdString(strFile)));
}

TEST(StaveDoubleBuffer, NewPingCounterSwapsAndClears)
{
    CRtdStaveDoubleBuffer b(20, "PD0_STV_BUF", nullptr, 0x10);
    EXPECT_FALSE(storeCopy(b, mst(5)));
    EXPECT_TRUE(pings(b, A).empty()) << "the first datagram does not swap";
    EXPECT_FALSE(storeCopy(b, mst(5)));
    EXPECT_EQ(pings(b, B), std::vector<int>({5, 5}));
    // Counter 6 differs from 5: the half with {5, 5} becomes A, and the other is cleared before it
    // takes the new datagram.
    EXPECT_FALSE(storeCopy(b, mst(6)));
    EXPECT_EQ(pings(b, A), std::vector<int>({5, 5}));
    EXPECT_EQ(pings(b, B), std::vector<int>({6}));
    EXPECT_EQ(b.getCounts(A), std::make_pair(2u, 0u));

    // Too short, or a ping in parts: not stored, nothing swapped.
    const Bytes d = mst(7);
    // The shortest datagram accepted here has 1080 bytes. This one has 1079, and its new counter 7
    // must not cause a swap either; the same datagram one byte longer does so below.
    EXPECT_TRUE(storeCopy(b, Bytes(d.begin(), d.begin() + 1079)));
    SMst oParts = makeMstPing(64, 8, 7);
    oParts.nNumDatagrams = 2;
    EXPECT_TRUE(storeCopy(b, buildMst(oParts)));
    EXPECT_EQ(pings(b, B), std::vector<int>({6}));
    EXPECT_FALSE(storeCopy(b, Bytes(d.begin(), d.begin() + 1080)));
    EXPECT_EQ(pings(b, A), std::vector<int>({6}));

    // The swaps came with pings 6 and 7. Each name moves with its object, so two swaps bring the
    // names back to where they began.
    CRtdStaveDoubleBuffer::CReadLock oLock(b);
    EXPECT_STREQ(oLock.getHalf(A)->getName(), "PD0_STV_BUF_A") << "the halves have swapped twice";
    EXPECT_STREQ(oLock.getHalf(B)->getName(), "PD0_STV_BUF_B");
}

TEST(StaveDoubleBuffer, LegacyPingChangeNeedsAMarkerAndACounter)
{
    CRtdStaveDoubleBuffer b(20, "PD0_STV_BUF", nullptr, 0);
    // The temporary lock lives to the end of the full expression, so the name is copied into the
    // string while the lock is still held.
    auto halfA
        = [&] { return std::string(CRtdStaveDoubleBuffer::CReadLock(b).getHalf(A)->getName()); };
    SStaveLegacy l;
    l.h.nCounter = 3;
    l.nMarker = 1;
    // The datagrams are reported as not kept, so there are no records to look at; the name of half
    // A shows whether a swap took place. Two datagrams with counter 3 leave _A there, and counter
    // 4 then brings _B.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(storeCopy(b, buildStaveLegacy(l)));
    EXPECT_EQ(halfA(), "PD0_STV_BUF_A");
    l.h.nCounter = 4;
    storeCopy(b, buildStaveLegacy(l));
    EXPECT_EQ(halfA(), "PD0_STV_BUF_B");
    // Shorter than the marker: not read at all.
    l.h.nCounter = 9;
    const Bytes oShort = buildStaveLegacy(l);
    // Counter 9 would be a new ping if it were read, and a swap would put _A back into half A.
    storeCopy(b, Bytes(oShort.begin(), oShort.begin() + 19));
    EXPECT_EQ(halfA(), "PD0_STV_BUF_B");
}

TEST(WaterColDoubleBuffer, BeforeVersionTwoTheTimeStampMarksThePing)
{
    CRtdWaterColDoubleBuffer b(150, "PD0_WCD_BUF", nullptr, 0x10);
    EXPECT_FALSE(storeCopy(b, mwc(1, 1, 1000, 5)));
    EXPECT_EQ(pings(b, B), std::vector<int>({1}));
    EXPECT_FALSE(storeCopy(b, mwc(2, 1, 1000, 5)));
    EXPECT_EQ(pings(b, B), std::vector<int>({1, 2})) << "equal time stamps fill one ping";
    EXPECT_FALSE(storeCopy(b, mwc(3, 1, 1000, 6)));
    EXPECT_EQ(pings(b, A), std::vector<int>({1, 2}));
    EXPECT_EQ(pings(b, B), std::vector<int>({3}));

    // One nanosecond apart at a current time stamp is another ping; the time is an integer.
    CRtdWaterColDoubleBuffer c(150, "PD0_WCD_BUF", nullptr, 0);
    // Held as a double, seconds of this size have steps of about 238 ns, so these two times would
    // be equal and both datagrams would land in one ping.
    storeCopy(c, mwc(1, 1, 1710504000, 123456789));
    storeCopy(c, mwc(2, 1, 1710504000, 123456790));
    EXPECT_EQ(pings(c, A), std::vector<int>({1}));
    EXPECT_EQ(pings(c, B), std::vector<int>({2}));

    // The unset time matches a time stamp of 0, so such a first datagram does not swap.
    CRtdWaterColDoubleBuffer z(150, "PD0_WCD_BUF", nullptr, 0);
    storeCopy(z, mwc(1, 0, 0, 0));
    CRtdWaterColDoubleBuffer::CReadLock oLock(z);
    EXPECT_STREQ(oLock.getHalf(B)->getName(), "PD0_WCD_BUF_B");
}

TEST(WaterColDoubleBuffer, FromVersionTwoCounterAndFirstSwathMarkThePing)
{
    CRtdWaterColDoubleBuffer b(150, "PD0_WCD_BUF", nullptr, 0x10);
    EXPECT_FALSE(storeCopy(b, mwc(10, 2, 1000)));
    EXPECT_FALSE(storeCopy(b, mwc(10, 2, 2000))) << "the time is not compared";
    EXPECT_TRUE(storeCopy(b, mwc(10, 2, 1000, 0, 1))) << "later swaths are dropped";
    // Counter 11 is new, but a later swath does not start a ping: the datagram is dropped and B
    // keeps {10, 10}. The first swath of ping 11 then makes the swap.
    EXPECT_TRUE(storeCopy(b, mwc(11, 2, 1000, 0, 1)));
    EXPECT_EQ(pings(b, B), std::vector<int>({10, 10}));
    EXPECT_FALSE(storeCopy(b, mwc(11, 2, 1000)));
    EXPECT_EQ(pings(b, A), std::vector<int>({10, 10}));
    EXPECT_EQ(pings(b, B), std::vector<int>({11}));

    // Shorter than the fixed part: not read, not stored.
    const Bytes d = mwc(12, 2);
    EXPECT_TRUE(storeCopy(b, Bytes(d.begin(), d.begin() + 47)));
    // A stave datagram is the wrong kind for this buffer, and its new counter 12 must leave the
    // halves alone.
    EXPECT_TRUE(storeCopy(b, mst(12)));
    EXPECT_EQ(pings(b, B), std::vector<int>({11}));
}

TEST(DoubleBuffer, ReadLockGivesTheHalvesAndHoldsOffTheWriter)
{
    CRtdWaterColDoubleBuffer b(150, "PD0_WCD_BUF", nullptr, 0);
    storeCopy(b, mwc(1, 2));
    storeCopy(b, mwc(2, 2));
    {
        CRtdWaterColDoubleBuffer::CReadLock oLock(b);
        EXPECT_STREQ(oLock.getBuffer(A)->getName(), "PD0_WCD_BUF_A");
        EXPECT_STREQ(oLock.getBuffer(B)->getName(), "PD0_WCD_BUF_B");
        EXPECT_EQ(oLock.getBuffer(EBuffer(2)), nullptr);
        // The lock is recursive: the reader's own thread may use the buffer inside it.
        EXPECT_TRUE(b.isDirty(A, 0x400));
    }
    // Swapping by hand clears nothing, and two swaps cancel out: ping 2 is in B again, from where
    // the store of ping 3 moves it to A.
    EXPECT_FALSE(b.swap());
    EXPECT_FALSE(b.swap());

    // The lock is on the heap so that waitsFor() can release it at a chosen moment with reset().
    // The pointer is empty afterwards and is filled again for the second check.
    auto oHeld = std::make_unique<CRtdWaterColDoubleBuffer::CReadLock>(b);
    EXPECT_TRUE(waitsFor(oHeld, [&] { storeCopy(b, mwc(3, 2)); })) << "store waits for the reader";
    EXPECT_EQ(pings(b, A), std::vector<int>({2}));

    // A change of heads rebuilds the rings only once the reader is out.
    CRtdSonarConfig oTwo;
    oTwo.m_nHeadCount = 2;
    oTwo.m_nSerial2 = 5;
    oHeld = std::make_unique<CRtdWaterColDoubleBuffer::CReadLock>(b);
    EXPECT_TRUE(waitsFor(oHeld, [&] { b.setSonarConfig(oTwo); }));
    CRtdWaterColDoubleBuffer::CReadLock oLock(b);
    EXPECT_EQ(oLock.getHalf(A)->getNumHeads(), 2u);
    EXPECT_EQ(oLock.getHalf(B)->getNumHeads(), 2u);
}

TEST(DoubleBuffer, PerHalfOperations)
{
    CRtdCapturingLogger oLog;
    CRtdWaterColDoubleBuffer b(150, "PD0_WCD_BUF", &oLog, 0x02);
    storeCopy(b, mwc(1, 2));
    storeCopy(b, mwc(1, 2));
    storeCopy(b, mwc(2, 2));
    // Ping 1 has two records in head 0, and head 1 has none with a single-head sounder; ping 2 has
    // one record so far.
    EXPECT_EQ(b.getCounts(A), std::make_pair(2u, 0u)) << "records per head";
    EXPECT_EQ(b.getCounts(B), std::make_pair(1u, 0u));
    // A value beyond the two halves gives zero counts, and false from isDirty(), instead of
    // reaching for a half that does not exist.
    EXPECT_EQ(b.getCounts(EBuffer(2)), std::make_pair(0u, 0u));
    EXPECT_TRUE(b.isDirty(A, 0x1));
    EXPECT_FALSE(b.isDirty(EBuffer(5), 0x1));
    b.clear(A);
    EXPECT_FALSE(b.isDirty(A, 0x1));
    EXPECT_EQ(b.getCounts(B), std::make_pair(1u, 0u));

    b.dump();
    EXPECT_NE(oLog.text().find("*RTD: PD0_WCD_BUF_B: Buffer"), std::string::npos)
        << "the half written last: " << oLog.text();
}
