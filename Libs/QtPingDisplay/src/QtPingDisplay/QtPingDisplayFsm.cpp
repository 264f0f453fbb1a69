/*
 * Takes in sounder datagrams through a state machine and decides which are stored, followed up or
 * dropped. open stores the set-up and posts a signal; JobOpenSockets then works from a copy of
 * that set-up and starts the socket's thread. admit counts each datagram and filters it by model
 * and serial, and afterCommands hands depth and position datagrams to the tail. The set-up, the
 * projection, the counts and the socket list are each guarded by a mutex of their own. Ports have
 * to be set before the open job runs, because it copies them into the new socket.
 */
#include "QtPingDisplay/QtPingDisplayFsm.h"

#include "Platform/ConfigFolder.h"
#include "VDSXRuntime/NetworkLog.h"
#include "QtPingDisplay/PingDgmClassifier.h"
#include "QtPingDisplay/PingDgmKeepers.h"
#include "QtPingDisplay/PingDgmLayout.h"
#include "QtPingDisplay/PingDgmRegistry.h"
#include "QtPingDisplay/PingDgmSignal.h"
#include "QtPingDisplay/PingDispLoggers.h"
#include "Projection/RuntimeProjection.h"
#include "RealTimeDisplay/RtdBuffer.h"
#include "RealTimeDisplay/RtdCommand.h"
#include "RealTimeDisplay/RtdDoubleBuffer.h"
#include "RealTimeDisplay/RtdSonarConfig.h"
#include "VTUtils/GetToken.h"

#include <QDir>
#include <QtDebug>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace pingdgm;

log4cplus::Logger &pingFsmLogger()
{
    static log4cplus::Logger oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("PingDispFSM"));
    return oLogger;
}

namespace {

constexpr int kLegacyInstallKind = 73;
constexpr int kLegacySvpKind = 85;
// Set-up serials that passesFilter treats as wildcards. In the new format 666 admits any model; -1
// drops the serial comparison in the legacy format and admits the whole family in the new one.
constexpr int kSerialAnyTagged = 666;
constexpr int kSerialAny = -1;
constexpr int kFamilyFirst = 7300;
constexpr int kFamilyLast = 7308;
constexpr std::size_t kHostChars = 99;
constexpr std::size_t kOpenPayload = 255;

bool inFamily(int nModel) { return nModel >= kFamilyFirst && nModel <= kFamilyLast; }

bool isTwoHeadModel(int nModel)
{
    return nModel == 7100 || nModel == 7101 || nModel == 7102 || nModel == 7105 || nModel == 7320;
}

// -1 undecided, 0 off, 1 on; decided on the first datagram of the process.
std::atomic<int> g_nTails{-1};

// PDTAIL unset, empty or "1" means on and any other text means off, but a non-empty DSXREMOTE
// forces off whatever PDTAIL says. A decision already made, here or through setTailDecision, skips
// the environment.
bool tailsOn()
{
    int nTails = g_nTails.load();
    if (nTails >= 0)
        return nTails == 1;
    const char *szTail = std::getenv("PDTAIL");
    const char *szRemote = std::getenv("DSXREMOTE");
    nTails = (!szTail || !*szTail || std::strcmp(szTail, "1") == 0) ? 1 : 0;
    if (szRemote && *szRemote)
        nTails = 0;
    g_nTails = nTails;
    LOG4CPLUS_INFO_FMT(pingFsmLogger(), "Creating and sending tail from CQtPingDisplayFsm is %d",
                       nTails);
    return nTails == 1;
}

// The one socket of the process that copies "#SKM" datagrams to the local motion port.
int skmSocket()
{
    // Opened on first use and kept for the life of the process. A failed open is kept as well, and
    // relaySkm then returns without sending.
    static const int s_nSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return s_nSocket;
}

// A datagram that makes a job throw may come again and again: a few lines a minute.
void warnPingException()
{
    // Allocated and never destroyed, so a job that throws during process exit still finds the log
    // alive.
    static CNetworkLog &s_oLog = *new CNetworkLog("PingDispFSM");
    s_oLog.write(CNetworkLog::Warn, QStringLiteral("the datagrams"), QStringLiteral("exception"),
                 QStringLiteral("***EXCEPTION***"));
}

} // namespace

CQtPingDisplayFsm::CQtPingDisplayFsm() : CPingDgmFsm(warnPingException)
{
    // Read once per object. With 1 each depth datagram goes straight to makeTail; otherwise depths
    // and positions are kept separately, as startTail shows.
    m_bDirectTail = g_oGetToken.getTokValueInt("MRZ_INTERPOLATE") == 1;
}

