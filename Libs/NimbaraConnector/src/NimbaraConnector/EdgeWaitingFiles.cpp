/*
 * Keeps a hash of entries in step with two ordered sets, one by due time and one by back-off
 * number, so the next file stands at the start of a set. nextDue only looks: until the caller
 * schedules, parks or removes the file, it is returned again.
 */
#include "NimbaraConnector/EdgeWaitingFiles.h"

void CEdgeWaitingFiles::unschedule(const SEntry &oEntry, const QString &strPath)
{
    if (oEntry.bScheduled)
        m_setDue.erase({oEntry.nDueMs, strPath});
    if (oEntry.nBackOff != 0)
        m_setBackOffs.erase({oEntry.nBackOff, strPath});
}

void CEdgeWaitingFiles::schedule(const QString &strPath, const QString &strFolder, qint64 nDueMs)
{
    SEntry &oEntry = m_hashFiles[strPath];
    // Must come before the entry is overwritten: its old nDueMs and nBackOff are the keys to erase
    // from the sets.
    unschedule(oEntry, strPath);
    oEntry = SEntry{strFolder, nDueMs, true, 0};
    m_setDue.insert({nDueMs, strPath});
}

void CEdgeWaitingFiles::scheduleBackOff(const QString &strPath, const QString &strFolder,
                                        qint64 nDueMs)
{
    schedule(strPath, strFolder, nDueMs);
    SEntry &oEntry = m_hashFiles[strPath];
    oEntry.nBackOff = m_nNextBackOff++;
    m_setBackOffs.insert({oEntry.nBackOff, strPath});
}

void CEdgeWaitingFiles::park(const QString &strPath, const QString &strFolder)
{
    SEntry &oEntry = m_hashFiles[strPath];
    unschedule(oEntry, strPath);
    oEntry = SEntry{strFolder, 0, false, 0};
}

void CEdgeWaitingFiles::remove(const QString &strPath)
{
    const auto it = m_hashFiles.find(strPath);
    if (it == m_hashFiles.end())
        return;
    unschedule(*it, strPath);
    m_hashFiles.erase(it);
}

QString CEdgeWaitingFiles::nextDue(qint64 nNowMs, qint64 *pnWaitMs) const
{
    *pnWaitMs = -1;
    // With back-offs 1 to 3 given out, endBackOffs sets the bound to 4: those three are due
    // whatever their time, a later 4 is not.
    if (!m_setBackOffs.empty() && m_setBackOffs.begin()->first < m_nEndedBelow)
        return m_setBackOffs.begin()->second;
    if (m_setDue.empty())
        return QString();
    const auto &oFirst = *m_setDue.begin();
    if (oFirst.first <= nNowMs)
        return oFirst.second;
    *pnWaitMs = oFirst.first - nNowMs;
    return QString();
}
