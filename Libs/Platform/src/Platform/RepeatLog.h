#pragma once

#include "Platform/HeldCounts.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

// Keeps the log of texts shown to the operator readable whatever arrives: each text not seen
// lately is logged when it comes, however many others came with it; a text that comes again
// is counted, its count logged at its 10th, 100th, 1000th ... coming and at the first coming
// after an interval since its last line. It remembers only the nMaxTexts texts seen last, so
// its memory stays bounded: a text forgotten and seen again is new. A sender of endless
// different texts cannot flood the log either: past nNewPerInterval new texts in an interval,
// the others are counted, in one line at the first text after the interval. What is counted
// and not yet told is told once an interval passes with none, and at close, by the teller its
// owner gives (CHeldCounts). Not thread-safe: the thread that notes must be the one that
// drives the telling.
class CRepeatLog
{
public:
    explicit CRepeatLog(int nMaxTexts = 64, qint64 nIntervalMs = 60000, int nNewPerInterval = 40);

    // The lines to log now for strText (made printable and cut to a log line's size): the
    // count of new texts left out in the interval before, when one has ended; the text itself
    // when it is new and within the interval's share, the text with its count when a count
    // line is due, or none.
    std::vector<QString> note(const QString &strText, qint64 nNowMs);

    // The counts not yet in a line (the new texts left out, each text repeated since its
    // line), once nothing came for an interval: the burst is over and no later text would
    // bring them. None while texts still come.
    std::vector<QString> quietLines(qint64 nNowMs);

    // Every count not yet in a line, for the log's last lines when the station closes.
    std::vector<QString> closingLines(qint64 nNowMs);

    // From now on quietLines() and closingLines() go to fnTell when the process's log tells
    // what its limiters hold.
    void tellHeldTo(std::function<void(const std::vector<QString> &)> fnTell);

    int texts() const { return int(m_vecTexts.size()); }

private:
    struct SText {
        QString strText;
        qint64 nLineMs = 0;
        qint64 nTimes = 1;
        qint64 nTimesAtLine = 1;
    };
    static QString countLine(SText &rText, qint64 nNowMs);
    QString leftOutLine() const;

    // The most recently seen first.
    std::vector<SText> m_vecTexts;
    int m_nMaxTexts;
    qint64 m_nIntervalMs;
    int m_nNewPerInterval;
    // The interval new texts are counted in, from its first new text on.
    qint64 m_nNewSinceMs = 0;
    int m_nNewLogged = 0;
    qint64 m_nNewLeftOut = 0;
    qint64 m_nLastNoteMs = 0;
    std::function<void(const std::vector<QString> &)> m_fnTell;
    // Last: it leaves the process's list before the rest of the log goes.
    std::unique_ptr<CHeldCounts> m_ptrTelling;
};
