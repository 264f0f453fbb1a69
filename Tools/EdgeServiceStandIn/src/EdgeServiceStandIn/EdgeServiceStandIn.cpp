/*
 * Plays a small HTTP/1.1 service on a QTcpServer, driven by Qt signals. Bytes from a socket gather
 * in its connection's buffer; once the head is whole the next script step is taken, and that step
 * decides how the body is read and what goes back. The request is then stored and signalled, its
 * envelope decoded if the body was read to its end. Per-connection state lives in a map keyed by
 * socket. The entry goes as soon as the socket disconnects, so handlers look it up afresh and
 * leave it alone after a call that may close the connection.
 */
#include "EdgeServiceStandIn/EdgeServiceStandIn.h"

#include <QCborMap>
#include <QCborValue>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <sys/ioctl.h>

QByteArray SEdgeRequest::payload() const
{
    return QByteArray::fromBase64(oRecord.value(QStringLiteral("Data")).toString().toLatin1());
}

QJsonObject SEdgeRequest::toJson() const
{
    // Caps the shown text only: bodySize, DataSize and the hash cover the whole content. The body
    // is cut by bytes before it is read as UTF-8, so a character lying across the cut is not shown
    // whole.
    constexpr int kBodyShown = 64 * 1024;
    QJsonObject oHeaders;
    for (auto it = mapHeaders.cbegin(); it != mapHeaders.cend(); ++it)
        oHeaders.insert(it.key(), it.value());
    QJsonObject oJson{{QStringLiteral("method"), strMethod},
                      {QStringLiteral("target"), strTarget},
                      {QStringLiteral("headers"), oHeaders},
                      {QStringLiteral("bodySize"), baBody.size()},
                      {QStringLiteral("answer"), strAnswer},
                      {QStringLiteral("body"), QString::fromUtf8(baBody.left(kBodyShown))}};
    if (bEnvelope) {
        QJsonObject oShown = oRecord;
        const QByteArray baPayload = payload();
        oShown.insert(QStringLiteral("Data"),
                      oRecord.value(QStringLiteral("Data")).toString().left(kBodyShown));
        oShown.insert(QStringLiteral("DataSize"), baPayload.size());
        oShown.insert(QStringLiteral("DataSha256"),
                      QString::fromLatin1(
                          QCryptographicHash::hash(baPayload, QCryptographicHash::Sha256).toHex()));
        oJson.insert(
            QStringLiteral("envelope"),
            QJsonObject{{QStringLiteral("Topic"), strTopic},
                        {QStringLiteral("members"), QJsonArray::fromStringList(lstBodyMembers)},
                        {QStringLiteral("record"), oShown}});
    }
    return oJson;
}

QString SEdgeScriptStep::answerText() const
{
    switch (eAction) {
    case EAction::Status:
        return QString::number(nValue);
    case EAction::Close:
        return QStringLiteral("close");
    case EAction::Silence:
        return QStringLiteral("200 after %1 ms").arg(nValue);
    case EAction::Hang:
        return QStringLiteral("hang");
    case EAction::Huge:
        return QStringLiteral("200 with %1 bytes").arg(nValue);
    case EAction::Slow:
        return QStringLiteral("200 read at %1 bytes/s").arg(nValue);
    case EAction::Chunked:
        return QStringLiteral("200 chunked without end");
    case EAction::Early:
        return QStringLiteral("200 at the head, body unread");
    case EAction::EarlyClose:
        return QStringLiteral("200 at the head, body unread, closed");
    }
    return QString();
}

// Peels off two layers: a JSON object whose "data" is Base64, and inside that a CBOR map. Topic
// and member names are filled in before the CBOR is checked, so they can be set although the
// result is false; bEnvelope turns true only when both layers fit.
bool decodeEdgeEnvelope(const QByteArray &baBody, SEdgeRequest &oRequest)
{
    const QJsonDocument oDoc = QJsonDocument::fromJson(baBody);
    if (!oDoc.isObject())
        return false;
    const QJsonObject oBody = oDoc.object();
    oRequest.lstBodyMembers = oBody.keys();
    oRequest.strTopic = oBody.value(QStringLiteral("properties"))
                            .toObject()
                            .value(QStringLiteral("Topic"))
                            .toString();
    const QByteArray baRecord
        = QByteArray::fromBase64(oBody.value(QStringLiteral("data")).toString().toLatin1());
    const QCborValue oCbor = QCborValue::fromCbor(baRecord);
    if (!oCbor.isMap())
        return false;
    const QCborMap oMap = oCbor.toMap();
    // toString() gives an empty string for a CBOR value that is no text, so a number or byte
    // string is recorded by name with empty text.
    for (auto it = oMap.cbegin(); it != oMap.cend(); ++it)
        oRequest.oRecord.insert(it.key().toString(), it.value().toString());
    oRequest.bEnvelope = true;
    return true;
}

