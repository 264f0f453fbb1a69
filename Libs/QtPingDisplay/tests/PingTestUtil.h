/*
 * Loopback UDP sockets, a recording signal sink and a log capture that let tests drive code
 * running on other threads and look at what it did. Each socket wrapper opens its descriptor when
 * constructed and closes it when destroyed. The sink and the log appender are filled through
 * callbacks, possibly on another thread, so each guards its list with a mutex and hands out
 * copies. A test can wait on the sink for a number of signals before it reads them.
 */
#pragma once

#include "QtAppFramework/Fsm.h"
#include "PingTestPorts.h"
#include "TestEnvironment.h"
#include "QtPingDisplay/PingDgmSignal.h"

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace pingtest {

// Sends datagrams to 127.0.0.1.
class CUdpSender
{
public:
    CUdpSender() : m_nSocket(::socket(AF_INET, SOCK_DGRAM, 0)) {}
    ~CUdpSender() { ::close(m_nSocket); }
    void send(uint16_t nPort, const void *p, size_t n)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(nPort);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(m_nSocket, p, n, 0, reinterpret_cast<sockaddr *>(&a), sizeof a);
    }
    // Takes a container with data() and size(); its elements must be one byte wide, because size()
    // is passed on as the byte count.
    template <typename C>
    void send(uint16_t nPort, const C &c)
    {
        send(nPort, c.data(), c.size());
    }

private:
    int m_nSocket;
};

// Receives datagrams on a loopback port, with a bounded wait.
class CUdpReceiver
{
public:
    explicit CUdpReceiver(uint16_t nPort) : m_nSocket(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        // Must be set before bind() to have effect on it: the option lets the port be shared with
        // another socket that sets it too.
        int one = 1;
        ::setsockopt(m_nSocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(nPort);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_nSocket, reinterpret_cast<sockaddr *>(&a), sizeof a);
        // Four seconds, applied to each recv() call, so a missing datagram cannot block a test
        // forever.
        timeval tv{4, 0};
        ::setsockopt(m_nSocket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~CUdpReceiver() { ::close(m_nSocket); }
    // Empty on timeout.
    std::string receive()
    {
        // 64 KiB exceeds the largest UDP payload over IPv4 (65507 bytes), so no datagram is
        // truncated. An empty datagram gives the same result as a timeout.
        std::string s(65536, '\0');
        const ssize_t n = ::recv(m_nSocket, &s[0], s.size(), 0);
        s.resize(n > 0 ? size_t(n) : 0);
        return s;
    }

private:
    int m_nSocket;
};

// Keeps the datagram signals a socket thread posts.
class CRecordingOwner : public CFsmBase
{
public:
    struct SPosted {
        int nId;
        std::string oBytes;
        void *pContext;
    };
    void post(CFsmSignal *poSignal, bool) override
    {
        // Takes ownership: the signal is deleted on return, after the lock is released, so its
        // bytes are copied below. Signals of other types are recorded with empty bytes.
        std::unique_ptr<CFsmSignal> p(poSignal);
        auto *poDgm = dynamic_cast<CPingDgmSignal *>(poSignal);
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_aPosted.push_back(
            {poSignal->getId(),
             poDgm ? std::string(reinterpret_cast<const char *>(poDgm->bytes()), poDgm->length())
                   : std::string(),
             poSignal->getContext()});
        m_oCondition.notify_all();
    }
    // Counts all signals since construction, not just new ones: after two were seen, waiting for
    // one more needs n = 3. Returns false if the time runs out first.
    bool waitFor(size_t n, int nTimeoutMs = vdsxtest::kEventuallyMs)
    {
        std::unique_lock<std::mutex> oLock(m_oMutex);
        return m_oCondition.wait_for(oLock, std::chrono::milliseconds(nTimeoutMs),
                                     [&] { return m_aPosted.size() >= n; });
    }
    std::vector<SPosted> posted()
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_aPosted;
    }

private:
    std::mutex m_oMutex;
    std::condition_variable m_oCondition;
    std::vector<SPosted> m_aPosted;
};

// Keeps the messages of one log4cplus logger for the life of the object.
class CLogCapture
{
    class CAppender : public log4cplus::Appender
    {
    public:
        // log4cplus requires this call in the most derived destructor, since it uses the virtual
        // close().
        ~CAppender() override { destructorImpl(); }
        void close() override {}
        std::vector<std::string> lines()
        {
            std::lock_guard<std::mutex> oLock(m_oMutex);
            return m_astrLines;
        }

    protected:
        void append(const log4cplus::spi::InternalLoggingEvent &e) override
        {
            std::lock_guard<std::mutex> oLock(m_oMutex);
            m_astrLines.push_back(LOG4CPLUS_TSTRING_TO_STRING(e.getMessage()));
        }

    private:
        std::mutex m_oMutex;
        std::vector<std::string> m_astrLines;
    };

public:
    explicit CLogCapture(const char *szLogger)
        : m_oLogger(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT(szLogger))),
          m_poAppender(new CAppender), m_oAppender(m_poAppender)
    {
        m_oLogger.addAppender(m_oAppender);
        m_oLogger.setLogLevel(log4cplus::DEBUG_LOG_LEVEL);
    }
    ~CLogCapture() { m_oLogger.removeAppender(m_oAppender); }
    std::vector<std::string> lines() { return m_poAppender->lines(); }
    bool contains(const std::string &s)
    {
        for (const std::string &l : lines())
            if (l.find(s) != std::string::npos)
                return true;
        return false;
    }

private:
    log4cplus::Logger m_oLogger;
    // Plain pointer for reaching lines(); the shared pointer below owns the appender. It must stay
    // declared first, because m_oAppender is initialised from it.
    CAppender *m_poAppender;
    log4cplus::SharedAppenderPtr m_oAppender;
};

} // namespace pingtest
