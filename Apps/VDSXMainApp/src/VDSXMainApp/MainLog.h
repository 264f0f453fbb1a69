#pragma once

#include <log4cplus/logger.h>

class QString;

// The station's main logger ("Dsx5Main"), shared by the main window's parts and the station.
log4cplus::Logger mainLogger();

// One information line in the main logger.
void logInfo(const QString &strText);
void logInfo(const char *pszText);
