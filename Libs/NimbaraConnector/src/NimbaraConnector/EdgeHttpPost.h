#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>

class QIODevice;
class QTcpSocket;

// One HTTP/1.1 POST to the local edge service on a connection of its own. The body is taken
// from its device only as fast as the service reads it: the connection's send buffer is kept
// small, so every byte written out is one the service made room for, and a slow service shows
// as progress rather than as bytes sitting in buffers. The answer is read and dropped; one
// longer than the limit, however it is framed, ends the request as failed.
//
// The kernel cannot tell that the service read the body: bytes queued in the service's receive
// buffer are acknowledged all the same, so a small body counts as sent whole the moment it is
// written. The request asks the service to close the connection after its answer: a service
// that closes its socket over bytes it left unread resets the connection. So a 2xx answer
// confirms only when it came after the whole body was written, and the service then closed in
// order with no byte of the body left unacknowledged; an answer before that, a reset, or no
// close is no confirmation. Even so the confirmation is the service's word, not proof that it
// read the body: one that only shuts down its sending side leaves unread bytes without a
// reset, and TCP shows that exactly as it shows a body read whole.
class CEdgeHttpPost : public QObject
{
    Q_OBJECT
public:
    CEdgeHttpPost(std::unique_ptr<QIODevice> pBody, const QString &strName, QObject *poParent);
    ~CEdgeHttpPost() override;

    // Connects and posts to http://host:port/path with the content type given.
    void post(const QHostAddress &oHost, quint16 nPort, const QString &strPath,
              const QByteArray &baContentType);
    // Ends the request as failed for the reason given; finished follows.
    void abort(const QString &strReason);

    bool isFinished() const { return m_bFinished; }
    // The answer's status (0: none came) and reason phrase; why it failed, empty when it got
    // a whole answer.
    int status() const { return m_nStatus; }
    // A whole 2xx answer came after the whole body; the service's close is awaited.
    bool awaitsClose() const { return m_bAwaitClose; }
    QString reasonPhrase() const { return m_strReason; }
    QString errorText() const { return m_strError; }
    qint64 bodySize() const { return m_nBodySize; }
    qint64 bodySent() const { return m_nBodySent; }

    static constexpr int kSendBufferBytes = 32 * 1024;

Q_SIGNALS:
    // The service took further bytes of the body.
    void uploadProgress(qint64 nSent, qint64 nTotal);
    // Bytes of the answer arrived.
    void answerProgress(qint64 nBytes);
    // The request failed; finished follows.
    void failed(const QString &strError);
    void finished();

private:
    void onConnected();
    void onBytesWritten(qint64 nBytes);
    void writeBody();
    void onReadyRead();
    void onSocketError();
    bool readHead();
    bool readBody();
    void onAnswerWhole();
    void onServiceClosed();
    void finish(const QString &strError);

    std::unique_ptr<QIODevice> m_pBody;
    QTcpSocket *m_poSocket = nullptr;
    QByteArray m_baRequestHead;
    qint64 m_nHeadLeft = 0; // bytes of the request's head not yet written out
    qint64 m_nBodySize = 0;
    qint64 m_nBodyRead = 0; // taken from the device
    qint64 m_nBodySent = 0; // written out to the connection
    QByteArray m_baIn;
    qint64 m_nAnswerBytes = 0;
    qint64 m_nHeadBytes = 0; // of the answer's head, interim answers included
    bool m_bHeadDone = false;
    bool m_bChunked = false;
    qint64 m_nContentLeft = -1; // -1: until the service closes
    qint64 m_nChunkLeft = -1;   // -1: a chunk's size line comes next
    bool m_bTrailer = false;
    int m_nStatus = 0;
    QString m_strReason;
    QString m_strError;
    bool m_bFinished = false;
    bool m_bAwaitClose = false;
    // A second descriptor of the connection: it keeps the connection's state readable after
    // the socket closed its own on the service's close (-1: none).
    int m_nWatchFd = -1;
};
