#include "QtPingDisplay/QtWebSocketServer.h"

#include "QtPingDisplay/WebSocketPeer.h"
#include "VDSXRuntime/NetworkLog.h"
#include "VDSXRuntime/SendBacklog.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

log4cplus::Logger &serverLogger()
{
    static log4cplus::Logger oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CQtPingDisplayInterface"));
    return oLogger;
}

} // namespace

CQtWebSocketServer::CQtWebSocketServer(quint16 nPort, QObject *poParent,
                                       const QHostAddress &oAddress)
    : QObject(poParent), m_poServer(new QTcpServer(this)),
      m_nIdleMs(CWebSocketPeer::kIdleTimeoutMs), m_nPeerTimeoutMs(CWebSocketPeer::kTimeoutMs),
      m_ptrLog(std::make_unique<CNetworkLog>("CQtPingDisplayInterface", 1))
{
    quint64 anKey[2];
    QRandomGenerator::system()->fillRange(anKey);
    m_baStationKey = QByteArray(reinterpret_cast<const char *>(anKey), int(sizeof anKey)).toHex();
    if (m_poServer->listen(oAddress, nPort)) {
        LOG4CPLUS_DEBUG(serverLogger(),
                        "Socketserver listening on port" << m_poServer->serverPort());
        connect(m_poServer, &QTcpServer::newConnection, this, &CQtWebSocketServer::onNewConnection);
        // A client's pongs are queued by the socket itself, with no message of ours to look
        // at its backlog: a watch does.
        m_poWatch = new QTimer(this);
        connect(m_poWatch, &QTimer::timeout, this, &CQtWebSocketServer::watchBacklogs);
        m_poWatch->start(kWatchMs);
    } else {
        LOG4CPLUS_WARN(serverLogger(),
                       "VSocketServer::VSocketServer - WARNING - failed to open port"
                           << nPort << " " << m_poServer->errorString().toStdString());
    }
}

// Each page is told the station goes, as far as its connection takes the close now.
CQtWebSocketServer::~CQtWebSocketServer()
{
    const QList<CWebSocketPeer *> aPeers = m_aPeers;
    m_aClients.clear();
    m_aPeers.clear();
    for (CWebSocketPeer *poSocket : aPeers) {
        poSocket->disconnect(this);
        poSocket->close(CWebSocketPeer::kCloseGoingAway);
        delete poSocket;
    }
    if (m_poServer->isListening()) {
        m_poServer->close();
        Q_EMIT closed();
    }
}

bool CQtWebSocketServer::isListening() const { return m_poServer->isListening(); }

QUrl CQtWebSocketServer::withStationKey(const QUrl &oPage) const
{
    QUrl oKeyed(oPage);
    QUrlQuery oQuery(oKeyed);
    oQuery.removeAllQueryItems(QLatin1String(kStationKeyItem));
    oQuery.addQueryItem(QLatin1String(kStationKeyItem), QString::fromLatin1(m_baStationKey));
    oKeyed.setQuery(oQuery);
    return oKeyed;
}

bool CQtWebSocketServer::carriesStationKey(const QByteArray &baTarget) const
{
    const QUrlQuery oQuery(QUrl::fromEncoded(baTarget));
    const QByteArray baGiven
        = oQuery.queryItemValue(QLatin1String(kStationKeyItem), QUrl::FullyDecoded).toLatin1();
    if (baGiven.size() != m_baStationKey.size())
        return false;
    // Compared whole whatever differs first: the time taken tells nothing of the key.
    int nDiffer = 0;
    for (int i = 0; i < baGiven.size(); ++i)
        nDiffer |= baGiven.at(i) ^ m_baStationKey.at(i);
    return nDiffer == 0;
}

quint16 CQtWebSocketServer::port() const { return m_poServer->serverPort(); }

void CQtWebSocketServer::dataToWebSockets(QByteArray oData)
{
    const QString strText = QString::fromUtf8(oData);
    // A copy: a client that does not keep up leaves the list.
    const QList<CWebSocketPeer *> aClients = m_aClients;
    for (CWebSocketPeer *poSocket : aClients)
        if (keepsUp(poSocket))
            poSocket->sendTextMessage(strText);
    keepWithinBudget();
}

void CQtWebSocketServer::watchBacklogs()
{
    const QList<CWebSocketPeer *> aClients = m_aClients;
    for (CWebSocketPeer *poSocket : aClients)
        keepsUp(poSocket);
    keepWithinBudget();
}

qint64 CQtWebSocketServer::heldBytes() const
{
    qint64 nHeld = 0;
    for (const CWebSocketPeer *poSocket : m_aPeers)
        nHeld += poSocket->heldBytes();
    return nHeld;
}

