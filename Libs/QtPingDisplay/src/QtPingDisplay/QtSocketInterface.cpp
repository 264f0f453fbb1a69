/*
 * Runs one socket thread: run() opens the receivers, releases waitOpened(), stays in the event
 * loop and closes everything when that ends. Queued datagrams reach recvCallbackFunc() through
 * consumer threads, frames of the MST client straight from its callback; there they are classified
 * and posted to the owner, or counted as dropped. Several threads use the receivers, so their
 * pointers are guarded by one mutex, while the counts are atomic. Ports and the water-column
 * source must be set before the thread starts.
 */
#include "QtPingDisplay/QtSocketInterface.h"

#include "Logging/ILogger.h"
#include "QtPingDisplay/PingDgmClassifier.h"
#include "QtPingDisplay/PingDgmLayout.h"
#include "QtPingDisplay/PingDgmQueue.h"
#include "QtPingDisplay/PingDgmSignal.h"
#include "QtPingDisplay/boostUdp.h"
#include "VTUtils/HlmTcpClient.h"

#include "Platform/HeldCounts.h"
#include "Platform/RefusalLog.h"
#include "VDSXRuntime/NetworkLog.h"

#include <QtDebug>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <array>
#include <cstdio>
#include <exception>

namespace {

log4cplus::Logger &sockLogger()
{
    static log4cplus::Logger oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("PingDispSock"));
    return oLogger;
}

// The counter of the last type-68 frame of serial number 101, for the jump line only.
std::atomic<int> g_nLastCounter{0};

constexpr uint8_t kJumpType = 68;
constexpr uint16_t kJumpSerial = 101;
constexpr unsigned long kDestroyWaitMs = 5000;
constexpr std::size_t kConsumerBatch = 64;

// Sorts a dropped datagram into the short or the unknown count: the start byte picks which of the
// two layouts' minimum lengths applies.
bool tooShortToClassify(const uint8_t *p, std::size_t n)
{
    return p[pingdgm::legacy::kStx] == pingdgm::legacy::kStxByte ? n < pingdgm::legacy::kMinClassify
                                                                 : n < pingdgm::ndf::kMinClassify;
}

} // namespace

// Takes datagrams from one queue until its own end marker arrives.
class CSocketInterf::CConsumer
{
public:
    CConsumer(CSocketInterf &oOwner, int nQueue)
        : m_oOwner(oOwner), m_poQueue(CPingDgmQueue::get(nQueue))
    {
        // Started in the body, when the owner and queue members that loop() uses are already set.
        m_oThread = std::thread([this] { loop(); });
    }
    // The marker carries this consumer's address, so only its own loop ends on it. Because of the
    // join, a consumer must not be destroyed from its own thread.
    ~CConsumer()
    {
        m_poQueue->pushMarker(this);
        m_oThread.join();
    }

private:
    void loop()
    {
        ++m_oOwner.m_nRunningConsumers;
        // Takes what has come in one go, so that a burst costs one wake-up of this thread.
        std::array<CPingDgmQueue::SItem, kConsumerBatch> aItems;
        for (bool bEnd = false; !bEnd;) {
            const std::size_t n = m_poQueue->popBatch(aItems.data(), aItems.size());
            for (std::size_t i = 0; i < n; ++i) {
                CPingDgmQueue::SItem &oItem = aItems[i];
                if (oItem.pDgm) {
                    m_oOwner.recvCallbackFunc(std::move(oItem.pDgm), oItem.nLen);
                    continue;
                }
                if (oItem.pMarkerOwner == this) {
                    bEnd = true; // a marker ends the batch; nothing follows it here
                    break;
                }
                // Another socket thread's consumer of the same queue ends on this one.
                m_poQueue->pushMarker(oItem.pMarkerOwner);
                // Had the marker not been put back, the other consumer's destructor would wait in
                // join() for ever. The yield gives that thread a chance to take it before this one
                // meets it again.
                std::this_thread::yield();
            }
        }
        --m_oOwner.m_nRunningConsumers;
    }

    CSocketInterf &m_oOwner;
    CPingDgmQueue *m_poQueue;
    std::thread m_oThread;
};

CSocketInterf::CSocketInterf(CFsmBase *poOwner, const QString &strStationHost,
                             uint16_t nReceivePort, const QString &strHost2, uint16_t nSendPort,
                             int nQueue, uint8_t nFlag, gcn::ILogger *poJumpLog)
    : m_nQueue(nQueue), m_poOwner(poOwner), m_poJumpLog(poJumpLog),
      m_ptrJumps(std::make_unique<CRefusalLog>()), m_strStationHost(strStationHost),
      m_nReceivePort(nReceivePort), m_strHost2(strHost2), m_nSendPort(nSendPort), m_nFlag(nFlag)
{
    pingIoContext();
    m_ptrJumps->tellHeldTo(
        [this](const CRefusalLog::SHeld &oHeld) { writeJump(oHeld.strLast, oHeld.nCount); });
}

