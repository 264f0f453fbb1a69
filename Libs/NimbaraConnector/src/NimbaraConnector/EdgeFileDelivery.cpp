#include "NimbaraConnector/EdgeFileDelivery.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <chrono>

CEdgeFileDelivery::CEdgeFileDelivery(SEdgeDeliveryTiming oTiming) : m_oTiming(std::move(oTiming)) {}

qint64 CEdgeFileDelivery::nowMs() const
{
    if (m_oTiming.fnNowMs)
        return m_oTiming.fnNowMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

CEdgeFileDelivery::SVersion CEdgeFileDelivery::versionOf(const QFileInfo &oInfo)
{
    QFileInfo oFresh(oInfo);
    oFresh.refresh();
    if (!oFresh.exists())
        return SVersion{};
    return SVersion{oFresh.size(), oFresh.lastModified().toMSecsSinceEpoch()};
}

CEdgeFileDelivery::EState CEdgeFileDelivery::look(const QString &strPath, const QFileInfo &oInfo,
                                                  qint64 *pnWaitMs)
{
    SFile &oFile = m_hashFiles[strPath];
    if (oFile.bSending)
        return EState::Sending;
    const SVersion oNow = versionOf(oInfo);
    if (oNow.nSize >= 0 && oNow == oFile.oConfirmed)
        return oFile.bWriting ? EState::Held : EState::Sent;
    const qint64 nNow = nowMs();
    if (nNow < oFile.nRetryAtMs) {
        *pnWaitMs = oFile.nRetryAtMs - nNow;
        return EState::Waiting;
    }
    if (!oFile.bWriting && oNow.nSize >= 0 && oNow == oFile.oClosed)
        return EState::Ready;
    if (m_oTiming.nSettleMs <= 0)
        return EState::Ready;
    if (!(oFile.oSeen == oNow)) {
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
    oFile.oSeen = SVersion{};
}

void CEdgeFileDelivery::closed(const QString &strPath, const QFileInfo &oInfo)
{
    SFile &oFile = m_hashFiles[strPath];
    oFile.bWriting = false;
    oFile.oClosed = versionOf(oInfo);
}

void CEdgeFileDelivery::sending(const QString &strPath, const QFileInfo &oInfo)
{
    SFile &oFile = m_hashFiles[strPath];
    oFile.bSending = true;
    oFile.oSent = versionOf(oInfo);
}

void CEdgeFileDelivery::refused(const QString &strPath) { m_hashFiles[strPath].bSending = false; }

CEdgeFileDelivery::EOutcome CEdgeFileDelivery::confirmed(const QString &strPath)
{
    SFile &oFile = m_hashFiles[strPath];
    oFile.bSending = false;
    oFile.nFailures = 0;
    oFile.nRetryAtMs = 0;
    const SVersion oNow = versionOf(QFileInfo(strPath));
    if (oNow.nSize < 0) {
        m_hashFiles.remove(strPath);
        return EOutcome::Done;
    }
    if (!(oNow == oFile.oSent))
        return EOutcome::Changed;
    oFile.oConfirmed = oNow;
    if (oFile.bWriting)
        return EOutcome::Held;
    m_hashFiles.remove(strPath);
    return EOutcome::Done;
}

void CEdgeFileDelivery::failed(const QString &strPath)
{
    SFile &oFile = m_hashFiles[strPath];
    oFile.bSending = false;
    const qint64 nFirst = std::max(0, m_oTiming.nRetryFirstMs);
    const qint64 nMax = std::max(nFirst, qint64(m_oTiming.nRetryMaxMs));
    const qint64 nWait = std::min(nMax, nFirst << std::min(oFile.nFailures, 20));
    ++oFile.nFailures;
    oFile.nRetryAtMs = nowMs() + nWait;
}

void CEdgeFileDelivery::endBackOffs()
{
    for (SFile &oFile : m_hashFiles)
        oFile.nRetryAtMs = 0;
}

void CEdgeFileDelivery::pruneMissing()
{
    for (auto it = m_hashFiles.begin(); it != m_hashFiles.end();) {
        if (!it->bSending && !QFileInfo::exists(it.key()))
            it = m_hashFiles.erase(it);
        else
            ++it;
    }
}
