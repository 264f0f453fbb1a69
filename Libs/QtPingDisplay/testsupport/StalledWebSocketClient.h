#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace pingtest {

// A page that opened the feed and then stopped reading: a plain TCP socket with a small
// receive buffer that does the WebSocket handshake and reads nothing after the reply unless
// told to (readToEnd). It also sends frames as given, whether the protocol allows them or not.
// Non-blocking throughout, so that a server on the same thread's event loop can answer.
class CStalledWebSocketClient
{
public:
    static constexpr int kReceiveBufferBytes = 4096;

    CStalledWebSocketClient() = default;
    CStalledWebSocketClient(const CStalledWebSocketClient &) = delete;
    CStalledWebSocketClient &operator=(const CStalledWebSocketClient &) = delete;
    ~CStalledWebSocketClient()
    {
        if (m_nSocket >= 0)
            ::close(m_nSocket);
    }

    // Connects to the loopback port and sends the upgrade request for the target given,
    // unless told not to. The connection comes from the address given (another loopback
    // address, "127.0.0.2", is another host to the server), from 127.0.0.1 without one.
    bool open(uint16_t nPort, bool bRequest = true, const char *pszFrom = nullptr,
              const std::string &strTarget = "/")
    {
        m_nSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_nSocket < 0)
            return false;
        int nSize = kReceiveBufferBytes;
        ::setsockopt(m_nSocket, SOL_SOCKET, SO_RCVBUF, &nSize, sizeof nSize);
        if (pszFrom) {
            sockaddr_in oFrom{};
            oFrom.sin_family = AF_INET;
            if (::inet_pton(AF_INET, pszFrom, &oFrom.sin_addr) != 1
                || ::bind(m_nSocket, reinterpret_cast<sockaddr *>(&oFrom), sizeof oFrom) != 0)
                return false;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(nPort);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_nSocket, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            return false;
        ::fcntl(m_nSocket, F_SETFL, ::fcntl(m_nSocket, F_GETFL) | O_NONBLOCK);
        if (!bRequest)
            return true;
        const std::string strRequest = "GET " + strTarget
                                       + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(nPort)
                                       + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                         "Sec-WebSocket-Version: 13\r\n\r\n";
        return ::send(m_nSocket, strRequest.data(), strRequest.size(), MSG_NOSIGNAL)
               == ssize_t(strRequest.size());
    }

    // Reads what has come of the handshake reply; true once the whole reply has come and
    // accepted the upgrade. From then on nothing more is read.
    bool handshakeDone()
    {
        if (m_bDone)
            return true;
        char c = 0;
        while (::recv(m_nSocket, &c, 1, MSG_DONTWAIT) == 1) {
            m_strReply += c;
            if (m_strReply.size() >= 4
                && m_strReply.compare(m_strReply.size() - 4, 4, "\r\n\r\n") == 0) {
                m_bDone = m_strReply.rfind("HTTP/1.1 101", 0) == 0;
                return m_bDone;
            }
        }
        return false;
    }

    // Bytes sent that the server's side has not acknowledged yet: none once all that was
    // sent lies in the server's socket, read by the server or not.
    int unacknowledged() const
    {
        int nBytes = 0;
        return ::ioctl(m_nSocket, SIOCOUTQ, &nBytes) == 0 ? nBytes : -1;
    }

    // The handshake reply as far as it has been read (handshakeDone).
    const std::string &reply() const { return m_strReply; }

    // Queues nCount pings (a client's frames are masked; a zero mask leaves the payload as it
    // is) and sends what the socket takes now; false once the connection is gone.
    bool sendPings(int nCount)
    {
        const std::string strPayload(125, 'p');
        for (int i = 0; i < nCount; ++i) {
            m_strOut += "\x89";
            m_strOut += char(0x80 | 125);
            m_strOut.append(4, '\0');
            m_strOut += strPayload;
        }
        while (!m_strOut.empty()) {
            const ssize_t nSent
                = ::send(m_nSocket, m_strOut.data(), m_strOut.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (nSent <= 0)
                return nSent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            m_strOut.erase(0, std::size_t(nSent));
        }
        return true;
    }

    // Sends the bytes as they are; false when the socket did not take them all.
    bool sendRaw(const std::string &strBytes)
    {
        return ::send(m_nSocket, strBytes.data(), strBytes.size(), MSG_NOSIGNAL)
               == ssize_t(strBytes.size());
    }

    // Reads what has come after the handshake reply into received(); true once the server
    // has closed the connection.
    bool readToEnd()
    {
        char a[4096];
        for (;;) {
            const ssize_t n = ::recv(m_nSocket, a, sizeof a, MSG_DONTWAIT);
            if (n > 0) {
                m_strReceived.append(a, std::size_t(n));
                continue;
            }
            return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        }
    }
    const std::string &received() const { return m_strReceived; }

private:
    std::string m_strReceived;
    std::string m_strOut;
    int m_nSocket = -1;
    std::string m_strReply;
    bool m_bDone = false;
};

} // namespace pingtest
