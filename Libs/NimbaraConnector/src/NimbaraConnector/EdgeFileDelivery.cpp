/*
 * Decides when a file may go to the service by comparing snapshots of its size, times and inode
 * taken at different moments. Writer events (written, closed) and request events (sending, then
 * refused, confirmed or failed) update one record per path, and look() turns that record plus a
 * fresh stat into a state. Nothing here sends or sets a timer: the caller acts on the state and
 * looks again after the wait it is given.
 */
#include "NimbaraConnector/EdgeFileDelivery.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

CEdgeFileDelivery::CEdgeFileDelivery(SEdgeDeliveryTiming oTiming) : m_oTiming(std::move(oTiming)) {}

qint64 CEdgeFileDelivery::nowMs() const
{
    if (m_oTiming.fnNowMs)
        return m_oTiming.fnNowMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

CEdgeFileDelivery::SVersion CEdgeFileDelivery::versionOf(const QString &strPath)
{
#ifdef Q_OS_UNIX
    struct stat oStat {};
    if (::stat(QFile::encodeName(strPath).constData(), &oStat) != 0 || !S_ISREG(oStat.st_mode))
        return SVersion{};
    const auto fnNs = [](const timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return SVersion{qint64(oStat.st_size), fnNs(oStat.st_mtim), fnNs(oStat.st_ctim),
                    quint64(oStat.st_ino)};
#else
    const QFileInfo oInfo(strPath);
    if (!oInfo.isFile())
        return SVersion{};
    // Milliseconds are scaled to nanoseconds to match the other branch; the inode stays 0, so
    // comparison rests on size and times.
    return SVersion{oInfo.size(),
                    oInfo.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch() * 1000000,
                    oInfo.metadataChangeTime().toMSecsSinceEpoch() * 1000000, 0};
#endif
}

CEdgeFileDelivery::EState CEdgeFileDelivery::look(const QString &strPath, qint64 *pnWaitMs,
                                                  qint64 *pnSize)
{
    SFile &oFile = m_hashFiles[strPath];
    if (oFile.bSending)
        return EState::Sending;
    const SVersion oNow = versionOf(strPath);
    if (oNow.nSize < 0)
        return EState::Gone;
    if (pnSize)
        *pnSize = oNow.nSize;
    // A record never confirmed has size -1 here, which no existing file can equal.
    if (oNow == oFile.oConfirmed)
        return oFile.bWriting ? EState::Held : EState::Sent;
    const qint64 nNow = nowMs();
    // Tested before the close check, so closing a file does not cut its back-off short; a newer
    // epoch voids the wait.
    if (nNow < oFile.nRetryAtMs && oFile.nBackOffEpoch == m_nBackOffEpoch) {
        *pnWaitMs = oFile.nRetryAtMs - nNow;
        return EState::Waiting;
    }
    if (!oFile.bWriting && oNow == oFile.oClosed)
        return EState::Ready;
    if (m_oTiming.nSettleMs <= 0)
        return EState::Ready;
    // Any difference restarts the quiet period. With 10000 ms, a version first seen at 2000 and
    // unchanged at 9000 waits 3000 more.
    if (oFile.oSeen != oNow) {
        oFile.oSeen = oNow;
        oFile.nLookedAtMs = nNow;
    }
    const qint64 nSettled = oFile.nLookedAtMs + m_oTiming.nSettleMs;
    if (nNow >= nSettled)
        return EState::Ready;
    *pnWaitMs = nSettled - nNow;
    return EState::Waiting;
}

void CEdgeFileDelivery::written(const QString &strPath)
{
    SFile &oFile = m_hashFiles[strPath];
    oFile.bWriting = true;
    oFile.oClosed = SVersion{};
    // Forgetting the last look restarts the quiet period even if the next stat shows the same
    // version.
    oFile.oSeen = SVersion{};
}

void CEdgeFileDelivery::closed(const QString &strPath)
{
    SFile &oFile = m_hashFiles[strPath];
    oFile.bWriting = false;
    oFile.oClosed = versionOf(strPath);
}

void CEdgeFileDelivery::sending(const QString &strPath)
{
    SFile &oFile = m_hashFiles[strPath];
    oFile.bSending = true;
    oFile.oSent = versionOf(strPath);
}

bool CEdgeFileDelivery::isSending(const QString &strPath) const
{
    const auto it = m_hashFiles.constFind(strPath);
    return it != m_hashFiles.cend() && it->bSending;
}

void CEdgeFileDelivery::refused(const QString &strPath) { m_hashFiles[strPath].bSending = false; }

CEdgeFileDelivery::EOutcome CEdgeFileDelivery::confirmed(const QString &strPath)
{
    SFile &oFile = m_hashFiles[strPath];
    oFile.bSending = false;
    oFile.nFailures = 0;
    oFile.nRetryAtMs = 0;
    const SVersion oNow = versionOf(strPath);
    if (oNow.nSize < 0) {
        m_hashFiles.remove(strPath);
        return EOutcome::Done;
    }
    // The record stays, so a close noted while the request was open still makes the new version
    // ready at once.
    if (oNow != oFile.oSent)
        return EOutcome::Changed;
    oFile.oConfirmed = oNow;
    if (oFile.bWriting)
        return EOutcome::Held;
    // Invalidates oFile, so it must come after its last use.
    m_hashFiles.remove(strPath);
    return EOutcome::Done;
}

qint64 CEdgeFileDelivery::failed(const QString &strPath)
{
    SFile &oFile = m_hashFiles[strPath];
    oFile.bSending = false;
    const qint64 nFirst = std::max(0, m_oTiming.nRetryFirstMs);
    const qint64 nMax = std::max(nFirst, qint64(m_oTiming.nRetryMaxMs));
    // With the defaults the waits run 5000, 10000, 20000 and so on; the seventh would be 320000
    // and is cut to 300000. Capping the shift at 20 keeps the 64-bit value from overflowing.
    const qint64 nWait = std::min(nMax, nFirst << std::min(oFile.nFailures, 20));
    ++oFile.nFailures;
    oFile.nRetryAtMs = nowMs() + nWait;
    oFile.nBackOffEpoch = m_nBackOffEpoch;
    return oFile.nRetryAtMs;
}

void CEdgeFileDelivery::pruneMissing()
{
    for (auto it = m_hashFiles.begin(); it != m_hashFiles.end();) {
        // A record with an open request is kept, since its outcome still needs the version sent.
        if (!it->bSending && !QFileInfo::exists(it.key()))
            it = m_hashFiles.erase(it);
        else
            ++it;
    }
}
