#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QIODevice>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class CEdgeHttpPost;
class QTimer;

// Client of the local edge-connector service: every file or data block goes out as one
// HTTP POST whose JSON body carries the packed record (Base64) and the topic the service
// publishes it under. The helm file exchange also uses it to pack one file into its
// record, which needs nothing of the client's state.
class CEdgeConnector : public QObject
{
    Q_OBJECT

public:
    explicit CEdgeConnector(QObject *poParent = nullptr);
    ~CEdgeConnector() override;

    // The record of one file (name, folder, vessel "default", the bytes); empty bytes, with
    // a warning, when the encoding comes out empty. The file is not read.
    QByteArray makeDsxData(const QString &strFilePath, const QByteArray &baContent) const;
    // The record of one block posted to the service under the given vessel; a name written
    // as a path ("C:/..." or "//...") is split into file name and folder.
    QByteArray makeDsxData(const QString &strName, const QString &strVesselId,
                           const QByteArray &baContent) const;

    // The topic the service publishes a file of that name under; empty when its kind has
    // none. Only plans and copied parameters are filed under the vessel.
    static QString topicForFile(const QString &strName, const QString &strVesselId);
    // The request body: {"data": Base64 of the record, "properties": {"Topic": topic}}.
    static QByteArray makeEdgeBody(const QByteArray &baRecord, const QString &strTopic);

    // The process-wide numbering of tiffs and batch blocks (shared by every client).
    static int tiffSequence();
    static void setTiffSequence(int nSequence);
    static quint16 batchIndex();
    static QString lastErrorText();

    int errorCount() const { return m_nErrorCount; }
    bool hasError() const { return m_bHasError; }
    QHostAddress host() const { return m_oHost; }
    int hostPort() const { return m_nHostPort; }
    // The period after which a reply error stops blocking sends (10 s by default).
    void setErrorResetInterval(int nMs);
    // How long a request may go without progress before it is aborted as failed; requests
    // already open count it afresh from now.
    void setTransferTimeout(int nMs);
    // How long a request may take in all, however the service paces its bytes: the time given
    // plus its body's bytes at the lowest rate given, never more than the ceiling; for
    // requests from now on.
    void setRequestBound(int nMs, qint64 nMinBytesPerSecond,
                         qint64 nCeilingMs = kMaxRequestBoundMs);
    int requestsInFlight() const { return m_hashInFlight.size(); }
    // The bytes of the files and blocks of the requests open.
    qint64 bytesInFlight() const { return m_nBytesInFlight; }
    // True when a send of that many bytes now would be taken: no error window, room among the
    // requests in number and in bytes (a request of any size goes when none is open).
    bool canSend(qint64 nBytes = 0) const;

    // Told once, later from the event loop, whether the service confirmed the request: true
    // only for a 2xx answer without a transport error.
    using FnDone = std::function<void(bool bConfirmed)>;
    // As sendDataToNimbara; fnDone is called only when the result is true. With the traffic
    // killed nothing is sent and nothing is confirmed.
    bool sendDataToNimbara(QString strFileName, int nNumFiles, QString strVesselId,
                           QByteArray baData, qlonglong nSeek, FnDone fnDone);

