#include "Platform/RepeatLog.h"

#include "Platform/PrintableText.h"

#include <algorithm>

namespace {
bool isPowerOfTen(qint64 n)
{
    while (n >= 10 && n % 10 == 0)
        n /= 10;
    return n == 1;
}
} // namespace

CRepeatLog::CRepeatLog(int nMaxTexts, qint64 nIntervalMs)
    : m_nMaxTexts(qMax(1, nMaxTexts)), m_nIntervalMs(nIntervalMs)
{}

std::vector<QString> CRepeatLog::note(const QString &strText, qint64 nNowMs)
{
    const QString strLine = platform::printableText(strText);
    auto it = std::find_if(m_vecTexts.begin(), m_vecTexts.end(),
                           [&](const SText &o) { return o.strText == strLine; });
    if (it == m_vecTexts.end()) {
        if (int(m_vecTexts.size()) >= m_nMaxTexts)
            m_vecTexts.pop_back();
        m_vecTexts.insert(m_vecTexts.begin(), SText{strLine, nNowMs});
        return {strLine};
    }
    // The one seen last moves to the front: the texts forgotten are those not seen longest.
    std::rotate(m_vecTexts.begin(), it, it + 1);
    SText &rText = m_vecTexts.front();
    ++rText.nTimes;
    if (!isPowerOfTen(rText.nTimes) && nNowMs - rText.nLineMs < m_nIntervalMs)
        return {};
    const qint64 nSince = rText.nTimes - rText.nTimesAtLine;
    rText.nLineMs = nNowMs;
    rText.nTimesAtLine = rText.nTimes;
    return {QStringLiteral("%1 (%2 times in all, %3 since its last line)")
                .arg(strLine)
                .arg(rText.nTimes)
                .arg(nSince)};
}