CQtPingDisplayFsm::~CQtPingDisplayFsm()
{
    // The state machine is stopped first, ahead of clearing the set-up and closing the sockets
    // that its jobs use.
    CAppFsm::stop();
    clearSounder();
    closeRoutine();
}

// Zeroes only the three identity fields. The addresses and ports stay stored, so open with a null
// pointer can still use them.
void CQtPingDisplayFsm::clearSounder()
{
    std::lock_guard<std::mutex> oLock(m_oSetupMutex);
    m_oSetup.nModel = 0;
    m_oSetup.nSerial = 0;
    m_oSetup.nNumHeads = 0;
}

void CQtPingDisplayFsm::setupFsm(const char *szName, gcn::ILogger *poTrace, uint8_t nTraceFlags)
{
    m_strName = QString::fromLatin1(szName ? szName : "default");
    // Adds this class's own table row, by which SigConnect runs JobConnectTcp, and names StateIdle
    // as the starting state.
    setupTables(SOwnRow<CQtPingDisplayFsm>{SigConnect, &CQtPingDisplayFsm::JobConnectTcp, true},
                szName, StateIdle, poTrace, nTraceFlags);
}

void CQtPingDisplayFsm::open(const SPingDispSetup *poSetup)
{
    {
        std::lock_guard<std::mutex> oLock(m_oSetupMutex);
        // A null pointer means opening again with the stored set-up. Model 7101 is stored as 7100,
        // so the filter compares with 7100.
        if (poSetup) {
            m_oSetup = *poSetup;
            if (m_oSetup.nModel == 7101)
                m_oSetup.nModel = 7100;
        }
    }
    // The lock's block has to end before this call: setupCopy takes the same mutex, which a thread
    // must not lock twice.
    const SPingDispSetup oSetup = setupCopy();
    // The open job reads the stored set-up; the text only shows in traces.
    std::string strText = std::string(oSetup.szStationHost, strnlen(oSetup.szStationHost, 128))
                          + ":" + std::to_string(oSetup.nRecvPort) + ","
                          + std::string(oSetup.szWcAddress1, strnlen(oSetup.szWcAddress1, 128))
                          + ","
                          + std::string(oSetup.szWcAddress2, strnlen(oSetup.szWcAddress2, 128));
    // Shorter text is padded with zeros and longer text is cut. Of 300 characters 255 remain, and
    // the last becomes the terminator, leaving 254 readable ones.
    strText.resize(kOpenPayload, '\0');
    strText.back() = '\0';
    postSignal(new CFsmSignal(SigOpen, strText.data(), int(strText.size()), true), this);
}

SPingDispSetup CQtPingDisplayFsm::setupCopy() const
{
    std::lock_guard<std::mutex> oLock(m_oSetupMutex);
    return m_oSetup;
}

void CQtPingDisplayFsm::close()
{
    // Cleared before the close is posted, so datagrams that still arrive are no longer matched
    // against the old sounder.
    clearSounder();
    closeAndPost();
}

void CQtPingDisplayFsm::requestTcpConnect() { postSignal(new CAppSignal(SigConnect), this); }

void CQtPingDisplayFsm::registerDoubleBuffer(CRtdDoubleBuffer *poBuffer, int nId)
{
    pingDgmRegistry::addOnce(m_oDoubleBuffers, nId, poBuffer);
}

void CQtPingDisplayFsm::setProjPath(const QString &strPath)
{
    std::lock_guard<std::mutex> oLock(m_oProjectionMutex);
    m_strProjPath = strPath;
    readProjectionLocked(strPath);
}

// The caller must hold m_oProjectionMutex. The projection object is made on first use and then
// reused, and the transform is initialised only after a successful read.
void CQtPingDisplayFsm::readProjectionLocked(const QString &strPath)
{
    if (!m_pProjection)
        m_pProjection = std::make_unique<DSXProj::CProjection>();
    if (m_pProjection->readProjFile(strPath))
        m_pProjection->initTransform();
}

QString CQtPingDisplayFsm::projPath() const
{
    std::lock_guard<std::mutex> oLock(m_oProjectionMutex);
    return m_strProjPath;
}

void CQtPingDisplayFsm::setSonarConfig(const CRtdSonarConfig &oConfig)
{
    m_nSecondHeadSerial = oConfig.m_nSerial2;
}

