#include "Platform/TraceFile.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

int openTraceDescriptor(const QString &strPath, bool bAppend)
{
    return ::open(QFile::encodeName(strPath).constData(),
                  O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (bAppend ? O_APPEND : O_TRUNC),
                  0666);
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
