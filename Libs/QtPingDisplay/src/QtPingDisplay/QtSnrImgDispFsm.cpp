/*
 * Runs the seabed-image receiver's socket and sends configure sentences through it, at once or
 * after a delay. The GUI thread stores the set-up or a delayed sentence under a mutex and posts
 * signals; the jobs do the socket work on the input thread. A delayed sentence waits in
 * m_pPendingSend until a timer signal without payload fetches it. Sentences sent and dropped are
 * counted separately.
 */
#include "QtPingDisplay/QtSnrImgDispFsm.h"

#include "QtPingDisplay/PingDgmQueue.h"
#include "VDSXRuntime/NetworkLog.h"

#include <cstdio>
#include <mutex>

namespace {

// A datagram that makes a job throw may come again and again: a few lines a minute.
void warnSonarException()
{
    // Created on first use and deliberately never deleted, so it stays valid even if a job throws
    // while the process is shutting down.
    static CNetworkLog &s_oLog = *new CNetworkLog("SonarFSM");
    s_oLog.write(CNetworkLog::Warn, QStringLiteral("the datagrams"), QStringLiteral("exception"),
                 QStringLiteral("***EXCEPTION***"));
}

constexpr int kOpenWaitMs = 2000;

} // namespace

CQtSnrImgDispFsm::CQtSnrImgDispFsm() : CPingDgmFsm(warnSonarException)
{
    // The timer carries no data, and that is how JobSendVtdsx27() and JobDiscardSignal() tell an
    // expiry from an immediate request.
    m_fStartTimer
        = [this](int nTimerId, int nDelayMs) { startTimer(nTimerId, nDelayMs, nullptr, 0); };
}

CQtSnrImgDispFsm::~CQtSnrImgDispFsm()
{
    // Stopped here rather than left to the base destructor, because the jobs use this class's
    // mutexes and pending sentence, which are destroyed before the base part.
    CAppFsm::stop();
    closeRoutine();
}

void CQtSnrImgDispFsm::setupFsm(const char *szName, int nInitialState, gcn::ILogger *poTrace,
                                uint8_t nTraceFlags)
{
    // Adds this class's one row of its own to the tables: a send request runs JobSendVtdsx27().
    setupTables(SOwnRow<CQtSnrImgDispFsm>{SigSendRequest, &CQtSnrImgDispFsm::JobSendVtdsx27, false},
                szName, nInitialState, poTrace, nTraceFlags);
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
        // Stored before the signal is posted, because JobOpenSockets() reads the set-up from here
        // and not from the signal.
        std::lock_guard<std::mutex> oLock(m_oSetupMutex);
        m_oSetup = oSetup;
    }
    // The whole zero-filled buffer is posted, so the text is padded to kOpenPayload bytes. Model 7
    // with serial 42 gives "SID_7_42".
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
    closeAndPost();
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
        // One sentence at most can wait. Two delayed sends before the timer fires count as two
        // requests and one drop, and only the second sentence remains.
        if (m_pPendingSend)
            ++m_nDroppedSends;
        m_pPendingSend.reset(poSignal);
    }
    // Called after the lock is released, so a replacement starter may itself look at
    // hasPendingSend() without deadlock.
    m_fStartTimer(SigSendRequest, nDelayMs);
}

// ---- jobs (input thread)

void CQtSnrImgDispFsm::JobDiscardSignal(CFsmSignal *poSignal)
{
    CPingDgmFsm::JobDiscardSignal(poSignal);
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
    // Only the low 16 bits of a port are used: 70000 would become 4464.
    const uint16_t nRecv
        = oSetup.nRecvPort == 0 ? kDefaultRecvPort : uint16_t(oSetup.nRecvPort & 0xFFFF);
    auto pSocket = std::make_unique<CSocketInterf>(
        this, QString(), nRecv, QStringLiteral("localhost"), uint16_t(oSetup.nSetup & 0xFFFF),
        CPingDgmQueue::SonarImage, 1, nullptr);
    pSocket->start(QThread::InheritPriority);
    pSocket->setPriority(QThread::HighestPriority);
    // A configure sentence right after the open goes out through the receiver's socket.
    const bool bStarted = pSocket->waitOpened(kOpenWaitMs) && pSocket->hasMainServer();
    // The socket is kept even when opening failed or timed out, which is why postToSocket() asks
    // hasMainServer() and not just for a pointer.
    keepSocket(SSocketEntry{QString(), nRecv, std::move(pSocket)}, true);
    if (bStarted) {
        m_bSocketsOpen = true;
        traceData("\n\tINFO: Recv socket opened successfully\n");
    } else {
        traceData("\n\tERROR: Not able to open recv socket, id: %i", int(nRecv));
    }
}

bool CQtSnrImgDispFsm::postToSocket(std::unique_ptr<CFsmSignal> pSignal)
{
    // Held from reading the pointer until the post, so code that removes sockets under this mutex
    // cannot free the socket in between.
    std::lock_guard<std::mutex> oLock(m_oSocketsMutex);
    CSocketInterf *poSocket = m_poCurrent.load();
    // A socket thread whose receiver did not open has nothing to send through.
    if (!poSocket || !poSocket->hasMainServer()) {
        ++m_nDroppedSends;
        return false;
    }
    // Ownership passes to the socket here. On the early return above, the sentence is freed with
    // pSignal.
    poSocket->post(pSignal.release(), true);
    ++m_nSent;
    return true;
}

void CQtSnrImgDispFsm::JobSendVtdsx27(CFsmSignal *poSignal)
{
    traceJob("JobSendVtdsx27");
    std::unique_ptr<CFsmSignal> pSend;
    // An immediate request carries its sentence, which is copied into a configure signal. A timer
    // expiry takes the waiting one instead, leaving the slot empty, so a further expiry finds
    // nothing and sends nothing.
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
