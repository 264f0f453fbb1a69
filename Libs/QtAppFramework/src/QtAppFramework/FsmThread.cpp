#include "QtAppFramework/FsmThread.h"

#include <chrono>

CFsmThread::~CFsmThread() = default;

bool CFsmThread::startLoop(QThread::Priority ePriority)
{
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_bStarted = true;
        m_bEnded = false;
        m_bStop = false;
    }
    start(ePriority);
    // A thread that could not be created neither runs nor has finished, and its loop will
    // never mark an end: a wait for it must not begin.
    if (isRunning() || isFinished())
        return true;
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_bStarted = false;
    return false;
}

void CFsmThread::requestStop()
{
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_bStop = true;
    }
    m_oCondition.notify_all();
    wake();
}

bool CFsmThread::stopRequested()
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    return m_bStop;
}

void CFsmThread::sleepUnlessStopped(int nMs)
{
    std::unique_lock<std::mutex> oLock(m_oMutex);
    m_oCondition.wait_for(oLock, std::chrono::milliseconds(nMs), [this] { return m_bStop; });
}

void CFsmThread::run()
{
    loop();
    // Notified under the lock: a waiter may delete this object as soon as it sees the end.
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_bEnded = true;
    m_oCondition.notify_all();
}

bool CFsmThread::waitForEnd(int nTimeoutMs)
{
    {
        std::unique_lock<std::mutex> oLock(m_oMutex);
        if (!m_bStarted)
            return true;
        const auto fnEnded = [this] { return m_bEnded; };
        if (nTimeoutMs < 0)
            m_oCondition.wait(oLock, fnEnded);
        else if (!m_oCondition.wait_for(oLock, std::chrono::milliseconds(nTimeoutMs), fnEnded))
            return false;
    }
    wait(); // the loop has ended; the thread itself is about to
    return true;
}
