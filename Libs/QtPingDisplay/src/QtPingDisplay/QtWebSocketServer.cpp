#include "QtPingDisplay/QtWebSocketServer.h"

#include "QtPingDisplay/WebSocketPeer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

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
      m_nPeerTimeoutMs(CWebSocketPeer::kTimeoutMs)
{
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
    const QList<CWebSocketPeer *> aClients = m_aClients;
    m_aClients.clear();
    for (CWebSocketPeer *poSocket : aClients) {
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

quint16 CQtWebSocketServer::port() const { return m_poServer->serverPort(); }

void CQtWebSocketServer::dataToWebSockets(QByteArray oData)
{
    const QString strText = QString::fromUtf8(oData);
    // A copy: a client that does not keep up leaves the list.
    const QList<CWebSocketPeer *> aClients = m_aClients;
    for (CWebSocketPeer *poSocket : aClients)
        if (keepsUp(poSocket))
            poSocket->sendTextMessage(strText);
}

void CQtWebSocketServer::watchBacklogs()
{
    const QList<CWebSocketPeer *> aClients = m_aClients;
    for (CWebSocketPeer *poSocket : aClients)
        keepsUp(poSocket);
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
    const qint64 nBacklog = poSocket->bytesToWrite();
    if (nBacklog < m_nMaxBacklog)
        return true;
    LOG4CPLUS_WARN(serverLogger(), "::dataToWebSockets - WARNING - websocket from "
                                       << poSocket->peerAddress().toString().toStdString() << ":"
                                       << poSocket->peerPort() << " does not read; " << nBacklog
                                       << " bytes wait for it; disconnected");
    m_aClients.removeAll(poSocket);
    poSocket->disconnect(this);
    poSocket->abort();
    poSocket->deleteLater();
    return false;
}

void CQtWebSocketServer::onNewConnection()
{
    while (QTcpSocket *poTcp = m_poServer->nextPendingConnection()) {
        // A page is not trusted to keep its messages small.
        auto *poSocket = new CWebSocketPeer(poTcp, kMaxLoggedBytes, m_nPeerTimeoutMs, this);
        // A page counts once its handshake is answered; one that goes before is forgotten.
        connect(poSocket, &CWebSocketPeer::opened, this, [this, poSocket] {
            LOG4CPLUS_DEBUG(serverLogger(),
                            "::onNewConnection - INFO - new websocket from"
                                << poSocket->peerAddress().toString().toStdString());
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

void CQtWebSocketServer::processTextMessage(QString strMessage)
{
    LOG4CPLUS_DEBUG(serverLogger(), "::processTextMessage - DEBUG"
                                        << strMessage.left(kMaxLoggedBytes).toStdString());
}

void CQtWebSocketServer::processBinaryMessage(QByteArray oMessage)
{
    LOG4CPLUS_DEBUG(serverLogger(), "::processBinaryMessage - DEBUG"
                                        << oMessage.left(kMaxLoggedBytes).toHex().toStdString());
}

void CQtWebSocketServer::socketDisconnected()
{
    auto *poSocket = qobject_cast<CWebSocketPeer *>(sender());
    if (!poSocket)
        return;
    LOG4CPLUS_DEBUG(serverLogger(), "::socketDisconnected - INFO - dropping websocket from"
                                        << poSocket->peerAddress().toString().toStdString());
    m_aClients.removeAll(poSocket);
    poSocket->deleteLater();
}
