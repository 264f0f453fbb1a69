/*
 * Tests the way of a datagram from a loopback socket to the owner of a socket thread. Bytes arrive
 * over UDP or TCP, are classified by their first bytes, and are posted to the owner under the
 * signal id found; what is too short or unknown is counted and dropped. The queue tests cover the
 * byte cap, the order of datagrams, and the end markers by which a consumer is told to finish.
 * Receiving runs on other threads, so the tests wait with a time limit for a recorded signal,
 * state or counter before they assert.
 */
#include "PingBytes.h"
#include "PingTestUtil.h"

#include "QtPingDisplay/PingDgmClassifier.h"
#include "QtPingDisplay/PingDgmQueue.h"
#include "QtPingDisplay/QtSocketInterface.h"
#include "QtPingDisplay/boostUdp.h"
#include "RtdDgmBuilder.h"
#include "RtdPingDgmBuilder.h"
#include "VTUtils/HlmIoThread.h"
#include "VTUtils/HlmTcpServer.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace rtdtest;
using pingtest::CRecordingOwner;

namespace {

// Gives a condition that another thread fulfils up to 4000 ms, so a missing event fails the test
// instead of hanging it.
template <typename P>
bool vdsxtest_wait(P p)
{
    return vdsxtest::waitFor(p, 4000);
}

// Builds a zero-filled datagram with its length in bytes 0 to 3, in host byte order, and the tag
// in bytes 4 to 7. The length counts the whole datagram, itself included, so it also serves as the
// header of a TCP stream. nLen must be at least 8.
Bytes tagged(const char *szTag, size_t nLen = 40)
{
    Bytes b(nLen, 0);
    const uint32_t n = uint32_t(nLen);
    std::memcpy(b.data(), &n, 4);
    std::memcpy(b.data() + 4, szTag, 4);
    return b;
}

// Builds a legacy frame: 0x02 first, then the type, then zeros. The classifier returns the type
// byte as the id. nLen must be at least 2.
Bytes legacyFrame(uint8_t nType, size_t nLen = 20)
{
    Bytes b(nLen, 0);
    b[0] = 0x02;
    b[1] = nType;
    return b;
}

// A TCP listener for the water-column tests, accepting with a bounded wait.
class CTcpListener
{
public:
    CTcpListener() : m_nListen(::socket(AF_INET, SOCK_STREAM, 0))
    {
        int one = 1;
        ::setsockopt(m_nListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        // The port is left at zero, so the system picks a free one at bind; getsockname() then
        // reads it back for port().
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_nListen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_nListen, 4);
        socklen_t n = sizeof a;
        ::getsockname(m_nListen, reinterpret_cast<sockaddr *>(&a), &n);
        m_nPort = ntohs(a.sin_port);
    }
    ~CTcpListener()
    {
        closePeer();
        ::close(m_nListen);
    }
    uint16_t port() const { return m_nPort; }
    // Waits for a connection before it touches the old peer, so a timeout leaves the former
    // connection as it was. On success the listener holds one peer at a time.
    bool accept(int nTimeoutMs = 4000)
    {
        pollfd p{m_nListen, POLLIN, 0};
        // A timeout gives 0 and an error -1; both count as no connection.
        if (::poll(&p, 1, nTimeoutMs) != 1)
            return false;
        closePeer();
        m_nPeer = ::accept(m_nListen, nullptr, nullptr);
        return m_nPeer >= 0;
    }
    // MSG_NOSIGNAL matters because the client may have closed already: without it the write would
    // raise SIGPIPE and end the whole test program.
    void send(const void *p, size_t n) { ::send(m_nPeer, p, n, MSG_NOSIGNAL); }
    // True once the client closed its end (a read gives end of stream).
    // A peer that closes with our bytes still unread resets the connection instead of
    // closing it cleanly; which of the two happens depends on how far it read, and both are
    // the close asked about. Bytes the peer sends meanwhile are skipped.
    bool waitPeerClosed(int nTimeoutMs = 4000)
    {
        // The deadline is fixed once. Each round polls only for the time left, so a peer that
        // keeps sending cannot stretch the wait.
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
        for (;;) {
            const auto nLeft = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   tEnd - std::chrono::steady_clock::now())
                                   .count();
            pollfd p{m_nPeer, POLLIN, 0};
            if (nLeft <= 0 || ::poll(&p, 1, int(nLeft)) != 1)
                return false;
            char ac[256];
            const ssize_t n = ::recv(m_nPeer, ac, sizeof ac, 0);
            if (n == 0 || (n < 0 && errno == ECONNRESET))
                return true;
            // An interrupted read goes round again; any other error is not the close asked about.
            if (n < 0 && errno != EINTR)
                return false;
        }
    }

