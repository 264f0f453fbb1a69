/*
 * Brings datagrams from UDP sockets and from a framed TCP stream into the CPingDgmQueue of a given
 * number. The public classes are thin shells around cores held by shared_ptr; handlers on the I/O
 * thread capture that pointer, so a core can outlive its shell until its pending handlers have
 * run. UDP data goes from a readiness wait through drain() and receiveBatch() to the queue. TCP
 * data goes from connect() through read(), the framer and deliverPaced() to deliver(), after which
 * the next read starts. Closing is handed to the I/O thread as well, and a flag in the core makes
 * handlers that run later do nothing.
 */
#include "QtPingDisplay/boostUdp.h"

#include "QtPingDisplay/PingDgmQueue.h"
#include "VDSXRuntime/NetworkLog.h"
#include "QtPingDisplay/PingDgmSignal.h"
#include "QtPingDisplay/PingxMsg.h"
#include "VTUtils/HlmIoThread.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/system_error.hpp>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <sys/socket.h>
#include <sys/uio.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <vector>

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;

namespace {

// A request, not a guarantee: grantBuffer() reads back what the kernel gave, and a smaller grant
// is not treated as an error.
constexpr int kSocketBufferBytes = 64000000;
// The UDP length field has 16 bits, so no IPv4 datagram is longer than a slot and none gets cut.
constexpr std::size_t kUdpReceiveBytes = 65535;
// Datagrams one receive call may take; a handler takes at most kReceiveCalls such batches
// before other handlers on the I/O thread get their turn.
constexpr std::size_t kReceiveBatch = 32;
// With full batches this is 4 x 32 = 128 datagrams per handler run.
constexpr int kReceiveCalls = 4;
// The size of one read, not a limit on a datagram: the framer carries an incomplete one over to
// the next read.
constexpr std::size_t kTcpChunkBytes = 65536;
// After this time runOnIo() gives up waiting, but the posted call stays queued.
constexpr int kIoWaitSeconds = 10;

log4cplus::Logger &udpLogger()
{
    static log4cplus::Logger oLogger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("asioUDP"));
    return oLogger;
}

log4cplus::Logger &tcpLogger()
{
    static log4cplus::Logger oLogger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("asioTCP"));
    return oLogger;
}

// What the water-column server does, and the bytes it sends, it may do again and again: the
// first three lines of each kind a minute, the rest counted.
void tcpPeerLog(CNetworkLog::ELevel eLevel, const char *szKind, const QString &strLine)
{
    // Not deleted on purpose of lifetime: it stays usable for handlers that log while static
    // objects are being destroyed.
    static CNetworkLog &s_oLog = *new CNetworkLog("asioTCP");
    s_oLog.write(eLevel, QStringLiteral("the water-column server"), QLatin1String(szKind), strLine);
}

// Runs f on the I/O thread and returns once it ran there (at once when already on it, or when
// the context no longer runs).
template <typename F>
void runOnIo(asio::io_context &oIo, F f)
{
    // Posting and waiting from the I/O thread would block the very thread that has to run f, and a
    // stopped context would not run it at all, so both cases call f directly.
    if (oIo.get_executor().running_in_this_thread() || oIo.stopped()) {
        f();
        return;
    }
    // Shared with the posted handler, because this function may return on a timeout while the
    // handler has yet to fulfil the promise.
    auto pDone = std::make_shared<std::promise<void>>();
    std::future<void> oDone = pDone->get_future();
    // f is copied into the handler and may run after the caller has gone on, so it must own what
    // it touches; both callers capture a shared_ptr to their core.
    asio::post(oIo, [f, pDone]() mutable {
        f();
        pDone->set_value();
    });
    if (oDone.wait_for(std::chrono::seconds(kIoWaitSeconds)) != std::future_status::ready)
        LOG4CPLUS_ERROR(udpLogger(), "I/O thread did not run a close in time");
}

