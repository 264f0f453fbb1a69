#pragma once

// Internal to the transport: pulls in Asio, so only its own sources include it.

#include "VTUtils/HlmTcpServer.h"

#include <boost/asio/ip/tcp.hpp>

#include <chrono>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace hlmsocktcp {

class connection_manager;

class connection : public std::enable_shared_from_this<connection>
{
public:
    virtual ~connection() = default;
    virtual void close() = 0;
    virtual std::string remote_address() const = 0;
    virtual std::string remote_port() const = 0;
};

// One accepted peer. All calls on its socket happen under its own mutex, so the caller's
// thread (queueing, closing) and the I/O thread (write completions) never use it at once.
class client_connection : public connection
{
public:
    client_connection(boost::asio::ip::tcp::socket oSocket,
                      std::weak_ptr<connection_manager> pManager, std::string strAddress,
                      std::string strPort, stall_policy oStall);
    ~client_connection() override;

    void close() override;
    std::string remote_address() const override { return m_strAddress; }
    std::string remote_port() const override { return m_strPort; }

    // Queues the frame; timed_out when the peer has had bytes waiting and taken none of them
    // for the stall limit, bad_descriptor after close().
    boost::system::error_code write(const std::shared_ptr<const std::string> &pFrame);
    // Bytes queued that the socket has not taken yet.
    std::size_t queued_bytes() const;

private:
    std::chrono::steady_clock::time_point now() const;
    void writeNextLocked();
    void onWritten(const boost::system::error_code &ec, std::size_t nWritten);

    mutable std::mutex m_oMutex;
    boost::asio::ip::tcp::socket m_oSocket;
    std::weak_ptr<connection_manager> m_pManager;
    std::string m_strAddress;
    std::string m_strPort;
    std::deque<std::shared_ptr<const std::string>> m_oQueue;
    std::size_t m_nOffset = 0;
    std::size_t m_nQueuedBytes = 0;
    stall_policy m_oStall;
    // When the socket last took bytes, or the backlog began.
    std::chrono::steady_clock::time_point m_tLastProgress;
    bool m_bWriting = false;
    bool m_bClosed = false;
};

class connection_manager
{
public:
    using client_list_callback = std::function<void(const std::vector<std::string> &)>;
    using log_callback = std::function<void(std::string)>;

    void setCallbacks(client_list_callback fnClientList, log_callback fnLog);
    void add(const std::shared_ptr<connection> &pConnection);
    void stop_all();
    void write_to_all(const std::shared_ptr<const std::string> &pFrame);
    std::vector<std::pair<std::string, std::size_t>> queued_bytes();
    // A peer's write failed on the I/O thread.
    void failed(const std::shared_ptr<connection> &pConnection,
                const boost::system::error_code &ec);
    // Closes every peer without a report and forgets the callbacks; once it returns no
    // callback of this manager runs any more.
    void shutdown();

private:
    bool removeLocked(const std::shared_ptr<connection> &pConnection);
    void reportLocked();
    void logLocked(const std::string &strText);
    void logWriteErrorLocked(const boost::system::error_code &ec);

    std::set<std::shared_ptr<connection>> m_oConnections;
    client_list_callback m_fnClientList;
    log_callback m_fnLog;
    std::recursive_mutex m_oMutex;
};

} // namespace hlmsocktcp
} // namespace qv