    static constexpr int kDefaultPort = 1337;
    static constexpr int kErrorResetMs = 10000;
    // A file read whole for one request is never larger than this.
    static constexpr qint64 kMaxBlockBytes = qint64(128) * 1024 * 1024;
    static constexpr int kTransferTimeoutMs = 30000;
    // The whole time of a request: a service that sends or takes a byte now and then holds no
    // request longer than this, plus the time its body takes at the lowest rate.
    static constexpr int kRequestBoundMs = 120000;
    // Low enough for a ship's satellite uplink of 128 kbit/s, or a faster one shared by every
    // request open at once: a bound tighter than the link would fail a large archive each time
    // it is offered, and send it again without end.
    static constexpr qint64 kMinBytesPerSecond = 16 * 1024;
    // However large the body (a file sent as it is read may be larger than a block), no
    // request is held longer than this: a block of kMaxBlockBytes at the lowest rate fits.
    static constexpr qint64 kMaxRequestBoundMs = qint64(3) * 3600 * 1000;
    // Beyond this many unanswered requests, or this many bytes of their files, a send is
    // refused; the caller keeps its file.
    static constexpr int kMaxInFlight = 8;
    static constexpr qint64 kMaxBytesInFlight = qint64(64) * 1024 * 1024;
    // The service answers with a few bytes at most; a longer reply is an error, never kept.
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;

public Q_SLOTS:
    bool sendDataToNimbara(QString strFileName, int nNumFiles, QString strVesselId,
                           QByteArray baData, qlonglong nSeek)
    {
        return sendDataToNimbara(strFileName, nNumFiles, strVesselId, baData, nSeek, FnDone());
    }
    bool sendDataToNimbara(QString strFileName, int nNumFiles, QString strVesselId,
                           QByteArray baData)
    {
        return sendDataToNimbara(strFileName, nNumFiles, strVesselId, baData, 0);
    }
    // Posts the file from the offset to its end, read as the service takes it; fnDone as for
    // sendDataToNimbara.
    bool sendFile(const QString &strFilePath, const QString &strVesselId, qint64 nSeek,
                  FnDone fnDone);
    // Posts the file from the offset to its end; the data argument is not used.
    bool sendFileToNimbara(QString strFilePath, QString strVesselId, QByteArray baData,
                           qlonglong nSeek);
    bool sendFileToNimbara(QString strFilePath, QString strVesselId, QByteArray baData)
    {
        return sendFileToNimbara(strFilePath, strVesselId, baData, 0);
    }
    void setHost(QHostAddress oHost) { m_oHost = oHost; }
    void setHostPort(int nPort) { m_nHostPort = nPort; }
    void setEdgePath(QString strPath) { m_strEdgePath = strPath; }
    void setEdgeAttribute(QString strId, QString strValue) { m_mapAttributes[strId] = strValue; }
    void clearEdgeAttributes() { m_mapAttributes.clear(); }
    void setKillNetworkTraffic(bool bKill) { m_bKillNetworkTraffic = bKill; }
    bool getKillNetworkTraffic() { return m_bKillNetworkTraffic; }

    void managerFinished(CEdgeHttpPost *poPost);
    void uploadProgress(qlonglong nBytesSent, qlonglong nBytesTotal);
    void networkError(const QString &strErrorText);
    void resetHasError() { m_bHasError = false; }

Q_SIGNALS:
    void edgeTransferProgress(qlonglong nSent, qlonglong nTotal, QString strFileName);
    void edgeFileTransfered(QString strFileName, qlonglong nProgress);
    void edgeUploadFinished(QString strFileName);
    void edgeConnectorStatus(QString strStatus, int nCode);
    // A request was confirmed after one or more were not: the service answers again.
    void serviceAnswersAgain();

private:
    struct SInFlight {
        FnDone fnDone;
        QTimer *poTimeout = nullptr; // restarted on every sign of progress
        qint64 nBytes = 0;           // of the file or block
        QString strFailure;          // why the client aborted it, when it did
    };
    void updateEdgeStatus(bool bOk, const QString &strErrorText);
    bool post(const QString &strFileName, int nNumFiles, const QString &strVesselId,
              std::unique_ptr<QIODevice> pSource, qint64 nBytes, qint64 nSeek, FnDone fnDone);
    void watchRequest(CEdgeHttpPost *poPost, qint64 nBytes, FnDone fnDone);
    void failRequest(CEdgeHttpPost *poPost, const QString &strReason);
    bool isConfirmed(CEdgeHttpPost *poPost);

    QHostAddress m_oHost{QHostAddress::LocalHost};
    int m_nHostPort = kDefaultPort;
    QString m_strCollectorPath = QStringLiteral("api/Collector/Binary");
    QString m_strUploadPath = QStringLiteral("api/UploadWithReference");
    QString m_strEdgePath;
    QHash<QString, QString> m_mapAttributes{{QStringLiteral("MissionId"), QStringLiteral("111")}};
    qint16 m_nErrorCount = 0;
    bool m_bKillNetworkTraffic = false;
    bool m_bHasError = false;
    QTimer *m_poErrorResetTimer = nullptr;
    int m_nTransferTimeoutMs = kTransferTimeoutMs;
    int m_nRequestBoundMs = kRequestBoundMs;
    qint64 m_nRequestCeilingMs = kMaxRequestBoundMs;
    qint64 m_nMinBytesPerSecond = kMinBytesPerSecond;
    QHash<CEdgeHttpPost *, SInFlight> m_hashInFlight;
    qint64 m_nBytesInFlight = 0;
    bool m_bFailedSinceAnswer = false;
};