// Turns an error code into an exception whose text starts with the step name. Used while opening,
// where a failure has to leave the constructor of udp_server.
void throwIf(const boost::system::error_code &ec, const char *szStep)
{
    if (ec)
        throw boost::system::system_error(ec, szStep);
}

// Asks for the buffer size; when the kernel caps it below that and the process may, forces
// it (as root the cap of net.core.rmem_max does not apply). Answers what was granted.
template <typename Socket, typename Option>
int grantBuffer(Socket &oSocket, int nOptName)
{
    boost::system::error_code ec;
    oSocket.set_option(Option(kSocketBufferBytes), ec);
    throwIf(ec, "set_option");
    // asio halves the doubled size that Linux reports for socket buffers, so the value read
    // compares directly with the one asked for.
    Option oGranted;
    oSocket.get_option(oGranted, ec);
    if (!ec && oGranted.value() < kSocketBufferBytes) {
        // The result is ignored: without the privilege the call fails, the capped size stays in
        // force, and the read that follows reports it.
        const int nWanted = kSocketBufferBytes;
        ::setsockopt(oSocket.native_handle(), SOL_SOCKET, nOptName, &nWanted, sizeof nWanted);
        oSocket.get_option(oGranted, ec);
    }
    // 0 means that the size could not be read, not that the socket has no buffer.
    return ec ? 0 : oGranted.value();
}

// The first IPv4 address of every Ethernet adapter, "0.0.0.0" left out.
std::vector<asio::ip::address_v4> ethernetAddresses()
{
    std::vector<asio::ip::address_v4> aAddresses;
    for (const QNetworkInterface &oIf : QNetworkInterface::allInterfaces()) {
        if (oIf.type() != QNetworkInterface::Ethernet)
            continue;
        for (const QNetworkAddressEntry &oEntry : oIf.addressEntries()) {
            const QHostAddress oIp = oEntry.ip();
            if (oIp.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            if (oIp.toIPv4Address() != 0)
                aAddresses.emplace_back(oIp.toIPv4Address());
            // Reached at the first IPv4 entry whether it was kept or not: an adapter whose first
            // IPv4 address is zero adds nothing, even when a usable one follows.
            break;
        }
    }
    return aAddresses;
}

} // namespace

asio::io_context &pingIoContext()
{
    // The queues are made first so that they outlive the thread that pushes into them.
    CPingDgmQueue::get(0);
    static qv::hlmsocktcp::io_thread oThread;
    static std::once_flag oStarted;
    // Callers that arrive together start the thread once; the others wait here until start() has
    // returned, so nobody gets the context before that.
    std::call_once(oStarted, [] { oThread.start(); });
    return oThread.context();
}

// ---------------------------------------------------------------------------------------

class udp_server_core : public std::enable_shared_from_this<udp_server_core>
{
public:
    udp_server_core(asio::io_context &oIo, int nQueue, uint16_t nSendPort)
        : m_oIo(oIo), m_oReceive(oIo), m_oSend(oIo), m_nQueue(nQueue), m_nSendPort(nSendPort),
          m_bVerbose(std::getenv("BASIOLOG") != nullptr)
    {}

    void open(const std::string &strHost, uint16_t nPort);
    void startReceive();
    void send(const void *pData, std::size_t nLen);
    void close();

