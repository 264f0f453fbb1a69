/*
 * Sends data and files to the edge service as HTTP posts and judges their answers.
 * sendDataToNimbara and sendFile both end in post, which names the record, picks its topic, wraps
 * the source in a CEdgeBodyDevice and starts the request. watchRequest enters it in m_hashInFlight
 * under two timers, and managerFinished takes it out again, updates the error count and calls the
 * waiting fnDone. While m_bHasError is set, new requests are refused. Tiff and batch numbers and
 * the last error text are shared by all clients.
 */
#include "NimbaraConnector/EdgeConnector.h"

#include "Platform/RegularFile.h"

#include "NimbaraConnector/EdgeBodyDevice.h"
#include "NimbaraConnector/EdgeFileNames.h"
#include "NimbaraConnector/EdgeHttpPost.h"

#include "VDSXRuntime/DSXData.h"
#include "VDSXRuntime/NetworkLog.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QBuffer>
#include <QRegularExpression>
#include <QTimer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace {
log4cplus::Logger edgeLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CEdgeConnector"));
}

// The lines every request would make (its topic, progress, failure): a few of each kind a
// minute and their count, never one per file, which would bury the window's debug pane and the
// log under thousands of archives.
CNetworkLog &requestLog()
{
    // Made with new and never deleted, so the log can still be used while other static objects are
    // being destroyed at exit.
    static CNetworkLog &s_oLog = *new CNetworkLog("CEdgeConnector");
    return s_oLog;
}

// Shared by every client: the numbers a tiff and a batch block get run on across clients.
quint16 s_nBatchIndex = 0;
int s_nTiffSequence = 0;
QString s_strLastErrorText;

// Tiff numbers run from 0 to 511 and then start again at 0.
constexpr int kTiffSequences = 512;
const char *const kPercentProperty = "vdsxPercent";
// The cap limits how long a bad spell lasts: after any number of failures, ten confirmed requests
// bring the count back to 0.
constexpr qint16 kMaxErrorCount = 10;

// A drive letter and a slash, or two slashes: the only names split into folder and file.
bool isPathForm(const QString &strName)
{
    // The pattern is not anchored, so it matches anywhere in the name. "C:/data/a.txt" and
    // "//host/a.txt" match; "data/a.txt" and a drive followed by a backslash do not.
    static const QRegularExpression kPathForm(QStringLiteral("([a-zA-Z]:[/]|[/]{2})"));
    return kPathForm.match(strName).hasMatch();
}

