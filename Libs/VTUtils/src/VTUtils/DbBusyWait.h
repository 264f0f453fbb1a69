#pragma once

#include <chrono>

// How long the station waits for another program's lock on a database. A chain of
// statements (one operation, a dialog's load, its apply) waits at most the bound in all,
// counted from its first busy answer. Once the bound has passed, or once a termination of the
// station is pending, the chain gives up: every later statement of it fails at once as busy,
// without asking the database again, so that the thread that runs it (the GUI thread) is back
// in its event loop within the bound and a termination is served within a pause.
class CDbBusyWait
{
public:
    static constexpr int kDefaultBoundMs = 10000;
    // The pause between two tries, on top of the driver's own short wait.
    static constexpr int kPauseMs = 20;

    explicit CDbBusyWait(int nBoundMs = kDefaultBoundMs) : m_nBoundMs(nBoundMs) {}

    void setBound(int nMs) { m_nBoundMs = nMs; }
    int bound() const { return m_nBoundMs; }

    // Chains nest: the outermost one counts. A statement outside any chain is one of its own.
    void beginChain();
    void endChain();
    void beginStatement();

    // After a busy answer: true when the statement is to be tried again (the pause is then
    // over), false once the chain has given up.
    bool again();
    bool hasGivenUp() const { return m_bGivenUp; }
    // Whether it gave up because a termination is pending.
    bool gaveUpForTermination() const { return m_bTerminating; }

    // A busy handler for the SQLite library (sqlite3_busy_handler); pContext is a CDbBusyWait.
    static int sqliteBusyHandler(void *pContext, int nCount);

private:
    void restart();

    int m_nBoundMs;
    int m_nDepth = 0;
    bool m_bWaiting = false;
    std::chrono::steady_clock::time_point m_oDeadline;
    bool m_bGivenUp = false;
    bool m_bTerminating = false;
};

// One chain for as long as it lives.
class CDbChain
{
public:
    explicit CDbChain(CDbBusyWait &oWait) : m_oWait(oWait), m_nOuterBoundMs(oWait.bound())
    {
        m_oWait.beginChain();
    }
    // A chain with a bound of its own (a retry that must not hold the GUI thread for long).
    CDbChain(CDbBusyWait &oWait, int nBoundMs) : CDbChain(oWait) { m_oWait.setBound(nBoundMs); }
    ~CDbChain()
    {
        m_oWait.setBound(m_nOuterBoundMs);
        m_oWait.endChain();
    }
    CDbChain(const CDbChain &) = delete;
    CDbChain &operator=(const CDbChain &) = delete;

private:
    CDbBusyWait &m_oWait;
    int m_nOuterBoundMs;
};
