#include "QtAppFramework/AppFsm.h"

#include "QtAppFramework/FrameworkLogger.h"
#include "QtAppFramework/FsmInput.h"
#include "QtAppFramework/FsmTimer.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <chrono>

CAppFsm::CAppFsm() = default;

CAppFsm::~CAppFsm()
{
    stop();
    deleteThreads();
}

void CAppFsm::init() {}

bool CAppFsm::start(int nPriority)
{
    // Replacing the threads deletes the input thread, which waits for its own loop: from
    // one of this machine's jobs that wait would never end.
    if (m_poInput && QThread::currentThread() == m_poInput.get()) {
        LOG4CPLUS_ERROR(qtappframework::frameworkLogger(),
                        "*F: " << getName() << ": start from a job of the machine refused");
        return false;
    }
    if ((m_poInput || m_poTimer) && !stop()) {
        LOG4CPLUS_ERROR(qtappframework::frameworkLogger(),
                        "*F: " << getName()
                               << ": a job did not return; the machine is not restarted");
        return false;
    }
    deleteThreads();
    setStopping(false);
    SFsmPeerBound oBound;
    {
        std::lock_guard<std::mutex> oLock(m_oThreadsMutex);
        oBound = m_oPeerBound;
    }
    auto poInput = std::make_unique<CFsmInput>(this, std::move(oBound));
    auto poTimer = std::make_unique<CFsmTimer>(poInput.get());
    CFsmInput *poInputThread = poInput.get();
    CFsmTimer *poTimerThread = poTimer.get();
    {
        std::lock_guard<std::mutex> oLock(m_oThreadsMutex);
        m_poInput = std::move(poInput);
        m_poTimer = std::move(poTimer);
    }
    init();
    if (!poTimerThread->startLoop(QThread::Priority(nPriority))
        || !poInputThread->startLoop(QThread::Priority(nPriority))) {
        LOG4CPLUS_ERROR(qtappframework::frameworkLogger(),
                        "*F: " << getName() << ": a thread could not be created");
        // Without threads, signals and timers are deleted unprocessed, as before the first
        // start, instead of being queued where no loop takes them.
        stop();
        deleteThreads();
        return false;
    }
    post(new CFsmSignal(CFsmSignal::WakeUp), false);
    return true;
}

// Deleting the threads deletes whatever signals and timers they still held; each waits for
// its loop to end first.
void CAppFsm::deleteThreads()
{
    std::unique_ptr<CFsmTimer> poTimer;
    std::unique_ptr<CFsmInput> poInput;
    {
        std::lock_guard<std::mutex> oLock(m_oThreadsMutex);
        poTimer = std::move(m_poTimer);
        poInput = std::move(m_poInput);
    }
}

// The thread objects only change in start and the destructor, which run in the owner's
// thread like stop itself; a job may call stop from the input thread.
bool CAppFsm::stop()
{
    setStopping(true);
    CFsmTimer *poTimer = m_poTimer.get();
    CFsmInput *poInput = m_poInput.get();
    bool bEnded = true;
    if (poTimer) {
        poTimer->requestStop();
        bEnded = poTimer->waitForEnd(StopTimeoutMs) && bEnded;
    }
    if (poInput) {
        poInput->requestStop();
        post(new CFsmSignal(CFsmSignal::WakeUp), false);
        // A job that stops its own machine cannot wait for itself; the loop ends after it.
        if (QThread::currentThread() != poInput)
            bEnded = poInput->waitForEnd(StopTimeoutMs) && bEnded;
    }
    return bEnded;
}

void CAppFsm::post(CFsmSignal *poSignal, bool bAppend)
{
    std::lock_guard<std::mutex> oLock(m_oThreadsMutex);
    if (m_poInput)
        m_poInput->postExternal(poSignal, bAppend);
    else
        delete poSignal;
}

void CAppFsm::postSignal(CFsmSignal *poSignal, CFsmBase *poTarget)
{
    if (poTarget)
        poTarget->post(poSignal, true);
    else
        delete poSignal;
}

void CAppFsm::startTimer(int nTimerId, int nDelayMs, const void *pData, int nLength)
{
    auto *poTimer
        = new CFsmTimeSignal(CFsmSignal::PendingTimer, nTimerId, nDelayMs, pData, nLength);
    traceTimer(poTimer, "%s", "");
    std::lock_guard<std::mutex> oLock(m_oThreadsMutex);
    if (m_poTimer)
        m_poTimer->addTimer(poTimer);
    else
        delete poTimer;
}

void CAppFsm::setPeerBound(SFsmPeerBound oBound)
{
    std::lock_guard<std::mutex> oLock(m_oThreadsMutex);
    m_oPeerBound = std::move(oBound);
}

quint64 CAppFsm::droppedPeerSignals()
{
    std::lock_guard<std::mutex> oLock(m_oThreadsMutex);
    return m_poInput ? m_poInput->droppedPeerSignals() : 0;
}

int CAppFsm::peerQueuePeak()
{
    std::lock_guard<std::mutex> oLock(m_oThreadsMutex);
    return m_poInput ? m_poInput->peerSignalsPeak() : 0;
}

void CAppFsm::deferSignal(CFsmSignal *poSignal)
{
    std::lock_guard<std::mutex> oLock(m_oThreadsMutex);
    if (m_poInput)
        m_poInput->postDeferred(poSignal);
    else
        delete poSignal;
}

void CAppFsm::setStopping(bool bStopping)
{
    {
        std::lock_guard<std::mutex> oLock(m_oStopMutex);
        m_bStopping = bStopping;
    }
    if (bStopping)
        m_oStopCondition.notify_all();
}

bool CAppFsm::waitForStopRequest(int nTimeoutMs)
{
    std::unique_lock<std::mutex> oLock(m_oStopMutex);
    return m_oStopCondition.wait_for(oLock, std::chrono::milliseconds(nTimeoutMs),
                                     [this] { return m_bStopping; });
}

bool CAppFsm::stopRequested()
{
    std::lock_guard<std::mutex> oLock(m_oStopMutex);
    return m_bStopping;
}
