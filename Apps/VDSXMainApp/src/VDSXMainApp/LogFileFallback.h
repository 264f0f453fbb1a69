#pragma once

namespace log4cplus::helpers {
class Properties;
}

// A log on a full or lost disk still speaks: each line its file refuses goes to standard
// error, so that what the station could not save is told somewhere. The appender opens its
// file again now and then, and the file takes the lines again once it can.
class CLogFileFallback
{
public:
    // oProperties with each file appender of log4cplus replaced by the same appender with
    // that fallback; every other setting as given.
    static log4cplus::helpers::Properties
    withFallback(const log4cplus::helpers::Properties &oProperties);
};
