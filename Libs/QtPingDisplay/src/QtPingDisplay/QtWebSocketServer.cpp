#include "QtPingDisplay/QtWebSocketServer.h"

#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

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
    : QObject(poParent), m_poServer(new QWebSocketServer(QStringLiteral("Socket Server"),
                                                         QWebSocketServer::NonSecureMode, this))
{
    if (m_poServer->listen(oAddress, nPort)) {
        LOG4CPLUS_DEBUG(serverLogger(),
                        "Socketserver listening on port" << m_poServer->serverPort());
        connect(m_poServer, &QWebSocketServer::newConnection, this,
                &CQtWebSocketServer::onNewConnection);
        connect(m_poServer, &QWebSocketServer::closed, this, &CQtWebSocketServer::closed);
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

// The server hands its connections over without a parent: they are closed and deleted
// here, or they would outlive it, still open.
CQtWebSocketServer::~CQtWebSocketServer()
{
    const QList<QWebSocket *> aClients = m_aClients;
    m_aClients.clear();
    for (QWebSocket *poSocket : aClients) {
        if (!poSocket)
            continue;
        poSocket->disconnect(this);
        poSocket->close(QWebSocketProtocol::CloseCodeGoingAway);
        delete poSocket;
    }
}

bool CQtWebSocketServer::isListening() const { return m_poServer->isListening(); }

quint16 CQtWebSocketServer::port() const { return m_poServer->serverPort(); }

void CQtWebSocketServer::dataToWebSockets(QByteArray oData)
{
    const QString strText = QString::fromUtf8(oData);
    // A copy: a client that does not keep up leaves the list.
    const QList<QWebSocket *> aClients = m_aClients;
    for (QWebSocket *poSocket : aClients)
        if (poSocket && keepsUp(poSocket))
            poSocket->sendTextMessage(strText);
}

void CQtWebSocketServer::watchBacklogs()
{
    const QList<QWebSocket *> aClients = m_aClients;
    for (QWebSocket *poSocket : aClients)
        if (poSocket)
            keepsUp(poSocket);
}

QList<qint64> CQtWebSocketServer::clientBacklogs() const
{
    QList<qint64> aBacklogs;
    for (const QWebSocket *poSocket : m_aClients)
        aBacklogs << (poSocket ? poSocket->bytesToWrite() : 0);
    return aBacklogs;
}

bool CQtWebSocketServer::keepsUp(QWebSocket *poSocket)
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
    QWebSocket *poSocket = m_poServer->nextPendingConnection();
    if (!poSocket)
        return;
    // A page is not trusted to keep its messages small.
    poSocket->setMaxAllowedIncomingMessageSize(kMaxLoggedBytes);
    poSocket->setMaxAllowedIncomingFrameSize(kMaxLoggedBytes);
    LOG4CPLUS_DEBUG(serverLogger(), "::onNewConnection - INFO - new websocket from"
                                        << poSocket->peerAddress().toString().toStdString());
    connect(poSocket, &QWebSocket::textMessageReceived, this,
            &CQtWebSocketServer::processTextMessage);
    connect(poSocket, &QWebSocket::binaryMessageReceived, this,
            &CQtWebSocketServer::processBinaryMessage);
    connect(poSocket, &QWebSocket::disconnected, this, &CQtWebSocketServer::socketDisconnected);
    m_aClients.append(poSocket);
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
    auto *poSocket = qobject_cast<QWebSocket *>(sender());
    if (!poSocket)
        return;
    LOG4CPLUS_DEBUG(serverLogger(), "::socketDisconnected - INFO - dropping websocket from"
                                        << poSocket->peerAddress().toString().toStdString());
    m_aClients.removeAll(poSocket);
    poSocket->deleteLater();
}
