#include "QtPingDisplay/QtSnrImgDispFsm.h"

#include "QtPingDisplay/PingDgmKeepers.h"
#include "QtPingDisplay/PingDgmQueue.h"
#include "QtPingDisplay/PingDgmRegistry.h"
#include "QtPingDisplay/PingDgmSignal.h"
#include "RealTimeDisplay/RtdBuffer.h"
#include "RealTimeDisplay/RtdCommand.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstdio>
#include <mutex>

namespace {

log4cplus::Logger &fsmLogger()
{
    static log4cplus::Logger oLogger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("SonarFSM"));
    return oLogger;
}

using F = CQtSnrImgDispFsm;
constexpr int kOpenWaitMs = 2000;

SFsmTransition s_aSonarIdle[4] = {{3, F::StateIdle, nullptr},
                                  {F::SigActivate, F::StateActive, nullptr},
                                  {F::SigClose, F::StateIdle, nullptr},
                                  {F::SigOpen, F::StateIdle, nullptr}};
SFsmTransition s_aSonarActive[6] = {{5, F::StateActive, nullptr},
                                    {F::SigActivate, F::StateActive, nullptr},
                                    {F::SigDeactivate, F::StateIdle, nullptr},
                                    {F::SigClose, F::StateActive, nullptr},
                                    {F::SigOpen, F::StateActive, nullptr},
                                    {F::SigSendRequest, F::StateActive, nullptr}};
SFsmStateDef s_aSonarTable[2] = {{s_aSonarIdle, "IDLE"}, {s_aSonarActive, "ACTIVE"}};
const SFsmSignalName s_aSonarNames[8] = {{F::SigInitialize, "INITIALIZE"},
                                         {F::SigOpen, "OPEN"},
                                         {F::SigClose, "CLOSE"},
                                         {F::SigActivate, "ACTIVATE"},
                                         {F::SigDeactivate, "DEACTIVATE"},
                                         {F::SigTerminate, "TERMINATE"},
                                         {F::SigUpdateData, "UPDATE DATA"},
                                         {0, nullptr}};

} // namespace

CQtSnrImgDispFsm::CQtSnrImgDispFsm()
{
    m_fStartTimer
        = [this](int nTimerId, int nDelayMs) { startTimer(nTimerId, nDelayMs, nullptr, 0); };
}

CQtSnrImgDispFsm::~CQtSnrImgDispFsm()
{
    CAppFsm::stop();
    closeRoutine();
}

void CQtSnrImgDispFsm::buildTables()
{
    static auto &s_oFactory = CAppFunctorFactory<CQtSnrImgDispFsm>::shared();
    static std::once_flag s_oBuilt;
    std::call_once(s_oBuilt, [] {
        auto job = [](int nId, bool bActive) {
            switch (nId) {
            case SigOpen:
                return &CQtSnrImgDispFsm::JobOpenSockets;
            case SigClose:
                return &CQtSnrImgDispFsm::JobCloseSockets;
            case SigSendRequest:
                return &CQtSnrImgDispFsm::JobSendVtdsx27;
            case 0:
                return bActive ? &CQtSnrImgDispFsm::JobReceiveSignal
                               : &CQtSnrImgDispFsm::JobDiscardSignal;
            default:
                return &CQtSnrImgDispFsm::JobDiscardSignal;
            }
        };
        for (SFsmTransition *paBlock : {s_aSonarIdle, s_aSonarActive}) {
            const bool bActive = paBlock == s_aSonarActive;
            for (int n = 0; n <= paBlock[0].nSignalId; ++n)
                paBlock[n].poJob
                    = s_oFactory.getFunctor(job(n == 0 ? 0 : paBlock[n].nSignalId, bActive));
        }
    });
}

