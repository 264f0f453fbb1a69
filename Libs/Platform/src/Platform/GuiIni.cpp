/*
 * Reads and writes values of one INI file, opening it anew for each call, so no settings object is
 * shared between callers.
 */
#include "Platform/GuiIni.h"

#include "Platform/ConfigFolder.h"
#include "Platform/SettingsFile.h"
#include "Platform/SafeSave.h"

#include <QDir>
#include <QSettings>

namespace platform {

QString getGuiIniPath() { return getProgramDataDir() + QStringLiteral("gui.ini"); }

QVariant getGuiIniValue(const QString &strGroup, const QString &strKey, const QVariant &vDefault)
{
    const std::unique_ptr<const QSettings> poIni = openGuiIni();
    // The slash is the group separator of QSettings: this names the entry that setGuiIniValue
    // writes through beginGroup and setValue.
    return poIni->value(strGroup + QLatin1Char('/') + strKey, vDefault);
}

std::unique_ptr<const QSettings> openGuiIni()
{
    return std::make_unique<const CSettingsFile>(getGuiIniPath());
}

bool setGuiIniValue(const QString &strGroup, const QString &strKey, const QVariant &value)
{
    QDir().mkpath(getProgramDataDir());
    CSettingsFile ini(getGuiIniPath());
    ini.beginGroup(strGroup);
    ini.setValue(strKey, value);
    ini.endGroup();
    return CSafeSave::syncSettings(ini);
}

} // namespace platform