    void closePeer()
    {
        if (m_nPeer >= 0)
            ::close(m_nPeer);
        // Back to -1, so that a second call, such as the destructor's after a test closed the peer
        // itself, does not close a descriptor number that is already in use elsewhere.
        m_nPeer = -1;
    }

private:
    int m_nListen;
    int m_nPeer = -1;
    uint16_t m_nPort = 0;
};

} // namespace

TEST(PingClassifier, TableOfDatagrams)
{
    // An nId of 0 stands for a datagram that must not be posted.
    struct SCase {
        const char *szName;
        Bytes oDgm;
        int nId;
    } aCases[] = {
        {"legacy type 0 is dropped", legacyFrame(0), 0},
        {"0x02 first makes a legacy frame even with # at 4",
         [] {
             Bytes b = legacyFrame(0x50);
             b[4] = '#';
             return b;
         }(),
         0x50},
        {"#SPO", tagged("#SPO"), 52017},
        {"#SVP", tagged("#SVP"), 52018},
        {"#IIP", tagged("#IIP"), 52020},
        {"#MPD", tagged("#MPD"), 52021},
        {"#SKM", tagged("#SKM"), 52022},
        {"#MWC", tagged("#MWC"), 52023},
        {"#MST", tagged("#MST"), 52024},
        {"#MSC", tagged("#MSC"), 52030},
        {"#IPU is not a kind here", tagged("#IPU"), 0},
        {"#MSX", tagged("#MSX"), 0},
        {"#SPX", tagged("#SPX"), 0},
        {"no # at 4", tagged("XMPD"), 0},
        {"nine bytes that look like the end marker", Bytes(9, '#'), 0},
        {"legacy frame of 15 bytes is too short", legacyFrame(0x50, 15), 0},
        {"legacy frame of 16 bytes is enough", legacyFrame(0x50, 16), 0x50},
        {"tagged datagram of 27 bytes is too short", tagged("#MPD", 27), 0},
        {"tagged datagram of 28 bytes is enough", tagged("#MPD", 28), 52021},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        // Each row runs twice: through the classifier alone, then through the socket's receive
        // callback, which must come to the same id.
        EXPECT_EQ(classifyPingDgm(c.oDgm.data(), c.oDgm.size()).nId, c.nId);

        CRecordingOwner oOwner;
        // The thread is never started. The callback is called directly, so what it posts can be
        // read right after it returns.
        CSocketInterf oSocket(&oOwner, "", 0, "localhost", 0, 0, 0, nullptr);
        oSocket.recvCallbackFunc(c.oDgm.data(), c.oDgm.size());
        const auto a = oOwner.posted();
        ASSERT_EQ(a.size(), c.nId ? 1u : 0u);
        if (c.nId) {
            EXPECT_EQ(a[0].nId, c.nId);
            EXPECT_EQ(a[0].oBytes, str(c.oDgm)) << "the payload is the whole datagram";
            EXPECT_EQ(a[0].pContext, static_cast<CFsmBase *>(&oSocket));
        }
    }
}

