#pragma once

#include "QtAppFramework/FsmThread.h"

#include <QList>

#include <mutex>

class CFsmInput;
class CFsmTimeSignal;

// Counts the pending one-shot timers of a state machine down in 100 ms steps and hands
// each expiry to the machine's input thread.
class CFsmTimer : public CFsmThread
{
    Q_OBJECT
public:
    static constexpr int TickMs = 100;

    explicit CFsmTimer(CFsmInput *poInput);
    ~CFsmTimer() override;

    void addTimer(CFsmTimeSignal *poTimer);
    // One count of every pending timer; the thread runs it once per tick.
    void tick();

protected:
    void loop() override;

private:
    std::mutex m_oListMutex;
    CFsmInput *m_poInput;
    QList<CFsmTimeSignal *> m_oPending;
};
