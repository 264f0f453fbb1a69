#include "QtAppFramework/FsmTimer.h"

#include "QtAppFramework/FsmInput.h"
#include "QtAppFramework/FsmSignal.h"

#include <QDeadlineTimer>

CFsmTimer::CFsmTimer(CFsmInput *poInput) : m_poInput(poInput) {}

CFsmTimer::~CFsmTimer()
{
    requestStop();
    wait();
    qDeleteAll(m_oPending);
}

void CFsmTimer::addTimer(CFsmTimeSignal *poTimer)
{
    if (!poTimer)
        return;
    QMutexLocker oLock(&m_oListMutex);
    m_oPending.append(poTimer);
}

void CFsmTimer::requestStop()
{
    QMutexLocker oLock(&m_oStopMutex);
    m_bStop = true;
    m_oStopCondition.wakeAll();
}

bool CFsmTimer::stopRequested()
{
    QMutexLocker oLock(&m_oStopMutex);
    return m_bStop;
}

void CFsmTimer::tick()
{
    QMutexLocker oLock(&m_oListMutex);
    for (auto it = m_oPending.begin(); it != m_oPending.end();) {
        CFsmTimeSignal *poTimer = *it;
        if (!poTimer->countDown(TickMs)) {
            ++it;
            continue;
        }
        it = m_oPending.erase(it);
        m_poInput->postInternal(poTimer->makeExpirySignal(), true);
        delete poTimer;
        // The input thread may be asleep on its external queue.
        m_poInput->postExternal(new CFsmSignal(CFsmSignal::WakeUp), false);
    }
}

void CFsmTimer::run()
{
    while (!stopRequested()) {
        tick();
        // A stop request ends the wait at once instead of after the tick.
        QDeadlineTimer oDeadline(TickMs);
        QMutexLocker oLock(&m_oStopMutex);
        while (!m_bStop) {
            if (!m_oStopCondition.wait(&m_oStopMutex, oDeadline))
                break;
        }
    }
}