CEdgeServiceStandIn::CEdgeServiceStandIn(QObject *poParent)
    : QObject(poParent), m_poServer(new QTcpServer(this))
{
    connect(m_poServer, &QTcpServer::newConnection, this, &CEdgeServiceStandIn::onNewConnection);
}

CEdgeServiceStandIn::~CEdgeServiceStandIn() = default;

bool CEdgeServiceStandIn::listen(const QHostAddress &oAddress, quint16 nPort)
{
    return m_poServer->listen(oAddress, nPort);
}

quint16 CEdgeServiceStandIn::port() const { return m_poServer->serverPort(); }

// Connections already accepted stay open and are still answered.
void CEdgeServiceStandIn::stopListening() { m_poServer->close(); }

// Splits each line into verb, value and count: "status 500 3" becomes nValue 500 and nCount 3.
// Blank lines and lines starting with # are passed over. Steps are appended as they are parsed, so
// those above a bad line remain in the script when the result is false.
bool CEdgeServiceStandIn::addScript(const QString &strScript)
{
    for (const QString &strLine : strScript.split(QLatin1Char('\n'))) {
        const QStringList lstWords
            = strLine.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (lstWords.isEmpty() || lstWords.first().startsWith(QLatin1Char('#')))
            continue;
        SEdgeScriptStep oStep;
        bool bOk = true;
        const QString &strVerb = lstWords.first();
        // Index of the count word: 2 after a verb with a value, 1 after a verb without one, as in
        // "close 2".
        int nCountAt = 2;
        if (strVerb == QLatin1String("status") && lstWords.size() >= 2) {
            oStep.nValue = lstWords.at(1).toInt(&bOk);
        } else if (strVerb == QLatin1String("silence") && lstWords.size() >= 2) {
            oStep.eAction = SEdgeScriptStep::EAction::Silence;
            oStep.nValue = lstWords.at(1).toInt(&bOk);
        } else if (strVerb == QLatin1String("huge") && lstWords.size() >= 2) {
            oStep.eAction = SEdgeScriptStep::EAction::Huge;
            oStep.nValue = lstWords.at(1).toLongLong(&bOk);
        } else if (strVerb == QLatin1String("slow") && lstWords.size() >= 2) {
            oStep.eAction = SEdgeScriptStep::EAction::Slow;
            oStep.nValue = lstWords.at(1).toLongLong(&bOk);
            bOk = bOk && oStep.nValue > 0;
        } else if (strVerb == QLatin1String("chunked")) {
            oStep.eAction = SEdgeScriptStep::EAction::Chunked;
            nCountAt = 1;
        } else if (strVerb == QLatin1String("early") || strVerb == QLatin1String("earlyclose")) {
            oStep.eAction = strVerb == QLatin1String("early")
                                ? SEdgeScriptStep::EAction::Early
                                : SEdgeScriptStep::EAction::EarlyClose;
            nCountAt = 1;
        } else if (strVerb == QLatin1String("close") || strVerb == QLatin1String("hang")) {
            oStep.eAction = strVerb == QLatin1String("close") ? SEdgeScriptStep::EAction::Close
                                                              : SEdgeScriptStep::EAction::Hang;
            nCountAt = 1;
        } else {
            return false;
        }
        if (bOk && lstWords.size() > nCountAt)
            oStep.nCount = lstWords.at(nCountAt).toInt(&bOk);
        // A count below 1 is refused because takeStep() hands a step out before counting it down,
        // so even 0 would apply once.
        if (!bOk || oStep.nCount < 1 || oStep.nValue < 0)
            return false;
        m_lstScript.append(oStep);
    }
    return true;
}

// Hands out a copy of the first step and counts the stored one down, dropping it at 0: "close 2"
// serves two calls and the third gets the next step. An empty script gives the default step,
// status 200.
SEdgeScriptStep CEdgeServiceStandIn::takeStep()
{
    if (m_lstScript.isEmpty())
        return SEdgeScriptStep{};
    SEdgeScriptStep oStep = m_lstScript.first();
    if (--m_lstScript.first().nCount <= 0)
        m_lstScript.removeFirst();
    return oStep;
}

