/*
 * Sends frames to a set of connected peers without making the caller wait for the network, and
 * drops peers that leave, fail or stop taking data. The manager's write calls go through
 * writeLocked() to each chosen connection's write(), which queues the bytes; on the I/O thread
 * writeNextLocked() and onWritten() then take turns until the queue is empty. Reads serve to
 * notice that a peer has left. Connections report errors back through gone() and failed(), and the
 * manager removes them and reports the new list. Locks are taken in the order manager, then
 * connection, so a connection releases its own before calling the manager.
 */
#include "VTUtils/HlmTcpConnection.h"

#include "VTUtils/HlmTcpServer.h"

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <iostream>

#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace qv {
namespace hlmsocktcp {

namespace {
// Large frames are handed to the socket in pieces so no single send holds a peer's
// completion for long.
constexpr std::size_t kWritePiece = 65536;
} // namespace

client_connection::client_connection(boost::asio::ip::tcp::socket oSocket,
                                     std::weak_ptr<connection_manager> pManager,
                                     std::string strAddress, std::string strPort,
                                     stall_policy oStall, std::uint64_t nId)
    : m_oSocket(std::move(oSocket)), m_pManager(std::move(pManager)),
      m_strAddress(std::move(strAddress)), m_strPort(std::move(strPort)), m_nId(nId),
      m_oStall(std::move(oStall))
{}

// The policy may supply its own clock; without one the steady clock is used, which changes to the
// system time do not move.
std::chrono::steady_clock::time_point client_connection::now() const
{
    return m_oStall.fnNow ? m_oStall.fnNow() : std::chrono::steady_clock::now();
}

client_connection::~client_connection()
{
    boost::system::error_code ec;
    m_oSocket.close(ec);
}

void client_connection::close()
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    if (m_bClosed)
        return;
    m_bClosed = true;
    boost::system::error_code ec;
    m_oSocket.close(ec);
    if (ec)
        std::cerr << ec.message() << std::endl;
    // A send in progress points into the front chunks: they go when its completion comes.
    if (!m_bWriting)
        m_oQueue.clear();
    // Zero even if chunks stay behind for a send in progress; onWritten() leaves the count alone
    // once the connection is closed.
    m_nQueuedBytes = 0;
}

std::size_t client_connection::queued_bytes() const
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    return m_nQueuedBytes;
}

bool client_connection::stalledLocked(std::chrono::steady_clock::time_point tNow)
{
    // With nothing waiting, a quiet peer is idle and not stalled.
    if (m_bClosed || m_oQueue.empty())
        return false;
    notePeerProgressLocked(tNow);
    return tNow - m_tLastProgress > m_oStall.oLimit;
}

// Counts bytes that left the kernel's send queue as progress, even when no write has completed in
// the meantime. With 1000 bytes taken by the socket and 300 of them unsent, 700 have gone out; if
// 500 were seen before, the stall clock starts again. When the query fails, the clock stays as it
// was.
void client_connection::notePeerProgressLocked(std::chrono::steady_clock::time_point tNow)
{
    int nNotSent = 0;
    if (::ioctl(m_oSocket.native_handle(), SIOCOUTQNSD, &nNotSent) != 0 || nNotSent < 0)
        return;
    // The min keeps the unsigned difference from wrapping below zero.
    const std::uint64_t nSent = m_nTaken - std::min<std::uint64_t>(m_nTaken, nNotSent);
    if (nSent > m_nSentSeen) {
        m_nSentSeen = nSent;
        m_tLastProgress = tNow;
    }
}

bool client_connection::stalled(std::size_t &nQueued)
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    // Taken under the same lock as the verdict, so that the number reported belongs to it.
    nQueued = m_nQueuedBytes;
    return stalledLocked(now());
}

