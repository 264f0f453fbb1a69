#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// Tells a reader driven by input it does not pace (a peer's datagrams, whatever their times)
// when a file it keeps values of is worth reading again: only when the file changed since
// the last look that found it changed, and at most one look per interval of the clock, so
// that the cost per input stays flat however the input comes. A look costs one stat, never
// an open, so a FIFO or a device in the file's place is looked at without blocking. Not
// thread-safe.
class CFileChangeWatch
{
public:
    static constexpr qint64 kDefaultIntervalMs = 1000;

    // fnNowMs: a monotonic clock in milliseconds; by default the system's steady clock,
    // which a change of the date does not move.
    explicit CFileChangeWatch(qint64 nIntervalMs = kDefaultIntervalMs,
                              std::function<qint64()> fnNowMs = {});

    // True when a look is due (the first ever, or the interval has passed since the last)
    // and strPath is not as that look found it: another file, contents or times, or it came
    // or went. Read the file after this says true: a change made meanwhile is seen at a
    // later look.
    bool changed(const QString &strPath);
    // Whether changed() would look now, for a caller that keeps its own time of the last
    // check only when a look was made.
    bool lookDue() const;

    // The clock from now on; the interval starts again at its present time.
    void setClock(std::function<qint64()> fnNowMs);
    // Looks made so far (each one stat).
    quint64 looks() const { return m_nLooks; }

private:
    struct SStamp {
        bool bExists = false;
        quint64 nDevice = 0;
        quint64 nInode = 0;
        qint64 nSize = 0;
        qint64 nModifiedNs = 0;
        qint64 nChangedNs = 0;
        bool operator==(const SStamp &o) const;
    };
    static SStamp stamp(const QString &strPath);

    qint64 m_nIntervalMs;
    std::function<qint64()> m_fnNowMs;
    bool m_bLooked = false;
    qint64 m_nLastLookMs = 0;
    QString m_strPath;
    SStamp m_oStamp;
    quint64 m_nLooks = 0;
};
