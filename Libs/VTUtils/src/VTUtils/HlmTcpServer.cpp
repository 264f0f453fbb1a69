/*
 * Accepts TCP peers on one address and hands the frames written to it to those peers. server is a
 * thin front that decides by size whether a frame is copied or shared; server_impl owns the
 * acceptor, the retry timer and the connection_manager holding the peers. start() leads to
 * listen(), which arms either an accept or a retry; each accept arms the next, then takes its
 * socket past the peer cap into the manager. Listening state and limits sit under one mutex, the
 * callbacks under another. A stopped server does not listen again.
 */
#include "VTUtils/HlmTcpServer.h"

#include "VTUtils/HlmAddress.h"
#include "VTUtils/HlmSocketBuffers.h"
#include "VTUtils/HlmTcpConnection.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>

namespace qv {
namespace hlmsocktcp {

using boost::asio::ip::tcp;

// Handlers given to Asio hold only a weak_ptr to this object, so a pending accept or retry does
// not keep it alive. m_oMutex is not recursive and is released before any log or manager call: a
// callback may call back into the server, where localPort() or a setter would lock it again and
// hang.
class server_impl : public std::enable_shared_from_this<server_impl>
{
public:
    server_impl(boost::asio::io_context &oIo, const SHlmTiming &oTiming)
        : m_oIo(oIo), m_oAcceptor(oIo), m_pManager(std::make_shared<connection_manager>()),
          m_oRetryTimer(oIo), m_oListenRetry(std::chrono::milliseconds(oTiming.nListenRetryMs))
    {}

    void setClientListCallback(server::client_list_callback fn)
    {
        std::lock_guard<std::recursive_mutex> oLock(m_oCallbackMutex);
        m_fnClientList = std::move(fn);
    }

    void setLogCallback(server::log_callback fn)
    {
        std::lock_guard<std::recursive_mutex> oLock(m_oCallbackMutex);
        m_fnLog = std::move(fn);
    }

    void start(const std::string &strAddress)
    {
        {
            std::lock_guard<std::mutex> oLock(m_oMutex);
            m_strAddress = strAddress;
        }
        listen();
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> oLock(m_oMutex);
            // Flag and close go under one lock, so a retry on its way into listen() either
            // finished before and is closed here, or sees the flag and returns.
            m_bStopped = true;
            closeAcceptorLocked();
        }
        m_pManager->stop_all();
    }

    // Once this returns no handler touches the server's state and no callback runs.
    void shutdown()
    {
        {
            std::lock_guard<std::mutex> oLock(m_oMutex);
            m_bStopped = true;
            closeAcceptorLocked();
        }
        // Ours go first: a peer being accepted copies them into the manager, and after the
        // manager's shutdown it must find nothing left to copy.
        {
            std::lock_guard<std::recursive_mutex> oLock(m_oCallbackMutex);
            m_fnClientList = nullptr;
            m_fnLog = nullptr;
        }
        m_pManager->shutdown();
    }

    void write(const std::string &oFrame, std::shared_ptr<const std::string> pShared = {})
    {
        if (oFrame.empty())
            throw std::runtime_error("Invalid datagram in client_connection::write()");
        try {
            m_pManager->write_to_all(oFrame, std::move(pShared));
        } catch (const std::exception &e) {
            log(std::string("Exception in write datagram: ") + e.what());
        }
    }

    void writeTo(const std::vector<std::uint64_t> &vecIds, const std::string &oFrame,
                 std::shared_ptr<const std::string> pShared)
    {
        if (oFrame.empty())
            throw std::runtime_error("Invalid datagram in client_connection::write()");
        // write_to() wants the ids sorted and the caller's list is const, so a copy is sorted.
        std::vector<std::uint64_t> vecSorted = vecIds;
        std::sort(vecSorted.begin(), vecSorted.end());
        try {
            m_pManager->write_to(vecSorted, oFrame, std::move(pShared));
        } catch (const std::exception &e) {
            log(std::string("Exception in write datagram: ") + e.what());
        }
    }

    std::vector<peer_state> peers() const { return m_pManager->peers(); }

    // Checked only as a peer is accepted: lowering it drops nobody already connected, and 0
    // refuses every new peer.
    void setMaxPeers(std::size_t nPeers)
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_nMaxPeers = nPeers;
    }
    std::vector<std::string> dropStalled() { return m_pManager->drop_stalled(); }

    // Copied into each peer as it is accepted, so a change reaches later peers only.
    void setStallPolicy(stall_policy oPolicy)
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_oStall = std::move(oPolicy);
    }

    std::vector<std::pair<std::string, std::size_t>> queuedBytes() const
    {
        return m_pManager->queued_bytes();
    }

    unsigned short localPort() const
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_nPort;
    }

