#pragma once

#include "VTUtils/HlmTiming.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace boost {
namespace asio {
class io_context;
}
} // namespace boost

namespace qv {
namespace hlmsocktcp {

class server_impl;

// How long a peer that has bytes waiting may take none of them before it is dropped, and
// the clock that measures it (std::chrono::steady_clock when unset). A peer may have at most
// nMaxQueued bytes waiting: a frame that would take it beyond drops the peer, unless it is
// the only one waiting.
struct stall_policy {
    std::chrono::milliseconds oLimit{30000};
    std::function<std::chrono::steady_clock::time_point()> fnNow;
    std::size_t nMaxQueued = std::size_t(256) << 20;
};

// One connected peer as the sender sees it. The id is never used again for another peer,
// even one from the same address and port.
struct peer_state {
    std::uint64_t nId = 0;
    std::string strName; // "address:port"
    std::size_t nQueued = 0;
};

// Listens on one address and pushes every frame written to it to all connected peers (or to
// those named). It never reads from its peers. Accepting and the listen retries run on the
// thread that runs the I/O context; write() queues the frame for every peer and returns
// without waiting, so a peer that stops reading holds up neither the caller nor the other
// peers. A slow peer keeps its backlog up to the policy's bound (a sender skips it while
// peers() shows one); a peer that takes nothing for the stall limit is dropped at the next
// write to it or the next dropStalled().
class server
{
public:
    using client_list_callback = std::function<void(const std::vector<std::string> &)>;
    using log_callback = std::function<void(std::string)>;

    explicit server(boost::asio::io_context &oIo, const SHlmTiming &oTiming = SHlmTiming());
    ~server();
    server(const server &) = delete;
    server &operator=(const server &) = delete;

    // Told "address:port" of every peer whenever the set of peers changes; it runs with the
    // peer set locked and may call write().
    void setClientListCallback(client_list_callback fnCallback);
    void setLogCallback(log_callback fnCallback);

    // Address "host:port"; a failed listen is retried every 5 s (SHlmTiming).
    void start(const std::string &strAddress);
    // Closes the listening socket and every peer and reports the empty list; the server
    // does not listen again. The owner's shutdown calls it; signals are left to the owner.
    void stop();

    // Frame with its length field already in place. An empty frame raises
    // std::runtime_error and is sent to nobody.
    void write(const std::string &oFrame);
    // The same for a frame the caller gives up: a large one is kept as it is, not copied.
    void write(std::string &&oFrame);
    // The same for a frame the caller shares: a large one is held, not copied, until every
    // peer's socket has taken it; a small one is copied before this returns.
    void write(std::shared_ptr<const std::string> pFrame);

    // The same to the peers named only; ids no longer connected are passed over.
    void writeTo(const std::vector<std::uint64_t> &vecIds,
                 std::shared_ptr<const std::string> pFrame);

    // The port listened on (useful when started on port 0), 0 while not listening.
    unsigned short localPort() const;

    // Before start(): when a peer counts as stalled.
    void setStallPolicy(stall_policy oPolicy);
    // Peers connected at a time (kMaxPeers unless set): one more is closed as it is accepted,
    // and the log told ("Peer address:port refused: ...") once while the places stay taken.
    void setMaxPeers(std::size_t nPeers);
    static constexpr std::size_t kMaxPeers = 16;
    // Bytes each peer ("address:port") has waiting that its socket has not taken yet.
    std::vector<std::pair<std::string, std::size_t>> queuedBytes() const;
    std::vector<peer_state> peers() const;
    // Drops every peer that has had bytes waiting and taken none of them for the stall limit,
    // each with a log text and a report of the peers; returns the texts. Any thread.
    std::vector<std::string> dropStalled();

private:
    std::shared_ptr<server_impl> m_pImpl;
};

} // namespace hlmsocktcp
} // namespace qv
