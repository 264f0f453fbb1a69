#pragma once

// The sockets a process holds, as the kernel names them in /proc/<pid>/fd ("socket:[inode]"):
// two processes that list the same name share one socket.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QString>

#include <unistd.h>

namespace vdsxtest {

inline QSet<QString> socketsOf(qint64 nPid)
{
    QSet<QString> setSockets;
    const QString strFolder = QStringLiteral("/proc/%1/fd").arg(nPid);
    for (const QString &strEntry : QDir(strFolder).entryList(QDir::AllEntries | QDir::System)) {
        char acTarget[256];
        const QByteArray oLink = QFile::encodeName(strFolder + QLatin1Char('/') + strEntry);
        const ssize_t nLength = ::readlink(oLink.constData(), acTarget, sizeof acTarget - 1);
        const QString strName
            = QString::fromLatin1(acTarget, nLength > 0 ? static_cast<int>(nLength) : 0);
        if (strName.startsWith(QLatin1String("socket:[")))
            setSockets.insert(strName);
    }
    return setSockets;
}

// Whether the process runs strProgram with everything the start does in place: the kernel
// names the new program a moment before it closes the close-on-exec descriptors and sets up
// the environment, which comes last.
inline bool runsProgram(qint64 nPid, const QString &strProgram)
{
    if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(nPid)).canonicalFilePath()
        != QFileInfo(strProgram).canonicalFilePath())
        return false;
    QFile oEnvironment(QStringLiteral("/proc/%1/environ").arg(nPid));
    return oEnvironment.open(QIODevice::ReadOnly) && !oEnvironment.read(1).isEmpty();
}

// The sockets both processes hold.
inline QSet<QString> sharedSockets(qint64 nFirst, qint64 nSecond)
{
    return socketsOf(nFirst).intersect(socketsOf(nSecond));
}

} // namespace vdsxtest