TEST(PingClassifier, ShortDatagramsAreCounted)
{
    CRecordingOwner oOwner;
    CSocketInterf oSocket(&oOwner, "", 0, "localhost", 0, 0, 0, nullptr);
    // The first two miss their minimum by one byte (16 for legacy, 28 for tagged) and count as
    // short. The third is long enough at 40 bytes, but its tag has no id, so it counts as unknown.
    const Bytes a = legacyFrame(0x50, 15), b = tagged("#MPD", 27), c = tagged("#IPU");
    oSocket.recvCallbackFunc(a.data(), a.size());
    oSocket.recvCallbackFunc(b.data(), b.size());
    oSocket.recvCallbackFunc(c.data(), c.size());
    EXPECT_EQ(oSocket.shortCount(), 2u);
    EXPECT_EQ(oSocket.unknownCount(), 1u);
}

// Checks how mode and address give host and port. Mode 0 takes the port as written, 5000, and mode
// 1 the next one, 5001. Modes 2, 10 and 100 have a port of their own. A port that is missing in
// mode 0 or unreadable in mode 1 gives 0, not 1. An empty address turns mode 0 into -1, while the
// unknown mode 7 stays but leaves host and port empty.
TEST(SocketInterf, WaterColumnSourceByMode)
{
    struct SCase {
        int nMode;
        const char *szAddress;
        int nExpectedMode;
        const char *szHost;
        uint16_t nPort;
    } aCases[] = {
        {0, "10.0.0.5:5000", 0, "10.0.0.5", 5000},
        {1, "10.0.0.5:5000", 1, "10.0.0.5", 5001},
        {2, "10.0.0.5", 2, "10.0.0.5", 13131},
        {10, "10.0.0.5", 10, "10.0.0.5", 13132},
        {100, "127.0.0.1", 100, "127.0.0.1", 16801},
        {0, "10.0.0.5", 0, "10.0.0.5", 0},
        {1, "10.0.0.5:x", 1, "10.0.0.5", 0},
        {0, "", -1, "", 0},
        {7, "10.0.0.5:5000", 7, "", 0},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(std::to_string(c.nMode) + " " + c.szAddress);
        CSocketInterf oSocket(nullptr, "", 0, "localhost", 0, 0, 0, nullptr);
        oSocket.setWcSource(c.nMode, c.szAddress);
        EXPECT_EQ(oSocket.wcMode(), c.nExpectedMode);
        EXPECT_EQ(oSocket.wcHost(), QByteArray(c.szHost));
        EXPECT_EQ(oSocket.wcPort(), c.nPort);
    }
}

TEST(SocketInterf, ReceivesEveryKindOverUdp)
{
    CRecordingOwner oOwner;
    const uint16_t nPort = pingtest::freePort();
    CSocketInterf oSocket(&oOwner, "", nPort, "localhost", 0, 0, 0, nullptr);
    oSocket.start();
    ASSERT_TRUE(oSocket.waitOpened(4000));
    ASSERT_TRUE(oSocket.hasMainServer());
    EXPECT_GT(oSocket.grantedReceiveBuffer(), 0);

    pingtest::CUdpSender oSender;
    std::vector<Bytes> aSent;
    oSender.send(nPort, std::string(9, '#')); // not the end marker: dropped as short, no end
    for (const SDgmKind &k : dgmKinds()) {
        aSent.push_back(k.pfnTypical());
        oSender.send(nPort, aSent.back());
    }
    // Some kinds in the list may have no id and are never posted, so the number to wait for is
    // worked out with the classifier itself.
    size_t nExpected = 0;
    for (const Bytes &b : aSent)
        nExpected += classifyPingDgm(b.data(), b.size()).nId ? 1 : 0;
    ASSERT_TRUE(oOwner.waitFor(nExpected));
    size_t i = 0;
    for (const auto &p : oOwner.posted()) {
        // Steps over the sent datagrams that are not posted, so both sequences stay aligned and
        // the order is checked along with the bytes.
        while (classifyPingDgm(aSent[i].data(), aSent[i].size()).nId == 0)
            ++i;
        EXPECT_EQ(p.oBytes, str(aSent[i])) << "kind " << dgmKinds()[i].szName;
        ++i;
    }
    // Only the nine '#' bytes sent first are short.
    EXPECT_EQ(oSocket.shortCount(), 1u);
    EXPECT_TRUE(oSocket.stop(true, 5000));
    EXPECT_EQ(oSocket.runningConsumers(), 0);
}