int lastSeparator(const QString &strName)
{
    // Gives -1 without a separator, which fileNamePart turns into position 0 and so into the whole
    // name.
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
    // Kinds not listed here give an empty leaf, which topicForFile passes on as an empty topic.
    // Kinds 12, 17 and 21 are settled there before this is asked.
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
    : QObject(poParent), m_poErrorResetTimer(new QTimer(this))
{
    // The timer repeats for the life of the client, whether or not an error occurred.
    m_poErrorResetTimer->setInterval(kErrorResetMs);
    connect(m_poErrorResetTimer, &QTimer::timeout, this, &CEdgeConnector::resetHasError);
    m_poErrorResetTimer->start();
}

// Whoever waits on a request still open hears that it was not confirmed.
CEdgeConnector::~CEdgeConnector()
{
    // The table is emptied before the callbacks run, so one that reaches back into the client
    // cannot change the table being walked.
    const QHash<CEdgeHttpPost *, SInFlight> hashOpen = std::exchange(m_hashInFlight, {});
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
    // Open requests get the new time as well, counted from now. Starting the timer of a request
    // that already finished has no effect, since failRequest ignores it.
    m_nTransferTimeoutMs = nMs;
    for (const SInFlight &oOpen : qAsConst(m_hashInFlight))
        oOpen.poTimeout->start(nMs);
}

void CEdgeConnector::setRequestBound(int nMs, qint64 nMinBytesPerSecond, qint64 nCeilingMs)
{
    // The rate is kept at 1 or more because watchRequest divides by it, and the ceiling never lies
    // below the base. Requests already open keep the bound they started with.
    m_nRequestBoundMs = nMs;
    m_nMinBytesPerSecond = std::max<qint64>(1, nMinBytesPerSecond);
    m_nRequestCeilingMs = std::max<qint64>(nMs, nCeilingMs);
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
    // "C:/data/a.txt" is stored as type "a.txt" with source path "C:/data"; a name that is not in
    // path form becomes the type unsplit.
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
    // Only command files carry the vessel in their topic: kind 12 for vessel V1 gives
    // "/V1/DSXBinary/DSX_REMOTE_CMD", or "/DSXBinary/DSX_REMOTE_CMD" when the vessel is empty.
    // Kind 3 gives "/DSXBinary/DSX_Status" for every vessel.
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
    return QStringLiteral("/DSXBinary/") + strLeaf;
}

namespace {
// The envelope in the JSON writer's indented form, around the record's Base64.
const QByteArray kEnvelopeHead = QByteArrayLiteral("{\n    \"data\": \"");

QByteArray envelopeTail(const QString &strTopic)
{
    // The topic goes through the JSON writer as a one-element array to have its quotes and escapes
    // made; cutting the first and last byte leaves just the quoted string.
    const QByteArray baTopic = QJsonDocument(QJsonArray{strTopic}).toJson(QJsonDocument::Compact);
    const QByteArray baQuotedTopic = baTopic.mid(1, baTopic.size() - 2); // without [ and ]
    return QByteArrayLiteral("\",\n    \"properties\": {\n        \"Topic\": ") + baQuotedTopic
           + QByteArrayLiteral("\n    }\n}\n");
}
} // namespace

// Written out by hand: a payload of tens of megabytes would otherwise pass through the JSON
// classes as UTF-16 text several times over.
QByteArray CEdgeConnector::makeEdgeBody(const QByteArray &baRecord, const QString &strTopic)
{
    // Base64 holds no character that JSON would escape, so the record's text can go between the
    // quotes as it is. The head and tail are the ones post uses, so both ways build the same
    // envelope.
    const QByteArray baTail = envelopeTail(strTopic);
    QByteArray baBody;
    baBody.reserve(kEnvelopeHead.size() + CEdgeBodyDevice::base64Size(baRecord.size())
                   + baTail.size());
    baBody.append(kEnvelopeHead).append(baRecord.toBase64()).append(baTail);
    return baBody;
}

bool CEdgeConnector::sendDataToNimbara(QString strFileName, int nNumFiles, QString strVesselId,
                                       QByteArray baData, qlonglong nSeek, FnDone fnDone)
{
    // The buffer keeps its own reference to the bytes, because the body is read after this call
    // has returned.
    auto pSource = std::make_unique<QBuffer>();
    pSource->setData(baData);
    pSource->open(QIODevice::ReadOnly);
    return post(strFileName, nNumFiles, strVesselId, std::move(pSource), baData.size(), nSeek,
                std::move(fnDone));
}

bool CEdgeConnector::post(const QString &strFileName, int nNumFiles, const QString &strVesselId,
                          std::unique_ptr<QIODevice> pSource, qint64 nBytes, qint64 nSeek,
                          FnDone fnDone)
{
    // False means the request was not taken and fnDone will not be called, so the caller still has
    // the data to deal with. The refusals come before any numbering, so a refused block uses up no
    // batch or tiff number.
    if (m_bHasError)
        return false;
    // With traffic off the request counts as taken, but fnDone hears false. It is called from the
    // event loop, as for a real request, and not from within post.
    if (m_bKillNetworkTraffic) {
        if (fnDone)
            QTimer::singleShot(0, this, [fnDone] { fnDone(false); });
        return true;
    }
    if (!canSend(nBytes)) {
        LOG4CPLUS_DEBUG(edgeLogger(),
                        QStringLiteral("Not sending %1: %2 requests of %3 bytes unanswered")
                            .arg(strFileName)
                            .arg(m_hashInFlight.size())
                            .arg(m_nBytesInFlight)
                            .toStdString());
        return false;
    }
    // The tiff number goes into both name and topic: with number 7, "a.tiff" is sent as "a_7.tiff"
    // on a topic ending in "/p7". The counter therefore moves on only after the topic is made.
    const bool bTiff = strFileName.contains(QLatin1String(".tiff"));
    QString strName = strFileName;
    if (bTiff)
        strName = strFileName.left(strFileName.lastIndexOf(QLatin1Char('.')))
                  + QStringLiteral("_%1.tiff").arg(s_nTiffSequence);

    QString strRecordName = strName;
    // Blocks of a batch of three are named "@1:3", "@2:3" and "@3:3", after which the index
    // returns to 0. A request outside a batch also resets it, so a batch's blocks must follow each
    // other without other sends between them, from any client.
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

    // The record is serialized without data to serve as a frame; the body device fills in the
    // payload while sending. The batch suffix goes into the record only, as the topic is chosen
    // from the name without it.
    const QByteArray baEmptyRecord = makeDsxData(strRecordName, strVesselId, QByteArray());
    QString strTopic = topicForFile(strName, strVesselId);
    if (!strTopic.isEmpty())
        requestLog().write(CNetworkLog::Debug, QStringLiteral("requests"), QStringLiteral("topic"),
                           strTopic);
    if (bTiff) {
        strTopic += QStringLiteral("/p%1").arg(s_nTiffSequence);
        s_nTiffSequence = (s_nTiffSequence + 1) % kTiffSequences;
    }
    std::unique_ptr<QIODevice> pBody = CEdgeBodyDevice::make(
        baEmptyRecord, std::move(pSource), nBytes, kEnvelopeHead, envelopeTail(strTopic));
    if (!pBody) {
        qWarning() << "CEdgeConnector::sendDataToNimbara(): Sending empty body";
        pBody = std::make_unique<QBuffer>();
        pBody->open(QIODevice::ReadOnly);
    }

    auto *poPost = new CEdgeHttpPost(std::move(pBody), strName, this);
    connect(poPost, &CEdgeHttpPost::uploadProgress, this, &CEdgeConnector::uploadProgress);
    connect(poPost, &CEdgeHttpPost::failed, this, &CEdgeConnector::networkError);
    // Queued, so that managerFinished runs after the post has returned from its own signal and may
    // then be released and have its callback run.
    connect(
        poPost, &CEdgeHttpPost::finished, this, [this, poPost] { managerFinished(poPost); },
        Qt::QueuedConnection);
    // The request is entered and its timers run before it starts, so that nothing it signals can
    // come before its entry exists.
    watchRequest(poPost, nBytes, std::move(fnDone));
    poPost->post(m_oHost, quint16(m_nHostPort), m_strCollectorPath,
                 QByteArrayLiteral("application/json"));
    // Tells that the request was started, not that it was confirmed; the outcome comes through
    // fnDone.
    Q_EMIT edgeFileTransfered(strName, nSeek + nBytes);
    return true;
}

bool CEdgeConnector::canSend(qint64 nBytes) const
{
    // A refusal holds for the moment only: the same request can go once others have finished. If
    // the bound were 100 bytes with 80 open, 20 more would go and 21 would wait.
    if (m_bHasError || m_hashInFlight.size() >= kMaxInFlight)
        return false;
    // One request of any size goes alone; more only while their files stay within the bound.
    return m_hashInFlight.isEmpty() || m_nBytesInFlight + nBytes <= kMaxBytesInFlight;
}

// A service that takes the request and never answers, or answers without end, must neither
// hold the request open nor fill the memory: no progress within the timeout (the service
// neither made room for more of the body nor sent anything) aborts it as failed, and so does
// the request's whole bound, which a service that trickles its answer or takes the body a
// few bytes at a time reaches however often it shows progress.
void CEdgeConnector::watchRequest(CEdgeHttpPost *poPost, qint64 nBytes, FnDone fnDone)
{
    // The bound grows with the body. With a base of 60000 ms and 50000 bytes per second, a body of
    // 1000000 bytes gets 60000 + 20000 = 80000 ms, unless the ceiling is lower.
    const qint64 nBoundMs = std::min(
        m_nRequestCeilingMs, m_nRequestBoundMs + poPost->bodySize() * 1000 / m_nMinBytesPerSecond);
    auto *poBound = new QTimer(poPost);
    poBound->setSingleShot(true);
    connect(poBound, &QTimer::timeout, this, [this, poPost, nBoundMs] {
        failRequest(poPost, tr("The edge service did not finish the request within %1 s, the "
                               "bound for its %2 bytes")
                                .arg(nBoundMs / 1000.0)
                                .arg(poPost->bodySize()));
    });
    // This stops the timer at once, while managerFinished comes later through the queue; otherwise
    // the bound could still run out in between.
    connect(poPost, &CEdgeHttpPost::finished, poBound, &QTimer::stop);
    // QTimer takes an int, so a longer bound is cut to the largest one, about 24 days.
    poBound->start(int(std::min<qint64>(nBoundMs, std::numeric_limits<int>::max())));

    auto *poTimeout = new QTimer(poPost);
    poTimeout->setSingleShot(true);
    poTimeout->setInterval(m_nTransferTimeoutMs);
    connect(poTimeout, &QTimer::timeout, this, [this, poPost] {
        const double dSeconds = m_nTransferTimeoutMs / 1000.0;
        failRequest(poPost, poPost->awaitsClose()
                                ? tr("The edge service answered but kept the connection open "
                                     "%1 s: not taken as a confirmation")
                                      .arg(dSeconds)
                                : tr("No answer from the edge service within %1 s").arg(dSeconds));
    });
    // Starting a running timer begins its interval anew, so the timeout measures the silence since
    // the last progress and not the age of the request.
    const auto fnProgress = [poTimeout] { poTimeout->start(); };
    connect(poPost, &CEdgeHttpPost::uploadProgress, poTimeout, fnProgress);
    connect(poPost, &CEdgeHttpPost::answerProgress, poTimeout, fnProgress);
    connect(poPost, &CEdgeHttpPost::finished, poTimeout, &QTimer::stop);
    // The bytes counted are those of the payload, not of the larger encoded body; managerFinished
    // subtracts the same stored number.
    m_hashInFlight.insert(poPost, SInFlight{std::move(fnDone), poTimeout, nBytes, QString()});
    m_nBytesInFlight += nBytes;
    poTimeout->start();
}

void CEdgeConnector::failRequest(CEdgeHttpPost *poPost, const QString &strReason)
{
    // Only the first reason counts. It is stored before the abort, so if the other timer runs out
    // as well, its call finds the reason and returns.
    const auto it = m_hashInFlight.find(poPost);
    if (it == m_hashInFlight.end() || poPost->isFinished() || !it->strFailure.isEmpty())
        return;
    it->strFailure = strReason;
    requestLog().write(CNetworkLog::Warn, QStringLiteral("requests"), QStringLiteral("failed"),
                       poPost->objectName() + ": " + strReason);
    poPost->abort(strReason);
}

// Confirmed only by a 2xx answer to the whole body; anything else (no answer, a redirect, an
// answer before the service took all of the body) is a failure, reported as one.
bool CEdgeConnector::isConfirmed(CEdgeHttpPost *poPost)
{
    // Errors the post reports through its failed signal are counted by networkError; counting here
    // too would make two failures of one request.
    if (!poPost->errorText().isEmpty())
        return false;
    const int nStatus = poPost->status();
    const bool bWhole = poPost->bodySent() >= poPost->bodySize();
    // A 204 after the whole body confirms; a 302 does not, nor does a 200 that came after half of
    // it.
    if (nStatus >= 200 && nStatus < 300 && bWhole)
        return true;
    m_bHasError = true;
    updateEdgeStatus(
        false,
        !bWhole ? tr("The edge service answered %1 before it took the whole "
                     "file")
                      .arg(nStatus)
                : tr("The edge service answered %1 %2").arg(nStatus).arg(poPost->reasonPhrase()));
    return false;
}

bool CEdgeConnector::sendFileToNimbara(QString strFilePath, QString strVesselId, QByteArray,
                                       qlonglong nSeek)
{
    return sendFile(strFilePath, strVesselId, nSeek, FnDone());
}

bool CEdgeConnector::sendFile(const QString &strFilePath, const QString &strVesselId, qint64 nSeek,
                              FnDone fnDone)
{
    if (m_bHasError)
        return false;
    // With traffic off the file is not opened at all. The null source is allowed here because post
    // returns before it would use it.
    if (m_bKillNetworkTraffic)
        return post(strFilePath, 0, strVesselId, nullptr, 0, nSeek, std::move(fnDone));
    auto pFile = std::make_unique<QFile>(strFilePath);
    // Nothing is left to send from this position. An empty or missing file has size 0 and ends
    // here too, even with nSeek 0.
    if (nSeek >= pFile->size())
        return false;
    if (!CRegularFile::open(*pFile, -1) || !pFile->isReadable()) {
        qDebug() << "CEdgeConnector::sendFileToNimbara - WARNING - unable to open file"
                 << pFile->errorString();
        return false;
    }
    if (nSeek != 0 && !pFile->seek(nSeek)) {
        qDebug() << "CEdgeConnector::sendFileToNimbara - WARNING - could not seek in" << strFilePath
                 << nSeek << pFile->errorString();
        return false;
    }
    // The service takes a whole block in one request and holds it whole.
    const qint64 nBytes = pFile->size() - nSeek;
    // The length is what remains behind the position: 1000 bytes read from 400 on give 600. It is
    // fixed here, so bytes appended while sending are not sent, and a file that shrinks makes the
    // body fail. A block of exactly the limit still goes.
    if (nBytes > kMaxBlockBytes) {
        LOG4CPLUS_WARN(edgeLogger(),
                       ("Not sending " + strFilePath + ": larger than 128 MiB").toStdString());
        return false;
    }
    // The file is read as the service takes it, never held whole.
    return post(strFilePath, 0, strVesselId, std::move(pFile), nBytes, 0, std::move(fnDone));
}

void CEdgeConnector::updateEdgeStatus(bool bOk, const QString &strErrorText)
{
    // Failures add one and confirmed requests take one away, between 0 and 10. Code 1 is sent at
    // 0, code 2 from 1 to 4 and code 3 from 5 on; after five failures one confirmation gives code
    // 2, and four more give code 1.
    m_nErrorCount = qint16(std::clamp<int>(m_nErrorCount + (bOk ? -1 : 1), 0, kMaxErrorCount));
    // An empty text keeps the last error, which the status goes on quoting while the count is
    // still falling.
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

void CEdgeConnector::networkError(const QString &strErrorText)
{
    // The request is known only through sender(), so this works as a slot of the post's signal;
    // called directly, it does nothing.
    auto *poPost = qobject_cast<CEdgeHttpPost *>(sender());
    if (!poPost)
        return;
    // From here on post, sendFile and canSend refuse until the flag is cleared.
    m_bHasError = true;
    requestLog().write(CNetworkLog::Debug, QStringLiteral("requests"), QStringLiteral("error"),
                       "::networkError " + poPost->objectName() + ' ' + strErrorText);
    updateEdgeStatus(false, strErrorText);
}

void CEdgeConnector::uploadProgress(qlonglong nBytesSent, qlonglong nBytesTotal)
{
    // A total of 0 would divide by zero below, and it has no progress to show.
    auto *poPost = qobject_cast<CEdgeHttpPost *>(sender());
    if (nBytesTotal == 0 || !poPost)
        return;
    Q_EMIT edgeTransferProgress(nBytesSent, nBytesTotal, poPost->objectName());
    // Rounded down, so 999 of 1000 bytes is 99. The percent last logged is kept on the post
    // itself; it reads as 0 when not yet set, so 0 percent is not logged. The signal above goes
    // out at every step all the same.
    const qint64 nPercent = qint64(nBytesSent) * 100 / qint64(nBytesTotal);
    // Every percent at most once: a slow service makes many small steps.
    if (nPercent == poPost->property(kPercentProperty).toLongLong())
        return;
    poPost->setProperty(kPercentProperty, nPercent);
    requestLog().write(CNetworkLog::Debug, QStringLiteral("requests"), QStringLiteral("progress"),
                       QStringLiteral("CEdgeConnector::uploadProgress - INFO - file: %1 sent: %2 "
                                      "of total: %3 P: %4 %")
                           .arg(poPost->objectName(), QString::number(nBytesSent),
                                QString::number(nBytesTotal), QString::number(nPercent)));
}

// A body the service took whole and then refused (500, a dropped connection) is a failure,
// not a success and a failure: only a confirmed request lowers the error count.
void CEdgeConnector::managerFinished(CEdgeHttpPost *poPost)
{
    // The pointer is looked up before it is used, so a call for a request no longer in the table
    // ends here without touching the object.
    const auto it = m_hashInFlight.find(poPost);
    if (!poPost || it == m_hashInFlight.end())
        return;
    // Sent for failed requests as well; it tells that the request is over, not how it ended.
    Q_EMIT edgeUploadFinished(poPost->objectName());
    const bool bConfirmed = isConfirmed(poPost);
    if (bConfirmed)
        updateEdgeStatus(true, QString());
    // The entry and its bytes are released before fnDone runs, so that a callback which sends the
    // next file finds the place free.
    const SInFlight oDone = m_hashInFlight.take(poPost);
    m_nBytesInFlight -= oDone.nBytes;
    poPost->deleteLater();
    // Marks the first confirmation after one or more failures: failure, failure, success, success
    // gives one serviceAnswersAgain, at the first success. The flag is cleared only by a confirmed
    // request.
    const bool bAgain = bConfirmed && std::exchange(m_bFailedSinceAnswer, false);
    m_bFailedSinceAnswer = m_bFailedSinceAnswer || !bConfirmed;
    if (oDone.fnDone)
        oDone.fnDone(bConfirmed);
    // Comes after fnDone, so the request's own waiter has its result before others are told that
    // the service answers.
    if (bAgain)
        Q_EMIT serviceAnswersAgain();
}
