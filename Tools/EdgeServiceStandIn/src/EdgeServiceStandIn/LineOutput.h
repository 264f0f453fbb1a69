#pragma once

#include <QByteArray>

#include <memory>

// Lines for an output whose reader may stall (a pipe nobody drains): a thread of their own
// writes them, so the caller never waits on the reader. Past the bound, lines are dropped
// and counted; the count is written as a line {"dropped": n} once the reader takes again.
class CLineOutput
{
public:
    explicit CLineOutput(int nFd, qint64 nMaxQueuedBytes = qint64(8) * 1024 * 1024);
    // Does not wait for a stalled reader: what is still queued may be lost.
    ~CLineOutput();
    CLineOutput(const CLineOutput &) = delete;
    CLineOutput &operator=(const CLineOutput &) = delete;

    // Queues the line (a newline is added).
    void writeLine(const QByteArray &baLine);

private:
    struct SShared;
    std::shared_ptr<SShared> m_pShared;
};