// The first two values take effect at the next open job, while the relay port is read anew for
// each relayed datagram.
void CQtPingDisplayFsm::setPorts(const SPingInputPorts &oPorts, uint16_t nSendPort,
                                 uint16_t nSkmRelayPort)
{
    m_oPorts = oPorts;
    m_nSendPort = nSendPort;
    m_nSkmRelayPort = nSkmRelayPort;
}

void CQtPingDisplayFsm::setTailSink(IPingTailSink *poSink) { m_oTail.setSink(poSink); }

// Any negative value returns to undecided, so the next tailsOn call reads the environment again.
// Only 1 counts as on.
void CQtPingDisplayFsm::setTailDecision(int nDecision) { g_nTails = nDecision; }

int CQtPingDisplayFsm::tcpState() const
{
    std::lock_guard<std::mutex> oLock(m_oSocketsMutex);
    CSocketInterf *poSocket = m_poCurrent.load();
    return poSocket ? poSocket->tcpState() : 0;
}

// Includes datagrams that were later dropped, since admit counts before it filters. An id not yet
// received gives 0 and adds no entry.
std::uint64_t CQtPingDisplayFsm::receivedCount(int nId) const
{
    std::lock_guard<std::mutex> oLock(m_oReceivedMutex);
    auto it = m_oReceived.find(nId);
    return it == m_oReceived.end() ? 0 : it->second;
}

void CQtPingDisplayFsm::JobOpenSockets(CFsmSignal *)
{
    traceJob("JobOpenSockets");
    const SPingDispSetup oSetup = setupCopy();
    // Port 0 ends the job before a socket is made or the open flag is set.
    if (oSetup.nRecvPort == 0) {
        traceData("\n\tERROR: Couldn't open sockets because port is null");
        return;
    }
    const int nMode = oSetup.nWcSockMode;
    // Modes 2 and 10 take the second address, mode 100 the local host, and the remaining modes the
    // first address.
    const char *szWc = nMode == 2 || nMode == 10 ? oSetup.szWcAddress2
                       : nMode == 100            ? "127.0.0.1"
                                                 : oSetup.szWcAddress1;
    auto pSocket = std::make_unique<CSocketInterf>(
        this, QString::fromLatin1(oSetup.szStationHost), uint16_t(oSetup.nRecvPort),
        QStringLiteral("localhost"), m_nSendPort, 0, 0, nullptr);
    // Ports and source are set before start, because the thread may use them as soon as it runs.
    // Qt ignores setPriority on a thread that is not running, so that call comes after start.
    pSocket->setPorts(m_oPorts);
    pSocket->setWcSource(nMode, QString::fromLatin1(szWc));
    pSocket->start(QThread::InheritPriority);
    pSocket->setPriority(QThread::HighestPriority);
    // The entry takes over ownership, so pSocket is empty after this call and must not be used
    // again.
    keepSocket(SSocketEntry{QString::fromLatin1(oSetup.szStationHost).left(int(kHostChars)),
                            oSetup.nRecvPort, std::move(pSocket)},
               false);
    m_bSocketsOpen = true;
    std::lock_guard<std::mutex> oProjection(m_oProjectionMutex);
    readProjectionLocked(
        QDir(platform::getProgramDataDir()).filePath(QLatin1String(projfile::kFileName)));
}

void CQtPingDisplayFsm::JobConnectTcp(CFsmSignal *)
{
    // The lock is held while the signals are emitted, so a directly connected slot must not take
    // m_oSocketsMutex again.
    std::lock_guard<std::mutex> oLock(m_oSocketsMutex);
    if (m_oSockets.empty()) {
        qDebug("\n\tERROR: Couldn't read sockets from socket list");
        traceData("\n\tERROR: Couldn't read sockets from socket list");
        return;
    }
    for (SSocketEntry &oEntry : m_oSockets)
        Q_EMIT oEntry.pSocket->connectTcp();
}

