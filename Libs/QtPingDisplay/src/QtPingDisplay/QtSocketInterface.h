#pragma once

#include "QtAppFramework/Fsm.h"
#include "QtPingDisplay/PingDgmSignal.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace gcn {
class ILogger;
}
namespace qv {
namespace hlmsocktcp {
class client;
}
} // namespace qv
class udp_server;
class tcp_client;

// The fixed ports of the ping input. Tests and the simulator replace them; the station keeps
// the defaults.
struct SPingInputPorts {
    uint16_t nWcTcpPort = 13131;    // water column over TCP, mode 2
    uint16_t nWcTcpPortAlt = 13132; // mode 10
    uint16_t nWcUdpPort = 16801;    // water column over UDP, mode 100
    uint16_t nMstPortOffset = 2;    // "#MST" client: the receive port plus this
};

// One socket thread of a ping-display chain: a UDP receiver on the receive port, for the
// ping-data chain the water-column receiver (UDP or TCP) and the "#MST" client, and the
// consumers that take the datagrams from the process-wide queues, classify them and post
// them to the owning state machine. Outgoing signals go out as UDP datagrams to the local
// send port.
//
// The receivers and consumers live from run() to the end of the thread's event loop: stop()
// and the destructor end the loop, and the thread then closes its receivers and ends exactly
// its own consumers, one end marker each, leaving the other chain's consumers running.
class CRefusalLog;

class CSocketInterf : public QThread, public CFsmBase
{
    Q_OBJECT
public:
    CSocketInterf(CFsmBase *poOwner, const QString &strStationHost, uint16_t nReceivePort,
                  const QString &strHost2, uint16_t nSendPort, int nQueue, uint8_t nFlag,
                  gcn::ILogger *poJumpLog);
    ~CSocketInterf() override;

    // Before the thread starts.
    void setPorts(const SPingInputPorts &oPorts) { m_oPorts = oPorts; }
    void setWcSource(int nMode, const QString &strAddress);

    // Sends an outgoing signal's payload to 127.0.0.1 on the send port; deletes the signal.
    void post(CFsmSignal *poSignal, bool bAppend) override;

    // The classifier: posts one datagram signal to the owner, or drops the datagram.
    void recvCallbackFunc(const void *pData, std::size_t nLen);
    // The same for bytes already in the records' allocation, which the signal takes over.
    void recvCallbackFunc(PingDgmBytes pBytes, std::size_t nLen);

    // Closes the water-column TCP client for good (the close routine of the state machine).
    void closeWcTcp();
    // The water-column TCP client's state: 0 unconnected, 2 connecting, 3 connected; 0 without
    // a TCP client.
    int tcpState() const;

    // Waits until run() has opened its sockets (or failed to); false on timeout.
    bool waitOpened(int nTimeoutMs);

    int wcMode() const { return m_nWcMode; }
    QByteArray wcHost() const { return m_strWcHost; }
    uint16_t wcPort() const { return m_nWcPort; }
    uint16_t receivePort() const { return m_nReceivePort; }
    int queueNumber() const { return m_nQueue; }
    bool hasMainServer() const;
    // The receive buffer the kernel granted the main receiver, 0 without one.
    int grantedReceiveBuffer() const;
    // Datagrams passed to the owner, and those dropped as too short or of an unknown kind.
    std::uint64_t postedCount() const { return m_nPosted.load(); }
    std::uint64_t shortCount() const { return m_nShort.load(); }
    std::uint64_t unknownCount() const { return m_nUnknown.load(); }
    // Consumers of this thread that are running.
    int runningConsumers() const { return m_nRunningConsumers.load(); }

Q_SIGNALS:
    void connectTcp();

public Q_SLOTS:
    void receiveDatagramUDP() {}
    void onSocketError(QAbstractSocket::SocketError eSocketError) {}
    void isConnected() {}
    void readSocketData() {}
    bool stop(bool bBlock = true, ulong msTimeout = 5000);

protected:
    void run() override;

private:
    void writeJump(const QString &strJump, int nCount) const;
    class CConsumer;

    void openReceivers();
    void openWcReceiver();
    void openMstClient();
    void closeAll();
    void markOpened();
    void reconnectTcp();

    std::unique_ptr<udp_server> m_pServer;
    int m_nQueue;
    std::unique_ptr<tcp_client> m_pWcTcp;
    std::unique_ptr<udp_server> m_pWcUdp;
    std::unique_ptr<qv::hlmsocktcp::client> m_pMst;
    std::unique_ptr<CConsumer> m_pConsumer;   // queue 0 or queue 2
    std::unique_ptr<CConsumer> m_pWcConsumer; // queue 1
    CFsmBase *m_poOwner;
    gcn::ILogger *m_poJumpLog;
    // A sender's counters may jump on every datagram: a line a minute with their count.
    std::unique_ptr<CRefusalLog> m_ptrJumps;
    QString m_strStationHost;
    uint16_t m_nReceivePort;
    QString m_strHost2;
    uint16_t m_nSendPort;
    QByteArray m_strWcHost;
    uint16_t m_nWcPort = 0;
    int m_nWcMode = -1;
    uint8_t m_nFlag;
    bool m_bWcTcpClosed = false;
    SPingInputPorts m_oPorts;

    mutable std::mutex m_oReceiversMutex;
    std::mutex m_oOpenedMutex;
    std::condition_variable m_oOpenedCondition;
    bool m_bOpened = false;
    std::atomic<std::uint64_t> m_nPosted{0};
    std::atomic<std::uint64_t> m_nShort{0};
    std::atomic<std::uint64_t> m_nUnknown{0};
    std::atomic<int> m_nRunningConsumers{0};
};
