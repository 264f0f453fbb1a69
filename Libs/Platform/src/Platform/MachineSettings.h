#pragma once

#include "Platform/SettingsFile.h"

#include <QString>
#include <QVariant>

#include <memory>

// The machine-wide settings of the installation (the operating mode "V-DSX_Mode" and the
// like), one INI file shared by every user of the computer. Its keys are the value names
// directly ("V-DSX_Mode"), as they stand under the machine's V-DSX settings key. The file is
// the "VDSX_MACHINE_SETTINGS" environment variable when set, else "machine.ini" in the
// configuration folder.

namespace platform {

// Full path of the machine settings file.
QString getMachineSettingsPath();

// The settings object over that file, for callers that read several values; over no file
// (no values, every save refused) when the file is no regular one in its folder.
std::unique_ptr<CSettingsFile> openMachineSettings();

// One value, or defaultValue when absent.
QVariant getMachineValue(const QString &strKey, const QVariant &defaultValue = QVariant());

// Writes one value and syncs the file (creating its folder when needed). False when the
// file could not be saved whole; the file is then as it was.
bool setMachineValue(const QString &strKey, const QVariant &value);

} // namespace platform
