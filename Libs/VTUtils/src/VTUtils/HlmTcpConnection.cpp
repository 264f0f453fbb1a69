#include "VTUtils/HlmTcpConnection.h"

#include "VTUtils/HlmTcpServer.h"

#include <boost/asio/error.hpp>

#include <algorithm>
#include <iostream>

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
                                     stall_policy oStall)
    : m_oSocket(std::move(oSocket)), m_pManager(std::move(pManager)),
      m_strAddress(std::move(strAddress)), m_strPort(std::move(strPort)),
      m_oStall(std::move(oStall))
{}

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
    // The socket goes first: a send in progress points into the front frame.
    boost::system::error_code ec;
    m_oSocket.close(ec);
    if (ec)
        std::cerr << ec.message() << std::endl;
    m_oQueue.clear();
    m_nQueuedBytes = 0;
}

std::size_t client_connection::queued_bytes() const
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    return m_nQueuedBytes;
}

boost::system::error_code client_connection::write(const std::shared_ptr<const std::string> &pFrame)
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    if (m_bClosed)
        return boost::asio::error::bad_descriptor;
    const auto tNow = now();
    // However large, a backlog the peer keeps taking is kept; one it has stopped taking ends
    // the connection.
    if (!m_oQueue.empty() && tNow - m_tLastProgress > m_oStall.oLimit)
        return boost::asio::error::timed_out;
    if (m_oQueue.empty())
        m_tLastProgress = tNow;
    m_oQueue.push_back(pFrame);
    m_nQueuedBytes += pFrame->size();
    if (!m_bWriting) {
        m_bWriting = true;
        writeNextLocked();
    }
    return {};
}

void client_connection::writeNextLocked()
{
    // The handler holds the frame, so the buffer outlives the send whatever the queue does.
    std::shared_ptr<const std::string> pFront = m_oQueue.front();
    const std::size_t nPiece = std::min(kWritePiece, pFront->size() - m_nOffset);
    auto pSelf = std::static_pointer_cast<client_connection>(shared_from_this());
    m_oSocket.async_write_some(
        boost::asio::buffer(pFront->data() + m_nOffset, nPiece),
        [pSelf, pFront](const boost::system::error_code &ec, std::size_t nWritten) {
            pSelf->onWritten(ec, nWritten);
        });
}

void client_connection::onWritten(const boost::system::error_code &ec, std::size_t nWritten)
{
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        if (m_bClosed)
            return;
        if (!ec) {
            if (nWritten > 0)
                m_tLastProgress = now();
            m_nOffset += nWritten;
            if (m_nOffset == m_oQueue.front()->size()) {
                m_nQueuedBytes -= m_oQueue.front()->size();
                m_oQueue.pop_front();
                m_nOffset = 0;
            }
            if (m_oQueue.empty())
                m_bWriting = false;
            else
                writeNextLocked();
            return;
        }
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
    m_oConnections.clear();
    for (const auto &pConnection : oConnections)
        pConnection->close();
    reportLocked();
}

void connection_manager::shutdown()
{
    std::lock_guard<std::recursive_mutex> oLock(m_oMutex);
    m_fnClientList = nullptr;
    m_fnLog = nullptr;
    const auto oConnections = std::move(m_oConnections);
    m_oConnections.clear();
    for (const auto &pConnection : oConnections)
        pConnection->close();
}

void connection_manager::write_to_all(const std::shared_ptr<const std::string> &pFrame)
{
    std::lock_guard<std::recursive_mutex> oLock(m_oMutex);
    // A snapshot, because a log callback may re-enter write() and change the set.
    const std::vector<std::shared_ptr<connection>> oConnections(m_oConnections.begin(),
                                                                m_oConnections.end());
    std::vector<std::shared_ptr<connection>> oFailed;
    for (const auto &pConnection : oConnections) {
        try {
            auto pClient = std::dynamic_pointer_cast<client_connection>(pConnection);
            if (!pClient)
                continue;
            const boost::system::error_code ec = pClient->write(pFrame);
            if (ec) {
                logWriteErrorLocked(ec);
                oFailed.push_back(pConnection);
            }
        } catch (const std::exception &e) {
            logLocked(std::string("Interface write: ") + e.what() + "\n");
        }
    }
    for (const auto &pConnection : oFailed) {
        try {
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

void connection_manager::failed(const std::shared_ptr<connection> &pConnection,
                                const boost::system::error_code &ec)
{
    std::lock_guard<std::recursive_mutex> oLock(m_oMutex);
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

void connection_manager::logWriteErrorLocked(const boost::system::error_code &ec)
{
    logLocked("Error in interface write: " + ec.message() + ". Code: " + ec.category().name() + ":"
              + std::to_string(ec.value()) + "\n");
}

} // namespace hlmsocktcp
} // namespace qv
