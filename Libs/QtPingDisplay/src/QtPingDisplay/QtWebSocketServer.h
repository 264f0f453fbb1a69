#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class CNetworkLog;
class CWebSocketPeer;
class QTcpServer;
class QTcpSocket;
class QTimer;

// Pushes the web pages' JSON messages to every connected page. Pages send nothing the
// station acts on: what they send is only logged, cut to kMaxLoggedBytes. The server listens
// on every interface, so whatever any host can make it hold is bounded: at most kMaxPages
// pages at a time, those still in their handshake included (one more is answered 503 and
// closed at once), and at most kMaxHeldBytes over all of them, the bytes queued for them and
// those of theirs not taken yet. No host takes the places of the others: one host holds at
// most kMaxPagesPerHost, and the last kPagesKeptForStation places are kept for the station's
// own pages (its Numerical Display dock), so that they get a place whoever holds the rest.
// The station's own pages are those whose request carries the key of this run
// (withStationKey): a secret only the station and the pages it loads know, where the page's
// address or process would name any program of the station's host. Pages of the station's
// host without it share the per-host rule like any host's; they are told apart once their
// request is read, and while the places are all taken a newer connection from that host takes
// the place of the oldest of its connections still in their handshake that is not the
// station's own (what each has sent is read first). The station's own
// pages are counted against the whole cap alone. A page that neither reads nor sends is closed
// after its idle time (CWebSocketPeer::kIdleTimeoutMs). A page that stops
// reading would make its queue grow without end, with messages or with the answers to its own
// pings: once the bytes waiting unsent for it reach kMaxBacklogBytes it is disconnected, and when
// all pages together hold more than their share the page that holds most goes; the others go on as
// before. A page that breaks the WebSocket protocol (an unmasked frame, say) is closed with the
// protocol's error code, and one that leaves its handshake or a frame unfinished is dropped
// (CWebSocketPeer). All the lines pages cause go through one network log: a flood is a few lines a
// minute.
class CQtWebSocketServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 6699;
    static constexpr int kMaxLoggedBytes = 64 * 1024;
    static constexpr qint64 kMaxBacklogBytes = 1024 * 1024;
    static constexpr int kMaxPages = 32;
    static constexpr qint64 kMaxHeldBytes = 16 * 1024 * 1024;
    static constexpr int kMaxPagesPerHost = 8;
    static constexpr int kPagesKeptForStation = 4;
    // The query item of a page's address, and of its request, that carries the key.
    static constexpr const char *kStationKeyItem = "feedkey";

    explicit CQtWebSocketServer(quint16 nPort = kDefaultPort, QObject *poParent = nullptr,
                                const QHostAddress &oAddress = QHostAddress::Any);
    ~CQtWebSocketServer() override;

    bool isListening() const;
    // The page's address with this run's key added: the page passes it on in its request
    // ("?feedkey=<key>"), and takes one of the station's own places.
    QUrl withStationKey(const QUrl &oPage) const;
    // Whether a request's target carries this run's key.
    bool carriesStationKey(const QByteArray &baTarget) const;
    // The port listened on (the one chosen when 0 was asked for).
    quint16 port() const;
    // Pages whose handshake was answered.
    int clientCount() const { return m_aClients.size(); }
    // Connections taken as pages, those still in their handshake or closing included.
    int pageCount() const { return m_aPeers.size(); }
    // What all pages hold together (CWebSocketPeer::heldBytes).
    qint64 heldBytes() const;
    // Bytes queued and not yet sent, per client in connection order.
    QList<qint64> clientBacklogs() const;
    // The backlog at which a client is dropped (kMaxBacklogBytes unless set).
    void setMaxBacklogBytes(qint64 nBytes) { m_nMaxBacklog = nBytes; }
    // The pages taken at a time (kMaxPages unless set).
    void setMaxPages(int nPages) { m_nMaxPages = nPages; }
    // How long an open page may send no frame, the answers to pings included
    // (CWebSocketPeer::kIdleTimeoutMs unless set); for pages that connect from then on.
    void setIdleTimeoutMs(int nMs) { m_nIdleMs = nMs; }
    // What all pages may hold together (kMaxHeldBytes unless set).
    void setMaxHeldBytes(qint64 nBytes) { m_nMaxHeld = nBytes; }
    // How long a page may take over its handshake, over a frame, or over taking the close it
    // was sent (CWebSocketPeer::kTimeoutMs unless set); for pages that connect from then on.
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
    // Drops the pages that hold most until all of them together hold no more than the bound.
    void keepWithinBudget();
    void watchBacklogs();
    // Why a new connection from that host is refused; empty when it is taken. A connection
    // from the station's own host is told apart at its request (admits).
    QString refusal(const QHostAddress &oHost, bool bOwnHost, const char **ppszKind) const;
    // The host rule over the pages that are not the station's, poNew's place left out.
    QString hostRefusal(const QHostAddress &oHost, const CWebSocketPeer *poNew,
                        const char **ppszKind) const;
    // At the page's request: a station page takes any place; another is held to its host's.
    bool admits(CWebSocketPeer &oPage);
    // With every place taken: reads what the connections of the station's host still in their
    // handshake have sent, so that a station page among them is told apart, then refuses the
    // oldest that is not one (one whose request line came without the key first, else one
    // that has sent nothing yet), so that a newer one from there gets its place; false when
    // there is none.
    bool freeHandshakePlace();
    // Answers a connection over a page cap and closes it.
    void refuse(QTcpSocket *poTcp, const char *pszKind, const QString &strWhy);
    void dropPage(CWebSocketPeer *poSocket);
    void log(int eLevel, const char *pszKind, const QString &strLine);

    QTcpServer *m_poServer = nullptr;
    QTimer *m_poWatch = nullptr;
    // Every page taken, in its handshake, open or closing; the open ones in connection order.
    QList<CWebSocketPeer *> m_aPeers;
    QList<CWebSocketPeer *> m_aClients;
    qint64 m_nMaxBacklog = kMaxBacklogBytes;
    int m_nMaxPages = kMaxPages;
    int m_nIdleMs;
    qint64 m_nMaxHeld = kMaxHeldBytes;
    int m_nPeerTimeoutMs;
    std::unique_ptr<CNetworkLog> m_ptrLog;
    // The key of this run's own pages (hex, from the system's random source).
    QByteArray m_baStationKey;
};
