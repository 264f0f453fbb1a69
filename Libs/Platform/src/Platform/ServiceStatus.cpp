/*
 * Maps a service name to its unit through the helpers settings file, builds the systemctl command
 * from it, and runs that command while the caller waits; CServiceQuery runs the same command
 * without blocking.
 */
#include "Platform/ServiceStatus.h"

#include "Platform/HelperPrograms.h"
#include "Platform/SettingsFile.h"

#include "Platform/HelperProcess.h"
#include "Platform/ServiceQuery.h"
#include <QSettings>
#include <QStandardPaths>

namespace platform {

QString serviceUnitName(const QString &strServiceName)
{
    CSettingsFile ini(getHelpersIniPath());
    const QString strUnit
        = ini.value(QStringLiteral("Services/") + strServiceName).toString().trimmed();
    // The value was trimmed, so an entry of blanks counts as none.
    return strUnit.isEmpty() ? strServiceName : strUnit;
}

bool serviceQueryCommand(const QString &strServiceName, QString &strProgram,
                         QStringList &lstArguments)
{
    const QString strUnit = serviceUnitName(strServiceName);
    // A unit name starting with '-' would be read as an option.
    if (strUnit.isEmpty() || strUnit.startsWith(QLatin1Char('-')))
        return false;
    strProgram = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    // With --quiet the answer is the exit code alone: 0 means active.
    lstArguments = QStringList{QStringLiteral("is-active"), QStringLiteral("--quiet"), strUnit};
    return !strProgram.isEmpty();
}

bool isServiceActive(const QString &strServiceName)
{
    QString strProgram;
    QStringList lstArguments;
    if (!serviceQueryCommand(strServiceName, strProgram, lstArguments))
        return false;
    CHelperProcess query;
    query.forwardErrorOutput();
    query.start(strProgram, lstArguments);
    // Also false when the command could not start. Both waits together take at most 5000 + 1000
    // ms.
    if (!query.waitForFinished(CServiceQuery::kDefaultTimeoutMs)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    // After a crash the exit code means nothing, so the status is tested first.
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0;
}

} // namespace platform