    asio::io_context &m_oIo;
    udp::socket m_oReceive;
    // Stays closed when the send port is 0. It is separate from the receive socket, so outgoing
    // datagrams do not carry the input port as their source.
    udp::socket m_oSend;
    udp::endpoint m_oSendTo;
    // The receive slots of one batch, made once and used again for every batch.
    std::vector<char> m_acSlots;
    // Filled in again before each call, because recvmmsg writes its results into them.
    std::array<mmsghdr, kReceiveBatch> m_aMessages{};
    // Points into m_acSlots, so that vector must not be resized once startReceive() has set these
    // up.
    std::array<iovec, kReceiveBatch> m_aVectors{};
    // Scratch space for one batch; receiveBatch() lets go of its datagrams before it returns.
    std::array<CPingDgmQueue::SItem, kReceiveBatch> m_aItems;
    int m_nQueue;
    // Written in open(), before a handler of this core can run, and not changed later; that is why
    // other threads may read it without a lock. The same holds for m_nGranted and m_nJoins.
    uint16_t m_nPort = 0;
    uint16_t m_nSendPort;
    // Set when BASIOLOG exists in the environment, whatever its value.
    bool m_bVerbose;
    bool m_bClosed = false; // I/O thread only
    int m_nGranted = 0;
    int m_nJoins = 0;
    // Counts datagrams that were not empty, also when there was no queue to take them. Added to on
    // the I/O thread and read from others; nothing else is ordered by it, so relaxed increments
    // suffice.
    std::atomic<std::uint64_t> m_nReceived{0};

private:
    void joinGroup(const std::string &strHost);
    void handleReadable(const boost::system::error_code &ec);
    // Takes what the socket already holds, a batch per system call, without going back to
    // the reactor for each datagram; bounded, so that other handlers on the thread get
    // their turn.
    void drain();
    // One batch into the slots, copied out and queued together; false when the socket
    // held nothing more.
    bool receiveBatch(CPingDgmQueue *poQueue);
    void verbose(const char *szText)
    {
        if (m_bVerbose)
            LOG4CPLUS_INFO(udpLogger(), szText);
    }
};

// Runs on the constructing thread, before startReceive() is posted, so no handler can see a
// half-opened core. When a step throws, the core is destroyed and its sockets close with it.
void udp_server_core::open(const std::string &strHost, uint16_t nPort)
{
    if (m_bVerbose)
        LOG4CPLUS_INFO(udpLogger(), "Logging asio udp messages");
    boost::system::error_code ec;
    LOG4CPLUS_INFO_FMT(udpLogger(), "Try to open port %d", int(nPort));
    m_oReceive.open(udp::v4(), ec);
    throwIf(ec, "open");
    LOG4CPLUS_INFO(udpLogger(), "Set reuse_address to true");
    // Must come before bind, which is where address reuse is decided.
    m_oReceive.set_option(asio::socket_base::reuse_address(true), ec);
    throwIf(ec, "set_option");
    LOG4CPLUS_INFO(udpLogger(), "Bind to input port");
    m_oReceive.bind(udp::endpoint(asio::ip::address_v4::any(), nPort), ec);
    throwIf(ec, "bind");
    LOG4CPLUS_INFO(udpLogger(), "Bound to input port");
    // Asked for port 0, the kernel picks a free one; the real number is known only after bind.
    m_nPort = m_oReceive.local_endpoint(ec).port();
    // The drain after each completion must not wait for a datagram.
    m_oReceive.non_blocking(true, ec);
    throwIf(ec, "set_option");
    joinGroup(strHost);
    verbose("Try to set recv buffer size");
    m_nGranted = grantBuffer<udp::socket, asio::socket_base::receive_buffer_size>(m_oReceive,
                                                                                  SO_RCVBUFFORCE);
    LOG4CPLUS_INFO_FMT(udpLogger(), "Port %d: receive buffer granted %d bytes", int(m_nPort),
                       m_nGranted);
    if (m_nSendPort != 0) {
        verbose("Try to set send buffer size");
        m_oSendTo = udp::endpoint(asio::ip::address_v4::loopback(), m_nSendPort);
        m_oSend.open(udp::v4(), ec);
        throwIf(ec, "open");
        // Port 0 lets the kernel choose the source port; nothing here reads from this socket.
        m_oSend.bind(udp::endpoint(asio::ip::address_v4::any(), 0), ec);
        throwIf(ec, "bind");
        grantBuffer<udp::socket, asio::socket_base::send_buffer_size>(m_oSend, SO_SNDBUFFORCE);
    }
    verbose("Logging starting");
}

