#pragma once

// For a case whose fault is an open that never returns (a FIFO with no writer, a device read
// for ever): the case runs in a child process the test can kill, so that the old code fails
// the case within the bound instead of holding the whole test program.
//
// The child starts no thread. The test program runs threads of its own (the X connection's
// reader, a held database's), and a child forked from it has only the forking one: a lock
// another thread held at the fork stays held there for good, and ThreadSanitizer ends such a
// child at its first new thread. What must happen while the child waits (a signal to it, a
// file changed under it) is done from this process instead, by the function beside it.
#include "TestEnvironment.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <functional>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vdsxtest {

struct SChildEnd {
    // False when the child was still running at the bound (and was killed then).
    bool bEnded = false;
    // What fn returned, when the child ended on its own.
    int nResult = -1;
};

// The child as the function beside it sees it while it runs.
class CRunningChild
{
public:
    CRunningChild(pid_t nPid, int nGoneFd) : m_nPid(nPid), m_nGoneFd(nGoneFd) {}

    pid_t pid() const { return m_nPid; }

    // False once the child is gone: a wait beside it ends then rather than at its bound.
    bool running() const
    {
        pollfd oPoll{m_nGoneFd, POLLIN, 0};
        return ::poll(&oPoll, 1, 0) == 0;
    }

    // True once the child has a handler of its own for nSignal, so that sending it is a
    // request the child serves and not its end. Read from the kernel's record of the process.
    bool catches(int nSignal) const
    {
        QFile oStatus(QStringLiteral("/proc/%1/status").arg(m_nPid));
        if (!oStatus.open(QIODevice::ReadOnly))
            return false;
        for (QByteArray baLine = oStatus.readLine(); !baLine.isEmpty();
             baLine = oStatus.readLine()) {
            if (!baLine.startsWith("SigCgt:"))
                continue;
            bool bOk = false;
            const qulonglong nMask = baLine.mid(7).trimmed().toULongLong(&bOk, 16);
            return bOk && (nMask >> (nSignal - 1) & 1) != 0;
        }
        return false;
    }

private:
    pid_t m_nPid;
    int m_nGoneFd;
};

// Runs fn in a forked child and waits, on the child's end itself, at most nBoundMs (stretched
// by slowdown()) from the fork. The child ends with fn's result (0..255) and runs no exit
// handlers. fnBeside, when given, runs here as soon as the child is started; the bound counts
// its time too.
inline SChildEnd runBoundedChild(const std::function<int()> &fn, qint64 nBoundMs,
                                 const std::function<void(const CRunningChild &)> &fnBeside = {})
{
    int aPipe[2] = {-1, -1};
    if (::pipe(aPipe) != 0)
        return {};
    QElapsedTimer oClock;
    oClock.start();
    const pid_t nChild = ::fork();
    if (nChild == 0) {
        ::close(aPipe[0]);
        ::_exit(fn() & 0xff);
    }
    ::close(aPipe[1]);
    SChildEnd oEnd;
    if (nChild < 0) {
        ::close(aPipe[0]);
        return oEnd;
    }
    if (fnBeside)
        fnBeside(CRunningChild(nChild, aPipe[0]));
    // The pipe's write end closes only when the child is gone.
    pollfd oPoll{aPipe[0], POLLIN, 0};
    const qint64 nWaitMs = std::max<qint64>(0, scaledMs(nBoundMs) - oClock.elapsed());
    int nReady = -1;
    do
        nReady = ::poll(&oPoll, 1, int(nWaitMs));
    while (nReady < 0 && errno == EINTR);
    oEnd.bEnded = nReady == 1;
    ::close(aPipe[0]);
    if (!oEnd.bEnded)
        ::kill(nChild, SIGKILL);
    int nStatus = 0;
    while (::waitpid(nChild, &nStatus, 0) < 0 && errno == EINTR) {}
    if (oEnd.bEnded && WIFEXITED(nStatus))
        oEnd.nResult = WEXITSTATUS(nStatus);
    return oEnd;
}

} // namespace vdsxtest
