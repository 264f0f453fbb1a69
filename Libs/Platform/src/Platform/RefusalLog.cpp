#include "Platform/RefusalLog.h"

CRefusalLog::CRefusalLog(qint64 nIntervalMs, int nMaxKeys, int nBurst)
    : m_nIntervalMs(nIntervalMs), m_nMaxKeys(nMaxKeys), m_nBurst(qMax(1, nBurst))
{}

int CRefusalLog::note(const QString &strSource, const QString &strReason, qint64 nNowMs,
                      const QString &strLast, int nTag)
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
        SEntry oEntry;
        oEntry.nLineMs = nNowMs;
        oEntry.nLastMs = nNowMs;
        oEntry.strSource = strSource;
        oEntry.strReason = strReason;
        m_hashEntries.insert(strKey, oEntry);
        return 1;
    }
    ++it->nWaiting;
    it->nLastMs = nNowMs;
    if (nNowMs - it->nLineMs < m_nIntervalMs) {
        if (it->nLines >= m_nBurst) {
            it->strLast = strLast;
            it->nTag = nTag;
            return 0;
        }
        ++it->nLines;
        it->nWaiting = 0;
        return 1;
    }
    const int nCount = it->nWaiting;
    it->nLineMs = nNowMs;
    it->nWaiting = 0;
    it->strLast.clear();
    // A flood that goes on gets its count line each interval and no new burst; a new burst
    // only after an interval that was quiet.
    it->nLines = nCount > 1 ? m_nBurst : 1;
    return nCount;
}

void CRefusalLog::tellHeldTo(FnTell fnTell, std::function<qint64()> fnNowMs)
{
    m_fnTell = std::move(fnTell);
    m_ptrTelling = std::make_unique<CHeldCounts>([this, fnNowMs](qint64 nNowMs, bool bClosing) {
        for (const SHeld &oHeld : takeHeld(fnNowMs ? fnNowMs() : nNowMs, bClosing))
            m_fnTell(oHeld);
    });
}

std::vector<CRefusalLog::SHeld> CRefusalLog::takeHeld(qint64 nNowMs, bool bClosing)
{
    const std::lock_guard<std::mutex> oLock(m_oMutex);
    std::vector<SHeld> vecHeld;
    for (auto it = m_hashEntries.begin(); it != m_hashEntries.end();) {
        const bool bOver = nNowMs - it->nLastMs >= m_nIntervalMs;
        if (it->nWaiting > 0 && (bOver || bClosing)) {
            vecHeld.push_back(
                SHeld{it->strSource, it->strReason, it->nWaiting, it->strLast, it->nTag});
            it->nWaiting = 0;
            it->nLineMs = nNowMs;
            it->strLast.clear();
        }
        // A burst told as over is over: the next refusal of its kind starts a new one.
        if (bOver && !bClosing)
            it = m_hashEntries.erase(it);
        else
            ++it;
    }
    return vecHeld;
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
