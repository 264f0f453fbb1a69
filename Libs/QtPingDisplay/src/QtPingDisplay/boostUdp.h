#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace boost {
namespace asio {
class io_context;
}
} // namespace boost

// The process-wide I/O context of the ping input, run by one owned thread that every socket
// thread, receiver and "#MST" client shares. Started on first use; its thread is joined at
// the end of the process, after the last receiver is gone.
boost::asio::io_context &pingIoContext();

class udp_server_core;
class tcp_client_core;

// Receives UDP datagrams on one port (any address, address reuse on), optionally joining a
// multicast group on every Ethernet adapter, and pushes a copy of each into the datagram
// queue of its queue number. Sends outgoing datagrams to 127.0.0.1 on the send port.
// The constructor throws boost::system::system_error naming the failed step ("open",
// "set_option", "bind", "join"). Destruction stops receiving before it returns: no datagram
// reaches a queue afterwards.
class udp_server
{
public:
    udp_server(boost::asio::io_context &oIo, const std::string &strHost, uint16_t nPort, int nQueue,
               uint16_t nSendPort);
    ~udp_server();
    udp_server(const udp_server &) = delete;
    udp_server &operator=(const udp_server &) = delete;

    void send(const void *pData, std::size_t nLen);

    // The port bound (useful when opened on port 0).
    uint16_t localPort() const;
    // The receive buffer the kernel granted, in bytes.
    int grantedReceiveBuffer() const;
    // How many multicast joins were made.
    int joinedGroups() const;
    std::uint64_t receivedCount() const;

private:
    std::shared_ptr<udp_server_core> m_pCore;
};

// Reads the stream of tagged datagrams of a water-column TCP server (pingxMsg framing) and
// pushes each datagram whose byte 4 is "#" into its queue. A length outside 4..524287 closes
// the connection ("Illegal header length: %d"): the stream has lost its datagram boundaries.
// A closed or failed connection stays down until connect() is called again. A delay above 0
// follows every datagram, however many one read brought, before the next is queued.
class tcp_client
{
public:
    enum EState : int { Unconnected = 0, Connecting = 2, Connected = 3 };

    tcp_client(boost::asio::io_context &oIo, const std::string &strHost, uint16_t nPort, int nQueue,
               int nDelayMs);
    ~tcp_client();
    tcp_client(const tcp_client &) = delete;
    tcp_client &operator=(const tcp_client &) = delete;

    // Starts connecting unless connected or connecting already.
    void connect();
    // Cancels the client's operations and closes its socket; returns once that ran.
    void close();
    EState state() const;
    std::uint64_t receivedCount() const;

private:
    std::shared_ptr<tcp_client_core> m_pCore;
};
