#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>

class CNetworkLog;
class QAbstractSocket;
class QTcpSocket;
class QTimer;

// The station's end of one page's WebSocket connection, over an accepted TCP socket: answers
// the page's opening handshake, sends text messages and reads what the page sends, which only
// a page that keeps to the protocol may: every frame from a page must be masked, so that a
// page cannot make a cache or proxy on the way take its bytes for something else. A frame that
// breaks the protocol fails the connection with a close of code 1002 (1009 for a message
// over the size cap, 1007 for a text that is not UTF-8), and the connection is dropped.
// Whatever a page makes it say goes through the network log it is given, which keeps a flood
// of misbehaving pages to a few lines.
class CWebSocketPeer : public QObject
{
    Q_OBJECT
public:
    // Close codes of the protocol.
    enum ECloseCode : quint16 {
        kCloseNormal = 1000,
        kCloseGoingAway = 1001,
        kCloseProtocolError = 1002,
        kCloseBadData = 1007,
        kCloseTooBig = 1009,
    };
    // A page that has not finished its handshake by then is dropped, and so is one that has
    // not taken the close it was sent by then (a page that stopped reading keeps it queued),
    // and one that has begun a frame or a fragmented message and not finished it by then.
    static constexpr int kTimeoutMs = 10000;
    // The longest handshake request taken.
    static constexpr int kMaxRequestBytes = 16 * 1024;
    // A page from which no frame has come for this long is closed: a page that reads answers
    // the pings it is sent while it is quiet, so only one that neither reads nor sends goes.
    static constexpr int kIdleTimeoutMs = 90000;
    // Pings sent over the idle time, evenly spaced, before the page is closed.
    static constexpr int kIdlePings = 2;
    // The source of every page's lines in the network log: a flood from many addresses is no
    // more lines than one from a single page.
    static constexpr const char *kLogSource = "websocket pages";

    // Takes the socket over (it becomes a child); the handshake is read as it comes. The log
    // must outlive the peer.
    CWebSocketPeer(QTcpSocket *poSocket, qint64 nMaxMessageBytes, int nTimeoutMs, CNetworkLog &oLog,
                   QObject *poParent = nullptr);
    ~CWebSocketPeer() override;

    bool isOpen() const { return m_eState == EState::Open; }
    // Nothing of the page's request has been answered yet.
    bool isInHandshake() const { return m_eState == EState::Handshake; }
    // Asked once the page's request is whole and valid, before it is answered: false has it
    // answered 503 and closed. Not set, every valid request is answered.
    void setAdmission(std::function<bool(CWebSocketPeer &)> fnAdmit)
    {
        m_fnAdmit = std::move(fnAdmit);
    }
    // Reads now what has come of the page's request and not been read yet, as its next
    // readyRead would: a whole request is answered (or refused) at once.
    void readPending();
    // The target of the request line ("/", "/?a=b") once that line has come, the rest of the
    // request perhaps still on its way; empty before.
    QByteArray requestLineTarget() const;
    // The target of the page's request ("/", "/?a=b"), once the request was read.
    const QByteArray &requestTarget() const { return m_baTarget; }
    // Whether the page's owner took it for one of the station's own (the server's mark).
    bool isStationPage() const { return m_bStationPage; }
    void setStationPage(bool bStation) { m_bStationPage = bStation; }
    // The idle time (kIdleTimeoutMs unless set); from the next frame, or the opening, on.
    void setIdleTimeoutMs(int nMs) { m_nIdleMs = nMs; }
    // The page's host as taken at the connection, and whether it is the station's own.
    const QHostAddress &host() const { return m_oHost; }
    bool isFromOwnHost() const { return m_bOwnHost; }
    // The host a connection comes from: an IPv4 address mapped into IPv6 is the IPv4 one.
    static QHostAddress hostOf(const QAbstractSocket &oSocket);
    // The connection comes from the station's own host: from the address it connected to.
    static bool isFromOwnHost(const QAbstractSocket &oSocket);
    QHostAddress peerAddress() const;
    quint16 peerPort() const;
    // Bytes queued and not yet sent.
    qint64 bytesToWrite() const;
    // Bytes held for the page: those queued for it, and those of its own not taken yet (a
    // handshake, a frame or a fragmented message still coming).
    qint64 heldBytes() const;
    // "address:port", for the log.
    QString peerName() const;

    void sendTextMessage(const QString &strText);
    // Sends a close with the code and closes the connection once it has gone out.
    void close(ECloseCode eCode);
    // Drops the connection at once, queued bytes and all.
    void abort();
    // Answers a page still in its handshake with the HTTP status given ("503 Service
    // Unavailable") and closes its connection once the answer is out.
    void refuse(const QByteArray &baStatus);

signals:
    // The handshake was answered: the page may now be sent messages.
    void opened();
    void textMessageReceived(QString strMessage);
    void binaryMessageReceived(QByteArray oMessage);
    // The connection is gone, whatever ended it; emitted once.
    void disconnected();

private:
    enum class EState { Handshake, Open, Closing, Closed };

    void onReadyRead();
    void onSocketDisconnected();
    bool readHandshake();
    // Takes every whole frame of m_baInput; false when the connection was failed or closed.
    bool readFrames();
    // The same from byte nAt of m_baInput on, nAt moved past each frame taken.
    bool readFramesFrom(int &nAt);
    bool takeFrame(int nOpcode, bool bFinal, QByteArray &baPayload);
    void sendFrame(int nOpcode, const QByteArray &baPayload);
    void refuseHandshake(const QByteArray &baStatus, const QByteArray &baExtraHeader = {});
    void fail(ECloseCode eCode, const char *pszReason);
    // Runs the deadline while a frame or a message of the page is unfinished; a frame taken
    // starts it again for the next.
    void watchUnfinished(bool bTookFrame);
    void onDeadline();
    // A frame came from the page: its idle time starts again.
    void heard();
    void onIdle();
    void warn(const char *pszKind, const QString &strLine);
    // Closes the TCP connection once what is queued has gone out, within the timeout.
    void closeConnection();

    QTcpSocket *m_poSocket;
    QTimer *m_poDeadline;
    QTimer *m_poIdle;
    CNetworkLog &m_oLog;
    QHostAddress m_oHost;
    bool m_bOwnHost;
    int m_nIdleMs = kIdleTimeoutMs;
    int m_nQuietPings = 0;
    qint64 m_nMaxMessageBytes;
    int m_nTimeoutMs;
    EState m_eState = EState::Handshake;
    QByteArray m_baInput;
    QByteArray m_baTarget;
    std::function<bool(CWebSocketPeer &)> m_fnAdmit;
    bool m_bStationPage = false;
    // A message sent in fragments, while it is being received.
    QByteArray m_baMessage;
    int m_nMessageOpcode = 0;
    bool m_bGone = false;
};
