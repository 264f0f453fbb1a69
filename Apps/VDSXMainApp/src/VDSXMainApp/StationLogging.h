#pragma once

#include <QString>

// The station's log configuration and the Qt messages from before it.
class CStationLogging
{
public:
    // Keeps every Qt message from now on until logging is configured.
    static void holdEarlyMessages();
    // The messages held so far go to the log, each at its level (those below the configured
    // level are dropped), and the station's message handler takes over.
    static void releaseEarlyMessages();
    // The messages held so far go to standard error, as they would have without holding:
    // for a start that ends before it logs.
    static void printEarlyMessages();

    // Configures logging from "log4cplus_configure.ini" of strConfigDir (or, without one
    // there, of the working folder). A file that cannot be used is replaced by the demo
    // installation's configuration for strConfigDir; the error is returned (empty when the
    // file was used or there was none).
    static QString configure(const QString &strConfigDir);
};