void CSocketInterf::writeJump(const QString &strJump, int nCount) const
{
    if (!m_poJumpLog)
        return;
    // A count of 1 writes the bare line; a count of 7 adds "(7 jumps since the last line)".
    const QString strLine
        = nCount > 1 ? strJump + QStringLiteral(" (%1 jumps since the last line)").arg(nCount)
                     : strJump;
    m_poJumpLog->log((strLine + QLatin1Char('\n')).toLatin1().constData());
}

CSocketInterf::~CSocketInterf()
{
    LOG4CPLUS_INFO(sockLogger(), "CSocketInterf::~CSocketInterf");
    closeWcTcp();
    // Also true for a thread that was never started; quit() and wait() then return at once.
    if (isRunning() || !isFinished()) {
        quit();
        if (!wait(kDestroyWaitMs)) {
            LOG4CPLUS_ERROR(sockLogger(), "Socket thread did not end in time; waiting on");
            // Waits without limit after the first 5 seconds: destroying a QThread that still runs
            // is fatal in Qt, and the thread works on this object's members.
            wait();
        }
    }
    closeAll(); // a thread that never started has nothing open; this is then a no-op
}

void CSocketInterf::setWcSource(int nMode, const QString &strAddress)
{
    if (strAddress.isEmpty()) {
        m_nWcMode = -1;
        m_nWcPort = 0;
        m_strWcHost.clear();
        return;
    }
    m_nWcMode = nMode;
    const int nColon = strAddress.indexOf(':');
    bool bOk = false;
    const uint nNumber = nColon < 0 ? 0 : strAddress.mid(nColon + 1).toUInt(&bOk);
    // A port that is missing, not a number or above 65535 becomes 0, and openReceivers() opens no
    // water-column receiver for port 0.
    const uint16_t nPort = bOk && nNumber <= 0xFFFF ? uint16_t(nNumber) : 0;
    switch (nMode) {
    case 0:
    case 1:
        m_strWcHost = strAddress.left(nColon < 0 ? strAddress.size() : nColon).toLatin1();
        // Mode 1 uses the next port up: 16000 gives 16001, while 65535 wraps to 0 and so opens
        // nothing.
        m_nWcPort = nPort == 0 ? 0 : uint16_t(nMode == 1 ? (nPort + 1) & 0xFFFF : nPort);
        break;
    case 2:
        m_strWcHost = strAddress.toLatin1();
        // Here the whole address is the host and the port is copied from m_oPorts now, so
        // setPorts() must come before setWcSource(). The same holds for modes 10 and 100.
        m_nWcPort = m_oPorts.nWcTcpPort;
        break;
    case 10:
        m_strWcHost = strAddress.toLatin1();
        m_nWcPort = m_oPorts.nWcTcpPortAlt;
        break;
    case 100:
        m_strWcHost = strAddress.toLatin1();
        m_nWcPort = m_oPorts.nWcUdpPort;
        break;
    default:
        break;
    }
}

void CSocketInterf::post(CFsmSignal *poSignal, bool)
{
    std::unique_ptr<CFsmSignal> pSignal(poSignal);
    if (!pSignal)
        return;
    const void *pData = pSignal->getData();
    std::size_t nLen = pSignal->getDataLength();
    if (auto *poDgm = dynamic_cast<CPingDgmSignal *>(pSignal.get())) {
        pData = poDgm->bytes();
        nLen = poDgm->length();
    }
    // Holding the mutex through the send keeps closeAll() from taking the server away in the
    // middle. Without a server the payload is dropped silently.
    std::lock_guard<std::mutex> oLock(m_oReceiversMutex);
    if (pData && nLen > 0 && m_pServer)
        m_pServer->send(pData, nLen);
}

void CSocketInterf::recvCallbackFunc(const void *pData, std::size_t nLen)
{
    if (!pData || nLen == 0)
        return;
    // The caller's bytes may be gone once the call returns, as an MST frame's are, so the signal
    // gets its own copy.
    recvCallbackFunc(copyPingDgm(pData, nLen), nLen);
}

