/*
 * Moves the writing of lines onto a detached thread behind a bounded queue. writeLine() queues or
 * drops under the mutex and wakes the thread, which takes one line at a time and writes it with
 * the mutex released. Object and thread hold the shared state jointly, so the thread can outlive
 * the object.
 */
#include "EdgeServiceStandIn/LineOutput.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <cerrno>
#include <unistd.h>

struct CLineOutput::SShared {
    int nFd = 1;
    qint64 nMaxBytes = 0;
    std::mutex oMutex;
    std::condition_variable oWake;
    std::deque<QByteArray> dqLines;
    qint64 nQueuedBytes = 0;
    qint64 nDropped = 0;
    bool bStop = false;
};

namespace {
// A write may take only part of the data, so the rest is tried again until all is out.
bool writeAll(int nFd, const QByteArray &baData)
{
    qint64 nDone = 0;
    while (nDone < baData.size()) {
        const ssize_t n = ::write(nFd, baData.constData() + nDone, size_t(baData.size() - nDone));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        nDone += n;
    }
    return true;
}
} // namespace

CLineOutput::CLineOutput(int nFd, qint64 nMaxQueuedBytes) : m_pShared(std::make_shared<SShared>())
{
    m_pShared->nFd = nFd;
    m_pShared->nMaxBytes = nMaxQueuedBytes;
    // Detached: a writer blocked on a reader that never takes must not hold the exit.
    std::thread([pShared = m_pShared] {
        std::unique_lock<std::mutex> oLock(pShared->oMutex);
        while (true) {
            pShared->oWake.wait(oLock, [&] { return pShared->bStop || !pShared->dqLines.empty(); });
            if (pShared->dqLines.empty())
                return; // stopped, all written
            QByteArray baOut;
            // Reports earlier drops ahead of the next line: after three, {"dropped":3} comes first
            // and the count starts over.
            if (pShared->nDropped > 0)
                baOut = "{\"dropped\":" + QByteArray::number(pShared->nDropped) + "}\n";
            pShared->nDropped = 0;
            baOut += pShared->dqLines.front();
            pShared->nQueuedBytes -= pShared->dqLines.front().size();
            pShared->dqLines.pop_front();
            // Released so that writeLine() is not held up while the write blocks.
            oLock.unlock();
            const bool bOk = writeAll(pShared->nFd, baOut);
            oLock.lock();
            if (!bOk)
                return;
        }
    }).detach();
}

CLineOutput::~CLineOutput()
{
    std::lock_guard<std::mutex> oLock(m_pShared->oMutex);
    m_pShared->bStop = true;
    m_pShared->oWake.notify_all();
}

void CLineOutput::writeLine(const QByteArray &baLine)
{
    std::lock_guard<std::mutex> oLock(m_pShared->oMutex);
    // The 1 is the newline, counted in nQueuedBytes as well. A line that would pass the bound is
    // dropped whole.
    if (m_pShared->nQueuedBytes + baLine.size() + 1 > m_pShared->nMaxBytes) {
        ++m_pShared->nDropped;
        return;
    }
    m_pShared->dqLines.push_back(baLine + '\n');
    m_pShared->nQueuedBytes += baLine.size() + 1;
    m_pShared->oWake.notify_one();
}
