/* Preloaded into the station by the kill test: counts each call that changes the files of one
 * folder (a file opened for writing, a write to it, a rename, a link, a removal) and kills the
 * process right after the chosen one, so that a test can cut the station's own saves short at
 * every step in turn, inside the toolkit's settings sync as well.
 *   VDSX_KILL_PROGRAM the program it acts in (its file name); the programs that one starts
 *                     inherit the preload and are left alone
 *   VDSX_KILL_FOLDER  the folders whose files count (path prefixes, separated by ':')
 *   VDSX_KILL_AT      the step after which the process is killed (0 or unset: never)
 *   VDSX_KILL_ARM     when set, steps count only once this file exists
 *   VDSX_KILL_LOG     a file outside the folder that gets one line per step
 */
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#define MAX_FDS 4096

static atomic_int g_nStep;
static atomic_bool g_aWatched[MAX_FDS];

static const char *env(const char *pszName)
{
    const char *psz = getenv(pszName);
    return psz && *psz ? psz : NULL;
}

static int inFolder(const char *pszPath)
{
    const char *pszProgram = env("VDSX_KILL_PROGRAM");
    if (!pszPath || !pszProgram || strcmp(program_invocation_short_name, pszProgram) != 0)
        return 0;
    for (const char *pszFolder = env("VDSX_KILL_FOLDER"); pszFolder && *pszFolder;) {
        const char *pszEnd = strchr(pszFolder, ':');
        const size_t nLen = pszEnd ? (size_t)(pszEnd - pszFolder) : strlen(pszFolder);
        if (nLen > 0 && strncmp(pszPath, pszFolder, nLen) == 0)
            return 1;
        pszFolder = pszEnd ? pszEnd + 1 : NULL;
    }
    return 0;
}

/* A name given relative to a folder descriptor (or the working folder), made whole, so that
 * saves that name their files relative to their opened folder count as well. */
static const char *wholePath(int nDir, const char *pszPath, char *pszBuf, size_t nSize)
{
    if (!pszPath || pszPath[0] == '/')
        return pszPath;
    /* The caller looks at errno of the call it made. */
    const int nErrno = errno;
    ssize_t nLen = -1;
    if (nDir == AT_FDCWD) {
        if (getcwd(pszBuf, nSize))
            nLen = (ssize_t)strlen(pszBuf);
    } else {
        char szLink[64];
        snprintf(szLink, sizeof szLink, "/proc/self/fd/%d", nDir);
        nLen = readlink(szLink, pszBuf, nSize - 1);
    }
    errno = nErrno;
    if (nLen < 0)
        return pszPath;
    snprintf(pszBuf + nLen, nSize - (size_t)nLen, "/%s", pszPath);
    return pszBuf;
}

static int armed(void)
{
    static atomic_bool s_bArmed;
    if (atomic_load(&s_bArmed))
        return 1;
    const char *pszArm = env("VDSX_KILL_ARM");
    struct stat oStat;
    if (pszArm && stat(pszArm, &oStat) != 0)
        return 0;
    atomic_store(&s_bArmed, 1);
    return 1;
}

/* After a call that changed the folder: the step is logged, and the process ends when it is
 * the chosen one. */