void CEdgeServiceStandIn::onNewConnection()
{
    while (QTcpSocket *poSocket = m_poServer->nextPendingConnection()) {
        m_mapConnections.insert(poSocket, SConnection{});
        // Keeps Qt from pulling in a large body before the step is known; takeRequests() lifts the
        // limit for steps that want the body at full speed.
        poSocket->setReadBufferSize(kHeadReadBytes);
        connect(poSocket, &QTcpSocket::readyRead, this,
                [this, poSocket] { onReadyRead(poSocket); });
        // Each write that drains makes room for more of a huge or chunked body; after a short
        // answer it finds nothing left to send.
        connect(poSocket, &QTcpSocket::bytesWritten, this,
                [this, poSocket] { writeHuge(poSocket); });
        // The map entry goes at once, but the socket only from the event loop, since the signal
        // can come from inside a function still using it.
        connect(poSocket, &QTcpSocket::disconnected, this, [this, poSocket] {
            m_mapConnections.remove(poSocket);
            poSocket->deleteLater();
        });
    }
}

// False means the connection must end. True does not yet mean a complete head: nBodyLength stays
// -1 until the blank line has come, and is 0 or more afterwards. A complete head is removed from
// the buffer, which then starts at the body.
bool CEdgeServiceStandIn::readHeader(SConnection &oConn)
{
    const int nEnd = oConn.baBuffer.indexOf("\r\n\r\n");
    if (nEnd < 0)
        return oConn.baBuffer.size() <= kMaxHeaderBytes;
    const QList<QByteArray> lstLines = oConn.baBuffer.left(nEnd).split('\n');
    oConn.baBuffer.remove(0, nEnd + 4);
    const QList<QByteArray> lstRequestLine = lstLines.first().trimmed().split(' ');
    if (lstRequestLine.size() != 3)
        return false;
    oConn.oRequest = SEdgeRequest{};
    oConn.oRequest.strMethod = QString::fromLatin1(lstRequestLine.at(0));
    oConn.oRequest.strTarget = QString::fromLatin1(lstRequestLine.at(1));
    oConn.nBodyLength = 0;
    for (int i = 1; i < lstLines.size(); ++i) {
        const int nColon = lstLines.at(i).indexOf(':');
        if (nColon <= 0)
            return false;
        const QString strName = QString::fromLatin1(lstLines.at(i).left(nColon)).toLower();
        const QString strValue = QString::fromLatin1(lstLines.at(i).mid(nColon + 1).trimmed());
        oConn.oRequest.mapHeaders.insert(strName, strValue);
    }
    bool bOk = true;
    if (oConn.oRequest.mapHeaders.contains(QStringLiteral("content-length")))
        oConn.nBodyLength
            = oConn.oRequest.mapHeaders.value(QStringLiteral("content-length")).toLongLong(&bOk);
    // The upper bound also keeps the length within int, which finishRequest() casts it to.
    return bOk && oConn.nBodyLength >= 0 && oConn.nBodyLength <= kMaxBodyBytes;
}

void CEdgeServiceStandIn::onReadyRead(QTcpSocket *poSocket)
{
    auto it = m_mapConnections.find(poSocket);
    // A slow connection is read by its timer and a deaf one not at all; reading here would defeat
    // either step.
    if (it == m_mapConnections.end() || it->poSlow || it->bDeaf)
        return;
    it->baBuffer.append(poSocket->readAll());
    takeRequests(poSocket);
}

// Takes every whole request the buffer holds; false once the connection is gone or slow.
bool CEdgeServiceStandIn::takeRequests(QTcpSocket *poSocket)
{
    // Loops because one read can bring several requests. The entry is looked up each round, as
    // finishing a request may have removed it.
    while (true) {
        auto it = m_mapConnections.find(poSocket);
        if (it == m_mapConnections.end())
            return false;
        if (it->nBodyLength < 0) {
            if (!readHeader(*it)) {
                poSocket->abort();
                return false;
            }
            if (it->nBodyLength < 0)
                return true;
            // Taken once per request, just as its head becomes whole; later calls for the same
            // body find nBodyLength set and skip this block.
            it->oStep = takeStep();
            if (it->oStep.eAction == SEdgeScriptStep::EAction::Slow && !it->poSlow) {
                startSlow(poSocket, *it);
                return false;
            }
            if (it->oStep.eAction == SEdgeScriptStep::EAction::Early
                || it->oStep.eAction == SEdgeScriptStep::EAction::EarlyClose) {
                answerEarly(poSocket, *it);
                return false;
            }
            poSocket->setReadBufferSize(0);
        }
        if (it->baBuffer.size() < it->nBodyLength)
            return true;
        finishRequest(poSocket, *it);
        // An ordinary answer has begun to close the connection by now, which ends the loop. After
        // a hang or a pending silence the socket is still connected, and further requests in the
        // buffer are taken.
        if (poSocket->state() != QAbstractSocket::ConnectedState)
            return false;
    }
}

