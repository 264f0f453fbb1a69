#pragma once

#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

class CFsm;
class CFsmSignal;

// The input thread of a state machine: external signals wait in one queue, expired timers
// in another, and each runs through the machine's table one at a time. No queue lock is
// held while a job runs.
class CFsmInput : public QThread {
    Q_OBJECT
public:
    explicit CFsmInput(CFsm *poFsm);
    ~CFsmInput() override;

    void postExternal(CFsmSignal *poSignal, bool bAppend);
    void postInternal(CFsmSignal *poSignal, bool bAppend);
    // Held until the next change of state, then run before anything else.
    void postDeferred(CFsmSignal *poSignal);
    void requestStop();
    bool stopRequested() const;
    // Ids waiting in the internal queue, first to run first.
    QList<int> internalIds() const;

protected:
    void run() override;

private:
    void drainInternal();
    void runSignal(CFsmSignal *poSignal);
    void releaseDeferred();

    QSemaphore m_oExternalSemaphore{0};
    QMutex m_oExternalMutex;
    mutable QMutex m_oInternalMutex;
    CFsm *m_poFsm;
    QList<CFsmSignal *> m_oExternal;
    QList<CFsmSignal *> m_oInternal;
    QList<CFsmSignal *> m_oDeferred;
    mutable QMutex m_oStopMutex;
    bool m_bStop = false;
};