private:
    // Runs from start() and again from the retry timer until an attempt succeeds or the server is
    // stopped.
    void listen()
    {
        std::string strError;
        std::string strAddress;
        bool bListening = false;
        {
            std::lock_guard<std::mutex> oLock(m_oMutex);
            if (m_bStopped)
                return;
            strAddress = m_strAddress;
            bListening = tryListenLocked(strError);
            if (bListening)
                acceptLocked();
            else
                armRetryLocked();
        }
        if (bListening)
            log("Server listening on: " + strAddress);
        else
            log("Server try to listen: " + strError);
    }

    // Needs m_oMutex held. Uses the first address the host resolves to; a step that throws ends as
    // false with its text in strError. The resolve blocks, so other calls that need the mutex wait
    // for it.
    bool tryListenLocked(std::string &strError)
    {
        try {
            const auto oHostPort = splitAddress(m_strAddress);
            tcp::resolver oResolver(m_oIo);
            const tcp::endpoint oEndpoint
                = oResolver.resolve(oHostPort.first, oHostPort.second)->endpoint();
            // A failed bind leaves the acceptor open, so a retry goes on with the same socket:
            // opening it twice would be an error.
            if (!m_oAcceptor.is_open())
                m_oAcceptor.open(oEndpoint.protocol());
            // Set before listen() because accepted sockets take their buffer sizes from the
            // listening one, and the TCP window scale is settled in the handshake, before a peer's
            // own socket could be adjusted.
            m_oAcceptor.set_option(boost::asio::socket_base::send_buffer_size(kSocketBufferBytes));
            m_oAcceptor.set_option(
                boost::asio::socket_base::receive_buffer_size(kSocketBufferBytes));
            m_oAcceptor.set_option(boost::asio::socket_base::reuse_address(true));
            m_oAcceptor.set_option(boost::asio::socket_base::keep_alive(true));
            m_oAcceptor.bind(oEndpoint);
            m_oAcceptor.listen(boost::asio::socket_base::max_listen_connections);
            // Read back from the socket, because with port 0 the system picks the number.
            m_nPort = m_oAcceptor.local_endpoint().port();
            return true;
        } catch (const std::exception &e) {
            strError = e.what();
            return false;
        }
    }

    void armRetryLocked()
    {
        std::weak_ptr<server_impl> pWeak = shared_from_this();
        m_oRetryTimer.expires_after(m_oListenRetry);
        m_oRetryTimer.async_wait([pWeak](const boost::system::error_code &ec) {
            auto pSelf = pWeak.lock();
            // Cancelling the wait arrives here as an error and must not lead to another listen.
            if (pSelf && !ec)
                pSelf->listen();
        });
    }

    void acceptLocked()
    {
        std::weak_ptr<server_impl> pWeak = shared_from_this();
        m_oAcceptor.async_accept([pWeak](const boost::system::error_code &ec, tcp::socket oSocket) {
            if (auto pSelf = pWeak.lock())
                pSelf->onAccept(ec, std::move(oSocket));
        });
    }

    // Only a closed acceptor ends accepting. After an accept that failed for another reason, such
    // as a peer that aborted early, the next one is still armed and this socket is dropped.
    void onAccept(const boost::system::error_code &ec, tcp::socket oSocket)
    {
        bool bStopped = false;
        {
            std::lock_guard<std::mutex> oLock(m_oMutex);
            bStopped = !m_oAcceptor.is_open();
            if (bStopped)
                m_nPort = 0;
            else
                acceptLocked();
        }
        if (bStopped) {
            log("Server: Stopped");
            return;
        }
        if (!ec)
            addPeer(std::move(oSocket));
    }

    void addPeer(tcp::socket oSocket)
    {
        boost::system::error_code ec;
        const tcp::endpoint oPeer = oSocket.remote_endpoint(ec);
        if (ec)
            return; // gone before it could be listed
        stall_policy oStall;
        std::uint64_t nId = 0;
        std::size_t nMaxPeers = 0;
        {
            std::lock_guard<std::mutex> oLock(m_oMutex);
            oStall = m_oStall;
            // Taken before the cap is checked, so a refused peer uses up a number too: if 3 is
            // refused, the next peer gets 4. Counting starts at 1, which leaves 0 as the unset
            // value.
            nId = ++m_nLastId;
            nMaxPeers = m_nMaxPeers;
        }
        if (refused(oPeer, nMaxPeers))
            return;
        auto pConnection = std::make_shared<client_connection>(
            std::move(oSocket), m_pManager, oPeer.address().to_string(),
            std::to_string(oPeer.port()), std::move(oStall), nId);
        try {
            {
                // The lock covers both reading the callbacks and handing them over. Without it
                // shutdown() could clear them and shut the manager down in between, and the old
                // ones would then be put back.
                std::lock_guard<std::recursive_mutex> oLock(m_oCallbackMutex);
                m_pManager->setCallbacks(m_fnClientList, m_fnLog);
            }
            m_pManager->add(pConnection);
            pConnection->start_reading();
            // stop() may have closed the peers between the accept and the add: this one
            // must not stay connected to a stopped server.
            if (isStopped())
                m_pManager->stop_all();
        } catch (const std::exception &e) {
            log(std::string("Exception: ") + e.what());
        }
    }

    // Over the cap the peer goes at once (its socket closes with this function's end), and
    // the first refusal while the places stay taken is told.
    bool refused(const tcp::endpoint &oPeer, std::size_t nMaxPeers)
    {
        const std::size_t nPeers = m_pManager->size();
        bool bTell = false;
        {
            std::lock_guard<std::mutex> oLock(m_oMutex);
            // With a cap of 16 and 16 peers connected, the 17th is refused and logged, an 18th
            // refused silently. Once a place is free and a peer is let in, the flag clears and the
            // next refusal is logged again.
            if (nPeers < nMaxPeers) {
                m_bToldFull = false;
                return false;
            }
            bTell = !m_bToldFull;
            m_bToldFull = true;
        }
        if (bTell)
            log("Peer " + oPeer.address().to_string() + ":" + std::to_string(oPeer.port())
                + " refused: " + std::to_string(nPeers)
                + " helm stations are connected already; more are refused while they are\n");
        return true;
    }

    bool isStopped() const
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_bStopped;
    }

    // Needs m_oMutex held. A pending wait or accept completes with an error. Passing ec keeps a
    // failing close from throwing.
    void closeAcceptorLocked()
    {
        boost::system::error_code ec;
        m_oRetryTimer.cancel();
        m_oAcceptor.close(ec);
    }

    void log(const std::string &strText)
    {
        std::lock_guard<std::recursive_mutex> oLock(m_oCallbackMutex);
        if (m_fnLog) {
            // A copy runs, because the callback may call setLogCallback() on this thread (the
            // mutex is recursive) and replace m_fnLog while it executes.
            const auto fnLog = m_fnLog;
            fnLog(strText);
        }
    }

    std::recursive_mutex m_oCallbackMutex; // held while a callback runs
    server::client_list_callback m_fnClientList;
    server::log_callback m_fnLog;
    // Only referenced: the context must outlive this object, whose acceptor and timer are tied to
    // it.
    boost::asio::io_context &m_oIo;
    mutable std::mutex m_oMutex; // acceptor, timer, address, flags
    tcp::acceptor m_oAcceptor;
    std::shared_ptr<connection_manager> m_pManager;
    std::string m_strAddress;
    boost::asio::steady_timer m_oRetryTimer;
    stall_policy m_oStall;
    const std::chrono::milliseconds m_oListenRetry;
    // 0 until a listen succeeds, and again once the accept handler has seen the acceptor closed.
    unsigned short m_nPort = 0;
    std::uint64_t m_nLastId = 0;
    std::size_t m_nMaxPeers = server::kMaxPeers;
    bool m_bToldFull = false;
    bool m_bStopped = false;
};