boost::system::error_code
client_connection::write(const char *pData, std::size_t nSize,
                         const std::shared_ptr<const std::string> &pShared)
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    // The refusals come before the queue is touched, so a refused frame leaves no part behind.
    // They do not close the connection; the manager does that when it sees the error.
    if (m_bClosed)
        return boost::asio::error::bad_descriptor;
    const auto tNow = now();
    // A backlog the peer keeps taking is kept up to the bound; one it has stopped taking ends
    // the connection.
    if (stalledLocked(tNow))
        return boost::asio::error::timed_out;
    // The bound applies only on top of a backlog. With a bound of 1000 and 900 waiting, a frame of
    // 200 is refused, while a frame of 5000 is accepted on an empty queue.
    if (!m_oQueue.empty() && m_nQueuedBytes + nSize > m_oStall.nMaxQueued)
        return boost::asio::error::no_buffer_space;
    // The stall clock starts with the first waiting bytes; otherwise an hour without traffic would
    // count against the peer at once.
    if (m_oQueue.empty())
        m_tLastProgress = tNow;
    appendLocked(pData, nSize, pShared);
    m_nQueuedBytes += nSize;
    if (!m_bWriting) {
        // The write starts on the I/O thread, so that the caller never waits in the socket
        // and whatever it queues meanwhile leaves with the first write.
        m_bWriting = true;
        auto pSelf = std::static_pointer_cast<client_connection>(shared_from_this());
        boost::asio::post(m_oSocket.get_executor(), [pSelf] {
            std::lock_guard<std::mutex> oLock(pSelf->m_oMutex);
            // Closed between the post and this call: close() saw m_bWriting set and left the
            // queue, so it is cleared here.
            if (pSelf->m_bClosed) {
                pSelf->m_bWriting = false;
                pSelf->m_oQueue.clear();
                return;
            }
            pSelf->writeNextLocked();
        });
    }
    return {};
}

// Frames queued while a write is in flight gather behind it and leave together in the next
// one; chunk memory is used again, so a steady stream of small frames allocates nothing.
void client_connection::appendLocked(const char *pData, std::size_t nSize,
                                     const std::shared_ptr<const std::string> &pShared)
{
    // Larger frames are queued by reference, so several peers can share one copy; smaller ones are
    // copied even when a shared string is given.
    if (pShared && nSize > kCopyLimit) {
        m_oQueue.push_back(SChunk{pShared, std::string()});
        return;
    }
    // The first m_nInFlight chunks are being read by the socket, and appending could move their
    // memory. With 3 chunks queued and 3 in flight a new one is started; with 4 queued the last
    // may still grow, if it holds its own bytes and stays within the limit.
    const bool bJoin = m_oQueue.size() > m_nInFlight && !m_oQueue.back().pShared
                       && m_oQueue.back().oBytes.size() + nSize <= 4 * kCopyLimit;
    if (!bJoin) {
        SChunk oChunk;
        if (!m_aoSpare.empty()) {
            oChunk.oBytes = std::move(m_aoSpare.back());
            m_aoSpare.pop_back();
        }
        m_oQueue.push_back(std::move(oChunk));
    }
    m_oQueue.back().oBytes.append(pData, nSize);
}

// Gathers the front of the queue into one send; the caller makes sure no other is in flight,
// because m_aGather and the chunks must stay put until it completes.
void client_connection::writeNextLocked()
{
    // Large frames are handed to the socket in pieces so no single send holds a peer's
    // completion for long; small ones go together up to the same amount.
    std::size_t nBuffers = 0;
    std::size_t nBytes = 0;
    for (std::size_t i = 0; i < m_oQueue.size() && nBuffers < kMaxGather && nBytes < kWritePiece;
         ++i) {
        // Only the front chunk can be partly sent. With 100000 bytes in it and an offset of 65536,
        // it gives the remaining 34464, and the next chunk may add up to 31072.
        const std::size_t nSkip = i == 0 ? m_nOffset : 0;
        const std::size_t nTake = std::min(kWritePiece - nBytes, m_oQueue[i].size() - nSkip);
        m_aGather[nBuffers++] = boost::asio::const_buffer(m_oQueue[i].data() + nSkip, nTake);
        nBytes += nTake;
    }
    // A chunk covered only in part counts too, which keeps appendLocked() away from it.
    m_nInFlight = nBuffers;
    auto pSelf = std::static_pointer_cast<client_connection>(shared_from_this());
    m_oSocket.async_write_some(SGather{m_aGather.data(), m_aGather.data() + nBuffers},
                               [pSelf](const boost::system::error_code &ec, std::size_t nWritten) {
                                   pSelf->onWritten(ec, nWritten);
                               });
}

