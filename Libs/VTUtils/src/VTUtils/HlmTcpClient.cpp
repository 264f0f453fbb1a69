/*
 * Keeps a reading TCP connection to one server and renews it after a loss. connect() resolves the
 * address and starts a round over the endpoints; onConnect() then starts the loop in which
 * onRead() feeds the decoder, the decoder hands frames to deliver(), and the next read is asked
 * for. A failure closes the socket and sets a flag, which the periodic timer turns into a new
 * round. Pending completions share ownership of the core, so it can outlive the client object,
 * whose destructor silences it through stop().
 */
#include "VTUtils/HlmTcpClient.h"

#include "VTUtils/HlmAddress.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <mutex>
#include <vector>

namespace qv {
namespace hlmsocktcp {

using boost::asio::ip::tcp;

namespace {
constexpr int kClientSocketBufferBytes = 67108864;
constexpr std::size_t kReadChunk = 256 * 1024;

// An IPv6 address gets brackets so that its own colons stay apart from the port's, as in
// "[::1]:5000".
std::string endpointText(const tcp::endpoint &oEndpoint)
{
    const auto oAddress = oEndpoint.address();
    const std::string strHost
        = oAddress.is_v6() ? "[" + oAddress.to_string() + "]" : oAddress.to_string();
    return strHost + ":" + std::to_string(oEndpoint.port());
}
} // namespace

// Every call on the socket and the timer happens under m_oMutex: the owner's thread
// (connect, destruction) and the I/O thread (completions) never use them at once.
class client_core : public std::enable_shared_from_this<client_core>
{
public:
    client_core(boost::asio::io_context &oIo, framing eFraming, const SHlmTiming &oTiming)
        : m_oWorkGuard(boost::asio::make_work_guard(oIo)), m_oSocket(oIo), m_oTimer(oIo),
          m_oDecoder(eFraming), m_oReadBuffer(kReadChunk),
          m_oReconnectPeriod(std::chrono::milliseconds(oTiming.nReconnectMs))
    {}

    // Kept out of the constructor because the timer's handler needs shared_from_this(), which
    // works only once a shared_ptr owns the object.
    void begin()
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        openSocketLocked();
        armTimerLocked();
    }

    void connect(const std::string &strAddress)
    {
        // Parsing and resolving come before the lock: a slow lookup does not hold up the I/O
        // thread, and an exception leaves the earlier address and endpoints in place.
        const auto oHostPort = splitAddress(strAddress);
        tcp::resolver oResolver(m_oSocket.get_executor());
        const auto oResults = oResolver.resolve(oHostPort.first, oHostPort.second);
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_strAddress = strAddress;
        m_oEndpoints.assign(oResults.begin(), oResults.end());
        if (!m_bDestroyed)
            connectLocked(0);
    }

    void setDataCallback(client::data_callback fn)
    {
        std::lock_guard<std::recursive_mutex> oLock(m_oCallbackMutex);
        m_fnData = std::move(fn);
    }

    void setLogCallback(client::log_callback fn)
    {
        std::lock_guard<std::recursive_mutex> oLock(m_oCallbackMutex);
        m_fnLog = std::move(fn);
    }

    // Once this returns no callback runs any more; pending completions end quietly.
    void stop()
    {
        {
            std::lock_guard<std::mutex> oLock(m_oMutex);
            m_bStopped = true;
            m_bDestroyed = true;
            boost::system::error_code ec;
            m_oSocket.cancel(ec);
            m_oSocket.close(ec);
            m_oTimer.cancel();
            // Gives up this client's claim on the context, so that it no longer keeps run() from
            // returning.
            m_oWorkGuard.reset();
        }
        // Waits for a callback running on another thread. The mutex is recursive, so a callback
        // that destroys the client does not block on itself here.
        std::lock_guard<std::recursive_mutex> oLock(m_oCallbackMutex);
        m_fnData = nullptr;
        m_fnLog = nullptr;
    }

private:
    void openSocketLocked()
    {
        m_bStopped = false;
        if (m_oSocket.is_open())
            return;
        try {
            m_oSocket.open(tcp::v4());
            m_oSocket.set_option(
                boost::asio::socket_base::send_buffer_size(kClientSocketBufferBytes));
            m_oSocket.set_option(
                boost::asio::socket_base::receive_buffer_size(kClientSocketBufferBytes));
            m_oSocket.set_option(boost::asio::socket_base::reuse_address(true));
            m_oSocket.set_option(boost::asio::socket_base::keep_alive(true));
        } catch (const std::exception &e) {
            log(std::string("Exception: ") + e.what());
        }
    }

