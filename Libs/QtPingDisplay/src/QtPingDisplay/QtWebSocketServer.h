#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class QWebSocket;
class QWebSocketServer;

// Pushes the web pages' JSON messages to every connected page. Pages send nothing the
// station acts on: what they send is only logged, cut to kMaxLoggedBytes. A page that stops
// reading would make its queue grow without end: once kMaxBacklogBytes wait unsent for it,
// it misses messages until it catches up, and the others go on as before.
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

signals:
    void closed();

public slots:
    void dataToWebSockets(QByteArray oData);
    void onNewConnection();
    void processTextMessage(QString strMessage);
    void processBinaryMessage(QByteArray oMessage);
    void socketDisconnected();

private:
    // False, logged once per client, when the client's backlog is at the cap.
    bool keepsUp(QWebSocket *poSocket);

    QWebSocketServer *m_poServer = nullptr;
    QList<QWebSocket *> m_aClients;
    // Clients that have missed messages, each logged once.
    QSet<QWebSocket *> m_oBehind;
};
