#include "VTUtils/TokenFileLock.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr off_t kLockedBytes = 256;

bool tryLock(int nFd)
{
    struct flock oLock {};
    oLock.l_type = F_WRLCK;
    oLock.l_whence = SEEK_SET;
    oLock.l_start = 0;
    oLock.l_len = kLockedBytes;
    oLock.l_pid = 0;
    return ::fcntl(nFd, F_OFD_SETLK, &oLock) == 0;
}
// Every user of the station shares the lock file: open an existing one without O_CREAT
// (a sticky temporary folder refuses O_CREAT on another user's file), and make a file this
// process creates readable and writable by all, whatever the umask.
int openShared(const QByteArray &oPath)
{
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
    for (int nAttempt = 0; nAttempt < 2; ++nAttempt) {
        // writer-checked: the token lock file, only locked, not followed through a link
        const int nFd = ::open(oPath.constData(), kFlags);
        if (nFd >= 0 || errno != ENOENT)
            return nFd;
        // writer-checked: the token lock file, only locked, not followed through a link
        const int nNew = ::open(oPath.constData(), kFlags | O_CREAT | O_EXCL, 0666);
        if (nNew >= 0) {
            ::fchmod(nNew, 0666);
            return nNew;
        }
        if (errno != EEXIST)
            return -1;
        // Another process created it between the two opens: open theirs.
    }
    return -1;
}
} // namespace

QString CTokenFileLock::defaultPath() { return QDir::tempPath() + QStringLiteral("/token.lck"); }

CTokenFileLock::CTokenFileLock(const QString &strPath, const STokenLockTiming &oTiming)
{
    // The lock file lives in a shared temporary folder: never follow a planted link and
    // never truncate, the file only carries the lock.
    m_nFd = openShared(QFile::encodeName(strPath));
    if (m_nFd < 0) {
        qWarning().noquote().nospace() << "Error creating handle to new file.";
        return;
    }
    const int nMaxTries = qMax(1, oTiming.nMaxTries);
    for (int nTry = 1; nTry <= nMaxTries; ++nTry) {
        if (tryLock(m_nFd)) {
            m_bLocked = true;
            qDebug().noquote().nospace() << "File lock secured";
            return;
        }
        if (nTry == nMaxTries)
            break;
        qDebug().noquote().nospace() << "File lock failed. Sleep some";
        QThread::msleep(static_cast<unsigned long>(qMax(0, oTiming.nRetryIntervalMs)));
    }
    qWarning().noquote().nospace() << "File lock failed. Giving up after " << nMaxTries << " tries";
    ::close(m_nFd);
    m_nFd = -1;
}

CTokenFileLock::~CTokenFileLock()
{
    // Closing the last descriptor of the open file description releases its lock.
    if (m_nFd >= 0)
        ::close(m_nFd);
}