// The socket takes no more than a tick's worth from the system, so the client's writes back
// up as they would against a service that reads slowly. The system's receive buffer stays as
// it is: one smaller than a segment on the loopback stalls the connection for good.
namespace {
// At 16000 bytes a second a tick takes 16000 * 50 / 1000 = 800 bytes. Below 20 bytes a second the
// division gives 0 and the floor of one byte a tick applies.
constexpr int kSlowTickMs = 50;

// The bytes a slow reader takes each tick at its rate (bytes a second).
qint64 slowPerTick(qint64 nRate) { return std::max<qint64>(1, nRate * kSlowTickMs / 1000); }
} // namespace

void CEdgeServiceStandIn::startSlow(QTcpSocket *poSocket, SConnection &oConn)
{
    poSocket->setReadBufferSize(slowPerTick(oConn.oStep.nValue));
    // Owned by the socket, so it dies with it. While poSlow is set, onReadyRead() stays out and
    // writeHuge() does not close.
    oConn.poSlow = new QTimer(poSocket);
    oConn.poSlow->setInterval(kSlowTickMs);
    connect(oConn.poSlow, &QTimer::timeout, this, [this, poSocket] { readSlow(poSocket); });
    oConn.poSlow->start();
}

void CEdgeServiceStandIn::readSlow(QTcpSocket *poSocket)
{
    auto it = m_mapConnections.find(poSocket);
    if (it == m_mapConnections.end())
        return;
    // Body bytes that came with the head count too. With 1000 of 3000 there already and 16000
    // bytes a second, the ticks ask for 800, 800 and 400; with nothing left to read, the first
    // tick finishes the request.
    const qint64 nWant
        = std::min(slowPerTick(it->oStep.nValue), it->nBodyLength - it->baBuffer.size());
    if (nWant > 0)
        it->baBuffer.append(poSocket->read(nWant));
    if (it->baBuffer.size() < it->nBodyLength)
        return;
    // Cleared before finishRequest(), because writeHuge() will not close the connection while
    // poSlow is set. The timer is deleted later since this runs inside its own signal.
    it->poSlow->stop();
    it->poSlow->deleteLater();
    it->poSlow = nullptr;
    finishRequest(poSocket, *it);
}

