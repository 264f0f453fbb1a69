#include "NimbaraConnector/EdgeConnector.h"

#include "NimbaraConnector/EdgeFileNames.h"

#include "VDSXRuntime/DSXData.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <utility>

namespace {
log4cplus::Logger edgeLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CEdgeConnector"));
}

// Shared by every client: the numbers a tiff and a batch block get run on across clients.
quint16 s_nBatchIndex = 0;
int s_nTiffSequence = 0;
QString s_strLastErrorText;

constexpr int kTiffSequences = 512;
const char *const kUploadedProperty = "vdsxUploaded";
constexpr qint16 kMaxErrorCount = 10;

// A drive letter and a slash, or two slashes: the only names split into folder and file.
bool isPathForm(const QString &strName)
{
    static const QRegularExpression kPathForm(QStringLiteral("([a-zA-Z]:[/]|[/]{2})"));
    return kPathForm.match(strName).hasMatch();
}

int lastSeparator(const QString &strName)
{
    return std::max(strName.lastIndexOf(QLatin1Char('/')), strName.lastIndexOf(QLatin1Char('\\')));
}

QString fileNamePart(const QString &strName) { return strName.mid(lastSeparator(strName) + 1); }

QString folderPart(const QString &strName)
{
    const int nSep = lastSeparator(strName);
    QString strFolder = nSep < 0 ? QString() : strName.left(nSep);
    return strFolder.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString leafOfKind(int nKind)
{
    switch (nKind) {
    case 1:
        return QStringLiteral("NUM_DISP_D");
    case 2:
        return QStringLiteral("NUM_DISP_H");
    case 3:
        return QStringLiteral("DSX_Status");
    case 5:
        return QStringLiteral("GuiConfig");
    case 7:
        return QStringLiteral("Position");
    case 9:
    case 10:
    case 11:
        return QStringLiteral("PING_DISP");
    case 13:
        return QStringLiteral("RT_Depth");
    case 14:
        return QStringLiteral("Terrain");
    case 15:
        return QStringLiteral("Terrain_Prop");
    case 16:
        return QStringLiteral("Terrain_Proj");
    case 18:
        return QStringLiteral("asvp");
    case 19:
        return QStringLiteral("XYZ7z");
    case 20:
        return QStringLiteral("shiptrack");
    case 23:
        return QStringLiteral("PU_Bcast");
    case 24:
        return QStringLiteral("PU_Status");
    case 25:
        return QStringLiteral("PU_Full");
    case 26:
        return QStringLiteral("PU_UpdXML");
    default:
        return QString();
    }
}
} // namespace

CEdgeConnector::CEdgeConnector(QObject *poParent)
    : QObject(poParent), m_poHttp(new QNetworkAccessManager(this)),
      m_poErrorResetTimer(new QTimer(this))
{
    // The service runs on this computer: never through a proxy the environment names.
    m_poHttp->setProxy(QNetworkProxy::NoProxy);
    connect(m_poHttp, &QNetworkAccessManager::finished, this, &CEdgeConnector::managerFinished,
            Qt::QueuedConnection);
    m_poErrorResetTimer->setInterval(kErrorResetMs);
    connect(m_poErrorResetTimer, &QTimer::timeout, this, &CEdgeConnector::resetHasError);
    m_poErrorResetTimer->start();
}

// Whoever waits on a request still open hears that it was not confirmed.
CEdgeConnector::~CEdgeConnector()
{
    const QHash<QNetworkReply *, SInFlight> hashOpen = std::exchange(m_hashInFlight, {});
    for (const SInFlight &oOpen : hashOpen) {
        if (oOpen.fnDone)
            oOpen.fnDone(false);
    }
}

int CEdgeConnector::tiffSequence() { return s_nTiffSequence; }

void CEdgeConnector::setTiffSequence(int nSequence)
{
    s_nTiffSequence = std::clamp(nSequence, 0, kTiffSequences - 1);
}

quint16 CEdgeConnector::batchIndex() { return s_nBatchIndex; }

QString CEdgeConnector::lastErrorText() { return s_strLastErrorText; }

void CEdgeConnector::setErrorResetInterval(int nMs) { m_poErrorResetTimer->start(nMs); }

void CEdgeConnector::setTransferTimeout(int nMs)
{
    m_nTransferTimeoutMs = nMs;
    for (const SInFlight &oOpen : qAsConst(m_hashInFlight))
        oOpen.poTimeout->start(nMs);
}

QByteArray CEdgeConnector::makeDsxData(const QString &strFilePath,
                                       const QByteArray &baContent) const
{
    const QByteArray baEncoded = CDSXData::packFile(strFilePath, baContent);
    if (baEncoded.isEmpty()) {
        qWarning() << "CEdgeConnector::makeDsxData(): Dsxdata is empty";
        return QByteArray();
    }
    return baEncoded;
}

