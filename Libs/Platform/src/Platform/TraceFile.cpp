#include "Platform/TraceFile.h"

#include "Platform/RegularFile.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why a trace may not be written into what stands at its name: anything but a regular file
// of this account. A FIFO would hold the writer until someone reads it, a device take the
// trace, and another account's file (the temporary folder is everybody's) be fed or cut.
QString traceRefusal(const struct stat &oStat)
{
    if (!S_ISREG(oStat.st_mode))
        return S_ISFIFO(oStat.st_mode) ? QStringLiteral("a FIFO")
                                       : QStringLiteral("not a regular file");
    if (oStat.st_uid != ::geteuid())
        return QStringLiteral("a file of another account (%1)").arg(oStat.st_uid);
    return QString();
}

int refuse(const QString &strPath, const QString &strWhy)
{
    if (CRegularFile::firstRefusal(strPath, strWhy))
        qWarning().noquote() << "Trace" << strPath << "not written:" << strWhy;
    return -1;
}

// The descriptor of a trace, or -1. Looked at before it is opened, so that no device or FIFO
// is opened at all, and again once open, without having waited, so that nothing swapped in
// between is written; cut only then.
int openTraceDescriptor(const QString &strPath, bool bAppend)
{
    const QByteArray oName = QFile::encodeName(strPath);
    struct stat oStat {};
    if (::lstat(oName.constData(), &oStat) == 0) {
        const QString strWhy
            = S_ISLNK(oStat.st_mode) ? QStringLiteral("a symbolic link") : traceRefusal(oStat);
        if (!strWhy.isEmpty())
            return refuse(strPath, strWhy);
    }
    // writer-checked: a trace, checked before and after its open, not followed through a link
    const int nFd = ::open(oName.constData(),
                           O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
                               | (bAppend ? O_APPEND : 0),
                           0666);
    if (nFd < 0)
        return refuse(strPath, QString::fromLocal8Bit(std::strerror(errno)));
    QString strWhy = ::fstat(nFd, &oStat) == 0 ? traceRefusal(oStat)
                                               : QString::fromLocal8Bit(std::strerror(errno));
    if (strWhy.isEmpty() && !bAppend && ::ftruncate(nFd, 0) != 0)
        strWhy = QString::fromLocal8Bit(std::strerror(errno));
    const int nFlags = ::fcntl(nFd, F_GETFL);
    if (strWhy.isEmpty() && (nFlags < 0 || ::fcntl(nFd, F_SETFL, nFlags & ~O_NONBLOCK) != 0))
        strWhy = QString::fromLocal8Bit(std::strerror(errno));
    if (!strWhy.isEmpty()) {
        ::close(nFd);
        return refuse(strPath, strWhy);
    }
    CRegularFile::firstRefusal(strPath, QString());
    return nFd;
}

} // namespace

namespace platform {

bool openTraceFile(QFile &oFile, bool bAppend)
{
    const int nFd = openTraceDescriptor(oFile.fileName(), bAppend);
    if (nFd < 0)
        return false;
    const QIODevice::OpenMode eMode
        = QIODevice::WriteOnly | (bAppend ? QIODevice::Append : QIODevice::Truncate);
    // writer-checked: a trace, checked before and after its open, not followed through a link
    if (oFile.open(nFd, eMode, QFileDevice::AutoCloseHandle))
        return true;
    ::close(nFd);
    return false;
}

std::FILE *openTraceStream(const QString &strPath, bool bAppend)
{
    const int nFd = openTraceDescriptor(strPath, bAppend);
    if (nFd < 0)
        return nullptr;
    std::FILE *pFile = ::fdopen(nFd, bAppend ? "a" : "w");
    if (!pFile)
        ::close(nFd);
    return pFile;
}

} // namespace platform