// Joins strHost on the Ethernet adapters if it is a multicast address. An empty host, a name or a
// unicast address is not an error: the socket then simply receives what reaches the port.
void udp_server_core::joinGroup(const std::string &strHost)
{
    // No dotted IPv4 address is this short; the shortest has seven characters.
    if (strHost.size() <= 4)
        return;
    boost::system::error_code ec;
    const asio::ip::address_v4 oGroup = asio::ip::make_address_v4(strHost, ec);
    if (ec || !oGroup.is_multicast())
        return;
    for (const asio::ip::address_v4 &oIf : ethernetAddresses()) {
        verbose("Try to join mcast");
        // Naming the adapter makes one membership per adapter; without it the kernel would pick a
        // single interface.
        m_oReceive.set_option(asio::ip::multicast::join_group(oGroup, oIf), ec);
        // One failed join fails the whole opening; joins already made end when the socket closes.
        throwIf(ec, "join");
        ++m_nJoins;
    }
}

// Arms one wait for readability. The wait is spent after one completion, so handleReadable() calls
// this again. Runs on the I/O thread.
void udp_server_core::startReceive()
{
    // First call only: 32 x 65535 = 2097120 bytes, where slot i starts at i x 65535, for example
    // slot 2 at 131070.
    if (m_acSlots.empty()) {
        m_acSlots.resize(kReceiveBatch * kUdpReceiveBytes);
        for (std::size_t i = 0; i < kReceiveBatch; ++i) {
            m_aVectors[i].iov_base = m_acSlots.data() + i * kUdpReceiveBytes;
            m_aVectors[i].iov_len = kUdpReceiveBytes;
        }
    }
    auto pSelf = shared_from_this();
    m_oReceive.async_wait(udp::socket::wait_read, [pSelf](const boost::system::error_code &ec) {
        pSelf->handleReadable(ec);
    });
}

void udp_server_core::handleReadable(const boost::system::error_code &ec)
{
    // A completion that was already queued when close() ran still arrives, possibly without an
    // error, so the flag is tested first.
    if (m_bClosed)
        return;
    if (ec == asio::error::operation_aborted || !m_oReceive.is_open())
        return;
    if (!ec)
        drain();
    // Also needed when drain() stopped at its limit: what is still in the socket makes the new
    // wait complete at once, after other handlers that were ready.
    startReceive();
}

void udp_server_core::drain()
{
    CPingDgmQueue *poQueue = CPingDgmQueue::get(m_nQueue);
    for (int i = 0; i < kReceiveCalls; ++i) {
        if (!receiveBatch(poQueue))
            return;
    }
}

// Returns true only for a full batch, which tells drain() that more may be waiting.
bool udp_server_core::receiveBatch(CPingDgmQueue *poQueue)
{
    for (std::size_t i = 0; i < kReceiveBatch; ++i) {
        // A fresh header also has no address buffer, so the sender of a datagram is not recorded.
        m_aMessages[i].msg_hdr = msghdr{};
        m_aMessages[i].msg_hdr.msg_iov = &m_aVectors[i];
        m_aMessages[i].msg_hdr.msg_iovlen = 1;
        m_aMessages[i].msg_len = 0;
    }
    const int nGot = ::recvmmsg(m_oReceive.native_handle(), m_aMessages.data(),
                                unsigned(kReceiveBatch), MSG_DONTWAIT, nullptr);
    if (nGot <= 0)
        return false; // would block, or an error the next readiness reports again
    std::size_t nItems = 0;
    for (int i = 0; i < nGot; ++i) {
        const std::size_t n = m_aMessages[std::size_t(i)].msg_len;
        // Skipping here keeps m_aItems without gaps: lengths 100, 0 and 50 put slots 0 and 2 into
        // items 0 and 1.
        if (n == 0)
            continue; // nothing to classify
        m_nReceived.fetch_add(1, std::memory_order_relaxed);
        CPingDgmQueue::SItem &oItem = m_aItems[nItems++];
        // A copy, because the next batch overwrites the slots while the queue may still hold the
        // datagram.
        oItem.pDgm = copyPingDgm(m_acSlots.data() + std::size_t(i) * kUdpReceiveBytes, n);
        oItem.nLen = n;
    }
    // With no queue under this number the batch is counted and dropped, which still empties the
    // socket.
    if (poQueue)
        poQueue->pushBatch(m_aItems.data(), nItems);
    // References left in the scratch items would otherwise keep datagrams alive until a later
    // batch replaced them.
    for (std::size_t i = 0; i < nItems; ++i)
        m_aItems[i].pDgm.reset();
    // Compares what was received, not nItems, so that an empty datagram in a full batch does not
    // end the drain early.
    return std::size_t(nGot) == kReceiveBatch;
}

