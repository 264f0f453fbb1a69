#pragma once

namespace log4cplus::helpers {
class Properties;
}

// A log on a full or lost disk still speaks: each line its file refuses goes to standard
// error, so that what the station could not save is told somewhere. The appender opens its
// file again now and then, and the file takes the lines again once it can. Each file it opens
// (and its lock file) passes the regular-file check first: a FIFO, a device or a link out of
// its folder is refused as a file that cannot be written is, said once on standard error.
// Every line, in the file, on the console or on standard error, is one printable line: a
// peer's text quoted in a message cannot end it or forge the next (control characters are
// written as escapes, text that has none is written as it is).
class CLogFileFallback
{
public:
    // oProperties with each file and console appender of log4cplus replaced by the same
    // appender with printable lines (and, for files, that fallback); every other setting as
    // given.
    static log4cplus::helpers::Properties
    withFallback(const log4cplus::helpers::Properties &oProperties);
};