    void closeSocketLocked()
    {
        boost::system::error_code ec;
        if (m_oSocket.is_open())
            m_oSocket.close(ec);
    }

    // Tries the kept endpoints in order, each on a fresh socket of its family.
    void connectLocked(std::size_t nIndex)
    {
        // The endpoints of one round share a number. If connect() starts round 4 while a
        // completion of round 3 is on its way, onConnect() and onRead() see the mismatch and
        // ignore it.
        if (nIndex == 0)
            ++m_nGeneration;
        boost::system::error_code ec;
        // async_connect opens a closed socket with the protocol of the endpoint it is given, so
        // closing first lets IPv4 and IPv6 endpoints follow each other. The result is ignored
        // because the socket may be closed already.
        m_oSocket.close(ec);
        auto pSelf = shared_from_this();
        const unsigned nGeneration = m_nGeneration;
        m_oSocket.async_connect(
            m_oEndpoints[nIndex],
            [pSelf, nIndex, nGeneration](const boost::system::error_code &ecConnect) {
                pSelf->onConnect(ecConnect, nIndex, nGeneration);
            });
    }

    void onConnect(const boost::system::error_code &ec, std::size_t nIndex, unsigned nGeneration)
    {
        std::unique_lock<std::mutex> oLock(m_oMutex);
        // A matching generation also means the endpoint list is the one nIndex was counted in,
        // since connect() replaces the list and raises the number under the same lock.
        if (m_bStopped || nGeneration != m_nGeneration)
            return;
        // With two endpoints, a failure at index 0 moves on to 1; a failure at 1 ends the round
        // and leaves the next try to the timer.
        if (ec && nIndex + 1 < m_oEndpoints.size()) {
            connectLocked(nIndex + 1);
            return;
        }
        if (ec) {
            m_bDisconnected = true;
            closeSocketLocked();
            const std::string strText = "Client: Failed to connect to " + m_strAddress;
            // Released before logging, so that a log callback can call connect(), which takes this
            // non-recursive mutex.
            oLock.unlock();
            log(strText);
            return;
        }
        m_bDisconnected = false;
        // A connection only the server writes on: keep-alive is how a vanished server is noticed.
        boost::system::error_code ecOption;
        m_oSocket.set_option(boost::asio::socket_base::keep_alive(true), ecOption);
        const std::string strText = "Client: Connected to " + m_strAddress;
        // Drops a half-read frame or a failed state left by the previous connection; otherwise the
        // new stream would be cut at the wrong places or refused.
        m_oDecoder.reset();
        readLocked();
        oLock.unlock();
        log(strText);
    }

    // The read fills m_oReadBuffer, so onRead() asks for the next one only after the decoder has
    // used the bytes.
    void readLocked()
    {
        auto pSelf = shared_from_this();
        const unsigned nGeneration = m_nGeneration;
        m_oSocket.async_read_some(
            boost::asio::buffer(m_oReadBuffer),
            [pSelf, nGeneration](const boost::system::error_code &ec, std::size_t nRead) {
                pSelf->onRead(ec, nRead, nGeneration);
            });
    }

