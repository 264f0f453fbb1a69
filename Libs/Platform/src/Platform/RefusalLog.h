#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <mutex>

// Keeps a flood of refused input from flooding the log: for each source and reason it says
// when a line is due (the first nBurst refusals, then one each interval while they go on,
// and a new burst only after a quiet interval) and how many refusals that line stands for.
// Memory stays bounded whatever the number of sources. Safe from any thread.
class CRefusalLog
{
public:
    explicit CRefusalLog(qint64 nIntervalMs = 60000, int nMaxKeys = 256, int nBurst = 1);

    // 0 when no line is due now; otherwise the refusals of this source and reason since the
    // last line, this one included.
    int note(const QString &strSource, const QString &strReason, qint64 nNowMs);

    // How many counts it keeps: at most the bound given, and one more that the sources and
    // reasons that came once it was full share.
    int entries() const;

private:
    struct SEntry {
        qint64 nLineMs = 0;
        int nWaiting = 0;
        int nLines = 1;
    };
    void forgetQuiet(qint64 nNowMs);

    mutable std::mutex m_oMutex;
    QHash<QString, SEntry> m_hashEntries;
    qint64 m_nIntervalMs;
    int m_nMaxKeys;
    int m_nBurst;
};
