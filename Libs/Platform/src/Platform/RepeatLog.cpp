/*
 * Decides which lines a stream of texts puts in the log. note() looks each text up in a list kept
 * in order of last coming, and returns a new text's own line, a count line or nothing. Counts
 * still untold wait in that list and in m_nNewLeftOut until a later note(), quietLines() or
 * closingLines() turns them into lines.
 */
#include "Platform/RepeatLog.h"

#include "Platform/PrintableText.h"

#include <algorithm>

namespace {
bool isPowerOfTen(qint64 n)
{
    // 1000 shrinks to 1 and passes, 20 stops at 2 and fails; the n >= 10 test also keeps 0 from
    // looping for ever.
    while (n >= 10 && n % 10 == 0)
        n /= 10;
    return n == 1;
}
} // namespace

CRepeatLog::CRepeatLog(int nMaxTexts, qint64 nIntervalMs, int nNewPerInterval)
    : m_nMaxTexts(qMax(1, nMaxTexts)), m_nIntervalMs(nIntervalMs),
      m_nNewPerInterval(qMax(1, nNewPerInterval))
{}

std::vector<QString> CRepeatLog::note(const QString &strText, qint64 nNowMs)
{
    std::vector<QString> vecLines;
    m_nLastNoteMs = nNowMs;
    if (nNowMs - m_nNewSinceMs >= m_nIntervalMs) {
        // Built before the reset below, which clears the number it reports.
        if (m_nNewLeftOut > 0)
            vecLines.push_back(leftOutLine());
        m_nNewSinceMs = nNowMs;
        m_nNewLogged = 0;
        m_nNewLeftOut = 0;
    }
    // Texts are compared in printable form, so two that print alike count as one.
    const QString strLine = platform::printableText(strText);
    auto it = std::find_if(m_vecTexts.begin(), m_vecTexts.end(),
                           [&](const SText &o) { return o.strText == strLine; });
    if (it == m_vecTexts.end()) {
        if (int(m_vecTexts.size()) >= m_nMaxTexts)
            m_vecTexts.pop_back();
        // Remembered even when over the share, so its next coming counts as a repeat.
        m_vecTexts.insert(m_vecTexts.begin(), SText{strLine, nNowMs});
        if (m_nNewLogged < m_nNewPerInterval) {
            ++m_nNewLogged;
            vecLines.push_back(strLine);
        } else {
            ++m_nNewLeftOut;
        }
        return vecLines;
    }
    // The one seen last moves to the front: the texts forgotten are those not seen longest.
    std::rotate(m_vecTexts.begin(), it, it + 1);
    SText &rText = m_vecTexts.front();
    ++rText.nTimes;
    if (!isPowerOfTen(rText.nTimes) && nNowMs - rText.nLineMs < m_nIntervalMs)
        return vecLines;
    vecLines.push_back(countLine(rText, nNowMs));
    return vecLines;
}

std::vector<QString> CRepeatLog::quietLines(qint64 nNowMs)
{
    if (nNowMs - m_nLastNoteMs < m_nIntervalMs)
        return {};
    return closingLines(nNowMs);
}

std::vector<QString> CRepeatLog::closingLines(qint64 nNowMs)
{
    std::vector<QString> vecLines;
    if (m_nNewLeftOut > 0)
        vecLines.push_back(leftOutLine());
    // Cleared once told, so a second call does not repeat it; m_nNewLogged stays, as the
    // interval's share is still used up.
    m_nNewLeftOut = 0;
    for (SText &rText : m_vecTexts)
        if (rText.nTimes > rText.nTimesAtLine)
            vecLines.push_back(countLine(rText, nNowMs));
    return vecLines;
}

void CRepeatLog::tellHeldTo(std::function<void(const std::vector<QString> &)> fnTell)
{
    m_fnTell = std::move(fnTell);
    // The callback keeps this pointer, so the object must stay at its address.
    m_ptrTelling = std::make_unique<CHeldCounts>([this](qint64 nNowMs, bool bClosing) {
        m_fnTell(bClosing ? closingLines(nNowMs) : quietLines(nNowMs));
    });
}

QString CRepeatLog::countLine(SText &rText, qint64 nNowMs)
{
    // Taken before nTimesAtLine moves on: at the 10th coming after a first line, 10 - 1 gives 9.
    const qint64 nSince = rText.nTimes - rText.nTimesAtLine;
    rText.nLineMs = nNowMs;
    rText.nTimesAtLine = rText.nTimes;
    return QStringLiteral("%1 (%2 times in all, %3 since its last line)")
        .arg(rText.strText)
        .arg(rText.nTimes)
        .arg(nSince);
}

QString CRepeatLog::leftOutLine() const
{
    return QStringLiteral("%1 more different texts came within %2 s and were only counted")
        .arg(m_nNewLeftOut)
        .arg(m_nIntervalMs / 1000);
}