// More datagrams than one receive call and one handler turn take, of every kind and size,
// sent before the receiver looks: each arrives once, whole and in the order sent.
TEST(SocketInterf, ABurstLongerThanABatchArrivesWholeAndInOrder)
{
    CRecordingOwner oOwner;
    const uint16_t nPort = pingtest::freePort();
    CSocketInterf oSocket(&oOwner, "", nPort, "localhost", 0, 0, 0, nullptr);
    oSocket.start();
    ASSERT_TRUE(oSocket.waitOpened(4000));

    std::vector<Bytes> aKinds;
    for (const SDgmKind &k : dgmKinds()) {
        // Kinds without an id are left out here, so sent and posted datagrams can be compared
        // index by index.
        Bytes b = k.pfnTypical();
        if (classifyPingDgm(b.data(), b.size()).nId != 0)
            aKinds.push_back(std::move(b));
    }
    for (Bytes &b : buildMwcParts(makeMwcPing(512, 120, 1), 2))
        aKinds.push_back(std::move(b)); // parts near the largest datagram
    ASSERT_GT(aKinds.size(), 3u);
    pingtest::CUdpSender oSender;
    std::vector<Bytes> aSent;
    for (size_t i = 0; i < 300; ++i) {
        // Cycling through the kinds puts datagrams of different kinds and lengths next to each
        // other, so a swap, a lost one or a wrong length shows up as a mismatch at its index.
        aSent.push_back(aKinds[i % aKinds.size()]);
        oSender.send(nPort, aSent.back());
    }
    ASSERT_TRUE(oOwner.waitFor(aSent.size()));
    const auto aPosted = oOwner.posted();
    // waitFor() only shows that enough arrived; the exact count also rules out duplicates.
    ASSERT_EQ(aPosted.size(), aSent.size());
    for (size_t i = 0; i < aSent.size(); ++i)
        ASSERT_EQ(aPosted[i].oBytes, str(aSent[i])) << "datagram " << i;
    EXPECT_TRUE(oSocket.stop(true, 5000));
}

TEST(SocketInterf, OutgoingSignalsGoToTheSendPort)
{
    const uint16_t nSendPort = pingtest::freePort();
    // Bound before the sentence is posted, since UDP keeps nothing for a port nobody listens on.
    pingtest::CUdpReceiver oReceiver(nSendPort);
    CSocketInterf oSocket(nullptr, "", pingtest::freePort(), "localhost", nSendPort, 0, 0, nullptr);
    oSocket.start();
    ASSERT_TRUE(oSocket.waitOpened(4000));
    const char acSentence[] = "$PQDSX,1\r\n";
    // The length leaves out the closing zero of the literal: 10 bytes go out, and the receiver
    // must see exactly those.
    oSocket.post(new CFsmSignal(50027, acSentence, int(sizeof acSentence - 1), true), true);
    EXPECT_EQ(oReceiver.receive(), std::string(acSentence));
}

namespace {

// Starts a socket thread whose water column comes over TCP from the port; true once open.
bool startWithWcTcp(CSocketInterf &oSocket, uint16_t nWcPort)
{
    SPingInputPorts oPorts;
    oPorts.nWcTcpPort = nWcPort;
    // setWcSource() settles host and port at once, as the table of modes shows, so the listener's
    // port is put in before it. Mode 2 then uses that port in place of 13131, and start() comes
    // last.
    oSocket.setPorts(oPorts);
    oSocket.setWcSource(2, "127.0.0.1");
    oSocket.start();
    return oSocket.waitOpened(4000);
}

} // namespace

