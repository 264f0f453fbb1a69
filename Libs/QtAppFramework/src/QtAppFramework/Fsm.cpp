/*
 * Runs a state machine from tables supplied by the application. setup() must come first;
 * processSignal() then looks the signal up in the block of the current state, runs the chosen job
 * and moves to the next state. A table entry that cannot be followed goes to refuse(), which logs
 * it and leaves the state alone. The trace functions build one line each and write it to the
 * optional logger, as far as the trace flags ask for it.
 */
#include "QtAppFramework/Fsm.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

std::string vformat(const char *pszFormat, va_list pArgs)
{
    // The measuring pass uses up the argument list it is given, so it works on a copy and leaves
    // pArgs for the second pass.
    va_list pCopy;
    va_copy(pCopy, pArgs);
    const int nLength = std::vsnprintf(nullptr, 0, pszFormat, pCopy);
    va_end(pCopy);
    // A negative length means a formatting error; it yields an empty string, as empty output does.
    if (nLength <= 0)
        return std::string();
    // vsnprintf() also writes a terminating zero, so the buffer has one byte more than the text
    // until the resize below.
    std::string strText(size_t(nLength) + 1, '\0');
    std::vsnprintf(&strText[0], strText.size(), pszFormat, pArgs);
    strText.resize(size_t(nLength));
    return strText;
}

std::string format(const char *pszFormat, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *pszFormat, ...)
{
    va_list pArgs;
    va_start(pArgs, pszFormat);
    std::string strText = vformat(pszFormat, pArgs);
    va_end(pArgs);
    return strText;
}

log4cplus::Logger &fsmFrameworkLogger()
{
    // Uses the same name as frameworkLogger(), and log4cplus returns the same logger for the same
    // name.
    static log4cplus::Logger s_oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("QtAppFamework"));
    return s_oLogger;
}

} // namespace

CFsm::CFsm() = default;

CFsm::~CFsm() = default;

void CFsm::setup(SFsmStateDef *paTable, int nStateCount, const char *pszName, int nInitialState,
                 const SFsmSignalName *paSignalNames, gcn::ILogger *poLogger, uint8_t nTraceFlags)
{
    // The table, the signal names and the logger are kept as pointers and must outlive their use
    // here; only the machine's name is copied. A null table counts as zero rows, so every later
    // signal is refused. The initial state is not checked here but at the first signal.
    m_paTable = paTable;
    m_nStateCount = paTable ? nStateCount : 0;
    m_paSignalNames = paSignalNames;
    m_poLogger = poLogger;
    m_nCurrentState = nInitialState;
    m_poCurrentSignal = nullptr;
    m_strName = pszName ? pszName : "";
    // Any flag switches the name on as well: 0x01 becomes 0x81, while 0 stays 0 and keeps the
    // trace silent.
    m_nTraceFlags = nTraceFlags ? uint8_t(nTraceFlags | TraceName) : 0;
}

bool CFsm::processSignal(CFsmSignal *poSignal)
{
    // A null signal is handled as id 0, and the job then receives the null pointer.
    const int nId = poSignal ? poSignal->getId() : 0;
    if (!isValidState(m_nCurrentState) || !m_paTable[m_nCurrentState - 1].paTransitions) {
        refuse("the current state has no row", nId, m_nCurrentState);
        return false;
    }
    const SFsmTransition *paBlock = m_paTable[m_nCurrentState - 1].paTransitions;
    const SFsmTransition *poMatch = nullptr;
    // Record 0 is the header, so the search starts at 1 and the first match wins. With a header of
    // {2, 3, job} and records for signals 5 and 7, signal 7 takes record 2, while signal 9 falls
    // back to state 3 and the header's job.
    for (int n = 1; n <= paBlock[0].nSignalId; ++n) {
        if (paBlock[n].nSignalId == nId) {
            poMatch = &paBlock[n];
            break;
        }
    }
    const int nNextState = poMatch ? poMatch->nNextState : paBlock[0].nNextState;
    CFsmFunctor *poJob = poMatch ? poMatch->poJob : paBlock[0].poJob;
    if (!isValidState(nNextState)) {
        refuse("the next state is outside the table", nId, nNextState);
        return false;
    }
    // A matching record may go without a job and just change the state; the default path may not.
    if (!poMatch && !poJob) {
        refuse("the block names no default job", nId, nNextState);
        return false;
    }
    m_poCurrentSignal = poSignal;
    if (m_poLogger)
        traceTransition(nId, poMatch != nullptr, nNextState);
    // The job runs before the state is changed, so getCurrentState() still gives the old state
    // inside it. getCurrentSignal() is set just for this span.
    if (poJob)
        poJob->execute(this, poSignal);
    // A transition back to the same state runs its job but counts as no change.
    const bool bChanged = nNextState != m_nCurrentState;
    m_nCurrentState = nNextState;
    m_poCurrentSignal = nullptr;
    return bChanged;
}

