#pragma once

#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

class CFsmInput;
class CFsmTimeSignal;

// Counts the pending one-shot timers of a state machine down in 100 ms steps and hands
// each expiry to the machine's input thread.
class CFsmTimer : public QThread {
    Q_OBJECT
public:
    static constexpr int TickMs = 100;

    explicit CFsmTimer(CFsmInput *poInput);
    ~CFsmTimer() override;

    void addTimer(CFsmTimeSignal *poTimer);
    void requestStop();
    // One count of every pending timer; the thread runs it once per tick.
    void tick();

protected:
    void run() override;

private:
    bool stopRequested();

    QMutex m_oListMutex;
    CFsmInput *m_poInput;
    QList<CFsmTimeSignal *> m_oPending;
    QMutex m_oStopMutex;
    QWaitCondition m_oStopCondition;
    bool m_bStop = false;
};