QByteArray CEdgeConnector::makeDsxData(const QString &strName, const QString &strVesselId,
                                       const QByteArray &baContent) const
{
    CDSXData oRecord;
    oRecord.setVesselID(strVesselId);
    if (isPathForm(strName)) {
        oRecord.setMessageType(fileNamePart(strName));
        oRecord.setSourcePath(folderPart(strName));
    } else {
        oRecord.setMessageType(strName);
    }
    oRecord.setData(baContent);
    const QByteArray baEncoded = oRecord.serialize();
    if (baEncoded.isEmpty()) {
        qWarning() << "CEdgeConnector::makeDsxData(): Dsxdata is empty";
        return QByteArray();
    }
    return baEncoded;
}

QString CEdgeConnector::topicForFile(const QString &strName, const QString &strVesselId)
{
    const int nKind = classifyEdgeFileName(fileNamePart(strName));
    const auto fnVesselTopic = [&strVesselId](const char *pszLeaf) {
        const QString strLeaf = QString::fromLatin1(pszLeaf);
        return strVesselId.isEmpty() ? QStringLiteral("/DSXBinary/") + strLeaf
                                     : QStringLiteral("/%1/DSXBinary/%2").arg(strVesselId, strLeaf);
    };
    if (nKind == 12 || nKind == 17)
        return fnVesselTopic("DSX_REMOTE_CMD");
    if (nKind == 21)
        return fnVesselTopic("TAVRIX_REMOTE_CMD");
    const QString strLeaf = leafOfKind(nKind);
    if (strLeaf.isEmpty())
        return QString();
    qDebug() << "/DSXBinary/" + strLeaf;
    return QStringLiteral("/DSXBinary/") + strLeaf;
}

// Written out by hand in the JSON writer's indented form: a payload of tens of megabytes
// would otherwise pass through the JSON classes as UTF-16 text several times over.
QByteArray CEdgeConnector::makeEdgeBody(const QByteArray &baRecord, const QString &strTopic)
{
    const QByteArray baTopic = QJsonDocument(QJsonArray{strTopic}).toJson(QJsonDocument::Compact);
    const QByteArray baQuotedTopic = baTopic.mid(1, baTopic.size() - 2); // without [ and ]
    static const QByteArray kHead = QByteArrayLiteral("{\n    \"data\": \"");
    static const QByteArray kMiddle
        = QByteArrayLiteral("\",\n    \"properties\": {\n        \"Topic\": ");
    static const QByteArray kTail = QByteArrayLiteral("\n    }\n}\n");
    const int nBase64 = (baRecord.size() + 2) / 3 * 4;
    QByteArray baBody;
    baBody.reserve(kHead.size() + nBase64 + kMiddle.size() + baQuotedTopic.size() + kTail.size());
    baBody.append(kHead)
        .append(baRecord.toBase64())
        .append(kMiddle)
        .append(baQuotedTopic)
        .append(kTail);
    return baBody;
}

bool CEdgeConnector::sendDataToNimbara(QString strFileName, int nNumFiles, QString strVesselId,
                                       QByteArray baData, qlonglong nSeek, FnDone fnDone)
{
    if (m_bHasError)
        return false;
    if (m_bKillNetworkTraffic) {
        if (fnDone)
            QTimer::singleShot(0, this, [fnDone] { fnDone(false); });
        return true;
    }
    if (m_hashInFlight.size() >= kMaxInFlight) {
        LOG4CPLUS_DEBUG(edgeLogger(), ("Not sending " + strFileName + ": "
                                       + QString::number(kMaxInFlight) + " requests unanswered")
                                          .toStdString());
        return false;
    }
    QNetworkRequest oRequest(QUrl(QStringLiteral("HTTP://%1:%2/%3")
                                      .arg(m_oHost.toString())
                                      .arg(m_nHostPort)
                                      .arg(m_strCollectorPath)));
    oRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));

    const bool bTiff = strFileName.contains(QLatin1String(".tiff"));
    QString strName = strFileName;
    if (bTiff)
        strName = strFileName.left(strFileName.lastIndexOf(QLatin1Char('.')))
                  + QStringLiteral("_%1.tiff").arg(s_nTiffSequence);

    QString strRecordName = strName;
    if (nNumFiles >= 1) {
        ++s_nBatchIndex;
        strRecordName += QStringLiteral("@%1:%2").arg(s_nBatchIndex).arg(nNumFiles);
        LOG4CPLUS_INFO(edgeLogger(), ("Sending " + strRecordName).toStdString());
        if (s_nBatchIndex == nNumFiles)
            s_nBatchIndex = 0;
    } else {
        s_nBatchIndex = 0;
        LOG4CPLUS_DEBUG(edgeLogger(), ("Sending " + strRecordName).toStdString());
    }

    const QByteArray baRecord = makeDsxData(strRecordName, strVesselId, baData);
    if (baRecord.isEmpty())
        qWarning() << "CEdgeConnector::sendDataToNimbara(): Sending empty body";

    QString strTopic = topicForFile(strName, strVesselId);
    if (bTiff) {
        strTopic += QStringLiteral("/p%1").arg(s_nTiffSequence);
        s_nTiffSequence = (s_nTiffSequence + 1) % kTiffSequences;
    }

    QNetworkReply *poReply = m_poHttp->post(oRequest, makeEdgeBody(baRecord, strTopic));
    poReply->setObjectName(strName);
    connect(poReply, &QNetworkReply::uploadProgress, this, &CEdgeConnector::uploadProgress);
    connect(poReply, &QNetworkReply::errorOccurred, this, &CEdgeConnector::networkError);
    watchReply(poReply, std::move(fnDone));
    Q_EMIT edgeFileTransfered(strName, nSeek + baData.size());
    return true;
}

