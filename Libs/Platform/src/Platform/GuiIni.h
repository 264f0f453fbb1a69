#pragma once

#include <QString>
#include <QVariant>

// "gui.ini" in the configuration folder holds the runtime values that the station reads
// and writes directly, outside the settings store. Group and key names are case-sensitive.

namespace platform {

// Full path of "gui.ini".
QString getGuiIniPath();

// The value under group/key, an invalid QVariant when absent.
QVariant getGuiIniValue(const QString &strGroup, const QString &strKey);

// Writes one value and syncs the file (creating the configuration folder when needed).
// False when the file could not be saved whole; the file is then as it was.
bool setGuiIniValue(const QString &strGroup, const QString &strKey, const QVariant &value);

} // namespace platform