// Sets nKind on each path, including refusals, because admit uses it to pick out datagrams that
// are stored even when they fail the filter. The length is tested before any field is read.
bool CQtPingDisplayFsm::passesFilter(const SPingDispSetup &oSetup, const uint8_t *p,
                                     std::size_t nLen, int nId, int &nKind) const
{
    const int M = oSetup.nModel;
    const int S = oSetup.nSerial;
    if (oSetup.nNewFormat) {
        nKind = nId;
        if (nLen < ndf::kMinClassify)
            return false;
        const int d = rd<uint16_t>(p, ndf::kModel);
        // The datagram's serial plays no part in the new format. Set-up model 7300 admits 7305,
        // while 7302 admits only 7302 unless the set-up serial is one of the wildcards.
        return d == M || (inFamily(d) && (M == kFamilyFirst || S == kSerialAny))
               || S == kSerialAnyTagged;
    }
    if (nLen < legacy::kMinClassify) {
        nKind = nId;
        return false;
    }
    nKind = p[legacy::kType];
    const int d = rd<uint16_t>(p, legacy::kModel);
    const int s = rd<uint16_t>(p, legacy::kSerial);
    // Normally model and serial must both match. A family model also passes on its serial alone,
    // or with any serial when the set-up is 7300 with -1. A two-head model passes when its serial
    // is that of the second head, whatever sounder is set up.
    return (s == S && d == M) || (S == kSerialAny && d == M)
           || (inFamily(d) && (s == S || (S == kSerialAny && M == kFamilyFirst)))
           || (isTwoHeadModel(d) && s == m_nSecondHeadSerial.load());
}

void CQtPingDisplayFsm::relaySkm(const uint8_t *p, std::size_t nLen)
{
    const int nSocket = skmSocket();
    if (nSocket < 0)
        return;
    // Port and address must be in network byte order, hence the conversions. The datagram goes out
    // unchanged, and only a successful send is counted.
    sockaddr_in oTo{};
    oTo.sin_family = AF_INET;
    oTo.sin_port = htons(m_nSkmRelayPort);
    oTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::sendto(nSocket, p, nLen, 0, reinterpret_cast<const sockaddr *>(&oTo), sizeof oTo) >= 0)
        ++m_nSkmRelayed;
}

CPingDgmFsm::EAdmission CQtPingDisplayFsm::admit(int nId, const uint8_t *p, std::size_t nLen)
{
    tailsOn(); // decided once, on the first datagram of the process
    {
        std::lock_guard<std::mutex> oLock(m_oReceivedMutex);
        ++m_oReceived[nId];
    }
    int nKind = nId;
    SPingDispSetup oSetup;
    {
        // Copies just the three fields the filter reads, not the whole set-up with its addresses,
        // for each datagram. If passesFilter comes to need another field, it has to be copied here
        // too.
        std::lock_guard<std::mutex> oLock(m_oSetupMutex);
        oSetup.nModel = m_oSetup.nModel;
        oSetup.nSerial = m_oSetup.nSerial;
        oSetup.nNewFormat = m_oSetup.nNewFormat;
    }
    const bool bPassed = passesFilter(oSetup, p, nLen, nId, nKind);
    if (!bPassed)
        ++m_nFiltered;
    if (bPassed && nId == PingDgmSKM)
        relaySkm(p, nLen);
    // Installation and sound-velocity data of any sounder are stored, and feed nothing else.
    const bool bAlways = nKind == kLegacyInstallKind || nKind == kLegacySvpKind
                         || nKind == PingDgmSVP || nKind == PingDgmIIP;
    // A match takes precedence. A legacy datagram of type 85 from another sounder gets Store, and
    // one of an ordinary type gets Drop.
    if (bPassed)
        return EAdmission::StoreAndFollow;
    return bAlways ? EAdmission::Store : EAdmission::Drop;
}

void CQtPingDisplayFsm::afterCommands(int nId, const uint8_t *p, std::size_t nLen)
{
    startTail(nId, p, nLen);
}

void CQtPingDisplayFsm::startTail(int nId, const uint8_t *p, std::size_t nLen)
{
    if (nId == PingDgmMPD && tailsOn()) {
        // In direct mode the depth datagram makes the tail by itself. Otherwise it is kept only if
        // its position-state byte is 0, and the length test comes first so that the byte is inside
        // the datagram.
        if (m_bDirectTail)
            m_oTail.makeTail(p, nLen);
        else if (nLen > mpd::kPositionState && p[mpd::kPositionState] == 0)
            m_oTail.keepDepth(p, nLen);
    } else if (nId == PingDgmSPO && !m_bDirectTail) {
        // Positions matter only outside direct mode, where they are kept for the tail alongside
        // the depths.
        m_oTail.keepPosition(p, nLen);
    }
}

// Offers the keepers the buffers collected by registerDoubleBuffer, for the given id.
void CQtPingDisplayFsm::offerMore(CPingDgmKeepers &oKeepers, int nId)
{
    pingDgmRegistry::offerAll(oKeepers, m_oDoubleBuffers, nId);
}