static void stepDone(const char *pszCall, const char *pszPath)
{
    /* The caller looks at errno of the call it made. */
    const int nErrno = errno;
    if (!armed()) {
        errno = nErrno;
        return;
    }
    const int nStep = atomic_fetch_add(&g_nStep, 1) + 1;
    const char *pszLog = env("VDSX_KILL_LOG");
    if (pszLog) {
        static ssize_t (*s_fnWrite)(int, const void *, size_t);
        if (!s_fnWrite)
            s_fnWrite = (ssize_t(*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
        const int nFd = ((int (*)(const char *, int, ...))dlsym(RTLD_NEXT, "open"))(
            pszLog, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (nFd >= 0) {
            char szLine[PATH_MAX + 64];
            const int nLen = snprintf(szLine, sizeof szLine, "step %d %s %s\n", nStep, pszCall,
                                      pszPath ? pszPath : "-");
            if (nLen > 0)
                s_fnWrite(nFd, szLine, (size_t)nLen < sizeof szLine ? (size_t)nLen : sizeof szLine);
            close(nFd);
        }
    }
    const char *pszAt = env("VDSX_KILL_AT");
    if (pszAt && atoi(pszAt) == nStep)
        kill(getpid(), SIGKILL);
    errno = nErrno;
}

static void watch(int nFd, int nFlags, const char *pszPath)
{
    if (nFd < 0 || nFd >= MAX_FDS)
        return;
    const int bWrites = (nFlags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
    atomic_store(&g_aWatched[nFd], bWrites && inFolder(pszPath));
    if (bWrites && inFolder(pszPath))
        stepDone("open", pszPath);
}

#define NEXT(name, type) ((type)dlsym(RTLD_NEXT, name))

static int openWith(const char *pszName, int nDir, const char *pszPath, int nFlags, mode_t nMode)
{
    int nFd;
    if (nDir == -1000)
        nFd = NEXT(pszName, int (*)(const char *, int, ...))(pszPath, nFlags, nMode);
    else
        nFd = NEXT(pszName, int (*)(int, const char *, int, ...))(nDir, pszPath, nFlags, nMode);
    char szWhole[PATH_MAX];
    watch(nFd, nFlags,
          wholePath(nDir == -1000 ? AT_FDCWD : nDir, pszPath, szWhole, sizeof szWhole));
    return nFd;
}

/* The open calls take a mode only with O_CREAT or O_TMPFILE. */
#define MODE_ARGUMENT(nFlags, nMode)                                                               \
    mode_t nMode = 0;                                                                              \
    if ((nFlags) & (O_CREAT | O_TMPFILE)) {                                                        \
        va_list oArgs;                                                                             \
        va_start(oArgs, nFlags);                                                                   \
        nMode = (mode_t)va_arg(oArgs, int);                                                        \
        va_end(oArgs);                                                                             \
    }

#define OPEN_WRAPPER(name)                                                                         \
    int name(const char *pszPath, int nFlags, ...)                                                 \
    {                                                                                              \
        MODE_ARGUMENT(nFlags, nMode)                                                               \
        return openWith(#name, -1000, pszPath, nFlags, nMode);                                     \
    }

#define OPENAT_WRAPPER(name)                                                                       \
    int name(int nDir, const char *pszPath, int nFlags, ...)                                       \
    {                                                                                              \
        MODE_ARGUMENT(nFlags, nMode)                                                               \
        return openWith(#name, nDir, pszPath, nFlags, nMode);                                      \
    }

OPEN_WRAPPER(open)
OPEN_WRAPPER(open64)
OPENAT_WRAPPER(openat)
OPENAT_WRAPPER(openat64)

int close(int nFd)
{
    if (nFd >= 0 && nFd < MAX_FDS)
        atomic_store(&g_aWatched[nFd], 0);
    return NEXT("close", int (*)(int))(nFd);
}

ssize_t write(int nFd, const void *pData, size_t nSize)
{
    const ssize_t n = NEXT("write", ssize_t(*)(int, const void *, size_t))(nFd, pData, nSize);
    if (nFd >= 0 && nFd < MAX_FDS && atomic_load(&g_aWatched[nFd]))
        stepDone("write", NULL);
    return n;
}

int rename(const char *pszFrom, const char *pszTo)
{
    const int n = NEXT("rename", int (*)(const char *, const char *))(pszFrom, pszTo);
    if (inFolder(pszFrom) || inFolder(pszTo))
        stepDone("rename", pszTo);
    return n;
}

int renameat(int nFromDir, const char *pszFrom, int nToDir, const char *pszTo)
{
    const int n = NEXT("renameat", int (*)(int, const char *, int, const char *))(nFromDir, pszFrom,
                                                                                  nToDir, pszTo);
    char szFrom[PATH_MAX];
    char szTo[PATH_MAX];
    pszFrom = wholePath(nFromDir, pszFrom, szFrom, sizeof szFrom);
    pszTo = wholePath(nToDir, pszTo, szTo, sizeof szTo);
    if (inFolder(pszFrom) || inFolder(pszTo))
        stepDone("renameat", pszTo);
    return n;
}

int renameat2(int nFromDir, const char *pszFrom, int nToDir, const char *pszTo, unsigned nFlags)
{
    const int n = NEXT("renameat2", int (*)(int, const char *, int, const char *, unsigned))(
        nFromDir, pszFrom, nToDir, pszTo, nFlags);
    char szFrom[PATH_MAX];
    char szTo[PATH_MAX];
    pszFrom = wholePath(nFromDir, pszFrom, szFrom, sizeof szFrom);
    pszTo = wholePath(nToDir, pszTo, szTo, sizeof szTo);
    if (inFolder(pszFrom) || inFolder(pszTo))
        stepDone("renameat2", pszTo);
    return n;
}

int link(const char *pszFrom, const char *pszTo)
{
    const int n = NEXT("link", int (*)(const char *, const char *))(pszFrom, pszTo);
    if (inFolder(pszTo))
        stepDone("link", pszTo);
    return n;
}

int linkat(int nFromDir, const char *pszFrom, int nToDir, const char *pszTo, int nFlags)
{
    const int n = NEXT("linkat", int (*)(int, const char *, int, const char *, int))(
        nFromDir, pszFrom, nToDir, pszTo, nFlags);
    char szTo[PATH_MAX];
    pszTo = wholePath(nToDir, pszTo, szTo, sizeof szTo);
    if (inFolder(pszTo))
        stepDone("linkat", pszTo);
    return n;
}

int unlink(const char *pszPath)
{
    const int n = NEXT("unlink", int (*)(const char *))(pszPath);
    if (inFolder(pszPath))
        stepDone("unlink", pszPath);
    return n;
}

int unlinkat(int nDir, const char *pszPath, int nFlags)
{
    const int n = NEXT("unlinkat", int (*)(int, const char *, int))(nDir, pszPath, nFlags);
    char szWhole[PATH_MAX];
    pszPath = wholePath(nDir, pszPath, szWhole, sizeof szWhole);
    if (inFolder(pszPath))
        stepDone("unlinkat", pszPath);
    return n;
}