// The stream has no marks between datagrams other than the length field. After an illegal length
// the next boundary is unknown, so the client must close and start afresh on a new connection
// rather than read on.
TEST(SocketInterf, WaterColumnTcpIllegalHeaderThenReconnect)
{
    CTcpListener oServer;
    CRecordingOwner oOwner;
    pingtest::CLogCapture oLog("asioTCP");
    CSocketInterf oSocket(&oOwner, "", pingtest::freePort(), "localhost", 0, 0, 0, nullptr);
    ASSERT_TRUE(startWithWcTcp(oSocket, oServer.port()));
    ASSERT_TRUE(oServer.accept());

    const Bytes mwc = buildMwc(makeMwcPing(4, 16));
    oServer.send(mwc.data(), mwc.size());
    ASSERT_TRUE(oOwner.waitFor(1));
    EXPECT_EQ(oOwner.posted()[0].nId, 52023);
    EXPECT_EQ(oOwner.posted()[0].oBytes, str(mwc));
    // In these tests 3 is the state while the connection stands and 0 the state after it is
    // closed.
    EXPECT_TRUE(vdsxtest_wait([&] { return oSocket.tcpState() == 3; }));

    // One length too small to cover even its own field, one too large to be accepted.
    for (uint32_t nBad : {0u, 600000u}) {
        SCOPED_TRACE(nBad);
        oServer.send(&nBad, 4);
        oServer.send(mwc.data(), mwc.size()); // must not be read as a header and a body
        EXPECT_TRUE(oServer.waitPeerClosed()) << "the stream lost its boundaries: closed";
        EXPECT_TRUE(vdsxtest_wait([&] { return oSocket.tcpState() == 0; }));
        EXPECT_TRUE(oLog.contains("Illegal header length: " + std::to_string(int(nBad))));
        Q_EMIT oSocket.connectTcp(); // the manager's polling asks again
        ASSERT_TRUE(oServer.accept());
        // A good datagram on the new connection shows that nothing of the broken stream is left
        // over.
        oServer.send(mwc.data(), mwc.size());
    }
    // One datagram before the loop and one after each of the two reconnects make 3. The two sent
    // right behind an illegal length must not be among them.
    ASSERT_TRUE(oOwner.waitFor(3));
    EXPECT_EQ(oOwner.posted().size(), 3u);

    const Bytes notTagged = legacyFrame(0x50, 24);
    Bytes framed = notTagged;
    const uint32_t n = uint32_t(framed.size());
    // Overwrites the first four bytes, the 0x02 included, with the length 24. The header is then
    // legal and the whole body is read, but there is no '#' at byte 4.
    std::memcpy(framed.data(), &n, 4);
    oServer.send(framed.data(), framed.size());
    EXPECT_TRUE(vdsxtest_wait([&] { return oLog.contains("Invalid datagram: # not found"); }));
}

TEST(SocketInterf, WaterColumnTcpLossLogsTheReadItCut)
{
    CTcpListener oServer;
    CRecordingOwner oOwner;
    CSocketInterf oSocket(&oOwner, "", pingtest::freePort(), "localhost", 0, 0, 0, nullptr);
    ASSERT_TRUE(startWithWcTcp(oSocket, oServer.port()));

    const Bytes mwc = buildMwc(makeMwcPing(4, 16));
    struct Case {
        const char *szName;
        std::size_t nBytes; // of the datagram, before the server closes
        const char *szLine;
    };
    // The length field takes 4 bytes, so a close after 0 or 2 bytes cuts the header read. With 40
    // bytes the length is complete and 36 bytes of the body are in, so the close cuts the body
    // read.
    const Case aCases[] = {{"between datagrams", 0, "Read header error"},
                           {"inside a length field", 2, "Read header error"},
                           {"inside a datagram", 40, "Read body error"}};
    for (const Case &c : aCases) {
        SCOPED_TRACE(c.szName);
        // The previous round ended with the connection closed, so a new one has to be asked for.
        Q_EMIT oSocket.connectTcp();
        ASSERT_TRUE(oServer.accept());
        ASSERT_TRUE(vdsxtest_wait([&] { return oSocket.tcpState() == 3; }));
        pingtest::CLogCapture oLog("asioTCP"); // this connection's lines only
        if (c.nBytes > 0)
            oServer.send(mwc.data(), c.nBytes);
        oServer.closePeer();
        EXPECT_TRUE(vdsxtest_wait([&] { return oSocket.tcpState() == 0; }));
        EXPECT_TRUE(vdsxtest_wait([&] { return oLog.contains(c.szLine); }));
        // Looks for the other of the two messages: one loss must not be logged as both a header
        // and a body error.
        EXPECT_EQ(oLog.contains(std::string(c.szLine) == "Read body error" ? "Read header error"
                                                                           : "Read body error"),
                  false);
    }
}

