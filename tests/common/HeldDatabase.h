#pragma once

// The settings database held by another program, as a database browser with an unsaved edit
// holds it: a transaction begun with BEGIN EXCLUSIVE, which keeps every other connection from
// reading or writing until it ends. The SQLite library of this process sees the locks of each
// of its connections, the ODBC driver's included.
#include "TestEnvironment.h"

#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <future>
#include <thread>
#include <unistd.h>

namespace vdsxtest {

class CHeldDatabase
{
public:
    // Holds the database from a thread of its own until release() or, for a test whose code
    // waits for it, until nHoldMs has passed (the suite's bound unless given).
    // bWriteOnly: held as by a program in the middle of a write (BEGIN IMMEDIATE): others may
    // read, none may write.
    explicit CHeldDatabase(const QString &strFile, qint64 nHoldMs = scaledMs(kEventuallyMs),
                           bool bWriteOnly = false)
        : m_baFile(QFile::encodeName(strFile)), m_nHoldMs(nHoldMs), m_bWriteOnly(bWriteOnly)
    {
        m_oThread = std::thread([this] { hold(); });
        std::unique_lock<std::mutex> oLock(m_oMutex);
        m_oChanged.wait(oLock, [this] { return m_eState != EState::Starting; });
    }
    ~CHeldDatabase() { release(); }
    CHeldDatabase(const CHeldDatabase &) = delete;
    CHeldDatabase &operator=(const CHeldDatabase &) = delete;

    bool isHeld() const
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_eState == EState::Held;
    }
    // True when the bound ended the hold: something waited for the database that long.
    bool wasWaitedOut() const
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_bWaitedOut;
    }

    void release()
    {
        {
            std::lock_guard<std::mutex> oLock(m_oMutex);
            m_bRelease = true;
        }
        m_oChanged.notify_all();
        if (m_oThread.joinable())
            m_oThread.join();
    }

private:
    enum class EState { Starting, Held, Failed, Released };

    void hold()
    {
        sqlite3 *poDb = nullptr;
        const bool bHeld
            = sqlite3_open(m_baFile.constData(), &poDb) == SQLITE_OK
              && sqlite3_exec(poDb, m_bWriteOnly ? "BEGIN IMMEDIATE" : "BEGIN EXCLUSIVE", nullptr,
                              nullptr, nullptr)
                     == SQLITE_OK;
        std::unique_lock<std::mutex> oLock(m_oMutex);
        m_eState = bHeld ? EState::Held : EState::Failed;
        m_oChanged.notify_all();
        m_bWaitedOut = !m_oChanged.wait_for(oLock, std::chrono::milliseconds(m_nHoldMs),
                                            [this] { return m_bRelease; });
        m_eState = EState::Released;
        oLock.unlock();
        sqlite3_exec(poDb, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(poDb);
    }

    QByteArray m_baFile;
    qint64 m_nHoldMs = 0;
    bool m_bWriteOnly = false;
    mutable std::mutex m_oMutex;
    std::condition_variable m_oChanged;
    EState m_eState = EState::Starting;
    bool m_bRelease = false;
    bool m_bWaitedOut = false;
    std::thread m_oThread;
};

// A file no connection may write, root's included: readable only, and immutable where the
// account may set that (root on most local file systems). Undone at the end of its scope.
class CReadOnlyFile
{
public:
    explicit CReadOnlyFile(const QString &strFile) : m_baFile(QFile::encodeName(strFile))
    {
        ::chmod(m_baFile.constData(), 0444);
        m_bReadOnly = ::geteuid() != 0 || setImmutable(true);
        m_bImmutable = ::geteuid() == 0 && m_bReadOnly;
    }
    ~CReadOnlyFile()
    {
        if (m_bImmutable)
            setImmutable(false);
        ::chmod(m_baFile.constData(), 0644);
    }
    CReadOnlyFile(const CReadOnlyFile &) = delete;
    CReadOnlyFile &operator=(const CReadOnlyFile &) = delete;

    bool isReadOnly() const { return m_bReadOnly; }

private:
    bool setImmutable(bool bOn)
    {
        const int nFd = ::open(m_baFile.constData(), O_RDONLY | O_NONBLOCK);
        if (nFd < 0)
            return false;
        int nFlags = 0;
        bool bDone = ::ioctl(nFd, FS_IOC_GETFLAGS, &nFlags) == 0;
        nFlags = bOn ? (nFlags | FS_IMMUTABLE_FL) : (nFlags & ~FS_IMMUTABLE_FL);
        bDone = bDone && ::ioctl(nFd, FS_IOC_SETFLAGS, &nFlags) == 0;
        ::close(nFd);
        return bDone;
    }

    QByteArray m_baFile;
    bool m_bReadOnly = false;
    bool m_bImmutable = false;
};

// Runs fnWork on a thread of its own and waits for it within the suite's bound. When it has
// not returned by then, fnRelease takes away what it waits on (the held database, a FIFO's
// missing peer) for as long as the predicate it is given holds, so that the test fails
// instead of hanging: false then.
template <typename FnWork, typename FnRelease>
bool returnsWithinBound(FnWork fnWork, FnRelease fnRelease)
{
    std::future<void> oDone = std::async(std::launch::async, fnWork);
    if (oDone.wait_for(std::chrono::milliseconds(scaledMs(kEventuallyMs)))
        == std::future_status::ready) {
        oDone.get();
        return true;
    }
    fnRelease([&oDone] {
        return oDone.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready;
    });
    oDone.get();
    return false;
}

// Opens both ends of a FIFO without waiting for as long as fnWait holds, draining what is
// written: whoever opens it, to read or to write, however often, gets on.
template <typename FnWait>
void feedFifo(const QString &strFifo, FnWait fnWait)
{
    const QByteArray baName = QFile::encodeName(strFifo);
    const int nRead = ::open(baName.constData(), O_RDONLY | O_NONBLOCK);
    char acBuffer[4096];
    while (fnWait()) {
        // A reader waiting for a writer meets the end of the file at once.
        const int nWrite = ::open(baName.constData(), O_WRONLY | O_NONBLOCK);
        if (nWrite >= 0)
            ::close(nWrite);
        if (nRead < 0 || ::read(nRead, acBuffer, sizeof acBuffer) <= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (nRead >= 0)
        ::close(nRead);
}

} // namespace vdsxtest
