#pragma once

#include "QtAppFramework/Fsm.h"
#include "QtAppFramework/FsmPeerBound.h"

#include <condition_variable>
#include <memory>
#include <mutex>

class CFsmInput;
class CFsmTimer;

// A state machine with an input thread of its own that runs posted signals one at a time,
// and a timer thread that counts one-shot timers down in 100 ms steps.
//
// A derived class whose jobs use its own members must call stop() in its destructor, so
// that no job runs while it is being destroyed.
class CAppFsm : public CFsm
{
    Q_OBJECT
public:
    // How long stop waits for each thread.
    static constexpr int StopTimeoutMs = 10000;

    CAppFsm();
    ~CAppFsm() override;

    virtual void init();

    // False when the threads of an earlier start could not be ended (a job would not return),
    // when a thread could not be created (the machine then has no threads, as before its
    // first start) and when called from one of this machine's own jobs.
    bool start(int nPriority);
    // True when both threads ended within the time; callable from a job as well.
    bool stop();
    void post(CFsmSignal *poSignal, bool bAppend) override;
    void postSignal(CFsmSignal *poSignal, CFsmBase *poTarget);
    void startTimer(int nTimerId, int nDelayMs, const void *pData, int nLength);

    // The input queue's bound on signals from peers, taken by the next start.
    void setPeerBound(SFsmPeerBound oBound);
    // Of the input thread of the last start (0 before the first).
    quint64 droppedPeerSignals();
    int peerQueuePeak();

    // For jobs that wait: true once stop was called; returns at once when it is.
    bool waitForStopRequest(int nTimeoutMs);
    bool stopRequested();

protected:
    // Signals waiting for the next change of state (none of the framework's own jobs defer).
    void deferSignal(CFsmSignal *poSignal);

private:
    void setStopping(bool bStopping);
    void deleteThreads();

    std::mutex m_oThreadsMutex;
    std::unique_ptr<CFsmInput> m_poInput;
    std::unique_ptr<CFsmTimer> m_poTimer;
    SFsmPeerBound m_oPeerBound;
    std::mutex m_oStopMutex;
    std::condition_variable m_oStopCondition;
    bool m_bStopping = false;
};
