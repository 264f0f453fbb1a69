#include "QtPingDisplay/QtPingDisplayFsm.h"

#include "Platform/ConfigFolder.h"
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
    static const int s_nSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return s_nSocket;
}

SFsmTransition s_aIdle[5]
    = {{4, CQtPingDisplayFsm::StateIdle, nullptr},
       {CQtPingDisplayFsm::SigActivate, CQtPingDisplayFsm::StateActive, nullptr},
       {CQtPingDisplayFsm::SigClose, CQtPingDisplayFsm::StateIdle, nullptr},
       {CQtPingDisplayFsm::SigOpen, CQtPingDisplayFsm::StateIdle, nullptr},
       {CQtPingDisplayFsm::SigConnect, CQtPingDisplayFsm::StateIdle, nullptr}};
SFsmTransition s_aActive[6]
    = {{5, CQtPingDisplayFsm::StateActive, nullptr},
       {CQtPingDisplayFsm::SigActivate, CQtPingDisplayFsm::StateActive, nullptr},
       {CQtPingDisplayFsm::SigDeactivate, CQtPingDisplayFsm::StateIdle, nullptr},
       {CQtPingDisplayFsm::SigClose, CQtPingDisplayFsm::StateActive, nullptr},
       {CQtPingDisplayFsm::SigOpen, CQtPingDisplayFsm::StateActive, nullptr},
       {CQtPingDisplayFsm::SigConnect, CQtPingDisplayFsm::StateActive, nullptr}};
SFsmStateDef s_aTable[2] = {{s_aIdle, "IDLE"}, {s_aActive, "ACTIVE"}};
const SFsmSignalName s_aNames[8] = {{CQtPingDisplayFsm::SigInitialize, "INITIALIZE"},
                                    {CQtPingDisplayFsm::SigOpen, "OPEN"},
                                    {CQtPingDisplayFsm::SigClose, "CLOSE"},
                                    {CQtPingDisplayFsm::SigActivate, "ACTIVATE"},
                                    {CQtPingDisplayFsm::SigDeactivate, "DEACTIVATE"},
                                    {CQtPingDisplayFsm::SigTerminate, "TERMINATE"},
                                    {CQtPingDisplayFsm::SigUpdateData, "UPDATE DATA"},
                                    {0, nullptr}};

} // namespace

CQtPingDisplayFsm::CQtPingDisplayFsm()
{
    m_bDirectTail = g_oGetToken.getTokValueInt("MRZ_INTERPOLATE") == 1;
}

CQtPingDisplayFsm::~CQtPingDisplayFsm()
{
    CAppFsm::stop();
    {
        std::lock_guard<std::mutex> oLock(m_oSetupMutex);
        m_oSetup.nModel = 0;
        m_oSetup.nSerial = 0;
        m_oSetup.nNumHeads = 0;
    }
    closeRoutine();
}

void CQtPingDisplayFsm::buildTables()
{
    static auto &s_oFactory = CAppFunctorFactory<CQtPingDisplayFsm>::shared();
    static std::once_flag s_oBuilt;
    std::call_once(s_oBuilt, [] {
        auto job = [](int nId, bool bActive) {
            switch (nId) {
            case SigOpen:
                return &CQtPingDisplayFsm::JobOpenSockets;
            case SigClose:
                return &CQtPingDisplayFsm::JobCloseSockets;
            case SigConnect:
                return &CQtPingDisplayFsm::JobConnectTcp;
            case 0:
                return bActive ? &CQtPingDisplayFsm::JobReceiveSignal
                               : &CQtPingDisplayFsm::JobDiscardSignal;
            default:
                return &CQtPingDisplayFsm::JobDiscardSignal;
            }
        };
        for (SFsmTransition *paBlock : {s_aIdle, s_aActive}) {
            const bool bActive = paBlock == s_aActive;
            for (int n = 0; n <= paBlock[0].nSignalId; ++n)
                paBlock[n].poJob
                    = s_oFactory.getFunctor(job(n == 0 ? 0 : paBlock[n].nSignalId, bActive));
        }
    });
}

void CQtPingDisplayFsm::setupFsm(const char *szName, gcn::ILogger *poTrace, uint8_t nTraceFlags)
{
    buildTables();
    m_strName = QString::fromLatin1(szName ? szName : "default");
    setup(s_aTable, szName, StateIdle, s_aNames, poTrace, nTraceFlags);
    traceJob("InitJob");
}