// A service that takes the request and never answers, or answers without end, must neither
// hold the request open nor fill the memory: no progress within the timeout, or a reply
// longer than any the service gives, aborts it as failed.
void CEdgeConnector::watchReply(QNetworkReply *poReply, FnDone fnDone)
{
    poReply->setReadBufferSize(kMaxReplyBytes);
    auto *poTimeout = new QTimer(poReply);
    poTimeout->setSingleShot(true);
    poTimeout->setInterval(m_nTransferTimeoutMs);
    connect(poTimeout, &QTimer::timeout, this, [this, poReply] {
        failReply(
            poReply,
            tr("No answer from the edge service within %1 s").arg(m_nTransferTimeoutMs / 1000.0));
    });
    const auto fnProgress = [poTimeout](qint64, qint64) { poTimeout->start(); };
    connect(poReply, &QNetworkReply::uploadProgress, poTimeout, fnProgress);
    connect(poReply, &QNetworkReply::downloadProgress, poTimeout, fnProgress);
    connect(poReply, &QNetworkReply::finished, poTimeout, &QTimer::stop);
    connect(poReply, &QNetworkReply::metaDataChanged, this,
            [this, poReply] { onReplyHeaders(poReply); });
    connect(poReply, &QNetworkReply::readyRead, this, [this, poReply] { onReplyData(poReply); });
    m_hashInFlight.insert(poReply, SInFlight{std::move(fnDone), poTimeout, 0, QString()});
    poTimeout->start();
}

void CEdgeConnector::onReplyHeaders(QNetworkReply *poReply)
{
    bool bKnown = false;
    const qint64 nLength
        = poReply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&bKnown);
    if (bKnown && nLength > kMaxReplyBytes)
        failReply(poReply, tr("The edge service's reply is too long (%1 bytes)").arg(nLength));
}

// The body says nothing the client uses: it is counted and dropped as it arrives.
void CEdgeConnector::onReplyData(QNetworkReply *poReply)
{
    const auto it = m_hashInFlight.find(poReply);
    if (it == m_hashInFlight.end())
        return;
    char aDiscard[4096];
    qint64 nRead = 0;
    while ((nRead = poReply->read(aDiscard, sizeof(aDiscard))) > 0)
        it->nReplyBytes += nRead;
    if (it->nReplyBytes > kMaxReplyBytes)
        failReply(poReply,
                  tr("The edge service's reply is too long (over %1 bytes)").arg(kMaxReplyBytes));
}

void CEdgeConnector::failReply(QNetworkReply *poReply, const QString &strReason)
{
    const auto it = m_hashInFlight.find(poReply);
    if (it == m_hashInFlight.end() || poReply->isFinished() || !it->strFailure.isEmpty())
        return;
    it->strFailure = strReason;
    LOG4CPLUS_WARN(edgeLogger(), (poReply->objectName() + ": " + strReason).toStdString());
    poReply->abort();
}

