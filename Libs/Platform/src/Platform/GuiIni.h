#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

// "gui.ini" in the configuration folder holds the runtime values that the station reads
// and writes directly, outside the settings store. Group and key names are case-sensitive.

namespace platform {

// Full path of "gui.ini".
QString getGuiIniPath();

// The value under group/key, vDefault when absent. A gui.ini that is no regular file of at
// most the settings size in its folder (a FIFO, a device, a link out of the folder, a huge
// file) is not opened: it holds no values, and a warning says why.
QVariant getGuiIniValue(const QString &strGroup, const QString &strKey,
                        const QVariant &vDefault = QVariant());

// gui.ini opened to read several values, refused as getGuiIniValue refuses it. Values are
// written through setGuiIniValue, never through this object: its own save is unchecked.
std::unique_ptr<const QSettings> openGuiIni();

// Writes one value and syncs the file (creating the configuration folder when needed).
// False when the file could not be saved whole; the file is then as it was.
bool setGuiIniValue(const QString &strGroup, const QString &strKey, const QVariant &value);

} // namespace platform
