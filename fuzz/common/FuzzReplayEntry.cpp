// Which entry this process replays, known before main: the sanitizer asks for its options
// (fast or slow unwinder, an entry's own choice) and the sandbox makes its folder (named after
// the entry) before main runs. Both read the first argument of the command line from the
// kernel with raw system calls: the C library's I/O and string functions are intercepted by
// the sanitizer, which has not started yet when it asks.
#include "FuzzEntries.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#define VDSX_BEFORE_SANITIZERS __attribute__((no_sanitize("address", "undefined")))

namespace {

VDSX_BEFORE_SANITIZERS bool sameName(const char *szA, const char *szB)
{
    while (*szA && *szA == *szB) {
        ++szA;
        ++szB;
    }
    return *szA == *szB;
}

// The command line, its arguments separated by NULs, always ending in one.
char s_acCommandLine[4096];

VDSX_BEFORE_SANITIZERS long readCommandLine()
{
    const long nFd = ::syscall(SYS_openat, AT_FDCWD, "/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (nFd < 0)
        return 0;
    const long nRoom = long(sizeof(s_acCommandLine)) - 1;
    long nRead = 0;
    while (nRead < nRoom) {
        const long n = ::syscall(SYS_read, nFd, s_acCommandLine + nRead, nRoom - nRead);
        if (n <= 0)
            break;
        nRead += n;
    }
    ::syscall(SYS_close, nFd);
    s_acCommandLine[nRead] = '\0';
    return nRead;
}

VDSX_BEFORE_SANITIZERS const SFuzzEntry *findEntry()
{
    const long nLength = readCommandLine();
    long i = 0;
    while (i < nLength && s_acCommandLine[i] != '\0')
        ++i;
    if (i + 1 >= nLength)
        return nullptr;
    const char *szFirst = s_acCommandLine + i + 1;
    for (size_t e = 0; e < g_nFuzzEntries; ++e)
        if (sameName(g_aFuzzEntries[e].szName, szFirst))
            return &g_aFuzzEntries[e];
    return nullptr;
}

} // namespace

extern "C" VDSX_BEFORE_SANITIZERS const SFuzzEntry *vdsxFuzzReplayEntry()
{
    // Asked first while the process is still one thread: by the sanitizer, or by the sandbox.
    static bool s_bKnown = false;
    static const SFuzzEntry *s_pEntry = nullptr;
    if (!s_bKnown) {
        s_pEntry = findEntry();
        s_bKnown = true;
    }
    return s_pEntry;
}
