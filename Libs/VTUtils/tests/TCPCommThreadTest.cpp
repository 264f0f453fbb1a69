// The grid-engine sender against a loopback peer made of plain sockets, so that the test
// controls when the peer reads, drops and comes back.
#include "VTUtils/TCPCommThread.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// A listener on 127.0.0.1 with a port the kernel picks; small buffers so that a stalled
// reader really stalls the sender.
class CLoopbackPeer
{
public:
    // The receive buffer is shrunk before listen() because accepted sockets take their size from
    // the listener. The zeroed port in addr lets the kernel choose one, and getsockname() reads it
    // back for connectClient().
    CLoopbackPeer()
    {
        m_nListen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int nSmall = 4096;
        ::setsockopt(m_nListen, SOL_SOCKET, SO_RCVBUF, &nSmall, sizeof nSmall);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_nListen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_nListen, 4);
        socklen_t nLen = sizeof addr;
        ::getsockname(m_nListen, reinterpret_cast<sockaddr *>(&addr), &nLen);
        m_nPort = ntohs(addr.sin_port);
    }
    // Closes the accepted end and the listener only. The client descriptor from connectClient() is
    // not kept here.
    ~CLoopbackPeer()
    {
        drop();
        ::close(m_nListen);
    }

    // Connects a client socket and accepts it; returns the client end for the sender.
    int connectClient()
    {
        // The send buffer is shrunk before connect(), so together with the small receive buffer
        // little data can hide in the kernel when nobody reads.
        const int nClient = ::socket(AF_INET, SOCK_STREAM, 0);
        const int nSmall = 4096;
        ::setsockopt(nClient, SOL_SOCKET, SO_SNDBUF, &nSmall, sizeof nSmall);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(m_nPort);
        if (::connect(nClient, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            return -1;
        // The kernel completes the handshake from the listen backlog, so connect() has already
        // returned by now and one thread can play both ends. The new descriptor overwrites
        // m_nPeer, so a test that reconnects calls drop() first.
        m_nPeer = ::accept(m_nListen, nullptr, nullptr);
        return nClient;
    }

    // Resetting to -1 makes a second call harmless, as when the destructor runs after a test has
    // already dropped the peer.
    void drop()
    {
        if (m_nPeer >= 0)
            ::close(m_nPeer);
        m_nPeer = -1;
    }

    // Reads until nBytes arrived or the time is up.
    std::string read(std::size_t nBytes, int nTimeoutMs = 10000)
    {
        std::string str;
        // On a timeout the caller gets whatever arrived so far, so a short result shows up in its
        // comparison instead of hanging the test.
        const auto end = std::chrono::steady_clock::now()
                         + std::chrono::milliseconds(vdsxtest::scaledMs(nTimeoutMs));
        char buf[65536];
        while (str.size() < nBytes && std::chrono::steady_clock::now() < end) {
            // Waiting in short slices brings the loop back to its deadline check. A bare recv() on
            // a silent peer would block past it.
            pollfd p{m_nPeer, POLLIN, 0};
            if (::poll(&p, 1, int(vdsxtest::scaledMs(50))) <= 0)
                continue;
            // Asks for a full buffer, not just the missing bytes, so the result can be longer than
            // nBytes. Zero (the other end closed) or an error ends the read early.
            const ssize_t n = ::recv(m_nPeer, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            str.append(buf, std::size_t(n));
        }
        return str;
    }

    // Bytes that arrived but were not read: once there are any, the sender has handed its
    // packet to the kernel and waits for the rest to leave.
    int unreadBytes() const
    {
        int n = 0;
        // FIONREAD counts without consuming, so polling this leaves the stall in place. Without a
        // peer, or if the call fails, the answer is 0 and a waiting test just keeps polling.
        return m_nPeer >= 0 && ::ioctl(m_nPeer, FIONREAD, &n) == 0 ? n : 0;
    }

private:
    int m_nListen = -1;
    int m_nPeer = -1;
    quint16 m_nPort = 0;
};

// Records every pause the sender takes and spends only a millisecond on it.
struct SPauseLog {
    // Guards anPauses, which the sender fills while the test reads it. fnOnPause is not covered,
    // so set it before start().
    std::mutex mutex;
    std::vector<int> anPauses;
    std::function<void(std::size_t)> fnOnPause;

    CTCPCommThread::SleepFunction function()
    {
        // Captures this, so the log has to outlive the sender; the tests declare the log first for
        // that reason.
        return [this](int nMs) {
            std::size_t nCount;
            {
                std::lock_guard<std::mutex> lock(mutex);
                anPauses.push_back(nMs);
                nCount = anPauses.size();
            }
            // Called after the lock is released, so a callback may itself use pauses() without a
            // deadlock. The count was taken under the lock and belongs to this very pause.
            if (fnOnPause)
                fnOnPause(nCount);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }
    std::vector<int> pauses()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return anPauses;
    }
};

STcpSendTiming testTiming()
{
    // Fields not set here keep their defaults, among them the 500 ms initial pause that the first
    // test expects. The idle pause of 20 differs from the retry pauses, so a log entry tells which
    // kind it was.
    STcpSendTiming t;
    t.nWriteWaitMs = 500;
    t.nIdlePauseMs = 20;
    return t;
}
} // namespace

// 262144 bytes cannot fit into the small socket buffers, so the first packet stalls until the test
// starts reading, which it does only after the third pause.
TEST(TCPCommThread, BacksOffWhileThePeerStallsAndResetsAfterSuccess)
{
    CLoopbackPeer oPeer;
    const int nFd = oPeer.connectClient();
    ASSERT_GE(nFd, 0);
    SPauseLog oLog;
    std::atomic<bool> bResume{false};
    oLog.fnOnPause = [&](std::size_t nCount) {
        if (nCount == 3)
            bResume = true;
    };
    const QByteArray abBig(1 << 18, 'a'), abSmall("next packet");

    CTCPCommThread oSender;
    oSender.setTiming(testTiming());
    oSender.setSleepFunction(oLog.function());
    oSender.setSocketDescriptor(nFd);
    std::atomic<int> nFinished{0};
    // A direct connection runs the lambda in the emitting thread, so no event loop has to deliver
    // it and the counter has to be atomic.
    QObject::connect(
        &oSender, &CTCPCommThread::finished, &oSender, [&] { ++nFinished; }, Qt::DirectConnection);
    oSender.enqueue(abBig);
    oSender.enqueue(abSmall);
    oSender.start();

    ASSERT_TRUE(vdsxtest::waitFor([&] { return bResume.load(); }, 10000));
    const std::string strGot = oPeer.read(std::size_t(abBig.size() + abSmall.size()));
    // The bytes can reach the peer before the sender has taken the packet off its queue. Stopping
    // straight after the read could catch it with the packet still counted and the pause not yet
    // reset.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oSender.queuedCount() == 0; }, 10000));
    oSender.stop();

    // Each pause is 1.75 times the one before: 500 * 1.75 = 875, and 875 * 1.75 = 1531.25, cut to
    // 1531.
    EXPECT_EQ(oLog.pauses(), (std::vector<int>{500, 875, 1531}));
    EXPECT_EQ(oSender.retryPause(), 25) << "the next packet starts from the short pause";
    EXPECT_EQ(nFinished.load(), 0) << "a slow peer is no reason to end the sender";
    // Retries waited for the rest of the packet instead of writing it again.
    ASSERT_EQ(strGot.size(), std::size_t(abBig.size() + abSmall.size()));
    EXPECT_EQ(strGot, (abBig + abSmall).toStdString());
}

// With three attempts to a pass, seven pauses reach beyond two passes before the peer reads
// anything. The packet must survive that without being dropped or started again from its first
// byte.
TEST(TCPCommThread, PacketOutlivesItsAttemptsAndThePauseIsCapped)
{
    CLoopbackPeer oPeer;
    SPauseLog oLog;
    std::atomic<bool> bResume{false};
    oLog.fnOnPause = [&](std::size_t nCount) {
        if (nCount == 7)
            bResume = true;
    };
    STcpSendTiming t = testTiming();
    t.nWriteWaitMs = 30;
    t.nMaxAttempts = 3;
    // Close enough to the cap that one step reaches it: 300000 * 1.75 = 525000, which is held at
    // 500000.
    t.nInitialPauseMs = 300000;
    const QByteArray abBig(1 << 20, 'b');
    CTCPCommThread oSender;
    oSender.setTiming(t);
    oSender.setSleepFunction(oLog.function());
    oSender.setSocketDescriptor(oPeer.connectClient());
    oSender.enqueue(abBig);
    oSender.start();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return bResume.load(); }, 10000));
    const std::string strGot = oPeer.read(std::size_t(abBig.size()));
    // The read above stops once the expected size is there, so a repeated packet could still be on
    // its way. This waits a little longer for such bytes.
    EXPECT_EQ(oPeer.read(1, 200), "") << "nothing written twice";
    oSender.stop();
    const std::vector<int> anPauses = oLog.pauses();
    // A minimum, not an exact count: the sender may pause again while the peer is still catching
    // up. It is an ASSERT because the next line indexes the vector.
    ASSERT_GE(anPauses.size(), 7u);
    EXPECT_EQ(anPauses[0], 300000);
    for (std::size_t i = 1; i < anPauses.size(); ++i)
        EXPECT_EQ(anPauses[i], 500000) << i;
    EXPECT_EQ(strGot, abBig.toStdString()) << "sent once, whole, across several passes";
    EXPECT_EQ(oSender.queuedCount(), 0);
}

