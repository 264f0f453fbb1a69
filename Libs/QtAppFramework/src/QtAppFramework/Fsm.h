#pragma once

#include "QtAppFramework/FsmSignal.h"
#include "QtAppFramework/FsmTable.h"
#include "Logging/ILogger.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <string>

// Anything that accepts state-machine signals; the receiver takes ownership of the signal.
class CFsmBase
{
public:
    virtual ~CFsmBase() = default;
    virtual void post(CFsmSignal *poSignal, bool bAppend) = 0;
};

class QFsmBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};

// The table engine: the current state and the tables, one transition per signal, and a
// trace of transitions, jobs, data and timers written to a logger.
class CFsm : public QFsmBase, public CFsmBase
{
    Q_OBJECT
public:
    enum ETrace : uint8_t {
        TraceTransition = 0x01,
        TraceSignal = 0x02,
        TraceJob = 0x04,
        TraceData = 0x08,
        TraceTimer = 0x10,
        TraceName = 0x80
    };

    CFsm();
    ~CFsm() override;

    // nStateCount is the number of rows of the table; next states outside 1..nStateCount
    // are refused.
    void setup(SFsmStateDef *paTable, int nStateCount, const char *pszName, int nInitialState,
               const SFsmSignalName *paSignalNames, gcn::ILogger *poLogger, uint8_t nTraceFlags);
    template <std::size_t N>
    void setup(SFsmStateDef (&aTable)[N], const char *pszName, int nInitialState,
               const SFsmSignalName *paSignalNames, gcn::ILogger *poLogger, uint8_t nTraceFlags)
    {
        setup(aTable, int(N), pszName, nInitialState, paSignalNames, poLogger, nTraceFlags);
    }

    // Runs one transition; true when the state changed. The signal stays the caller's.
    bool processSignal(CFsmSignal *poSignal);

    void traceJob(const char *pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void traceData(const char *pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void traceTimer(CFsmTimeSignal *poTimer, const char *pszFormat, ...)
        __attribute__((format(printf, 3, 4)));

    int getCurrentState() const { return m_nCurrentState; }
    const char *getName() const { return m_strName.c_str(); }
    CFsmSignal *getCurrentSignal() const { return m_poCurrentSignal; }

private:
    const char *stateName(int nState) const;
    std::string signalName(int nId) const;
    void traceTransition(int nSignalId, bool bMatched, int nNextState);
    void refuse(const char *pszWhy, int nSignalId, int nNextState);
    bool isValidState(int nState) const { return nState >= 1 && nState <= m_nStateCount; }

    int m_nCurrentState = 0;
    SFsmStateDef *m_paTable = nullptr;
    int m_nStateCount = 0;
    std::string m_strName;
    const SFsmSignalName *m_paSignalNames = nullptr;
    CFsmSignal *m_poCurrentSignal = nullptr;
    gcn::ILogger *m_poLogger = nullptr;
    uint8_t m_nTraceFlags = 0;
};
