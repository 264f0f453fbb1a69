#include "VDSXRuntime/SendBacklog.h"

#include "VDSXRuntime/NetworkLog.h"

#include <QEvent>
#include <QTimer>

bool CSendBacklog::keepsUp(qint64 nWaiting, qint64 nMaxBytes, CNetworkLog &oLog,
                           const QString &strSource, const QString &strWho)
{
    if (nWaiting < nMaxBytes)
        return true;
    oLog.write(CNetworkLog::Warn, strSource, QStringLiteral("does not read"),
               QStringLiteral("%1 does not read; %2 bytes wait for it; disconnected")
                   .arg(strWho)
                   .arg(nWaiting));
    return false;
}

CSendBacklog::CSendBacklog(QObject *poSocket, std::function<qint64()> fnWaiting, qint64 nMaxBytes,
                           CNetworkLog &oLog, QString strSource, QString strWho,
                           std::function<void(qint64)> fnDrop)
    : QObject(poSocket), m_fnWaiting(std::move(fnWaiting)), m_nMaxBytes(nMaxBytes), m_oLog(oLog),
      m_strSource(std::move(strSource)), m_strWho(std::move(strWho)), m_fnDrop(std::move(fnDrop)),
      m_poTimer(new QTimer(this))
{
    poSocket->installEventFilter(this);
    connect(m_poTimer, &QTimer::timeout, this, &CSendBacklog::look);
    m_poTimer->start(kWatchMs);
}

bool CSendBacklog::eventFilter(QObject *, QEvent *poEvent)
{
    // The event goes on whatever is found: a deferred delete of the socket among them.
    if (poEvent->type() != QEvent::DeferredDelete)
        look();
    return false;
}

void CSendBacklog::look()
{
    if (m_bDropped)
        return;
    const qint64 nWaiting = m_fnWaiting();
    if (keepsUp(nWaiting, m_nMaxBytes, m_oLog, m_strSource, m_strWho))
        return;
    m_bDropped = true;
    m_poTimer->stop();
    m_fnDrop(nWaiting);
}