// Unlike a slow peer, a closed one does raise finished(), yet the sender goes on running and picks
// up a new descriptor without another start().
TEST(TCPCommThread, PeerDropsAndComesBackWithoutLosingThePacket)
{
    CLoopbackPeer oPeer;
    SPauseLog oLog;
    CTCPCommThread oSender;
    oSender.setTiming(testTiming());
    oSender.setSleepFunction(oLog.function());
    oSender.setSocketDescriptor(oPeer.connectClient());
    std::atomic<int> nFinished{0};
    QObject::connect(
        &oSender, &CTCPCommThread::finished, &oSender, [&] { ++nFinished; }, Qt::DirectConnection);
    oSender.start();

    oSender.enqueue("first");
    EXPECT_EQ(oPeer.read(5), "first");
    oPeer.drop();
    oSender.enqueue("second");
    // The sender notices the drop, keeps the packet and waits paced for a new socket.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return nFinished.load() > 0; }, 5000));
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] {
            const auto a = oLog.pauses();
            // 20 is the idle pause from testTiming(). Seeing it twice shows the sender looping at
            // that pace, not pausing once and giving up.
            return std::count(a.begin(), a.end(), 20) >= 2;
        },
        5000));
    EXPECT_EQ(oSender.queuedCount(), 1);

    oSender.setSocketDescriptor(oPeer.connectClient());
    // The packet must arrive whole on the new connection, whatever became of the attempt on the
    // old one.
    EXPECT_EQ(oPeer.read(6), "second");
    EXPECT_TRUE(vdsxtest::waitFor([&] { return oSender.queuedCount() == 0; }, 5000));
    oSender.stop();
}

