#pragma once

#include "VTUtils/GetToken.h"

#include <QString>

#include <log4cplus/logger.h>

// The runtime's logger ("CMXRuntime"), whichever part of the runtime writes.
log4cplus::Logger runtimeLogger();

// The settings group the runtime keeps its own values under.
const QString g_strRuntimeGroup = QStringLiteral("RUNTIME");

// The process's token store, as the dialogs read and write it.
inline CGetToken &tokens() { return CGlobalTokenStore::instance(); }
