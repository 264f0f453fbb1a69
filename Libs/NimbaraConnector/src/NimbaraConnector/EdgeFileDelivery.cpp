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

CEdgeFileDelivery::EState CEdgeFileDelivery::look(const QString &strPath, const QFileInfo &oInfo,
                                                  qint64 *pnWaitMs)
{
    SFile &oFile = m_hashFiles[strPath];
    if (oFile.bSending)
        return EState::Sending;
    const qint64 nNow = nowMs();
    if (nNow < oFile.nRetryAtMs) {
        *pnWaitMs = oFile.nRetryAtMs - nNow;
        return EState::Waiting;
    }
    if (m_oTiming.nSettleMs <= 0)
        return EState::Ready;
    const qint64 nModified = oInfo.lastModified().toMSecsSinceEpoch();
    if (oFile.nSize != oInfo.size() || oFile.nModifiedMs != nModified) {
        oFile.nSize = oInfo.size();
        oFile.nModifiedMs = nModified;
        oFile.nLookedAtMs = nNow;
    }
    const qint64 nSettled = oFile.nLookedAtMs + m_oTiming.nSettleMs;
    if (nNow >= nSettled)
        return EState::Ready;
    *pnWaitMs = nSettled - nNow;
    return EState::Waiting;
}

void CEdgeFileDelivery::sending(const QString &strPath, const QFileInfo &oInfo)
{
    SFile &oFile = m_hashFiles[strPath];
    oFile.bSending = true;
    oFile.nSentSize = oInfo.size();
    oFile.nSentModifiedMs = oInfo.lastModified().toMSecsSinceEpoch();
}

void CEdgeFileDelivery::refused(const QString &strPath) { m_hashFiles[strPath].bSending = false; }

bool CEdgeFileDelivery::confirmed(const QString &strPath)
{
    SFile &oFile = m_hashFiles[strPath];
    oFile.bSending = false;
    const QFileInfo oInfo(strPath);
    if (oInfo.exists()
        && (oInfo.size() != oFile.nSentSize
            || oInfo.lastModified().toMSecsSinceEpoch() != oFile.nSentModifiedMs))
        return false;
    m_hashFiles.remove(strPath);
    return true;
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

void CEdgeFileDelivery::pruneMissing()
{
    for (auto it = m_hashFiles.begin(); it != m_hashFiles.end();) {
        if (!it->bSending && !QFileInfo::exists(it.key()))
            it = m_hashFiles.erase(it);
        else
            ++it;
    }
}