// With no descriptor there is nothing to write, so every pause has to be the idle one and the
// retry back-off must stay out of it.
TEST(TCPCommThread, WithoutSocketPacketsStayAndTheLoopIsPaced)
{
    SPauseLog oLog;
    CTCPCommThread oSender;
    oSender.setTiming(testTiming());
    oSender.setSleepFunction(oLog.function());
    oSender.enqueue("a");
    oSender.enqueue("b");
    oSender.start();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oLog.pauses().size() >= 3; }, 5000));
    oSender.stop();
    EXPECT_EQ(oSender.queuedCount(), 2);
    for (int n : oLog.pauses())
        EXPECT_EQ(n, 20);
}

TEST(TCPCommThread, StopDuringAPauseKeepsThePacket)
{
    CLoopbackPeer oPeer;
    STcpSendTiming t = testTiming();
    t.nWriteWaitMs = 50;
    t.nInitialPauseMs = 60000; // only stop() can end this pause early
    // No sleep function is installed: the log's replacement returns after a millisecond, while
    // this test needs the sender's own long pause for stop() to cut short.
    CTCPCommThread oSender;
    oSender.setTiming(t);
    oSender.setSocketDescriptor(oPeer.connectClient());
    oSender.enqueue(QByteArray(1 << 20, 'x'));
    oSender.start();
    // The first attempt is under way against the stalled peer; its short write wait fails.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oPeer.unreadBytes() > 0; }, 5000));
    oSender.stop();
    EXPECT_EQ(oSender.queuedCount(), 1);
    // One growth step would have made it 105000.
    EXPECT_EQ(oSender.retryPause(), 60000) << "the pause grows only after it was taken in full";
}

TEST(TCPCommThread, StopDuringAWriteWaitDoesNotWaitItOut)
{
    CLoopbackPeer oPeer;
    STcpSendTiming t = testTiming();
    t.nWriteWaitMs = 120000; // only stop() can end this wait early
    CTCPCommThread oSender;
    oSender.setTiming(t);
    oSender.setSocketDescriptor(oPeer.connectClient());
    oSender.enqueue(QByteArray(1 << 20, 'x'));
    oSender.start();
    // The peer never reads: the sender is inside the write wait.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oPeer.unreadBytes() > 0; }, 5000));
    const auto start = std::chrono::steady_clock::now();
    oSender.stop();
    // Half of the write wait: a stop() that sat the wait out would fail, while a slow machine
    // still has plenty of room.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(oSender.queuedCount(), 1);
}

// oB never gets a timing, so it must show the default of 500. A pause shared between the objects
// would show 123 here.
TEST(TCPCommThread, EachSenderKeepsItsOwnPause)
{
    CTCPCommThread oA, oB;
    STcpSendTiming t;
    t.nInitialPauseMs = 123;
    oA.setTiming(t);
    EXPECT_EQ(oA.retryPause(), 123);
    EXPECT_EQ(oB.retryPause(), 500);
}
