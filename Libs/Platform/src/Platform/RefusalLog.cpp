#include "Platform/RefusalLog.h"

CRefusalLog::CRefusalLog(qint64 nIntervalMs, int nMaxKeys, int nBurst)
    : m_nIntervalMs(nIntervalMs), m_nMaxKeys(nMaxKeys), m_nBurst(qMax(1, nBurst))
{}

int CRefusalLog::note(const QString &strSource, const QString &strReason, qint64 nNowMs)
{
    const std::lock_guard<std::mutex> oLock(m_oMutex);
    QString strKey = strSource + QLatin1Char('\n') + strReason;
    if (!m_hashEntries.contains(strKey) && m_hashEntries.size() >= m_nMaxKeys) {
        forgetQuiet(nNowMs);
        // Still full: the many sources and reasons share one count, in one entry whatever
        // their number (a reason may be a foreign library's text, different each time).
        if (m_hashEntries.size() >= m_nMaxKeys)
            strKey = QStringLiteral("(other sources)\n(other reasons)");
    }
    auto it = m_hashEntries.find(strKey);
    if (it == m_hashEntries.end()) {
        m_hashEntries.insert(strKey, SEntry{nNowMs, 0, 1});
        return 1;
    }
    ++it->nWaiting;
    if (nNowMs - it->nLineMs < m_nIntervalMs) {
        if (it->nLines >= m_nBurst)
            return 0;
        ++it->nLines;
        it->nWaiting = 0;
        return 1;
    }
    const int nCount = it->nWaiting;
    it->nLineMs = nNowMs;
    it->nWaiting = 0;
    // A flood that goes on gets its count line each interval and no new burst; a new burst
    // only after an interval that was quiet.
    it->nLines = nCount > 1 ? m_nBurst : 1;
    return nCount;
}

void CRefusalLog::forgetQuiet(qint64 nNowMs)
{
    for (auto it = m_hashEntries.begin(); it != m_hashEntries.end();) {
        if (nNowMs - it->nLineMs >= m_nIntervalMs && it->nWaiting == 0)
            it = m_hashEntries.erase(it);
        else
            ++it;
    }
}

int CRefusalLog::entries() const
{
    const std::lock_guard<std::mutex> oLock(m_oMutex);
    return m_hashEntries.size();
}
