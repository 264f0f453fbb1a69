#pragma once

// Internal to the transport: pulls in Asio, so only its own sources include it.

#include "VTUtils/HlmTcpServer.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <array>
#include <chrono>
#include <cstdint>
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
                      std::string strPort, stall_policy oStall, std::uint64_t nId = 0);
    ~client_connection() override;

    void close() override;
    std::string remote_address() const override { return m_strAddress; }
    std::string remote_port() const override { return m_strPort; }

    // Queues the frame: a small one is copied behind the frames queued before it, a large
    // one (pShared set, holding the same bytes) is queued by reference. timed_out when the
    // peer has had bytes waiting and taken none of them for the stall limit, no_buffer_space
    // when the frame would take its backlog beyond the policy's bound, bad_descriptor after
    // close().
    boost::system::error_code write(const char *pData, std::size_t nSize,
                                    const std::shared_ptr<const std::string> &pShared);
    // Bytes queued that the socket has not taken yet.
    std::size_t queued_bytes() const;
    // Bytes have waited and none was taken for the stall limit; the bytes waiting are told.
    bool stalled(std::size_t &nQueued);
    std::uint64_t id() const { return m_nId; }
    // Watches the peer's side: what it sends is dropped, and its close (or a reset) ends the
    // connection at once instead of at the next write.
    void start_reading();

    // Frames up to this size are copied into the peer's own chunks; larger ones are shared.
    static constexpr std::size_t kCopyLimit = 65536;

private:
    // Bytes waiting for the socket: small frames copied one after another into a chunk
    // whose memory is used again once sent, or one large frame shared by every peer.
    struct SChunk {
        std::shared_ptr<const std::string> pShared;
        std::string oBytes;
        const char *data() const { return pShared ? pShared->data() : oBytes.data(); }
        std::size_t size() const { return pShared ? pShared->size() : oBytes.size(); }
    };
    // The buffers of the write in flight, as a sequence the socket can take.
    struct SGather {
        using value_type = boost::asio::const_buffer;
        using const_iterator = const boost::asio::const_buffer *;
        const boost::asio::const_buffer *pBegin;
        const boost::asio::const_buffer *pEnd;
        const_iterator begin() const { return pBegin; }
        const_iterator end() const { return pEnd; }
    };
    static constexpr std::size_t kMaxGather = 16;

    std::chrono::steady_clock::time_point now() const;
    bool stalledLocked(std::chrono::steady_clock::time_point tNow);
    // The peer took bytes since the last look: the kernel sent more of those it holds for it
    // (they leave only as the peer makes room), however few, and however long the socket
    // goes on refusing new ones.
    void notePeerProgressLocked(std::chrono::steady_clock::time_point tNow);
    void appendLocked(const char *pData, std::size_t nSize,
                      const std::shared_ptr<const std::string> &pShared);
    void writeNextLocked();
    void onWritten(const boost::system::error_code &ec, std::size_t nWritten);
    void releaseFrontLocked();
    void readNextLocked();
    void onRead(const boost::system::error_code &ec);

    mutable std::mutex m_oMutex;
    boost::asio::ip::tcp::socket m_oSocket;
    std::weak_ptr<connection_manager> m_pManager;
    std::string m_strAddress;
    std::string m_strPort;
    std::uint64_t m_nId = 0;
    std::deque<SChunk> m_oQueue;
    std::vector<std::string> m_aoSpare; // chunk memory to use again
    std::array<boost::asio::const_buffer, kMaxGather> m_aGather;
    std::size_t m_nInFlight = 0; // chunks at the front that the write in flight covers
    std::size_t m_nOffset = 0;   // bytes of the front chunk already taken
    std::size_t m_nQueuedBytes = 0;
    // Bytes the socket took from the queue, and of those the kernel had sent at the last look.
    std::uint64_t m_nTaken = 0;
    std::uint64_t m_nSentSeen = 0;
    stall_policy m_oStall;
    // When the socket last took bytes, or the backlog began.
    std::chrono::steady_clock::time_point m_tLastProgress;
    bool m_bWriting = false;
    bool m_bClosed = false;
    std::array<char, 512> m_aReadBuffer{};
};

class connection_manager
{
public:
    using client_list_callback = std::function<void(const std::vector<std::string> &)>;
    using log_callback = std::function<void(std::string)>;

    void setCallbacks(client_list_callback fnClientList, log_callback fnLog);
    void add(const std::shared_ptr<connection> &pConnection);
    void stop_all();
    // pShared, when set, holds the same bytes as oFrame and is queued instead of a copy.
    void write_to_all(const std::string &oFrame, std::shared_ptr<const std::string> pShared = {});
    // The same to the peers whose ids are given (sorted), the others passed over.
    void write_to(const std::vector<std::uint64_t> &vecIds, const std::string &oFrame,
                  std::shared_ptr<const std::string> pShared);
    std::vector<std::pair<std::string, std::size_t>> queued_bytes();
    // Peers connected.
    std::size_t size();
    std::vector<peer_state> peers();
    std::vector<std::string> drop_stalled();
    // A peer's write failed on the I/O thread.
    void failed(const std::shared_ptr<connection> &pConnection,
                const boost::system::error_code &ec);
    // A peer closed its side or its connection broke while the server waited for it.
    void gone(const std::shared_ptr<connection> &pConnection, const boost::system::error_code &ec);
    // Closes every peer without a report and forgets the callbacks; once it returns no
    // callback of this manager runs any more.
    void shutdown();

private:
    void writeLocked(const std::vector<std::uint64_t> *pIds, const std::string &oFrame,
                     std::shared_ptr<const std::string> pShared);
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