void CSocketInterf::recvCallbackFunc(PingDgmBytes pBytes, std::size_t nLen)
{
    if (!pBytes || nLen == 0)
        return;
    const uint8_t *p = pBytes.get();
    const SPingDgmClass c = classifyPingDgm(p, nLen);
    if (c.nId == 0 && !c.bLegacy) {
        ++(tooShortToClassify(p, nLen) ? m_nShort : m_nUnknown);
        return;
    }
    int nLast = g_nLastCounter.load();
    // Zero stands for no counter yet. The first classified datagram sets the previous value to one
    // less than its own, so a start at 500 stores 499 and is no jump. The exchange lets only one
    // of several consumer threads replace the zero.
    if (nLast == 0)
        g_nLastCounter.compare_exchange_strong(nLast, int(c.nCounter) - 1);
    if (c.nId == 0)
        return; // legacy type 0
    try {
        // The signal takes the bytes over, so p must not be read from here on; the jump check uses
        // only the values already in c.
        m_poOwner->post(
            new CPingDgmSignal(c.nId, static_cast<CFsmBase *>(this), std::move(pBytes), nLen),
            true);
        ++m_nPosted;
    } catch (...) {
        qDebug("exception in CSocketInterf::recvCallbackFunc trown");
        return;
    }
    if (c.bLegacy && c.nId == kJumpType && c.nSerial == kJumpSerial) {
        const int nPrevious = g_nLastCounter.load();
        // After 41, a 42 is in order and a 44 is a jump from 41 to 44.
        if (m_poJumpLog && int(c.nCounter) != nPrevious + 1) {
            char acLine[64];
            std::snprintf(acLine, sizeof acLine, "RECV: JUMP: %5d to %5d", nPrevious,
                          int(c.nCounter));
            const QString strJump = QString::fromLatin1(acLine);
            // A count above zero means a line is due now and stands for that many jumps; otherwise
            // the limiter keeps it for later.
            const int nCount
                = m_ptrJumps->note(QString(), QString(), CHeldCounts::nowMs(), strJump);
            if (nCount > 0)
                writeJump(strJump, nCount);
        }
        g_nLastCounter.store(c.nCounter);
    }
}

void CSocketInterf::closeWcTcp()
{
    std::lock_guard<std::mutex> oLock(m_oReceiversMutex);
    if (m_pWcTcp && !m_bWcTcpClosed)
        m_pWcTcp->close();
    // The client object stays until closeAll(); this flag is what makes reconnectTcp() and
    // tcpState() treat it as gone.
    m_bWcTcpClosed = true;
}

int CSocketInterf::tcpState() const
{
    std::lock_guard<std::mutex> oLock(m_oReceiversMutex);
    return m_pWcTcp && !m_bWcTcpClosed ? int(m_pWcTcp->state()) : 0;
}

bool CSocketInterf::hasMainServer() const
{
    std::lock_guard<std::mutex> oLock(m_oReceiversMutex);
    return m_pServer != nullptr;
}

int CSocketInterf::grantedReceiveBuffer() const
{
    std::lock_guard<std::mutex> oLock(m_oReceiversMutex);
    return m_pServer ? m_pServer->grantedReceiveBuffer() : 0;
}

bool CSocketInterf::waitOpened(int nTimeoutMs)
{
    std::unique_lock<std::mutex> oLock(m_oOpenedMutex);
    // The predicate also covers an opening that finished before the wait began. True says only
    // that the attempt is over; hasMainServer() tells whether the main receiver exists.
    return m_oOpenedCondition.wait_for(oLock, std::chrono::milliseconds(nTimeoutMs),
                                       [this] { return m_bOpened; });
}

void CSocketInterf::markOpened()
{
    {
        std::lock_guard<std::mutex> oLock(m_oOpenedMutex);
        m_bOpened = true;
    }
    m_oOpenedCondition.notify_all();
}

bool CSocketInterf::stop(bool bBlock, ulong msTimeout)
{
    LOG4CPLUS_INFO(sockLogger(), "CSocketInterf::stop");
    quit();
    return bBlock ? wait(msTimeout) : isFinished();
}

void CSocketInterf::run()
{
    if (m_nReceivePort != 0) {
        LOG4CPLUS_INFO_FMT(sockLogger(), "Open socket %d, queue %d", int(m_nReceivePort), m_nQueue);
        openReceivers();
    }
    markOpened();
    exec();
    closeAll();
}

void CSocketInterf::openReceivers()
{
    {
        // The lock ends with this block because openWcReceiver() and openMstClient() lock the same
        // non-recursive mutex.
        std::lock_guard<std::mutex> oLock(m_oReceiversMutex);
        try {
            m_pServer = std::make_unique<udp_server>(pingIoContext(), "127.0.0.1", m_nReceivePort,
                                                     m_nQueue, m_nSendPort);
        } catch (const std::exception &e) {
            LOG4CPLUS_ERROR(sockLogger(), e.what());
        }
        if (m_nQueue == CPingDgmQueue::Ping || m_nQueue == CPingDgmQueue::SonarImage)
            m_pConsumer = std::make_unique<CConsumer>(*this, m_nQueue);
    }
    if (m_nQueue == CPingDgmQueue::Ping && m_nWcMode != -1 && m_nWcPort != 0)
        openWcReceiver();
    if (!m_strStationHost.isEmpty())
        openMstClient();
    // The other direction: the state machine's connect job asks for a new TCP connection.
    connect(this, &CSocketInterf::connectTcp, this, &CSocketInterf::reconnectTcp,
            Qt::DirectConnection);
}

