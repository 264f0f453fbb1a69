/*
 * Builds per-process names and places a runnable probe copy in the sandbox, returning an empty
 * path when copying fails.
 */
#include "TestProbe.h"

#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>

QString uniqueName(const QString &strTag)
{
    return QStringLiteral("vdsxprobe_%1_%2").arg(strTag).arg(QCoreApplication::applicationPid());
}

QString copyProbeAs(const QString &strBaseName)
{
    const QString strPath = vdsxtest::sandboxDir() + QLatin1Char('/') + strBaseName;
    // QFile::copy does not overwrite, so a leftover file here would make it fail.
    QFile::remove(strPath);
    if (!QFile::copy(QStringLiteral(VDSX_PLATFORM_PROBE), strPath))
        return QString();
    QFile::setPermissions(strPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return strPath;
}