void client_connection::start_reading()
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    if (!m_bClosed)
        readNextLocked();
}

void client_connection::readNextLocked()
{
    auto pSelf = std::static_pointer_cast<client_connection>(shared_from_this());
    // The bytes received are ignored; the read stays pending so that an end of stream or an error
    // is noticed even when nothing is being sent.
    m_oSocket.async_read_some(
        boost::asio::buffer(m_aReadBuffer),
        [pSelf](const boost::system::error_code &ec, std::size_t) { pSelf->onRead(ec); });
}

void client_connection::onRead(const boost::system::error_code &ec)
{
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        if (m_bClosed)
            return;
        if (!ec) {
            readNextLocked();
            return;
        }
    }
    // The manager owns the connections, so they hold it weakly: no ownership cycle arises, and if
    // it has gone there is nobody to tell.
    if (auto pManager = m_pManager.lock())
        pManager->gone(shared_from_this(), ec);
}

void client_connection::releaseFrontLocked()
{
    SChunk &oFront = m_oQueue.front();
    // Keeps up to four buffers for appendLocked() to use again, and leaves out oversized ones so
    // that their memory is freed with the chunk.
    if (!oFront.pShared && m_aoSpare.size() < 4 && oFront.oBytes.capacity() <= 4 * kCopyLimit) {
        oFront.oBytes.clear();
        m_aoSpare.push_back(std::move(oFront.oBytes));
    }
    m_oQueue.pop_front();
}

void client_connection::onWritten(const boost::system::error_code &ec, std::size_t nWritten)
{
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_nInFlight = 0;
        // The socket no longer uses the chunks, so the queue that close() had to leave can go now.
        if (m_bClosed) {
            m_bWriting = false;
            m_oQueue.clear();
            return;
        }
        if (!ec) {
            if (nWritten > 0)
                m_tLastProgress = now();
            m_nTaken += nWritten;
            m_nQueuedBytes -= std::min(m_nQueuedBytes, nWritten);
            std::size_t nLeft = nWritten;
            // A send may end inside a chunk. With chunks of 10 and 30 bytes and 25 written, the
            // first is released and the offset becomes 15, where the next send continues.
            while (nLeft > 0 && !m_oQueue.empty()) {
                const std::size_t nTake = std::min(nLeft, m_oQueue.front().size() - m_nOffset);
                nLeft -= nTake;
                m_nOffset += nTake;
                if (m_nOffset < m_oQueue.front().size())
                    break;
                releaseFrontLocked();
                m_nOffset = 0;
            }
            if (m_oQueue.empty())
                m_bWriting = false;
            else
                writeNextLocked();
            return;
        }
        // Cleared before failed() is called, so that the close() it leads to empties the queue
        // itself.
        m_bWriting = false;
    }
    if (auto pManager = m_pManager.lock())
        pManager->failed(shared_from_this(), ec);
}

void connection_manager::setCallbacks(client_list_callback fnClientList, log_callback fnLog)
{
    std::lock_guard<std::recursive_mutex> oLock(m_oMutex);
    m_fnClientList = std::move(fnClientList);
    m_fnLog = std::move(fnLog);
}

void connection_manager::add(const std::shared_ptr<connection> &pConnection)
{
    std::lock_guard<std::recursive_mutex> oLock(m_oMutex);
    m_oConnections.insert(pConnection);
    reportLocked();
}

void connection_manager::stop_all()
{
    std::lock_guard<std::recursive_mutex> oLock(m_oMutex);
    const auto oConnections = std::move(m_oConnections);
    // A moved-from set has no guaranteed content, so it is cleared explicitly. As it is empty
    // before the closing starts, late gone() or failed() calls find no entry and do nothing.
    m_oConnections.clear();
    for (const auto &pConnection : oConnections)
        pConnection->close();
    reportLocked();
}