// The pause asked for follows every datagram, also when one read brings many of them: the
// last of a burst arrives no sooner than one pause per datagram before it.
TEST(TcpClient, DelayFollowsEveryDatagramOfOneRead)
{
    constexpr int kDelayMs = 100;
    constexpr int kDatagrams = 6;
    CTcpListener oServer;
    // Queue number 3 is none: the datagrams are counted, and no later test finds them queued.
    tcp_client oClient(pingIoContext(), "127.0.0.1", oServer.port(), 3, kDelayMs);
    ASSERT_TRUE(oServer.accept());
    // Waits until the connection stands, so the time taken below does not include connecting.
    ASSERT_TRUE(vdsxtest_wait([&] { return oClient.state() == tcp_client::Connected; }));

    Bytes burst;
    for (int i = 0; i < kDatagrams; ++i) {
        // Six datagrams of 40 bytes are joined into 240 bytes and sent with one call, so one read
        // can bring them all.
        const Bytes d = tagged("#MWC", 40);
        burst.insert(burst.end(), d.begin(), d.end());
    }
    // Taken before the send, so the measured time can only be too long, never too short, and a
    // slow machine cannot break the lower bound.
    const auto t0 = std::chrono::steady_clock::now();
    oServer.send(burst.data(), burst.size());
    ASSERT_TRUE(
        vdsxtest_wait([&] { return oClient.receivedCount() == std::uint64_t(kDatagrams); }));
    const auto nElapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - t0)
                                .count();
    // Five pauses lie before the sixth datagram, which makes at least 500 ms. A single pause for
    // the whole read would give about 100 ms.
    EXPECT_GE(nElapsedMs, (kDatagrams - 1) * kDelayMs);
    oClient.close();
}

TEST(SocketInterf, MstOverTheLengthPrefixedClient)
{
    // The socket takes its MST stream from the port two above its own, so both numbers have to be
    // free.
    const uint16_t nPort = pingtest::freePortWithMstPort();
    ASSERT_NE(nPort, 0);
    qv::hlmsocktcp::io_thread oIo;
    qv::hlmsocktcp::server oServer(oIo.context());
    // Written by the callback on the server's thread and read by the test, hence atomic.
    std::atomic<size_t> nPeers{0};
    oServer.setClientListCallback([&](const std::vector<std::string> &a) { nPeers = a.size(); });
    oServer.start("127.0.0.1:" + std::to_string(nPort + 2));
    oIo.start();
    // The server must be listening before the socket thread starts, so that its first attempt to
    // connect finds it.
    ASSERT_TRUE(vdsxtest_wait([&] { return oServer.localPort() != 0; }));

    CRecordingOwner oOwner;
    CSocketInterf oSocket(&oOwner, "127.0.0.1", nPort, "localhost", 0, 0, 0, nullptr);
    oSocket.start();
    ASSERT_TRUE(oSocket.waitOpened(4000));
    // A write reaches only the clients connected at that moment, so the peer has to be there
    // first.
    ASSERT_TRUE(vdsxtest_wait([&] { return nPeers.load() == 1; }));
    const Bytes mst = buildMst(makeMstPing(8, 4));
    oServer.write(str(mst));
    ASSERT_TRUE(oOwner.waitFor(1));
    EXPECT_EQ(oOwner.posted()[0].nId, 52024);
    EXPECT_EQ(oOwner.posted()[0].oBytes, str(mst));
    EXPECT_TRUE(oSocket.stop());
    oServer.stop();
}