// May be called from other threads: the socket is used only in the posted handler. Without a send
// port the data is dropped silently, and a failed send is just logged.
void udp_server_core::send(const void *pData, std::size_t nLen)
{
    if (m_nSendPort == 0)
        return;
    // Copied because the caller's memory need not outlive this call. The completion handler holds
    // the copy too, since asio does not own the bytes it sends.
    auto pBytes = std::make_shared<std::string>(static_cast<const char *>(pData), nLen);
    auto pSelf = shared_from_this();
    asio::post(m_oIo, [pSelf, pBytes] {
        if (pSelf->m_bClosed)
            return;
        pSelf->m_oSend.async_send_to(asio::buffer(*pBytes), pSelf->m_oSendTo,
                                     [pBytes](const boost::system::error_code &ec, std::size_t n) {
                                         if (ec)
                                             LOG4CPLUS_WARN(udpLogger(), "Failed to send data");
                                         else
                                             LOG4CPLUS_DEBUG_FMT(udpLogger(), "Sent %d bytes",
                                                                 int(n));
                                     });
    });
}

// Closing cancels the pending wait and sends; their handlers still run, with operation_aborted.
// Close errors are ignored, as a socket that was never opened is fine here.
void udp_server_core::close()
{
    auto pSelf = shared_from_this();
    runOnIo(m_oIo, [pSelf] {
        pSelf->m_bClosed = true;
        boost::system::error_code ec;
        pSelf->m_oReceive.close(ec);
        pSelf->m_oSend.close(ec);
    });
}

udp_server::udp_server(asio::io_context &oIo, const std::string &strHost, uint16_t nPort,
                       int nQueue, uint16_t nSendPort)
    : m_pCore(std::make_shared<udp_server_core>(oIo, nQueue, nSendPort))
{
    m_pCore->open(strHost, nPort);
    auto pCore = m_pCore;
    // The first wait is armed on the I/O thread like the later ones. The server may be destroyed
    // before this runs, hence the captured core and the test of its flag.
    asio::post(oIo, [pCore] {
        if (!pCore->m_bClosed)
            pCore->startReceive();
    });
}

udp_server::~udp_server() { m_pCore->close(); }

void udp_server::send(const void *pData, std::size_t nLen) { m_pCore->send(pData, nLen); }
uint16_t udp_server::localPort() const { return m_pCore->m_nPort; }
int udp_server::grantedReceiveBuffer() const { return m_pCore->m_nGranted; }
int udp_server::joinedGroups() const { return m_pCore->m_nJoins; }
std::uint64_t udp_server::receivedCount() const { return m_pCore->m_nReceived.load(); }

// ---------------------------------------------------------------------------------------

class tcp_client_core : public std::enable_shared_from_this<tcp_client_core>
{
public:
    tcp_client_core(asio::io_context &oIo, std::string strHost, uint16_t nPort, int nQueue,
                    int nDelayMs)
        : m_oIo(oIo), m_oSocket(oIo), m_oDelay(oIo), m_strHost(std::move(strHost)), m_nPort(nPort),
          m_nQueue(nQueue), m_nDelayMs(nDelayMs), m_acChunk(kTcpChunkBytes)
    {}

    void connect();  // I/O thread
    void shutDown(); // I/O thread: closes for good
    // I/O thread: drops the connection but, unlike shutDown(), leaves the client able to connect
    // again.
    void closeSocket();