void CQtSnrImgDispFsm::setupFsm(const char *szName, int nInitialState, gcn::ILogger *poTrace,
                                uint8_t nTraceFlags)
{
    buildTables();
    setup(s_aSonarTable, szName, nInitialState, s_aSonarNames, poTrace, nTraceFlags);
    traceJob("InitJob");
}

void CQtSnrImgDispFsm::setTimerStarter(FStartTimer fStart) { m_fStartTimer = std::move(fStart); }

SSnrImgDispSetup CQtSnrImgDispFsm::setupCopy() const
{
    std::lock_guard<std::mutex> oLock(m_oSetupMutex);
    return m_oSetup;
}

bool CQtSnrImgDispFsm::hasPendingSend() const
{
    std::lock_guard<std::mutex> oLock(m_oPendingMutex);
    return m_pPendingSend != nullptr;
}

// ---- control operations (GUI thread)

void CQtSnrImgDispFsm::open(const SSnrImgDispSetup &oSetup)
{
    {
        std::lock_guard<std::mutex> oLock(m_oSetupMutex);
        m_oSetup = oSetup;
    }
    char acText[kOpenPayload] = {};
    std::snprintf(acText, sizeof acText, "SID_%d_%d", oSetup.nModel, oSetup.nSerial);
    postSignal(new CFsmSignal(SigOpen, acText, kOpenPayload, true), this);
}

void CQtSnrImgDispFsm::close()
{
    {
        std::lock_guard<std::mutex> oLock(m_oSetupMutex);
        m_oSetup.nModel = 0;
        m_oSetup.nSerial = 0;
        m_oSetup.nKind = 0;
    }
    closeRoutine();
    postSignal(new CFsmSignal(SigClose), this);
}

void CQtSnrImgDispFsm::activate()
{
    postSignal(new CFsmSignal(SigActivate), this);
    m_bActivated = true;
}

void CQtSnrImgDispFsm::deactivate()
{
    postSignal(new CFsmSignal(SigDeactivate), this);
    m_bActivated = false;
}

void CQtSnrImgDispFsm::send(const void *pSentence, int nLength, int nDelayMs)
{
    ++m_nSendRequests;
    auto *poSignal = new CFsmSignal(SigSendRequest, pSentence, nLength, true);
    if (nDelayMs == 0) {
        postSignal(poSignal, this);
        return;
    }
    {
        std::lock_guard<std::mutex> oLock(m_oPendingMutex);
        if (m_pPendingSend)
            ++m_nDroppedSends;
        m_pPendingSend.reset(poSignal);
    }
    m_fStartTimer(SigSendRequest, nDelayMs);
}

void CQtSnrImgDispFsm::registerBuffer(CRtdBuffer *poBuffer, int nId)
{
    pingDgmRegistry::addOnce(m_oBuffers, nId, poBuffer);
}

void CQtSnrImgDispFsm::registerCommand(CRtdCommand *poCommand, int nId)
{
    pingDgmRegistry::addOnce(m_oCommands, nId, poCommand);
}

// ---- jobs (input thread)

void CQtSnrImgDispFsm::JobDiscardSignal(CFsmSignal *poSignal)
{
    traceJob("JobDiscardSignal");
    // A delayed configure sentence whose timer fires while idle goes with it.
    if (poSignal && poSignal->getId() == SigSendRequest && !poSignal->getData()) {
        std::lock_guard<std::mutex> oLock(m_oPendingMutex);
        if (m_pPendingSend) {
            m_pPendingSend.reset();
            ++m_nDroppedSends;
        }
    }
}