// The answer goes once the system holds the whole request, or holds no more of it than a tick
// before; what came of the body is recorded, the rest stays where the system put it.
void CEdgeServiceStandIn::answerEarly(QTcpSocket *poSocket, SConnection &oConn)
{
    // Also stops writeHuge() from closing after the answer: with Early the connection stays open
    // on this side.
    oConn.bDeaf = true;
    auto *poTick = new QTimer(poSocket);
    poTick->setInterval(kEarlyTickMs);
    connect(poTick, &QTimer::timeout, this, [this, poSocket, poTick] {
        auto it = m_mapConnections.find(poSocket);
        if (it == m_mapConnections.end())
            return;
        int nQueued = 0;
        ::ioctl(int(poSocket->socketDescriptor()), FIONREAD, &nQueued);
        const qint64 nHeld = it->baBuffer.size() + poSocket->bytesAvailable() + nQueued;
        // Waits as long as the held amount grows and falls short of the body. For a body of
        // 1000000 bytes, ticks seeing 200000, 500000 and 500000 lead to the answer on the third.
        if (nHeld < it->nBodyLength && nHeld > it->nEarlyHeld) {
            it->nEarlyHeld = nHeld;
            return;
        }
        poTick->stop();
        // Copied out before anything is written, as is bClose below, since closing may remove the
        // map entry.
        SEdgeRequest oRequest = it->oRequest;
        oRequest.baBody = it->baBuffer;
        oRequest.strAnswer = it->oStep.answerText();
        const bool bClose = it->oStep.eAction == SEdgeScriptStep::EAction::EarlyClose;
        poSocket->write(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
        poSocket->flush();
        if (bClose)
            poSocket->disconnectFromHost();
        if (m_bKeepRequests)
            m_lstRequests.append(oRequest);
        // The envelope is not decoded on this path, so bEnvelope is false and the topic empty.
        Q_EMIT requestReceived(oRequest);
    });
    poTick->start();
}

void CEdgeServiceStandIn::finishRequest(QTcpSocket *poSocket, SConnection &oConn)
{
    SEdgeRequest oRequest = oConn.oRequest;
    oRequest.baBody = oConn.baBuffer.left(int(oConn.nBodyLength));
    oConn.baBuffer.remove(0, int(oConn.nBodyLength));
    // Reset before answer(): writeHuge() closes the connection only while no request is half read,
    // and the next head needs the -1.
    oConn.nBodyLength = -1;
    oRequest.strAnswer = oConn.oStep.answerText();
    // Answered before the body is taken apart, as a service that queues what it got: a body
    // of megabytes takes a while to decode. The connection may be gone after the answer.
    answer(poSocket, oConn, oConn.oStep);
    decodeEdgeEnvelope(oRequest.baBody, oRequest);
    if (m_bKeepRequests)
        m_lstRequests.append(oRequest);
    Q_EMIT requestReceived(oRequest);
}

void CEdgeServiceStandIn::answer(QTcpSocket *poSocket, SConnection &oConn,
                                 const SEdgeScriptStep &oStep)
{
    using EAction = SEdgeScriptStep::EAction;
    if (oStep.eAction == EAction::Close) {
        poSocket->abort();
        return;
    }
    if (oStep.eAction == EAction::Hang)
        return;
    const bool bHuge = oStep.eAction == EAction::Huge;
    const bool bChunked = oStep.eAction == EAction::Chunked;
    const int nStatus = oStep.eAction == EAction::Status ? int(oStep.nValue) : 200;
    const QByteArray baAnswer
        = QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(nStatus)
          + (nStatus == 200 ? " OK" : " Scripted")
          + (bChunked ? QByteArrayLiteral("\r\nTransfer-Encoding: chunked")
                      : "\r\nContent-Length: " + QByteArray::number(bHuge ? oStep.nValue : 0))
          + "\r\n\r\n";
    if (oStep.eAction == EAction::Silence) {
        // The client may leave during the wait and the socket be deleted, which empties the guard.
        // The timer closes the connection itself, as writeHuge() leaves Silence alone.
        QPointer<QTcpSocket> poGuard(poSocket);
        QTimer::singleShot(int(oStep.nValue), this, [poGuard, baAnswer] {
            if (poGuard) {
                poGuard->write(baAnswer);
                poGuard->disconnectFromHost();
            }
        });
        return;
    }
    // Set before writeHuge(), which takes 0 for a finished answer and closes the connection.
    oConn.nHugeLeft = bHuge ? oStep.nValue : bChunked ? -1 : 0;
    poSocket->write(baAnswer);
    writeHuge(poSocket);
    poSocket->flush();
}

// A few chunks ahead of the client at most: the body is never held whole.
void CEdgeServiceStandIn::writeHuge(QTcpSocket *poSocket)
{
    // Runs from answer() and again on each bytesWritten, adding pieces while fewer than 4 * 65536
    // = 262144 bytes wait in the socket.
    constexpr qint64 kChunk = 64 * 1024;
    const auto it = m_mapConnections.find(poSocket);
    if (it == m_mapConnections.end())
        return;
    static const QByteArray kZeros(int(kChunk), '\0');
    // One chunk ready framed: the size in hex, 65536 being 10000, then the zeros and a line end.
    // No chunk of size 0 is sent, so the client sees no end.
    static const QByteArray kEndlessChunk
        = QByteArray::number(kChunk, 16) + "\r\n" + kZeros + "\r\n";
    while (it->nHugeLeft < 0 && poSocket->bytesToWrite() < 4 * kChunk
           && poSocket->state() == QAbstractSocket::ConnectedState)
        poSocket->write(kEndlessChunk);
    while (it->nHugeLeft > 0 && poSocket->bytesToWrite() < 4 * kChunk
           && poSocket->state() == QAbstractSocket::ConnectedState) {
        // The last piece is the remainder: 100000 bytes go out as 65536 and 34464.
        const qint64 n = std::min(kChunk, it->nHugeLeft);
        poSocket->write(kZeros.constData(), n);
        it->nHugeLeft -= n;
    }
    // The whole answer is out (the rest of it goes before the close): the exchange is over.
    if (it->nHugeLeft == 0 && it->nBodyLength < 0 && !it->bDeaf && !it->poSlow
        && it->oStep.eAction != SEdgeScriptStep::EAction::Hang
        && it->oStep.eAction != SEdgeScriptStep::EAction::Silence
        && poSocket->state() == QAbstractSocket::ConnectedState)
        poSocket->disconnectFromHost();
}
