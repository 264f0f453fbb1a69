#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

// How much a page client may ask of the server, and how long it may sit silent.
struct SPageServerLimits {
    int nMaxRequestBytes = 8 * 1024;
    int nIdleMs = 10000;
    qint64 nMaxFileBytes = 16 * 1024 * 1024;
};

// The processing unit's web pages: a plain HTTP GET server over the files of one folder.
// Every response closes its connection; requests larger than the limit, requests that
// name a path outside the folder and clients that stay silent too long get nothing more.
class CPageServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 8188;

    explicit CPageServer(const QString &strRoot, const SPageServerLimits &oLimits = {},
                         QObject *poParent = nullptr);

    // False with a reason when the folder is missing or the port cannot be bound.
    bool listen(const QHostAddress &oAddress, quint16 nPort, QString *pstrError = nullptr);
    quint16 port() const;
    QString root() const { return m_strRoot; }
    int connectionCount() const { return m_oPending.size(); }

    // The Content-Type sent for a file of that name.
    static QByteArray contentType(const QString &strFileName);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *poSocket);
    void answer(QTcpSocket *poSocket, const QByteArray &baRequest);
    // The file a request path names inside the folder; empty when there is none.
    QString resolve(const QByteArray &baTarget) const;
    void respond(QTcpSocket *poSocket, const QByteArray &baStatus, const QByteArray &baType,
                 const QByteArray &baBody, bool bWithBody);
    void drop(QTcpSocket *poSocket);

    // A child, not a member: its connections, which report here, then go only after this
    // object has stopped taking signals.
    QTcpServer *m_poServer;
    QString m_strRoot;
    SPageServerLimits m_oLimits;
    // What each open connection has sent of its request so far.
    QHash<QTcpSocket *, QByteArray> m_oPending;
};