    asio::io_context &m_oIo;
    tcp::socket m_oSocket;
    asio::steady_timer m_oDelay;
    std::string m_strHost;
    uint16_t m_nPort;
    int m_nQueue;
    int m_nDelayMs;
    std::vector<char> m_acChunk;
    // Keeps its place in the stream between reads, so a datagram may be spread over several of
    // them.
    pingxMsg m_oFramer;
    bool m_bShutDown = false; // I/O thread only
    // Changed on the I/O thread; atomic because state() reads it from others.
    std::atomic<int> m_nState{tcp_client::Unconnected};
    std::atomic<std::uint64_t> m_nReceived{0};

private:
    void handleConnect(const boost::system::error_code &ec);
    void read();
    void handleRead(const boost::system::error_code &ec, std::size_t nBytes);
    void deliverPaced();
    void deliver(std::string &&oDgm);

    // Datagrams of the last read still waiting for their turn (with a delay set).
    std::deque<std::string> m_aoPaced;
};

void tcp_client_core::connect()
{
    if (m_bShutDown || m_nState.load() != tcp_client::Unconnected)
        return;
    boost::system::error_code ec;
    tcp::resolver oResolver(m_oIo);
    const auto oResults = oResolver.resolve(m_strHost, std::to_string(m_nPort), ec);
    if (ec || oResults.empty()) {
        tcpPeerLog(CNetworkLog::Warn, "connect", "Connection error. Failed to connet to host");
        return;
    }
    m_nState.store(tcp_client::Connecting);
    // Bytes left from an earlier connection would otherwise be taken for the start of this stream.
    m_oFramer.reset();
    auto pSelf = shared_from_this();
    // Tries the first resolved address only. async_connect opens the socket itself when it is
    // closed, which is what makes a reconnect after closeSocket() work.
    m_oSocket.async_connect(*oResults.begin(), [pSelf](const boost::system::error_code &e) {
        pSelf->handleConnect(e);
    });
}

void tcp_client_core::handleConnect(const boost::system::error_code &ec)
{
    if (m_bShutDown)
        return;
    if (ec) {
        // Sets the state back to Unconnected; without that a later connect() would return at once.
        closeSocket();
        tcpPeerLog(CNetworkLog::Warn, "connect", "Connection error. Failed to connet to host");
        return;
    }
    m_nState.store(tcp_client::Connected);
    boost::system::error_code e;
    const std::string strRemote = m_oSocket.remote_endpoint(e).address().to_string(e);
    tcpPeerLog(
        CNetworkLog::Info, "connected",
        QStringLiteral("Connected to server on IP %1").arg(QString::fromStdString(strRemote)));
    read();
}

// There is one chunk buffer, so at most one read may be pending: the next starts only after the
// previous chunk went through the framer.
void tcp_client_core::read()
{
    auto pSelf = shared_from_this();
    m_oSocket.async_read_some(
        asio::buffer(m_acChunk),
        [pSelf](const boost::system::error_code &ec, std::size_t n) { pSelf->handleRead(ec, n); });
}

void tcp_client_core::handleRead(const boost::system::error_code &ec, std::size_t nBytes)
{
    if (m_bShutDown)
        return;
    // An orderly close by the server ends up here too, as an end-of-file error.
    if (ec) {
        const char *szWhat = m_oFramer.inBody() ? "Read body error" : "Read header error";
        tcpPeerLog(CNetworkLog::Warn, szWhat, QLatin1String(szWhat));
        closeSocket();
        return;
    }
    // Whole datagrams are collected first and not delivered from the callback, because with a
    // delay set they have to wait their turn.
    const pingxMsg::EResult eResult
        = m_oFramer.feed(m_acChunk.data(), nBytes,
                         [this](std::string &&oDgm) { m_aoPaced.push_back(std::move(oDgm)); });
    if (eResult == pingxMsg::EResult::IllegalHeader) {
        tcpPeerLog(CNetworkLog::Warn, "header",
                   QStringLiteral("Illegal header length: %1").arg(int(m_oFramer.illegalLength())));
        // What came whole before the broken length is still good; no more reads follow.
        while (!m_aoPaced.empty()) {
            deliver(std::move(m_aoPaced.front()));
            m_aoPaced.pop_front();
        }
        // Must follow the loop, since closeSocket() clears the waiting datagrams. The loop applies
        // no delay.
        closeSocket();
        return;
    }
    deliverPaced();
}