server::server(boost::asio::io_context &oIo, const SHlmTiming &oTiming)
    : m_pImpl(std::make_shared<server_impl>(oIo, oTiming))
{}

server::~server() { m_pImpl->shutdown(); }

void server::setClientListCallback(client_list_callback fnCallback)
{
    m_pImpl->setClientListCallback(std::move(fnCallback));
}

void server::setLogCallback(log_callback fnCallback)
{
    m_pImpl->setLogCallback(std::move(fnCallback));
}

void server::start(const std::string &strAddress) { m_pImpl->start(strAddress); }

void server::stop() { m_pImpl->stop(); }

void server::write(const std::string &oFrame) { m_pImpl->write(oFrame); }

void server::write(std::string &&oFrame)
{
    // A frame of exactly 65536 bytes is still copied; one of 65537 is moved into a shared string
    // that the peers queue by reference.
    if (oFrame.size() <= client_connection::kCopyLimit) {
        m_pImpl->write(oFrame);
        return;
    }
    write(std::make_shared<const std::string>(std::move(oFrame)));
}

void server::write(std::shared_ptr<const std::string> pFrame)
{
    if (!pFrame)
        throw std::runtime_error("Invalid datagram in client_connection::write()");
    if (pFrame->size() <= client_connection::kCopyLimit) {
        m_pImpl->write(*pFrame);
        return;
    }
    // The reference outlives the move: ownership passes into the call's parameter, which keeps the
    // string until the call is done.
    const std::string &oFrame = *pFrame;
    m_pImpl->write(oFrame, std::move(pFrame));
}

void server::writeTo(const std::vector<std::uint64_t> &vecIds,
                     std::shared_ptr<const std::string> pFrame)
{
    if (!pFrame)
        throw std::runtime_error("Invalid datagram in client_connection::write()");
    const std::string &oFrame = *pFrame;
    m_pImpl->writeTo(vecIds, oFrame,
                     oFrame.size() > client_connection::kCopyLimit ? std::move(pFrame) : nullptr);
}

std::vector<peer_state> server::peers() const { return m_pImpl->peers(); }

std::vector<std::string> server::dropStalled() { return m_pImpl->dropStalled(); }

unsigned short server::localPort() const { return m_pImpl->localPort(); }

void server::setStallPolicy(stall_policy oPolicy) { m_pImpl->setStallPolicy(std::move(oPolicy)); }

void server::setMaxPeers(std::size_t nPeers) { m_pImpl->setMaxPeers(nPeers); }

std::vector<std::pair<std::string, std::size_t>> server::queuedBytes() const
{
    return m_pImpl->queuedBytes();
}

} // namespace hlmsocktcp
} // namespace qv