    void onRead(const boost::system::error_code &ec, std::size_t nRead, unsigned nGeneration)
    {
        {
            // Held just for the check, because disconnect() below locks the same mutex again.
            std::lock_guard<std::mutex> oLock(m_oMutex);
            if (m_bStopped || nGeneration != m_nGeneration)
                return;
        }
        if (ec) {
            disconnect((m_oDecoder.inBody() ? "Client: Error in do_read_body(): "
                                            : "Client: Error in do_read_header ")
                       + ec.message());
            return;
        }
        // The decoder is touched only here, on the I/O thread, and in connectLocked before
        // any read is pending.
        const bool bOk = m_oDecoder.feed(m_oReadBuffer.data(), nRead, [this](std::string &&oFrame) {
            deliver(std::move(oFrame));
        });
        // After a bad length the start of the next frame is unknown, so the connection is given
        // up; the next one begins with a reset decoder.
        if (!bOk) {
            disconnect("Decode header failed");
            return;
        }
        std::lock_guard<std::mutex> oLock(m_oMutex);
        if (!m_bStopped)
            readLocked();
    }

    // Only marks the loss and closes the socket; onTimer() does the reconnecting.
    void disconnect(const std::string &strText)
    {
        {
            std::lock_guard<std::mutex> oLock(m_oMutex);
            if (m_bStopped)
                return;
            m_bDisconnected = true;
            closeSocketLocked();
        }
        log(strText);
    }

    void armTimerLocked()
    {
        auto pSelf = shared_from_this();
        m_oTimer.expires_after(m_oReconnectPeriod);
        m_oTimer.async_wait([pSelf](const boost::system::error_code &ec) {
            if (!ec)
                pSelf->onTimer();
        });
    }

    void onTimer()
    {
        std::unique_lock<std::mutex> oLock(m_oMutex);
        // Cancelling cannot recall a completion that is already queued without an error, so the
        // flag is checked as well.
        if (m_bDestroyed)
            return;
        std::string strText;
        if (m_bDisconnected && !m_oEndpoints.empty()) {
            openSocketLocked();
            connectLocked(0);
            strText = "Reconnecting to server: " + endpointText(m_oEndpoints.front());
        }
        // The timer runs on whether or not the connection is up. With a period of 5000 ms, a loss
        // 2 s after a tick is retried about 3 s later.
        armTimerLocked();
        oLock.unlock();
        if (!strText.empty())
            log(strText);
    }

    void deliver(std::string &&oFrame)
    {
        std::lock_guard<std::recursive_mutex> oLock(m_oCallbackMutex);
        if (!m_fnData)
            return;
        // A copy, because the callback may replace m_fnData while it runs.
        const auto fnData = m_fnData;
        try {
            fnData(std::move(oFrame));
        } catch (const std::exception &e) {
            log(std::string("Exception: ") + e.what());
        }
    }

    void log(const std::string &strText)
    {
        std::lock_guard<std::recursive_mutex> oLock(m_oCallbackMutex);
        if (m_fnLog) {
            const auto fnLog = m_fnLog;
            fnLog(strText);
        }
    }

    std::mutex m_oMutex;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_oWorkGuard;
    unsigned m_nGeneration = 0;
    std::recursive_mutex m_oCallbackMutex; // held while a callback runs
    client::data_callback m_fnData;
    client::log_callback m_fnLog;
    bool m_bStopped = false;
    bool m_bDestroyed = false;
    // Set by a failed round or a lost connection and cleared by a successful connect; it stays
    // clear before the first connect(), so the timer has nothing to retry.
    bool m_bDisconnected = false;
    tcp::socket m_oSocket;
    boost::asio::steady_timer m_oTimer;
    frame_decoder m_oDecoder;
    std::vector<char> m_oReadBuffer;
    std::vector<tcp::endpoint> m_oEndpoints;
    std::string m_strAddress;
    const std::chrono::milliseconds m_oReconnectPeriod;
};

client::client(boost::asio::io_context &oIo, framing eFraming, const SHlmTiming &oTiming)
    : m_pCore(std::make_shared<client_core>(oIo, eFraming, oTiming))
{
    m_pCore->begin();
}

client::~client() { m_pCore->stop(); }

void client::connect(const std::string &strAddress) { m_pCore->connect(strAddress); }

void client::setDataCallback(data_callback fnCallback)
{
    m_pCore->setDataCallback(std::move(fnCallback));
}

void client::setLogCallback(log_callback fnCallback)
{
    m_pCore->setLogCallback(std::move(fnCallback));
}

} // namespace hlmsocktcp
} // namespace qv