void connection_manager::shutdown()
{
    std::lock_guard<std::recursive_mutex> oLock(m_oMutex);
    // Callbacks go first, so unlike stop_all() this reports nothing.
    m_fnClientList = nullptr;
    m_fnLog = nullptr;
    const auto oConnections = std::move(m_oConnections);
    m_oConnections.clear();
    for (const auto &pConnection : oConnections)
        pConnection->close();
}

void connection_manager::write_to_all(const std::string &oFrame,
                                      std::shared_ptr<const std::string> pShared)
{
    std::lock_guard<std::recursive_mutex> oLock(m_oMutex);
    writeLocked(nullptr, oFrame, std::move(pShared));
}

// vecIds must be in ascending order because it is searched by binary search. An empty list reaches
// nobody.
void connection_manager::write_to(const std::vector<std::uint64_t> &vecIds,
                                  const std::string &oFrame,
                                  std::shared_ptr<const std::string> pShared)
{
    std::lock_guard<std::recursive_mutex> oLock(m_oMutex);
    writeLocked(&vecIds, oFrame, std::move(pShared));
}

void connection_manager::writeLocked(const std::vector<std::uint64_t> *pIds,
                                     const std::string &oFrame,
                                     std::shared_ptr<const std::string> pShared)
{
    // A large frame is held once for every peer; a small one is copied into each peer's own
    // chunk.
    if (!pShared && oFrame.size() > client_connection::kCopyLimit)
        pShared = std::make_shared<const std::string>(oFrame);
    // A snapshot, because a log callback may re-enter write() and change the set.
    const std::vector<std::shared_ptr<connection>> oConnections(m_oConnections.begin(),
                                                                m_oConnections.end());
    // Failed peers are removed after the loop, so the other peers have been offered the frame
    // before the client list callback runs.
    std::vector<std::shared_ptr<connection>> oFailed;
    for (const auto &pConnection : oConnections) {
        try {
            auto pClient = std::dynamic_pointer_cast<client_connection>(pConnection);
            if (!pClient
                || (pIds && !std::binary_search(pIds->begin(), pIds->end(), pClient->id())))
                continue;
            const boost::system::error_code ec
                = pClient->write(oFrame.data(), oFrame.size(), pShared);
            if (ec == boost::asio::error::no_buffer_space)
                logLocked("Peer " + pClient->remote_address() + ":" + pClient->remote_port()
                          + " dropped: it has " + std::to_string(pClient->queued_bytes())
                          + " bytes waiting, and a frame of " + std::to_string(oFrame.size())
                          + " would take it beyond the bound\n");
            else if (ec)
                logWriteErrorLocked(ec);
            if (ec)
                oFailed.push_back(pConnection);
        } catch (const std::exception &e) {
            logLocked(std::string("Interface write: ") + e.what() + "\n");
        }
    }
    for (const auto &pConnection : oFailed) {
        try {
            // False when a callback has already removed the peer, which avoids a second report.
            if (removeLocked(pConnection))
                reportLocked();
        } catch (const std::exception &e) {
            logLocked(std::string("Interface write: ") + e.what() + "\n");
        }
    }
}

std::vector<std::pair<std::string, std::size_t>> connection_manager::queued_bytes()
{
    std::lock_guard<std::recursive_mutex> oLock(m_oMutex);
    std::vector<std::pair<std::string, std::size_t>> oQueued;
    for (const auto &pConnection : m_oConnections)
        if (auto pClient = std::dynamic_pointer_cast<client_connection>(pConnection))
            oQueued.emplace_back(pClient->remote_address() + ":" + pClient->remote_port(),
                                 pClient->queued_bytes());
    return oQueued;
}

std::size_t connection_manager::size()
{
    std::lock_guard<std::recursive_mutex> oLock(m_oMutex);
    return m_oConnections.size();
}

std::vector<peer_state> connection_manager::peers()
{
    std::lock_guard<std::recursive_mutex> oLock(m_oMutex);
    std::vector<peer_state> vecPeers;
    for (const auto &pConnection : m_oConnections)
        if (auto pClient = std::dynamic_pointer_cast<client_connection>(pConnection))
            vecPeers.push_back({pClient->id(),
                                pClient->remote_address() + ":" + pClient->remote_port(),
                                pClient->queued_bytes()});
    return vecPeers;
}

