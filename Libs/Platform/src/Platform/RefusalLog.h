#pragma once

#include "Platform/HeldCounts.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Keeps a flood of refused input from flooding the log: for each source and reason it says
// when a line is due (the first nBurst refusals, then one each interval while they go on,
// and a new burst only after a quiet interval) and how many refusals that line stands for.
// The refusals counted and not yet in a line are told once their burst is over (an interval
// with none) and at close, through the teller its owner gives. Memory stays bounded whatever
// the number of sources. Safe from any thread; one that any thread may write is made to last
// as long as the process (`*new`), as a thread may still write while the exit handlers run.
class CRefusalLog
{
public:
    // The refusals of one source and reason not in a line yet, with what the owner gave with
    // the last of them: its line and level, say.
    struct SHeld {
        QString strSource;
        QString strReason;
        int nCount = 0;
        QString strLast;
        int nTag = 0;
    };
    using FnTell = std::function<void(const SHeld &)>;

    explicit CRefusalLog(qint64 nIntervalMs = 60000, int nMaxKeys = 256, int nBurst = 1);

    // 0 when no line is due now; otherwise the refusals of this source and reason since the
    // last line, this one included. strLast and nTag are kept with a refusal that is only
    // counted, for the line that tells its count later.
    int note(const QString &strSource, const QString &strReason, qint64 nNowMs,
             const QString &strLast = QString(), int nTag = 0);

    // From now on the counts held are told through fnTell when their burst is over and at
    // close (CHeldCounts); fnTell runs on the thread that drives the telling, and must not
    // note into this log. fnNowMs, when given, is the clock the owner notes with.
    void tellHeldTo(FnTell fnTell, std::function<qint64()> fnNowMs = {});

    // The counts held whose burst is over by nNowMs, or all of them when closing: each is
    // taken, so it is told once.
    std::vector<SHeld> takeHeld(qint64 nNowMs, bool bClosing);

    // How many counts it keeps: at most the bound given, and one more that the sources and
    // reasons that came once it was full share.
    int entries() const;

private:
    struct SEntry {
        qint64 nLineMs = 0;
        int nWaiting = 0;
        int nLines = 1;
        qint64 nLastMs = 0;
        QString strSource;
        QString strReason;
        QString strLast;
        int nTag = 0;
    };
    void forgetQuiet(qint64 nNowMs);

    mutable std::mutex m_oMutex;
    QHash<QString, SEntry> m_hashEntries;
    qint64 m_nIntervalMs;
    int m_nMaxKeys;
    int m_nBurst;
    FnTell m_fnTell;
    // Last: it leaves the process's list before the rest of the log goes.
    std::unique_ptr<CHeldCounts> m_ptrTelling;
};
