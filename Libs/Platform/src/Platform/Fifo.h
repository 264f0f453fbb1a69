#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include <sys/uio.h>

// Named one-way byte streams between two processes of the same user (FIFOs), and an event
// that wakes a thread blocked on one. Plain POSIX descriptors: the owner closes them.
namespace platform {

// Folder of the FIFOs: "$XDG_RUNTIME_DIR/vdsx/"; when that variable is unset, a folder of
// this process alone in the temporary folder ("vdsx-<uid>-XXXXXX", 0700, removed when the
// process ends), which a process it starts shares when given fifoFolderEnvironment(). A
// handed folder is used only when it is a folder of this user with mode 0700, not a link.
// Ends with '/'.
std::string fifoFolder();

// The environment entry "VDSX_FIFO_DIR=<folder>" that tells a process this one starts to
// share its FIFO folder; empty when the runtime folder serves. Only the processes that are to
// share the folder get it: this process's own environment is left alone.
std::string fifoFolderEnvironment();

// Removes the folder this process made for its FIFOs, with whatever is in it. An ordinary
// end does it by itself; a process that ends with _exit() calls it first.
void removeFifoFolder();

// The FIFO of that name in fifoFolder(). The one place a pipe name becomes a path.
std::string fifoPath(const std::string &strName);

// Creates the folder (0700) and a FIFO at strPath readable and writable by its owner only
// (0600), replacing a stale FIFO of the same name. False with the reason in strError.
bool createFifo(const std::string &strPath, std::string &strError);

enum class EFifoEnd { Read, Write };

struct SFifoOpenRetry {
    int nAttempts = 10;
    std::chrono::milliseconds delay{200};
};

// Opens one end of an existing FIFO, non-blocking. A missing FIFO (ENOENT) and, for the
// write end, a FIFO nobody reads yet (ENXIO) are retried; after a failed attempt, the last
// one included, the thread sleeps for the delay. Anything but a FIFO owned by this user is
// refused. Returns the descriptor, or -1 with the reason in strError.
int openFifo(const std::string &strPath, EFifoEnd eEnd, const SFifoOpenRetry &oRetry,
             std::string &strError);

// Makes writing to a FIFO without reader fail with EPIPE instead of ending the process.
void ignoreSigpipe();

enum class EFifoResult { Done, TimedOut, Closed, Woken, Failed };

// Writes all nCount bytes to a non-blocking descriptor, waiting in poll() while the FIFO
// is full, for at most the timeout in all. Closed: nobody reads any more (EPIPE).
EFifoResult writeFifo(int nFd, const void *pData, size_t nCount, std::chrono::milliseconds timeout,
                      std::string &strError);

// The same for pieces written back to back with writev(), so that bytes kept in several places
// leave without being joined first. The pieces are advanced past what went out (a piece that
// went out whole is left empty), so after a time-out they hold exactly what did not.
EFifoResult writeFifoGather(int nFd, iovec *pPieces, int nPieces, std::chrono::milliseconds timeout,
                            std::string &strError);

// Waits until the descriptor has bytes or the wake descriptor (-1: none) is signalled,
// then reads what is there, up to nMax bytes, into nRead. Closed: the writer has gone (the
// end of a FIFO that had a writer). Before any writer came the wait goes on.
EFifoResult readFifo(int nFd, int nWakeFd, void *pBuffer, size_t nMax, size_t &nRead,
                     std::string &strError);

// An event a thread can wait for in poll(), next to its descriptor; once signalled it
// stays signalled. Not copyable.
class CWakeEvent
{
public:
    CWakeEvent();
    ~CWakeEvent();
    CWakeEvent(const CWakeEvent &) = delete;
    CWakeEvent &operator=(const CWakeEvent &) = delete;

    int fd() const { return m_nFd; }
    void signal();

private:
    int m_nFd;
};

} // namespace platform
