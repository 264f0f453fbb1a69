#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class CWebSocketPeer;
class QTcpServer;
class QTimer;

// Pushes the web pages' JSON messages to every connected page. Pages send nothing the
// station acts on: what they send is only logged, cut to kMaxLoggedBytes. A page that stops
// reading would make its queue grow without end, with messages or with the answers to its
// own pings: once the bytes waiting unsent for it reach the cap it is disconnected with a
// warning, and the others go on as before. A page that breaks the WebSocket protocol (an
// unmasked frame, say) is closed with the protocol's error code (CWebSocketPeer).
class CQtWebSocketServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 6699;
    static constexpr int kMaxLoggedBytes = 64 * 1024;
    static constexpr qint64 kMaxBacklogBytes = 1024 * 1024;

    explicit CQtWebSocketServer(quint16 nPort = kDefaultPort, QObject *poParent = nullptr,
                                const QHostAddress &oAddress = QHostAddress::Any);
    ~CQtWebSocketServer() override;

    bool isListening() const;
    // The port listened on (the one chosen when 0 was asked for).
    quint16 port() const;
    int clientCount() const { return m_aClients.size(); }
    // Bytes queued and not yet sent, per client in connection order.
    QList<qint64> clientBacklogs() const;
    // The backlog at which a client is dropped (kMaxBacklogBytes unless set).
    void setMaxBacklogBytes(qint64 nBytes) { m_nMaxBacklog = nBytes; }
    // How long a page may take over its handshake, or over taking the close it was sent
    // (CWebSocketPeer::kTimeoutMs unless set); for pages that connect from then on.
    void setPeerTimeoutMs(int nMs) { m_nPeerTimeoutMs = nMs; }
    // How often the backlogs are looked at between messages.
    static constexpr int kWatchMs = 250;

signals:
    void closed();

public slots:
    void dataToWebSockets(QByteArray oData);
    void onNewConnection();
    void processTextMessage(QString strMessage);
    void processBinaryMessage(QByteArray oMessage);
    void socketDisconnected();

private:
    // False, and the client dropped, when its backlog is at the cap.
    bool keepsUp(CWebSocketPeer *poSocket);
    void watchBacklogs();

    QTcpServer *m_poServer = nullptr;
    QTimer *m_poWatch = nullptr;
    QList<CWebSocketPeer *> m_aClients;
    qint64 m_nMaxBacklog = kMaxBacklogBytes;
    int m_nPeerTimeoutMs;
};
