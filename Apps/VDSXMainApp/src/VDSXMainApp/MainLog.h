#pragma once

class QString;

namespace log4cplus {
class Logger;
}

// The station's main logger ("Dsx5Main"), shared by the main window's parts and the station.
log4cplus::Logger mainLogger();

// One information line in the main logger.
void logInfo(const QString &strText);
void logInfo(const char *pszText);