// Confirmed only by a 2xx answer without a transport error; an answer the network layer
// takes for no error (a redirect, say) is still a failure, reported as one.
bool CEdgeConnector::isConfirmed(QNetworkReply *poReply)
{
    if (poReply->error() != QNetworkReply::NoError)
        return false;
    const QVariant vStatus = poReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int nStatus = vStatus.toInt();
    if (nStatus >= 200 && nStatus < 300)
        return true;
    m_bHasError = true;
    updateEdgeStatus(
        false, tr("The edge service answered %1 %2")
                   .arg(vStatus.isValid() ? QString::number(nStatus) : QStringLiteral("nothing"))
                   .arg(poReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    return false;
}

bool CEdgeConnector::sendFileToNimbara(QString strFilePath, QString strVesselId, QByteArray,
                                       qlonglong nSeek)
{
    if (m_bHasError)
        return false;
    if (m_bKillNetworkTraffic)
        return true;
    auto *poFile = new QFile(strFilePath, this);
    const auto fnDone = [poFile](bool bResult) {
        poFile->close();
        poFile->deleteLater();
        return bResult;
    };
    if (nSeek >= poFile->size())
        return fnDone(false);
    if (!poFile->open(QIODevice::ReadOnly) || !poFile->isReadable()) {
        qDebug() << "CEdgeConnector::sendFileToNimbara - WARNING - unable to open file"
                 << poFile->errorString();
        return fnDone(false);
    }
    if (nSeek != 0 && !poFile->seek(nSeek)) {
        qDebug() << "CEdgeConnector::sendFileToNimbara - WARNING - could not seek in" << strFilePath
                 << nSeek << poFile->errorString();
        return fnDone(false);
    }
    // The service takes a whole block in one request; a block past this would not fit the
    // memory of the station, which encodes it twice over.
    if (poFile->size() - nSeek > kMaxBlockBytes) {
        LOG4CPLUS_WARN(edgeLogger(),
                       ("Not sending " + strFilePath + ": larger than 128 MiB").toStdString());
        return fnDone(false);
    }
    const QByteArray baData = poFile->readAll();
    return fnDone(sendDataToNimbara(strFilePath, 0, strVesselId, baData, 0));
}

void CEdgeConnector::updateEdgeStatus(bool bOk, const QString &strErrorText)
{
    m_nErrorCount = qint16(std::clamp<int>(m_nErrorCount + (bOk ? -1 : 1), 0, kMaxErrorCount));
    if (!strErrorText.isEmpty())
        s_strLastErrorText = strErrorText;
    if (m_nErrorCount == 0) {
        Q_EMIT edgeConnectorStatus(tr("Connected and sending data to Cloudvane."), 1);
        return;
    }
    const QString strText
        = tr("Cloudvane are experiencing some errors.\nLatest error.\n%1").arg(s_strLastErrorText);
    Q_EMIT edgeConnectorStatus(strText, m_nErrorCount < 5 ? 2 : 3);
}

void CEdgeConnector::networkError(QNetworkReply::NetworkError eCode)
{
    auto *poReply = qobject_cast<QNetworkReply *>(sender());
    if (!poReply)
        return;
    m_bHasError = true;
    // An abort of the client's own says why better than "Operation canceled".
    const QString strFailure = m_hashInFlight.value(poReply).strFailure;
    const QString strError = strFailure.isEmpty() ? poReply->errorString() : strFailure;
    qDebug() << "::networkError"
             << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(eCode) << strError;
    updateEdgeStatus(false, strError);
}

void CEdgeConnector::uploadProgress(qlonglong nBytesSent, qlonglong nBytesTotal)
{
    auto *poReply = qobject_cast<QNetworkReply *>(sender());
    if (nBytesTotal == 0 || !poReply)
        return;
    Q_EMIT edgeTransferProgress(nBytesSent, nBytesTotal, poReply->objectName());
    const qint64 nPercent = qint64(nBytesSent) * 100 / qint64(nBytesTotal);
    qDebug() << "CEdgeConnector::uploadProgress - INFO - file:" << poReply->objectName()
             << "sent:" << nBytesSent << "of total:" << nBytesTotal << "P:" << nPercent << "%";
    // Counted once the reply finishes without an error: a body the service took whole and
    // then refused (500, a dropped connection) is a failure, not a success and a failure.
    if (nPercent == 100)
        poReply->setProperty(kUploadedProperty, true);
}

void CEdgeConnector::managerFinished(QNetworkReply *poReply)
{
    if (!poReply)
        return;
    Q_EMIT edgeUploadFinished(poReply->objectName());
    onReplyData(poReply);
    const bool bConfirmed = isConfirmed(poReply);
    if (bConfirmed && poReply->property(kUploadedProperty).toBool())
        updateEdgeStatus(true, QString());
    const SInFlight oDone = m_hashInFlight.take(poReply);
    poReply->deleteLater();
    const bool bAgain = bConfirmed && std::exchange(m_bFailedSinceAnswer, false);
    m_bFailedSinceAnswer = m_bFailedSinceAnswer || !bConfirmed;
    if (oDone.fnDone)
        oDone.fnDone(bConfirmed);
    if (bAgain)
        Q_EMIT serviceAnswersAgain();
}
