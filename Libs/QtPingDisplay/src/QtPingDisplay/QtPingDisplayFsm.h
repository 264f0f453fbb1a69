#pragma once

#include "QtPingDisplay/PingDepthTail.h"
#include "QtPingDisplay/PingDgmFsm.h"
#include "QtPingDisplay/QtSocketInterface.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class CRtdDoubleBuffer;
class CRtdSonarConfig;
class IPingTailSink;
namespace DSXProj {
class CProjection;
}

// The sounder set-up the main window hands to the ping-display chain.
struct SPingDispSetup {
    int nModel = 0;
    int nSerial = 0;
    int nNumHeads = 0;
    int nRecvPort = 0;
    uint8_t nNewFormat = 0; // 1: the sounder sends tagged datagrams
    int nWcSockMode = 0;    // 0, 1, 2, 10 or 100
    char szStationHost[128] = {};
    char szWcAddress1[128] = {};
    char szWcAddress2[128] = {};
};

// Receives every ping-display datagram: opens and closes the socket thread, filters the
// datagrams by sounder, relays motion datagrams, stores each into the buffers registered for
// its id, runs the commands registered for it and starts the depth tail.
class CQtPingDisplayFsm : public CPingDgmFsm
{
    Q_OBJECT
public:
    enum ESignal : int { SigConnect = 55009 };

    using tagFanInfo = CQtPingDepthTail::tagFanInfo;

    // The local ports this machine sends to; tests replace them.
    static constexpr uint16_t kSendPort = 11965;
    static constexpr uint16_t kSkmRelayPort = 5202;

    CQtPingDisplayFsm();
    ~CQtPingDisplayFsm() override;

    // Builds the tables (once per process) and sets them up with initial state IDLE.
    void setupFsm(const char *szName, gcn::ILogger *poTrace, uint8_t nTraceFlags);

    // Control operations.
    void open(const SPingDispSetup *poSetup);
    void close();
    void requestTcpConnect();

    void registerDoubleBuffer(CRtdDoubleBuffer *poBuffer, int nId);
    void setProjPath(const QString &strPath);
    // The projection file read last; empty before the first.
    QString projPath() const;
    void setSonarConfig(const CRtdSonarConfig &oConfig);

    // Before open: ports the socket threads use, and where the tails and "#SKM" copies go.
    void setPorts(const SPingInputPorts &oPorts, uint16_t nSendPort = kSendPort,
                  uint16_t nSkmRelayPort = kSkmRelayPort);
    void setTailSink(IPingTailSink *poSink);
    void setDirectTail(bool bDirect) { m_bDirectTail = bDirect; }
    bool directTail() const { return m_bDirectTail; }
    CQtPingDepthTail &tail() { return m_oTail; }

    // Whether tails are made is decided once per process, from "PDTAIL" and "DSXREMOTE".
    // -1 decides again from the environment at the next datagram.
    static void setTailDecision(int nDecision);

    // The number of socket-list entries; input thread or between jobs only.
    int socketCount() const { return m_nSocketCount.load(); }
    // Water-column TCP state of the current socket thread (0, 2, 3).
    int tcpState() const;
    // Datagrams of the id that reached the store job, and those it stored (after the filter).
    std::uint64_t receivedCount(int nId) const;
    std::uint64_t storedCount(int nId) const { return storedOf(nId); }
    std::uint64_t filteredCount() const { return m_nFiltered.load(); }
    std::uint64_t skmRelayed() const { return m_nSkmRelayed.load(); }

    // Jobs.
    void JobOpenSockets(CFsmSignal *poSignal);
    void JobConnectTcp(CFsmSignal *poSignal);

protected:
    EAdmission admit(int nId, const uint8_t *pData, std::size_t nLen) override;
    void afterCommands(int nId, const uint8_t *pData, std::size_t nLen) override;
    void offerMore(CPingDgmKeepers &oKeepers, int nId) override;

private:
    void clearSounder();
    SPingDispSetup setupCopy() const;
    void readProjectionLocked(const QString &strPath);
    bool passesFilter(const SPingDispSetup &oSetup, const uint8_t *p, std::size_t nLen, int nId,
                      int &nKind) const;
    void relaySkm(const uint8_t *p, std::size_t nLen);
    void startTail(int nId, const uint8_t *p, std::size_t nLen);

    std::multimap<int, CRtdDoubleBuffer *> m_oDoubleBuffers;
    // Written by the control operations on the GUI thread, read by the jobs.
    SPingDispSetup m_oSetup;
    mutable std::mutex m_oSetupMutex;
    std::atomic<uint16_t> m_nSecondHeadSerial{0};
    bool m_bDirectTail = false;
    QString m_strName = "default";
    // The GUI thread sets the survey's projection while the input thread may be opening the
    // sockets, which reads the station's copy.
    mutable std::mutex m_oProjectionMutex;
    std::unique_ptr<DSXProj::CProjection> m_pProjection;
    QString m_strProjPath;
    CQtPingDepthTail m_oTail;
    SPingInputPorts m_oPorts;
    uint16_t m_nSendPort = kSendPort;
    uint16_t m_nSkmRelayPort = kSkmRelayPort;
    std::map<int, std::uint64_t> m_oReceived;
    mutable std::mutex m_oReceivedMutex;
    std::atomic<std::uint64_t> m_nFiltered{0};
    std::atomic<std::uint64_t> m_nSkmRelayed{0};
};
