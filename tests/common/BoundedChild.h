#pragma once

// For a case whose fault is an open that never returns (a FIFO with no writer, a device read
// for ever): the case runs in a child process the test can kill, so that the old code fails
// the case within the bound instead of holding the whole test program.
#include "TestEnvironment.h"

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

// Runs fn in a forked child and waits, on the child's end itself, at most nBoundMs (stretched
// by slowdown()). The child ends with fn's result (0..255) and runs no exit handlers.
inline SChildEnd runBoundedChild(const std::function<int()> &fn, qint64 nBoundMs)
{
    int aPipe[2] = {-1, -1};
    if (::pipe(aPipe) != 0)
        return {};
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
    // The pipe's write end closes only when the child is gone.
    pollfd oPoll{aPipe[0], POLLIN, 0};
    const qint64 nWaitMs = scaledMs(nBoundMs);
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