void CQtPingDisplayFsm::open(const SPingDispSetup *poSetup)
{
    {
        std::lock_guard<std::mutex> oLock(m_oSetupMutex);
        if (poSetup) {
            m_oSetup = *poSetup;
            if (m_oSetup.nModel == 7101)
                m_oSetup.nModel = 7100;
        }
    }
    const SPingDispSetup oSetup = setupCopy();
    // The open job reads the stored set-up; the text only shows in traces.
    std::string strText = std::string(oSetup.szStationHost, strnlen(oSetup.szStationHost, 128))
                          + ":" + std::to_string(oSetup.nRecvPort) + ","
                          + std::string(oSetup.szWcAddress1, strnlen(oSetup.szWcAddress1, 128))
                          + ","
                          + std::string(oSetup.szWcAddress2, strnlen(oSetup.szWcAddress2, 128));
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
    {
        std::lock_guard<std::mutex> oLock(m_oSetupMutex);
        m_oSetup.nModel = 0;
        m_oSetup.nSerial = 0;
        m_oSetup.nNumHeads = 0;
    }
    closeRoutine();
    postSignal(new CAppSignal(SigClose), this);
}

void CQtPingDisplayFsm::activate()
{
    postSignal(new CAppSignal(SigActivate), this);
    m_bActivated = true;
}

void CQtPingDisplayFsm::deactivate()
{
    postSignal(new CAppSignal(SigDeactivate), this);
    m_bActivated = false;
}

void CQtPingDisplayFsm::requestTcpConnect() { postSignal(new CAppSignal(SigConnect), this); }

void CQtPingDisplayFsm::registerBuffer(CRtdBuffer *poBuffer, int nId)
{
    pingDgmRegistry::addOnce(m_oBuffers, nId, poBuffer);
}
void CQtPingDisplayFsm::registerCommand(CRtdCommand *poCommand, int nId)
{
    pingDgmRegistry::addOnce(m_oCommands, nId, poCommand);
}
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

void CQtPingDisplayFsm::setPorts(const SPingInputPorts &oPorts, uint16_t nSendPort,
                                 uint16_t nSkmRelayPort)
{
    m_oPorts = oPorts;
    m_nSendPort = nSendPort;
    m_nSkmRelayPort = nSkmRelayPort;
}

void CQtPingDisplayFsm::setTailSink(IPingTailSink *poSink) { m_oTail.setSink(poSink); }

void CQtPingDisplayFsm::setTailDecision(int nDecision) { g_nTails = nDecision; }

int CQtPingDisplayFsm::tcpState() const
{
    std::lock_guard<std::mutex> oLock(m_oSocketsMutex);
    CSocketInterf *poSocket = m_poCurrent.load();
    return poSocket ? poSocket->tcpState() : 0;
}

std::uint64_t CQtPingDisplayFsm::receivedCount(int nId) const
{
    std::lock_guard<std::mutex> oLock(m_oStatsMutex);
    auto it = m_oReceived.find(nId);
    return it == m_oReceived.end() ? 0 : it->second;
}

std::uint64_t CQtPingDisplayFsm::storedCount(int nId) const
{
    std::lock_guard<std::mutex> oLock(m_oStatsMutex);
    auto it = m_oStored.find(nId);
    return it == m_oStored.end() ? 0 : it->second;
}

void CQtPingDisplayFsm::JobDiscardSignal(CFsmSignal *) { traceJob("JobDiscardSignal"); }

void CQtPingDisplayFsm::JobOpenSockets(CFsmSignal *)
{
    traceJob("JobOpenSockets");
    const SPingDispSetup oSetup = setupCopy();
    if (oSetup.nRecvPort == 0) {
        traceData("\n\tERROR: Couldn't open sockets because port is null");
        return;
    }
    const int nMode = oSetup.nWcSockMode;
    const char *szWc = nMode == 2 || nMode == 10 ? oSetup.szWcAddress2
                       : nMode == 100            ? "127.0.0.1"
                                                 : oSetup.szWcAddress1;
    auto pSocket = std::make_unique<CSocketInterf>(
        this, QString::fromLatin1(oSetup.szStationHost), uint16_t(oSetup.nRecvPort),
        QStringLiteral("localhost"), m_nSendPort, 0, 0, nullptr);
    pSocket->setPorts(m_oPorts);
    pSocket->setWcSource(nMode, QString::fromLatin1(szWc));
    pSocket->start(QThread::InheritPriority);
    pSocket->setPriority(QThread::HighestPriority);
    {
        std::lock_guard<std::mutex> oLock(m_oSocketsMutex);
        m_poCurrent = pSocket.get();
        m_oSockets.push_back(
            SSocketEntry{QString::fromLatin1(oSetup.szStationHost).left(int(kHostChars)),
                         oSetup.nRecvPort, std::move(pSocket)});
        m_nSocketCount = int(m_oSockets.size());
    }
    m_bSocketsOpen = true;
    std::lock_guard<std::mutex> oProjection(m_oProjectionMutex);
    readProjectionLocked(
        QDir(platform::getProgramDataDir()).filePath(QLatin1String(projfile::kFileName)));
}