// A faulty table must not take the machine out of its states: the signal is refused and
// the machine stays where it is.
void CFsm::refuse(const char *pszWhy, int nSignalId, int nNextState)
{
    const std::string strText
        = format("*F: %s: %s (state %d, signal %d, next state %d); signal ignored\n",
                 m_strName.c_str(), pszWhy, m_nCurrentState, nSignalId, nNextState);
    LOG4CPLUS_ERROR(fsmFrameworkLogger(), strText.c_str());
    if (m_poLogger)
        m_poLogger->log(strText.c_str(), 4);
}

const char *CFsm::stateName(int nState) const
{
    const char *pszName = isValidState(nState) ? m_paTable[nState - 1].pszName : nullptr;
    return pszName ? pszName : "";
}

std::string CFsm::signalName(int nId) const
{
    // Without a name table, or for an id not in it, the number itself is returned as text.
    for (const SFsmSignalName *poRow = m_paSignalNames; poRow && poRow->nId != 0; ++poRow) {
        if (poRow->nId == nId)
            return poRow->pszName ? poRow->pszName : "";
    }
    return std::to_string(nId);
}

void CFsm::traceTransition(int nSignalId, bool bMatched, int nNextState)
{
    std::string strLine;
    if (m_nTraceFlags & TraceName)
        strLine += format("\n\n*F: %-12.12s ", m_strName.c_str());
    if (m_nTraceFlags & TraceSignal)
        strLine += format("S: %-17.17s ", signalName(nSignalId).c_str());
    // "Sta" marks a transition from a matching record, "ASt" one taken from the block's header.
    if (m_nTraceFlags & TraceTransition)
        strLine += format("%s: %-15.15s --> %-15.15s", bMatched ? "Sta" : "ASt",
                          stateName(m_nCurrentState), stateName(nNextState));
    if (!strLine.empty())
        m_poLogger->log(strLine.c_str());
}

void CFsm::traceJob(const char *pszFormat, ...)
{
    if (!m_poLogger || !(m_nTraceFlags & TraceJob))
        return;
    va_list pArgs;
    va_start(pArgs, pszFormat);
    std::string strLine = format("\n*F: %-12.12s                      Job: ", m_strName.c_str())
                          + vformat(pszFormat, pArgs);
    va_end(pArgs);
    // Caps the line at 511 characters; the minimum keeps resize() from padding a shorter line with
    // zero bytes.
    strLine.resize(std::min<size_t>(strLine.size(), 511));
    m_poLogger->log(strLine.c_str());
}

void CFsm::traceData(const char *pszFormat, ...)
{
    if (!m_poLogger || !(m_nTraceFlags & TraceData))
        return;
    va_list pArgs;
    va_start(pArgs, pszFormat);
    std::string strLine = format("\n*F: %-12.12s                      Dat: ", m_strName.c_str())
                          + vformat(pszFormat, pArgs);
    va_end(pArgs);
    strLine.resize(std::min<size_t>(strLine.size(), 1999));
    m_poLogger->log(strLine.c_str());
}

void CFsm::traceTimer(CFsmTimeSignal *poTimer, const char *pszFormat, ...)
{
    if (!m_poLogger || !(m_nTraceFlags & TraceTimer) || !poTimer)
        return;
    va_list pArgs;
    va_start(pArgs, pszFormat);
    // The timer is named by the id it will deliver on expiry, not by the id of the signal object
    // itself.
    std::string strLine
        = format("\n*F: %-12.12s                      Tm+: %-17.17s   Delay: %u", m_strName.c_str(),
                 signalName(poTimer->getTimerId()).c_str(), unsigned(poTimer->getRemainingTime()))
          + vformat(pszFormat, pArgs);
    va_end(pArgs);
    strLine.resize(std::min<size_t>(strLine.size(), 511));
    m_poLogger->log(strLine.c_str());
}