// A batch is taken as pushes one by one would take it: in order, each datagram over the cap
// dropped and counted alone; a batch pop stops after an end marker, which may belong to
// another consumer.
TEST(PingDgmQueue, BatchesKeepOrderCapAndMarkers)
{
    CPingDgmQueue oQueue;
    oQueue.setMaxBytes(1000);
    // With a cap of 1000 the queue holds 400, refuses 700 (it would make 1100), then takes 300,
    // 200 and 100 to stand at exactly 1000, and refuses 50. Reaching the cap is allowed, passing
    // it is not.
    const size_t aSizes[] = {400, 700, 300, 200, 100, 50};
    CPingDgmQueue::SItem aIn[6];
    for (size_t i = 0; i < 6; ++i) {
        const std::string s(aSizes[i], char('a' + i));
        aIn[i].pDgm = copyPingDgm(s.data(), s.size());
        aIn[i].nLen = s.size();
    }
    EXPECT_EQ(oQueue.pushBatch(aIn, 6), 4u); // 700 does not fit after 400, nor 50 at the end
    EXPECT_EQ(oQueue.droppedCount(), 2u);
    EXPECT_EQ(oQueue.queuedBytes(), 1000u);
    int nOther = 0;
    // The marker goes in behind the four datagrams although the cap is reached.
    oQueue.pushMarker(&nOther);

    CPingDgmQueue::SItem aOut[8];
    ASSERT_EQ(oQueue.popBatch(aOut, 2), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(aOut[0].pDgm.get()), aOut[0].nLen),
              std::string(400, 'a'));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(aOut[1].pDgm.get()), aOut[1].nLen),
              std::string(300, 'c'));
    // Taking out 400 and 300 leaves 300 bytes, so two more fit. They queue up behind the marker.
    EXPECT_TRUE(oQueue.pushCopy("zz", 2)) << "room again";
    // There are eight slots and four entries, but the pop ends with the marker and leaves "zz" for
    // the next call.
    ASSERT_EQ(oQueue.popBatch(aOut, 8), 3u) << "up to and including the marker";
    EXPECT_EQ(aOut[0].nLen, 200u);
    EXPECT_EQ(aOut[1].nLen, 100u);
    EXPECT_EQ(aOut[2].pDgm, nullptr);
    EXPECT_EQ(aOut[2].pMarkerOwner, &nOther);
    ASSERT_EQ(oQueue.popBatch(aOut, 8), 1u);
    EXPECT_EQ(aOut[0].nLen, 2u);
    EXPECT_EQ(oQueue.queuedBytes(), 0u);
    // The four accepted from the batch and "zz" make 5; neither the marker nor the refused ones
    // are counted.
    EXPECT_EQ(oQueue.pushedCount(), 5u);
}