void CQtPingDisplayFsm::JobCloseSockets(CFsmSignal *)
{
    traceJob("JobCloseSockets");
    closeRoutine();
}

void CQtPingDisplayFsm::closeRoutine()
{
    m_bSocketsOpen = false;
    std::list<SSocketEntry> oSockets;
    {
        std::lock_guard<std::mutex> oLock(m_oSocketsMutex);
        if (CSocketInterf *poCurrent = m_poCurrent.exchange(nullptr))
            poCurrent->closeWcTcp();
        oSockets.swap(m_oSockets);
        m_nSocketCount = 0;
    }
    oSockets.clear(); // each socket thread ends its receivers and consumers
}

void CQtPingDisplayFsm::JobConnectTcp(CFsmSignal *)
{
    std::lock_guard<std::mutex> oLock(m_oSocketsMutex);
    if (m_oSockets.empty()) {
        qDebug("\n\tERROR: Couldn't read sockets from socket list");
        traceData("\n\tERROR: Couldn't read sockets from socket list");
        return;
    }
    for (SSocketEntry &oEntry : m_oSockets)
        Q_EMIT oEntry.pSocket->connectTcp();
}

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
    return (s == S && d == M) || (S == kSerialAny && d == M)
           || (inFamily(d) && (s == S || (S == kSerialAny && M == kFamilyFirst)))
           || (isTwoHeadModel(d) && s == m_nSecondHeadSerial.load());
}

void CQtPingDisplayFsm::relaySkm(const uint8_t *p, std::size_t nLen)
{
    const int nSocket = skmSocket();
    if (nSocket < 0)
        return;
    sockaddr_in oTo{};
    oTo.sin_family = AF_INET;
    oTo.sin_port = htons(m_nSkmRelayPort);
    oTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::sendto(nSocket, p, nLen, 0, reinterpret_cast<const sockaddr *>(&oTo), sizeof oTo) >= 0)
        ++m_nSkmRelayed;
}

void CQtPingDisplayFsm::JobReceiveSignal(CFsmSignal *poSignal)
{
    traceJob("JobReceiveSignal");
    tailsOn(); // decided once, on the first datagram of the process
    auto *poDgm = dynamic_cast<CPingDgmSignal *>(poSignal);
    if (!poDgm || !poDgm->bytes())
        return;
    const int nId = poDgm->getId();
    const std::size_t nLen = poDgm->length();
    PingDgmBytes pBytes = poDgm->takeBytes();
    {
        std::lock_guard<std::mutex> oLock(m_oStatsMutex);
        ++m_oReceived[nId];
    }
    uint8_t *p = pBytes.get();
    int nKind = nId;
    SPingDispSetup oSetup;
    {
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
    const bool bAlways = nKind == kLegacyInstallKind || nKind == kLegacySvpKind
                         || nKind == PingDgmSVP || nKind == PingDgmIIP;
    if (!bPassed && !bAlways)
        return;
    const bool bFree = StoreDatagram(nId, p, nLen);
    pingDgmRegistry::executeAll(m_oCommands, nId);
    if (bPassed)
        startTail(nId, p, nLen);
    if (!bFree)
        (void)pBytes.release(); // a record keeps them
}

void CQtPingDisplayFsm::startTail(int nId, const uint8_t *p, std::size_t nLen)
{
    if (nId == PingDgmMPD && tailsOn()) {
        if (m_bDirectTail)
            m_oTail.makeTail(p, nLen);
        else if (nLen > mpd::kPositionState && p[mpd::kPositionState] == 0)
            m_oTail.keepDepth(p, nLen);
    } else if (nId == PingDgmSPO && !m_bDirectTail) {
        m_oTail.keepPosition(p, nLen);
    }
}

bool CQtPingDisplayFsm::StoreDatagram(int nId, uint8_t *pData, std::size_t nLen)
{
    CPingDgmKeepers oKeepers(pData, nLen,
                             [] { LOG4CPLUS_WARN(pingFsmLogger(), "***EXCEPTION***"); });
    pingDgmRegistry::offerAll(oKeepers, m_oBuffers, nId);
    pingDgmRegistry::offerAll(oKeepers, m_oDoubleBuffers, nId);
    {
        std::lock_guard<std::mutex> oLock(m_oStatsMutex);
        ++m_oStored[nId];
    }
    return oKeepers.callerOwns();
}