void CQtWebSocketServer::keepWithinBudget()
{
    for (qint64 nHeld = heldBytes(); nHeld > m_nMaxHeld; nHeld = heldBytes()) {
        CWebSocketPeer *poMost = nullptr;
        qint64 nMost = -1;
        for (CWebSocketPeer *poSocket : qAsConst(m_aPeers))
            if (const qint64 n = poSocket->heldBytes(); n > nMost) {
                poMost = poSocket;
                nMost = n;
            }
        if (!poMost)
            return;
        log(CNetworkLog::Warn, "over the budget",
            QStringLiteral("::dataToWebSockets - WARNING - websocket from %1 holds %2 of the %3 "
                           "bytes all pages hold, over their bound of %4; disconnected")
                .arg(poMost->peerName())
                .arg(nMost)
                .arg(nHeld)
                .arg(m_nMaxHeld));
        dropPage(poMost);
    }
}

QList<qint64> CQtWebSocketServer::clientBacklogs() const
{
    QList<qint64> aBacklogs;
    for (const CWebSocketPeer *poSocket : m_aClients)
        aBacklogs << poSocket->bytesToWrite();
    return aBacklogs;
}

bool CQtWebSocketServer::keepsUp(CWebSocketPeer *poSocket)
{
    if (CSendBacklog::keepsUp(poSocket->bytesToWrite(), m_nMaxBacklog, *m_ptrLog,
                              QLatin1String(CWebSocketPeer::kLogSource),
                              "::dataToWebSockets - WARNING - websocket from "
                                  + poSocket->peerName()))
        return true;
    dropPage(poSocket);
    return false;
}

void CQtWebSocketServer::dropPage(CWebSocketPeer *poSocket)
{
    m_aClients.removeAll(poSocket);
    m_aPeers.removeAll(poSocket);
    poSocket->disconnect(this);
    poSocket->abort();
    poSocket->deleteLater();
}

void CQtWebSocketServer::log(int eLevel, const char *pszKind, const QString &strLine)
{
    m_ptrLog->write(CNetworkLog::ELevel(eLevel), QLatin1String(CWebSocketPeer::kLogSource),
                    QLatin1String(pszKind), strLine);
}

void CQtWebSocketServer::onNewConnection()
{
    while (QTcpSocket *poTcp = m_poServer->nextPendingConnection()) {
        const char *pszKind = nullptr;
        const bool bOwnHost = CWebSocketPeer::isFromOwnHost(*poTcp);
        QString strWhy = refusal(CWebSocketPeer::hostOf(*poTcp), bOwnHost, &pszKind);
        if (!strWhy.isEmpty() && bOwnHost && freeHandshakePlace())
            strWhy.clear();
        if (!strWhy.isEmpty()) {
            refuse(poTcp, pszKind, strWhy);
            continue;
        }
        // A page is not trusted to keep its messages small.
        auto *poSocket
            = new CWebSocketPeer(poTcp, kMaxLoggedBytes, m_nPeerTimeoutMs, *m_ptrLog, this);
        poSocket->setIdleTimeoutMs(m_nIdleMs);
        poSocket->setAdmission([this](CWebSocketPeer &oPage) { return admits(oPage); });
        m_aPeers.append(poSocket);
        // A page is sent messages once its handshake is answered.
        connect(poSocket, &CWebSocketPeer::opened, this, [this, poSocket] {
            log(CNetworkLog::Debug, "opened",
                "::onNewConnection - INFO - new websocket from" + poSocket->peerName());
            connect(poSocket, &CWebSocketPeer::textMessageReceived, this,
                    &CQtWebSocketServer::processTextMessage);
            connect(poSocket, &CWebSocketPeer::binaryMessageReceived, this,
                    &CQtWebSocketServer::processBinaryMessage);
            m_aClients.append(poSocket);
        });
        connect(poSocket, &CWebSocketPeer::disconnected, this,
                &CQtWebSocketServer::socketDisconnected);
    }
}

QString CQtWebSocketServer::refusal(const QHostAddress &oHost, bool bOwnHost,
                                    const char **ppszKind) const
{
    if (m_aPeers.size() >= m_nMaxPages) {
        *ppszKind = "over the page cap";
        return QStringLiteral("%1 pages are connected already").arg(m_aPeers.size());
    }
    return bOwnHost ? QString() : hostRefusal(oHost, nullptr, ppszKind);
}

QString CQtWebSocketServer::hostRefusal(const QHostAddress &oHost, const CWebSocketPeer *poNew,
                                        const char **ppszKind) const
{
    int nOfHost = 0;
    int nOfOthers = 0;
    for (const CWebSocketPeer *poSocket : m_aPeers) {
        // The station's pages, and those of its host not yet told apart, take no other's place.
        if (poSocket == poNew || poSocket->isStationPage()
            || (poSocket->isFromOwnHost() && poSocket->isInHandshake()))
            continue;
        ++nOfOthers;
        nOfHost += poSocket->host() == oHost ? 1 : 0;
    }
    if (nOfHost >= kMaxPagesPerHost) {
        *ppszKind = "over the host's share";
        return QStringLiteral("its host holds %1 pages already").arg(nOfHost);
    }
    if (nOfOthers >= m_nMaxPages - kPagesKeptForStation) {
        *ppszKind = "over the places of other hosts";
        return QStringLiteral("the %1 places left are kept for the station's own pages")
            .arg(m_nMaxPages - nOfOthers);
    }
    return QString();
}

