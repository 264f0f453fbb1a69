/*
 * Tells whether a file changed by comparing stat results between calls, without opening it. Each
 * look is rationed by an interval on a replaceable clock. The path, stamp and time of the last
 * look are kept together as the base for the next comparison.
 */
#include "Platform/FileChangeWatch.h"

#include <QFile>

#include <chrono>
#include <sys/stat.h>

namespace {
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 nanoseconds(const struct timespec &oTime)
{
    return qint64(oTime.tv_sec) * 1000000000 + oTime.tv_nsec;
}
} // namespace

CFileChangeWatch::CFileChangeWatch(qint64 nIntervalMs, std::function<qint64()> fnNowMs)
    : m_nIntervalMs(nIntervalMs)
{
    setClock(std::move(fnNowMs));
}

// An empty function selects the steady clock. The last look is re-timed because readings of two
// clocks cannot be compared.
void CFileChangeWatch::setClock(std::function<qint64()> fnNowMs)
{
    m_fnNowMs = fnNowMs ? std::move(fnNowMs) : std::function<qint64()>(steadyMs);
    m_nLastLookMs = m_fnNowMs();
}

bool CFileChangeWatch::lookDue() const
{
    const qint64 nNowMs = m_fnNowMs();
    // A clock that went back (a test's: a steady clock never does) starts a new interval.
    return !m_bLooked || nNowMs < m_nLastLookMs || nNowMs - m_nLastLookMs >= m_nIntervalMs;
}

bool CFileChangeWatch::SStamp::operator==(const SStamp &o) const
{
    return bExists == o.bExists && nDevice == o.nDevice && nInode == o.nInode && nSize == o.nSize
           && nModifiedNs == o.nModifiedNs && nChangedNs == o.nChangedNs;
}

// A save by rename gives a new inode; one in place moves the change time, which no writer
// can set back.
CFileChangeWatch::SStamp CFileChangeWatch::stamp(const QString &strPath)
{
    struct stat oStat {};
    SStamp oStamp;
    // Any stat failure, not only a missing file, gives the default stamp.
    if (::stat(QFile::encodeName(strPath).constData(), &oStat) != 0)
        return oStamp;
    oStamp.bExists = true;
    oStamp.nDevice = quint64(oStat.st_dev);
    oStamp.nInode = quint64(oStat.st_ino);
    oStamp.nSize = qint64(oStat.st_size);
    oStamp.nModifiedNs = nanoseconds(oStat.st_mtim);
    oStamp.nChangedNs = nanoseconds(oStat.st_ctim);
    return oStamp;
}

// False may also mean that no look was due. With an interval of 1000 and a look at 5000, a call at
// 5999 skips the stat and one at 6000 makes it; the old stamp stays until then, so a change in
// between is reported late, not lost.
bool CFileChangeWatch::changed(const QString &strPath)
{
    if (!lookDue())
        return false;
    const qint64 nNowMs = m_fnNowMs();
    const SStamp oStamp = stamp(strPath);
    ++m_nLooks;
    // The first look and a different path count as a change.
    const bool bChanged = !m_bLooked || strPath != m_strPath || !(oStamp == m_oStamp);
    m_bLooked = true;
    m_nLastLookMs = nNowMs;
    m_strPath = strPath;
    m_oStamp = oStamp;
    return bChanged;
}
