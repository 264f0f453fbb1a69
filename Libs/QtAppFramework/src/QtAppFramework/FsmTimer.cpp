/*
 * Runs a thread that passes TickMs to each pending signal once per tick, under the list lock; one
 * that reports itself run out leaves the list and its expiry signal is posted to the input.
 */
#include "QtAppFramework/FsmTimer.h"

#include "QtAppFramework/FsmInput.h"
#include "QtAppFramework/FsmSignal.h"

CFsmTimer::CFsmTimer(CFsmInput *poInput) : m_poInput(poInput) {}

// The thread has to end before this part goes, because the virtual loop() and its tick() still use
// m_oPending.
CFsmTimer::~CFsmTimer()
{
    requestStop();
    waitForEnd(-1);
    qDeleteAll(m_oPending);
}

// The list then owns poTimer: tick() deletes it on expiry, the destructor if it is still pending.
void CFsmTimer::addTimer(CFsmTimeSignal *poTimer)
{
    if (!poTimer)
        return;
    std::lock_guard<std::mutex> oLock(m_oListMutex);
    m_oPending.append(poTimer);
}

void CFsmTimer::tick()
{
    std::lock_guard<std::mutex> oLock(m_oListMutex);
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

void CFsmTimer::loop()
{
    while (!stopRequested()) {
        tick();
        sleepUnlessStopped(TickMs);
    }
}
