#include "Platform/ServiceStatus.h"

#include "Platform/HelperPrograms.h"
#include "Platform/SettingsFile.h"

#include "Platform/HelperProcess.h"
#include <QSettings>
#include <QStandardPaths>

namespace platform {

namespace {
constexpr int kQueryTimeoutMs = 5000;
}

QString serviceUnitName(const QString &strServiceName)
{
    CSettingsFile ini(getHelpersIniPath());
    const QString strUnit
        = ini.value(QStringLiteral("Services/") + strServiceName).toString().trimmed();
    return strUnit.isEmpty() ? strServiceName : strUnit;
}

bool isServiceActive(const QString &strServiceName)
{
    const QString strUnit = serviceUnitName(strServiceName);
    // A unit name starting with '-' would be read as an option.
    if (strUnit.isEmpty() || strUnit.startsWith(QLatin1Char('-')))
        return false;
    const QString strSystemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (strSystemctl.isEmpty())
        return false;
    CHelperProcess query;
    query.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    query.setStandardOutputFile(QProcess::nullDevice());
    query.start(strSystemctl, {QStringLiteral("is-active"), QStringLiteral("--quiet"), strUnit});
    if (!query.waitForFinished(kQueryTimeoutMs)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0;
}

} // namespace platform