bool CQtWebSocketServer::admits(CWebSocketPeer &oPage)
{
    if (carriesStationKey(oPage.requestTarget())) {
        oPage.setStationPage(true);
        return true;
    }
    // Another host's page was held to its host's share when it connected.
    if (!oPage.isFromOwnHost())
        return true;
    const char *pszKind = nullptr;
    const QString strWhy = hostRefusal(oPage.host(), &oPage, &pszKind);
    if (strWhy.isEmpty())
        return true;
    log(CNetworkLog::Warn, pszKind,
        QStringLiteral("websocket from %1 refused: %2 (503)").arg(oPage.peerName(), strWhy));
    // Its answer goes out and its connection closes; its place is free at once.
    m_aPeers.removeAll(&oPage);
    return false;
}

bool CQtWebSocketServer::freeHandshakePlace()
{
    // What has come of their requests is read first: a station page whose request waits unread
    // is told apart now (and answered), and is never the one that gives its place.
    const QList<CWebSocketPeer *> aPeers = m_aPeers;
    for (CWebSocketPeer *poPeer : aPeers)
        if (m_aPeers.contains(poPeer) && poPeer->isFromOwnHost() && poPeer->isInHandshake())
            poPeer->readPending();
    // A request refused as it was read left its place.
    if (m_aPeers.size() < m_nMaxPages)
        return true;
    const auto fnCandidate = [](const CWebSocketPeer *p) {
        return p->isFromOwnHost() && p->isInHandshake() && !p->isStationPage();
    };
    // One whose request line came without the key goes before one that has sent nothing yet.
    auto itOldest = std::find_if(m_aPeers.begin(), m_aPeers.end(), [&](CWebSocketPeer *p) {
        const QByteArray baTarget = p->requestLineTarget();
        return fnCandidate(p) && !baTarget.isEmpty() && !carriesStationKey(baTarget);
    });
    if (itOldest == m_aPeers.end())
        itOldest = std::find_if(m_aPeers.begin(), m_aPeers.end(), [&](CWebSocketPeer *p) {
            return fnCandidate(p) && p->requestLineTarget().isEmpty();
        });
    if (itOldest == m_aPeers.end())
        return false;
    CWebSocketPeer *poOldest = *itOldest;
    log(CNetworkLog::Warn, "over the page cap",
        QStringLiteral("websocket from %1 still without its request gave its place to a newer "
                       "one from the station's host (503)")
            .arg(poOldest->peerName()));
    // Answered, so that a page of the station's whose request was still on its way tries again;
    // its place is free at once, and it goes once its connection has closed.
    m_aPeers.removeAll(poOldest);
    poOldest->refuse("503 Service Unavailable");
    return true;
}

void CQtWebSocketServer::refuse(QTcpSocket *poTcp, const char *pszKind, const QString &strWhy)
{
    log(CNetworkLog::Warn, pszKind,
        QStringLiteral("websocket from %1:%2 refused: %3 (503)")
            .arg(poTcp->peerAddress().toString())
            .arg(poTcp->peerPort())
            .arg(strWhy));
    // What the page sent is read first: closing with bytes unread resets the connection, and
    // the reset could overtake the answer. The socket goes once the answer is out, or at the
    // page's bound.
    poTcp->readAll();
    connect(poTcp, &QTcpSocket::readyRead, poTcp, [poTcp] { poTcp->readAll(); });
    connect(poTcp, &QTcpSocket::disconnected, poTcp, &QObject::deleteLater);
    QTimer::singleShot(m_nPeerTimeoutMs, poTcp, [poTcp] {
        poTcp->abort();
        poTcp->deleteLater();
    });
    poTcp->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: "
                 "close\r\n\r\n");
    poTcp->disconnectFromHost();
}

void CQtWebSocketServer::processTextMessage(QString strMessage)
{
    log(CNetworkLog::Debug, "text",
        "::processTextMessage - DEBUG" + strMessage.left(kMaxLoggedBytes));
}

void CQtWebSocketServer::processBinaryMessage(QByteArray oMessage)
{
    log(CNetworkLog::Debug, "binary",
        "::processBinaryMessage - DEBUG"
            + QString::fromLatin1(oMessage.left(kMaxLoggedBytes).toHex()));
}

void CQtWebSocketServer::socketDisconnected()
{
    auto *poSocket = qobject_cast<CWebSocketPeer *>(sender());
    if (!poSocket)
        return;
    log(CNetworkLog::Debug, "closed",
        "::socketDisconnected - INFO - dropping websocket from" + poSocket->peerName());
    m_aClients.removeAll(poSocket);
    m_aPeers.removeAll(poSocket);
    poSocket->deleteLater();
}
