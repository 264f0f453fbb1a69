#include "QtAppFramework/AppFsm.h"

#include "QtAppFramework/FsmInput.h"
#include "QtAppFramework/FsmTimer.h"

#include <QDeadlineTimer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

CAppFsm::CAppFsm() = default;

CAppFsm::~CAppFsm()
{
    stop();
    std::unique_ptr<CFsmTimer> poTimer;
    std::unique_ptr<CFsmInput> poInput;
    {
        QMutexLocker oLock(&m_oThreadsMutex);
        poTimer = std::move(m_poTimer);
        poInput = std::move(m_poInput);
    }
}

void CAppFsm::init() {}

bool CAppFsm::start(int nPriority)
{
    if (m_poInput && m_poInput->isRunning()) {
        if (!stop()) {
            LOG4CPLUS_ERROR(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("QtAppFamework")),
                            "*F: " << getName() << ": a job did not return; the machine is not restarted");
            return false;
        }
    }
    std::unique_ptr<CFsmTimer> poOldTimer;
    std::unique_ptr<CFsmInput> poOldInput;
    {
        QMutexLocker oLock(&m_oThreadsMutex);
        poOldTimer = std::move(m_poTimer);
        poOldInput = std::move(m_poInput);
    }
    poOldTimer.reset();
    poOldInput.reset();

    setStopping(false);
    auto poInput = std::make_unique<CFsmInput>(this);
    auto poTimer = std::make_unique<CFsmTimer>(poInput.get());
    {
        QMutexLocker oLock(&m_oThreadsMutex);
        m_poInput = std::move(poInput);
        m_poTimer = std::move(poTimer);
    }
    init();
    m_poTimer->start(QThread::Priority(nPriority));
    m_poInput->start(QThread::Priority(nPriority));
    post(new CFsmSignal(CFsmSignal::WakeUp), false);
    return true;
}

bool CAppFsm::stop()
{
    setStopping(true);
    CFsmTimer *poTimer = m_poTimer.get();
    CFsmInput *poInput = m_poInput.get();
    bool bEnded = true;
    if (poTimer) {
        poTimer->requestStop();
        bEnded = poTimer->wait(QDeadlineTimer(StopTimeoutMs)) && bEnded;
    }
    if (poInput) {
        poInput->requestStop();
        post(new CFsmSignal(CFsmSignal::WakeUp), false);
        // A job that stops its own machine cannot wait for itself; the loop ends after it.
        if (QThread::currentThread() != poInput)
            bEnded = poInput->wait(QDeadlineTimer(StopTimeoutMs)) && bEnded;
    }
    return bEnded;
}

void CAppFsm::post(CFsmSignal *poSignal, bool bAppend)
{
    QMutexLocker oLock(&m_oThreadsMutex);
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
    auto *poTimer = new CFsmTimeSignal(CFsmSignal::PendingTimer, nTimerId, nDelayMs, pData, nLength);
    traceTimer(poTimer, "%s", "");
    QMutexLocker oLock(&m_oThreadsMutex);
    if (m_poTimer)
        m_poTimer->addTimer(poTimer);
    else
        delete poTimer;
}

void CAppFsm::deferSignal(CFsmSignal *poSignal)
{
    QMutexLocker oLock(&m_oThreadsMutex);
    if (m_poInput)
        m_poInput->postDeferred(poSignal);
    else
        delete poSignal;
}

void CAppFsm::setStopping(bool bStopping)
{
    QMutexLocker oLock(&m_oStopMutex);
    m_bStopping = bStopping;
    if (bStopping)
        m_oStopCondition.wakeAll();
}

bool CAppFsm::waitForStopRequest(int nTimeoutMs)
{
    QDeadlineTimer oDeadline(nTimeoutMs);
    QMutexLocker oLock(&m_oStopMutex);
    while (!m_bStopping) {
        if (!m_oStopCondition.wait(&m_oStopMutex, oDeadline))
            break;
    }
    return m_bStopping;
}

bool CAppFsm::stopRequested()
{
    QMutexLocker oLock(&m_oStopMutex);
    return m_bStopping;
}
