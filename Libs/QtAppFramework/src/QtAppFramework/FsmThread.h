#pragma once

#include <QThread>

#include <condition_variable>
#include <mutex>

// Base of the state-machine threads: a stop request, and an end of the loop that a waiter
// sees under a lock of its own, so that whatever the loop did is visible to the waiter
// once the wait returns.
class CFsmThread : public QThread
{
    Q_OBJECT
public:
    ~CFsmThread() override;

    // False when the thread could not be created; it then counts as never started.
    bool startLoop(QThread::Priority ePriority);
    void requestStop();
    bool stopRequested();
    // Waits for the loop to end (no limit when nTimeoutMs is negative); true when it ended
    // or never started.
    bool waitForEnd(int nTimeoutMs);

protected:
    virtual void loop() = 0;
    // Wakes a loop that sleeps; called after the stop flag is set.
    virtual void wake() {}
    // Sleeps up to nMs unless a stop request comes first.
    void sleepUnlessStopped(int nMs);

private:
    void run() final;

    std::mutex m_oMutex;
    std::condition_variable m_oCondition;
    bool m_bStop = false;
    bool m_bStarted = false;
    bool m_bEnded = false;
};