void CQtSnrImgDispFsm::JobOpenSockets(CFsmSignal *)
{
    traceJob("JobOpenSockets");
    const SSnrImgDispSetup oSetup = setupCopy();
    const uint16_t nRecv
        = oSetup.nRecvPort == 0 ? kDefaultRecvPort : uint16_t(oSetup.nRecvPort & 0xFFFF);
    auto pSocket = std::make_unique<CSocketInterf>(
        this, QString(), nRecv, QStringLiteral("localhost"), uint16_t(oSetup.nSetup & 0xFFFF),
        CPingDgmQueue::SonarImage, 1, nullptr);
    pSocket->start(QThread::InheritPriority);
    pSocket->setPriority(QThread::HighestPriority);
    // A configure sentence right after the open goes out through the receiver's socket.
    const bool bStarted = pSocket->waitOpened(kOpenWaitMs) && pSocket->hasMainServer();
    std::unique_ptr<CSocketInterf> pOld;
    {
        std::lock_guard<std::mutex> oLock(m_oSocketMutex);
        pOld = std::move(m_pSocket);
        m_pSocket = std::move(pSocket);
        m_poCurrent = m_pSocket.get();
    }
    pOld.reset(); // a socket thread of an earlier open, replaced
    if (bStarted) {
        m_bSocketsOpen = true;
        traceData("\n\tINFO: Recv socket opened successfully\n");
    } else {
        traceData("\n\tERROR: Not able to open recv socket, id: %i", int(nRecv));
    }
}

void CQtSnrImgDispFsm::JobCloseSockets(CFsmSignal *)
{
    traceJob("JobCloseSockets");
    closeRoutine();
}

void CQtSnrImgDispFsm::closeRoutine()
{
    m_bSocketsOpen = false;
    std::unique_ptr<CSocketInterf> pSocket;
    {
        std::lock_guard<std::mutex> oLock(m_oSocketMutex);
        m_poCurrent = nullptr;
        pSocket = std::move(m_pSocket);
    }
    pSocket.reset(); // its destructor ends the thread
}

void CQtSnrImgDispFsm::JobReceiveSignal(CFsmSignal *poSignal)
{
    traceJob("JobReceiveSignal");
    auto *poDgm = dynamic_cast<CPingDgmSignal *>(poSignal);
    if (!poDgm || !poDgm->bytes())
        return;
    const int nId = poDgm->getId();
    const std::size_t nLen = poDgm->length();
    PingDgmBytes pBytes = poDgm->takeBytes();
    const bool bFree = StoreDatagram(nId, pBytes.get(), nLen);
    pingDgmRegistry::executeAll(m_oCommands, nId);
    if (!bFree)
        (void)pBytes.release(); // a record keeps them
}

bool CQtSnrImgDispFsm::StoreDatagram(int nId, uint8_t *pData, std::size_t nLen)
{
    CPingDgmKeepers oKeepers(pData, nLen, [] { LOG4CPLUS_WARN(fsmLogger(), "***EXCEPTION***"); });
    pingDgmRegistry::offerAll(oKeepers, m_oBuffers, nId);
    ++m_nStored;
    return oKeepers.callerOwns();
}

bool CQtSnrImgDispFsm::postToSocket(std::unique_ptr<CFsmSignal> pSignal)
{
    std::lock_guard<std::mutex> oLock(m_oSocketMutex);
    // A socket thread whose receiver did not open has nothing to send through.
    if (!m_pSocket || !m_pSocket->hasMainServer()) {
        ++m_nDroppedSends;
        return false;
    }
    m_pSocket->post(pSignal.release(), true);
    ++m_nSent;
    return true;
}

void CQtSnrImgDispFsm::JobSendVtdsx27(CFsmSignal *poSignal)
{
    traceJob("JobSendVtdsx27");
    std::unique_ptr<CFsmSignal> pSend;
    if (poSignal->getData() && poSignal->getDataLength() > 0) {
        pSend = std::make_unique<CFsmSignal>(SigConfigure, poSignal->getData(),
                                             int(poSignal->getDataLength()), true);
    } else {
        std::lock_guard<std::mutex> oLock(m_oPendingMutex);
        pSend = std::move(m_pPendingSend);
    }
    if (pSend && !postToSocket(std::move(pSend)))
        traceData("\n\tCouldn't send VTDSX_27.  Send socket not open.\n");
}