// Finds stalled peers without a frame to send, whereas write() checks only when one comes. They
// are collected first and removed afterwards, because removal and the callbacks can change the set
// and would upset the iteration.
std::vector<std::string> connection_manager::drop_stalled()
{
    std::lock_guard<std::recursive_mutex> oLock(m_oMutex);
    std::vector<std::shared_ptr<connection>> oStalled;
    std::vector<std::string> vecTexts;
    for (const auto &pConnection : m_oConnections) {
        auto pClient = std::dynamic_pointer_cast<client_connection>(pConnection);
        std::size_t nQueued = 0;
        if (!pClient || !pClient->stalled(nQueued))
            continue;
        oStalled.push_back(pConnection);
        vecTexts.push_back("Peer " + pClient->remote_address() + ":" + pClient->remote_port()
                           + " dropped: it took none of its " + std::to_string(nQueued)
                           + " bytes waiting within the stall limit\n");
    }
    for (std::size_t i = 0; i < oStalled.size(); ++i) {
        try {
            logLocked(vecTexts[i]);
            if (removeLocked(oStalled[i]))
                reportLocked();
        } catch (const std::exception &e) {
            logLocked(std::string("Interface write: ") + e.what() + "\n");
        }
    }
    return vecTexts;
}

void connection_manager::failed(const std::shared_ptr<connection> &pConnection,
                                const boost::system::error_code &ec)
{
    std::lock_guard<std::recursive_mutex> oLock(m_oMutex);
    // A broken connection can fail in both its read and its write. Whichever reaches the manager
    // first removes the peer, and the later one ends here without a second message.
    if (m_oConnections.count(pConnection) == 0)
        return;
    try {
        logWriteErrorLocked(ec);
        if (removeLocked(pConnection))
            reportLocked();
    } catch (const std::exception &e) {
        logLocked(std::string("Interface write: ") + e.what() + "\n");
    }
}

void connection_manager::gone(const std::shared_ptr<connection> &pConnection,
                              const boost::system::error_code &ec)
{
    std::lock_guard<std::recursive_mutex> oLock(m_oMutex);
    if (m_oConnections.count(pConnection) == 0)
        return;
    try {
        logLocked("Peer " + pConnection->remote_address() + ":" + pConnection->remote_port()
                  + " left: " + ec.message() + "\n");
        if (removeLocked(pConnection))
            reportLocked();
    } catch (const std::exception &e) {
        logLocked(std::string("Interface read: ") + e.what() + "\n");
    }
}

// Returns true just for the call that took the peer out, so callers can tie one report to each
// removal.
bool connection_manager::removeLocked(const std::shared_ptr<connection> &pConnection)
{
    if (m_oConnections.erase(pConnection) == 0)
        return false;
    pConnection->close();
    return true;
}

void connection_manager::reportLocked()
{
    std::vector<std::string> oList;
    oList.reserve(m_oConnections.size());
    for (const auto &pConnection : m_oConnections)
        oList.push_back(pConnection->remote_address() + ":" + pConnection->remote_port());
    if (m_fnClientList) {
        // Called through a copy, because the callback may re-enter the recursive mutex and replace
        // itself with setCallbacks().
        const auto fnCallback = m_fnClientList;
        fnCallback(oList);
    }
}

void connection_manager::logLocked(const std::string &strText)
{
    if (m_fnLog) {
        const auto fnLog = m_fnLog;
        fnLog(strText);
    }
}

// The category's name goes with the number because values are unique only within a category; a
// broken pipe on Linux ends in "Code: system:32".
void connection_manager::logWriteErrorLocked(const boost::system::error_code &ec)
{
    logLocked("Error in interface write: " + ec.message() + ". Code: " + ec.category().name() + ":"
              + std::to_string(ec.value()) + "\n");
}

} // namespace hlmsocktcp
} // namespace qv
