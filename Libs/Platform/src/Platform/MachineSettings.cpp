/*
 * Reads and writes values of one INI file whose path is worked out again at each call, so a
 * changed environment variable counts from the next call on.
 */
#include "Platform/MachineSettings.h"

#include "Platform/ConfigFolder.h"
#include "Platform/SettingsFile.h"
#include "Platform/SafeSave.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

QString getMachineSettingsPath()
{
    const QString strEnv = qEnvironmentVariable("VDSX_MACHINE_SETTINGS");
    if (!strEnv.isEmpty())
        return strEnv;
    return getProgramDataDir() + QStringLiteral("machine.ini");
}

std::unique_ptr<CSettingsFile> openMachineSettings()
{
    return std::make_unique<CSettingsFile>(getMachineSettingsPath());
}

QVariant getMachineValue(const QString &strKey, const QVariant &defaultValue)
{
    return openMachineSettings()->value(strKey, defaultValue);
}

bool setMachineValue(const QString &strKey, const QVariant &value)
{
    // Made from the file's own path, because the environment variable may put it outside the
    // configuration folder.
    QDir().mkpath(QFileInfo(getMachineSettingsPath()).absolutePath());
    auto settings = openMachineSettings();
    settings->setValue(strKey, value);
    return CSafeSave::syncSettings(*settings);
}

} // namespace platform