// One read may bring many datagrams: each is followed by its own delay, and the socket is
// read again only when the last of them has had its turn.
void tcp_client_core::deliverPaced()
{
    if (m_nDelayMs <= 0) {
        for (std::string &oDgm : m_aoPaced)
            deliver(std::move(oDgm));
        m_aoPaced.clear();
        read();
        return;
    }
    // Nothing is waiting: either the read brought no whole datagram, or the delay after the last
    // one has passed. With a delay of 50 ms and three datagrams in one read, they are queued at 0,
    // 50 and 100 ms and the next read starts at 150 ms.
    if (m_aoPaced.empty()) {
        read();
        return;
    }
    deliver(std::move(m_aoPaced.front()));
    m_aoPaced.pop_front();
    auto pSelf = shared_from_this();
    m_oDelay.expires_after(std::chrono::milliseconds(m_nDelayMs));
    m_oDelay.async_wait([pSelf](const boost::system::error_code &e) {
        // A timer that had expired just before it was cancelled still reports no error, so the
        // flag and the socket are tested as well.
        if (!e && !pSelf->m_bShutDown && pSelf->m_oSocket.is_open())
            pSelf->deliverPaced();
    });
}

void tcp_client_core::deliver(std::string &&oDgm)
{
    // Shared by all clients and also counts invalid datagrams, unlike m_nReceived.
    static std::atomic<int> s_nCount{0};
    const int nCount = ++s_nCount;
    if (nCount % 100 == 0)
        LOG4CPLUS_DEBUG_FMT(tcpLogger(), "Received %d datagrams on TCP", nCount);
    // The size test comes first because it makes index 4 valid. A datagram that fails is dropped;
    // the connection stays up.
    if (oDgm.size() <= 4 || oDgm[4] != '#') {
        tcpPeerLog(CNetworkLog::Warn, "datagram", QStringLiteral("Invalid datagram: # not found"));
        return;
    }
    m_nReceived.fetch_add(1, std::memory_order_relaxed);
    if (CPingDgmQueue *poQueue = CPingDgmQueue::get(m_nQueue))
        poQueue->pushCopy(oDgm.data(), oDgm.size());
}

// Can be called in any state; errors from a socket that is not open are ignored. Stops the timer
// as well, so no delayed datagram follows.
void tcp_client_core::closeSocket()
{
    boost::system::error_code ec;
    m_oDelay.cancel();
    m_aoPaced.clear();
    m_oSocket.cancel(ec);
    m_oSocket.close(ec);
    m_nState.store(tcp_client::Unconnected);
}

// The flag is not cleared again, so a connect() after this has no effect.
void tcp_client_core::shutDown()
{
    m_bShutDown = true;
    closeSocket();
}

// Returns before the connection is made, and a failed connect does not throw; state() shows the
// outcome.
tcp_client::tcp_client(asio::io_context &oIo, const std::string &strHost, uint16_t nPort,
                       int nQueue, int nDelayMs)
    : m_pCore(std::make_shared<tcp_client_core>(oIo, strHost, nPort, nQueue, nDelayMs))
{
    connect();
}

tcp_client::~tcp_client() { close(); }

void tcp_client::connect()
{
    auto pCore = m_pCore;
    asio::post(pCore->m_oIo, [pCore] { pCore->connect(); });
}

void tcp_client::close()
{
    auto pCore = m_pCore;
    runOnIo(pCore->m_oIo, [pCore] { pCore->shutDown(); });
}

// The cast is valid because m_nState is given only values of EState.
tcp_client::EState tcp_client::state() const { return EState(m_pCore->m_nState.load()); }
std::uint64_t tcp_client::receivedCount() const { return m_pCore->m_nReceived.load(); }
