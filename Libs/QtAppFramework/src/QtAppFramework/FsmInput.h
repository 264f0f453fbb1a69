#pragma once

#include "QtAppFramework/FsmPeerBound.h"
#include "QtAppFramework/FsmThread.h"
#include "Platform/RefusalLog.h"

#include <QList>

#include <atomic>
#include <condition_variable>
#include <mutex>

class CFsm;
class CFsmSignal;

// The input thread of a state machine: external signals wait in one queue, expired timers
// in another, and each runs through the machine's table one at a time. No queue lock is
// held while a job runs. A poster wakes the thread only when it sleeps and nobody has woken
// it yet, so a burst of signals costs one wake-up, not one per signal. Signals from peers
// beyond the bound are dropped, counted and told of once per interval.
class CFsmInput : public CFsmThread
{
    Q_OBJECT
public:
    explicit CFsmInput(CFsm *poFsm, SFsmPeerBound oBound = SFsmPeerBound());
    ~CFsmInput() override;

    void postExternal(CFsmSignal *poSignal, bool bAppend);
    // Signals from peers dropped because the queue held its bound of them.
    quint64 droppedPeerSignals() const { return m_nPeerDropped.load(); }
    // The most signals from peers the queue held at once.
    int peerSignalsPeak() const { return m_nPeerPeak.load(); }
    void postInternal(CFsmSignal *poSignal, bool bAppend);
    // Held until the next change of state, then run before anything else.
    void postDeferred(CFsmSignal *poSignal);
    // Ids waiting in the internal queue, first to run first.
    QList<int> internalIds();

protected:
    void loop() override;
    void wake() override;

private:
    void drainInternal();
    void runSignal(CFsmSignal *poSignal);
    void releaseDeferred();

    CFsmSignal *takeExternal();
    // Whether the external queue takes a signal from a peer now; under the external mutex.
    bool admitPeerLocked(const CFsmSignal &oSignal);
    void noteDrop();
    void writeDrops(const QString &strMachine, int nCount) const;

    std::mutex m_oExternalMutex;
    std::condition_variable m_oExternalCondition;
    bool m_bSleeping = false; // the loop waits and no poster has woken it yet
    bool m_bWoken = false;    // wake() came: look at the stop flag
    std::mutex m_oInternalMutex;
    CFsm *m_poFsm;
    QList<CFsmSignal *> m_oExternal;
    SFsmPeerBound m_oBound;
    int m_nPeerQueued = 0;   // under the external mutex
    qint64 m_nPeerBytes = 0; // under the external mutex
    std::atomic<int> m_nPeerPeak{0};
    std::atomic<quint64> m_nPeerDropped{0};
    CRefusalLog m_oDropLog;
    QList<CFsmSignal *> m_oInternal;
    QList<CFsmSignal *> m_oDeferred;
};