TEST(PingDgmQueue, OverflowDropsAndCountsWithoutWaiting)
{
    CPingDgmQueue oQueue;
    oQueue.setMaxBytes(1000);
    int nAccepted = 0;
    for (int i = 0; i < 30; ++i)
        nAccepted += oQueue.pushCopy(std::string(100, 'x').data(), 100) ? 1 : 0;
    // Ten datagrams of 100 bytes reach the cap of 1000. The other twenty are refused at once, with
    // no consumer there to make room.
    EXPECT_EQ(nAccepted, 10);
    EXPECT_EQ(oQueue.droppedCount(), 20u);
    EXPECT_EQ(oQueue.queuedBytes(), 1000u);
    CPingDgmQueue::SItem oItem;
    ASSERT_TRUE(oQueue.tryPop(oItem, 100));
    EXPECT_EQ(oQueue.queuedBytes(), 900u);
    EXPECT_TRUE(oQueue.pushCopy(std::string(100, 'y').data(), 100)) << "room again";
    int nOwner = 0;
    oQueue.pushMarker(&nOwner); // markers pass a full queue
    // Nine of the first datagrams and the later one come out before the marker, which keeps its
    // place at the end.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(oQueue.tryPop(oItem, 100));
    ASSERT_TRUE(oQueue.tryPop(oItem, 100));
    EXPECT_EQ(oItem.pDgm, nullptr);
    EXPECT_EQ(oItem.pMarkerOwner, &nOwner);
}

// Consumers of two socket threads may share a queue. While one is busy with a datagram, the
// other, asleep, must still be woken for its end marker, which only it may take; otherwise it
// never ends and its socket thread hangs on destruction.
TEST(PingDgmQueue, ASleepingConsumerIsWokenForItsMarkerWhileAnotherIsBusy)
{
    CPingDgmQueue oQueue;
    std::mutex oGateMutex;
    std::condition_variable oGate;
    bool bOpen = false;
    // Holds the index of the consumer that took the datagram; -1 means neither has it yet.
    std::atomic<int> nBusy{-1};
    std::atomic<bool> abEnded[2] = {{false}, {false}};
    int aOwners[2] = {0, 1};
    // Each consumer stays at the gate while it has a datagram, ends at its own marker and puts
    // back a marker meant for the other.
    auto fnConsume = [&](int nMe) {
        CPingDgmQueue::SItem aItems[8];
        for (bool bEnd = false; !bEnd;) {
            const size_t n = oQueue.popBatch(aItems, 8);
            for (size_t i = 0; i < n && !bEnd; ++i) {
                if (aItems[i].pDgm) {
                    nBusy = nMe;
                    std::unique_lock<std::mutex> oLock(oGateMutex);
                    oGate.wait(oLock, [&] { return bOpen; });
                } else if (aItems[i].pMarkerOwner == &aOwners[nMe]) {
                    bEnd = true;
                } else {
                    // A marker thrown away here would leave its owner waiting for ever. As a pop
                    // stops after a marker, nothing behind it is held in aItems meanwhile. The
                    // yield gives the owner a chance to take it.
                    oQueue.pushMarker(aItems[i].pMarkerOwner);
                    std::this_thread::yield();
                }
            }
        }
        abEnded[nMe] = true;
    };
    std::thread oFirst(fnConsume, 0);
    std::thread oSecond(fnConsume, 1);
    // Both must be asleep before the push. Otherwise the later marker might be found by a consumer
    // that had not gone to sleep, and the wake-up would go untested.
    EXPECT_TRUE(vdsxtest_wait([&] { return oQueue.sleepingPoppers() == 2; }));
    EXPECT_TRUE(oQueue.pushCopy("x", 1));
    EXPECT_TRUE(vdsxtest_wait([&] { return nBusy.load() >= 0; }));
    const int nIdle = nBusy.load() == 0 ? 1 : 0;
    oQueue.pushMarker(&aOwners[nIdle]);
    // The gate is still shut, so the busy consumer cannot help: the idle one must have been woken
    // for its own marker.
    EXPECT_TRUE(vdsxtest_wait([&] { return abEnded[nIdle].load(); })) << "idle consumer " << nIdle;
    {
        // Set under the mutex, so a consumer between testing bOpen and going to sleep cannot miss
        // the notification.
        std::lock_guard<std::mutex> oLock(oGateMutex);
        bOpen = true;
    }
    oGate.notify_all();
    oQueue.pushMarker(&aOwners[1 - nIdle]);
    // The threads use the queue, the gate and the flags by reference, so both must end before
    // these go out of scope.
    oFirst.join();
    oSecond.join();
}