void CSocketInterf::openWcReceiver()
{
    QString strMessage;
    std::lock_guard<std::mutex> oLock(m_oReceiversMutex);
    try {
        if (m_nWcMode == 0 || m_nWcMode == 1 || m_nWcMode == 100) {
            m_pWcUdp = std::make_unique<udp_server>(pingIoContext(), m_strWcHost.toStdString(),
                                                    m_nWcPort, CPingDgmQueue::WaterColumn, 0);
            strMessage = QString("WC on UDP on %1:%2").arg(QString(m_strWcHost)).arg(m_nWcPort);
        } else if (m_nWcMode == 2 || m_nWcMode == 10) {
            m_pWcTcp = std::make_unique<tcp_client>(pingIoContext(), m_strWcHost.toStdString(),
                                                    m_nWcPort, CPingDgmQueue::WaterColumn, 0);
            m_bWcTcpClosed = false;
            strMessage = QString("WC on TCP from %1:%2").arg(QString(m_strWcHost)).arg(m_nWcPort);
        } else {
            return;
        }
    } catch (const std::exception &e) {
        LOG4CPLUS_ERROR(sockLogger(), e.what());
        return;
    }
    LOG4CPLUS_INFO(sockLogger(), strMessage.toStdString());
    // A failed open or an unlisted mode has returned above, so a consumer is started only for a
    // receiver that exists.
    m_pWcConsumer = std::make_unique<CConsumer>(*this, CPingDgmQueue::WaterColumn);
}

void CSocketInterf::openMstClient()
{
    qInfo("Starting TCP Client for MST datagrams");
    auto pClient = std::make_unique<qv::hlmsocktcp::client>(pingIoContext(),
                                                            qv::hlmsocktcp::framing::inclusive);
    // The server may come and go, or refuse, as often as it likes: a line a minute of each
    // kind of its messages.
    pClient->setLogCallback([](std::string strText) {
        // Allocated once for all clients and never deleted, so a late message at program end still
        // finds it.
        static CNetworkLog &s_oLog = *new CNetworkLog("PingDispSock", 1);
        const QString strLine = QString::fromStdString(strText);
        // The first three words name the kind, so messages that differ only after them share one
        // limit.
        s_oLog.write(CNetworkLog::Info, QStringLiteral("the MST server"),
                     strLine.section(QLatin1Char(' '), 0, 2), strLine);
    });
    pClient->setDataCallback(
        [this](std::string oFrame) { recvCallbackFunc(oFrame.data(), oFrame.size()); });
    const uint16_t nPort = uint16_t(m_nReceivePort + m_oPorts.nMstPortOffset);
    try {
        // Both callbacks are in place before connecting, so no early frame or message is missed. A
        // connect that throws is logged and the client is kept all the same.
        pClient->connect(m_strStationHost.toStdString() + ":" + std::to_string(nPort));
    } catch (const std::exception &e) {
        LOG4CPLUS_ERROR_FMT(sockLogger(), "MST client: %s", e.what());
    }
    std::lock_guard<std::mutex> oLock(m_oReceiversMutex);
    m_pMst = std::move(pClient);
}

void CSocketInterf::reconnectTcp()
{
    std::lock_guard<std::mutex> oLock(m_oReceiversMutex);
    if (m_pWcTcp && !m_bWcTcpClosed)
        m_pWcTcp->connect();
}

void CSocketInterf::closeAll()
{
    std::unique_ptr<qv::hlmsocktcp::client> pMst;
    std::unique_ptr<tcp_client> pWcTcp;
    std::unique_ptr<udp_server> pWcUdp, pServer;
    std::unique_ptr<CConsumer> pConsumer, pWcConsumer;
    {
        // Only the pointers move under the mutex; the destructors run after its release. A
        // consumer's destructor joins its thread, and whatever that thread waits for must still be
        // able to take the mutex. A second call finds null pointers and does nothing.
        std::lock_guard<std::mutex> oLock(m_oReceiversMutex);
        pMst = std::move(m_pMst);
        pWcTcp = std::move(m_pWcTcp);
        pWcUdp = std::move(m_pWcUdp);
        pServer = std::move(m_pServer);
        pConsumer = std::move(m_pConsumer);
        pWcConsumer = std::move(m_pWcConsumer);
        m_bWcTcpClosed = true;
    }
    // Receivers first, so that nothing reaches a queue whose consumer is about to end.
    pMst.reset();
    pWcTcp.reset();
    pWcUdp.reset();
    pServer.reset();
    pWcConsumer.reset();
    pConsumer.reset();
}
