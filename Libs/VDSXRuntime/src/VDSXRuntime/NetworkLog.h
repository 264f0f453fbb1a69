#pragma once

#include "Platform/RefusalLog.h"

#include <QString>

#include <string>

// The log lines whose text a peer sends: each made printable (no line break or control byte
// of the sender's reaches the log), and a flood kept to a few lines: the first nBurst of a
// kind from a source in each interval, then one line that says how many were left out, at
// the next line of the kind or, when none comes, once the burst is over (an interval with
// none) or the station closes (CHeldCounts). Safe from any thread. A log that network
// threads write is made to last as long as the process (`*new`): such a thread may still
// write while the exit handlers run, and a static one would be taken apart under it.
class CNetworkLog
{
public:
    enum ELevel { Debug, Info, Warn, Error };

    explicit CNetworkLog(const char *szLogger, int nBurst = 3, qint64 nIntervalMs = 60000);

    void write(ELevel eLevel, const QString &strSource, const QString &strKind,
               const QString &strLine);

private:
    void writeLine(ELevel eLevel, const QString &strLine, int nCount) const;

    std::string m_strLogger;
    CRefusalLog m_oLimit;
};
