#pragma once

#include <QString>

class CGetToken;

namespace log4cplus {
class Logger;
}

// The runtime's logger ("CMXRuntime"), whichever part of the runtime writes.
log4cplus::Logger runtimeLogger();

// The settings group the runtime keeps its own values under.
const QString g_strRuntimeGroup = QStringLiteral("RUNTIME");

// The process's token store, as the dialogs read and write it.
CGetToken &tokens();
