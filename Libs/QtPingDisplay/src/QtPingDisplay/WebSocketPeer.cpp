/*
 * Turns the bytes of one TCP socket into WebSocket messages and back. onReadyRead() gathers input
 * in m_baInput, readHandshake() consumes the HTTP request at its front, then readFrames() cuts
 * whole frames that takeFrame() joins into messages and emits. m_eState goes only forward, from
 * Handshake over Open and Closing to Closed, and nearly every method checks it first, since a
 * signal's receiver may close the peer in the middle of a call. One single-shot timer bounds
 * whatever the page has to finish, the other finds pages that have gone quiet.
 */
#include "QtPingDisplay/WebSocketPeer.h"

#include <QCryptographicHash>
#include <QList>
#include <QTcpSocket>
#include <QTextCodec>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

#include <sys/ioctl.h>

#include "VDSXRuntime/NetworkLog.h"

namespace {

// The frame header: two bytes, then the extended length, then the mask key of a masked frame.
namespace frame {
// The first three are masks of a frame's first byte, the next two of its second. A first byte of
// 0x81 is thus a final text frame, 0x89 a final ping.
constexpr uchar kFinal = 0x80;
constexpr uchar kReserved = 0x70;
constexpr uchar kOpcode = 0x0f;
constexpr uchar kMasked = 0x80;
constexpr uchar kLength = 0x7f;
// These two values of the length field are no lengths: they say that 2 or 8 bytes of length
// follow. Lengths up to 125 stand in the field itself.
constexpr int kLength16 = 126;
constexpr int kLength64 = 127;
constexpr int kMaskBytes = 4;
constexpr int kMaxControlPayload = 125;

constexpr int kContinuation = 0x0;
constexpr int kText = 0x1;
constexpr int kBinary = 0x2;
constexpr int kClose = 0x8;
constexpr int kPing = 0x9;
constexpr int kPong = 0xa;
} // namespace frame

// Fixed by the WebSocket protocol: hashed together with the page's key, it proves that the answer
// comes from a WebSocket server.
const QByteArray kAcceptGuid = QByteArrayLiteral("258EAFA5-E914-47DA-95CA-C5AB0DC85B11");

// Bit 3 parts close, ping and pong (0x8 to 0xa) from the data opcodes 0x0 to 0x2.
bool isControl(int nOpcode) { return (nOpcode & 0x8) != 0; }

bool isKnown(int nOpcode)
{
    return nOpcode == frame::kContinuation || nOpcode == frame::kText || nOpcode == frame::kBinary
           || nOpcode == frame::kClose || nOpcode == frame::kPing || nOpcode == frame::kPong;
}

// A comma-separated header value holds the token, compared without case.
bool hasToken(const QByteArray &baValue, const char *pszToken)
{
    for (const QByteArray &baPart : baValue.split(','))
        if (baPart.trimmed().toLower() == pszToken)
            return true;
    return false;
}

// A code a page may close with: 1004-1006 and 1015 only ever stand for a close that carried
// none, and 1016-2999 are not given out.
bool isCloseCodeAllowed(quint16 nCode)
{
    return (nCode >= 1000 && nCode <= 1003) || (nCode >= 1007 && nCode <= 1014)
           || (nCode >= 3000 && nCode <= 4999);
}

// A page's key is 16 bytes in base64, nothing else: the decoder alone would skip stray bytes.
bool isNonce(const QByteArray &baKey)
{
    // 16 bytes make 24 base64 characters, padding included, so the length test also bars a key in
    // unpadded form.
    const QByteArray::FromBase64Result oDecoded
        = QByteArray::fromBase64Encoding(baKey, QByteArray::AbortOnBase64DecodingErrors);
    return baKey.size() == 24 && oDecoded && oDecoded.decoded.size() == 16;
}

bool isUtf8(const QByteArray &baText)
{
    // MIB 106 is UTF-8. remainingChars catches a text that ends in the middle of a character,
    // which invalidChars alone would not count. Empty text passes.
    QTextCodec::ConverterState oState;
    QTextCodec::codecForMib(106)->toUnicode(baText.constData(), baText.size(), &oState);
    return oState.invalidChars == 0 && oState.remainingChars == 0;
}

// The same host whether it came over IPv4 or as an IPv4 address mapped into IPv6.
QHostAddress asHost(const QHostAddress &oAddress)
{
    bool bIpv4 = false;
    const quint32 nIpv4 = oAddress.toIPv4Address(&bIpv4);
    return bIpv4 ? QHostAddress(nIpv4) : oAddress;
}

} // namespace

QHostAddress CWebSocketPeer::hostOf(const QAbstractSocket &oSocket)
{
    return asHost(oSocket.peerAddress());
}

// Another host cannot take the station's address: its connection would need the answers
// the station sends to itself.
bool CWebSocketPeer::isFromOwnHost(const QAbstractSocket &oSocket)
{
    return hostOf(oSocket) == asHost(oSocket.localAddress());
}

CWebSocketPeer::CWebSocketPeer(QTcpSocket *poSocket, qint64 nMaxMessageBytes, int nTimeoutMs,
                               CNetworkLog &oLog, QObject *poParent)
    : QObject(poParent), m_poSocket(poSocket), m_poDeadline(new QTimer(this)),
      m_poIdle(new QTimer(this)), m_oLog(oLog), m_oHost(hostOf(*poSocket)),
      m_bOwnHost(isFromOwnHost(*poSocket)), m_nMaxMessageBytes(nMaxMessageBytes),
      m_nTimeoutMs(nTimeoutMs)
{
    // From here the socket lives and dies with the peer; the constructor has already read its
    // addresses, so the pointer must not be null.
    m_poSocket->setParent(this);
    connect(m_poSocket, &QTcpSocket::readyRead, this, &CWebSocketPeer::onReadyRead);
    connect(m_poSocket, &QTcpSocket::disconnected, this, &CWebSocketPeer::onSocketDisconnected);
    m_poDeadline->setSingleShot(true);
    connect(m_poDeadline, &QTimer::timeout, this, &CWebSocketPeer::onDeadline);
    // The first wait is for the handshake; readHandshake() stops it once the request is accepted.
    m_poDeadline->start(m_nTimeoutMs);
    m_poIdle->setSingleShot(true);
    connect(m_poIdle, &QTimer::timeout, this, &CWebSocketPeer::onIdle);
    // Bytes may have come with the connection.
    if (m_poSocket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &CWebSocketPeer::onReadyRead);
}

// The socket is a child and is deleted only later, by QObject's destructor; its signals are cut
// first so that none reaches a peer that is half gone.
CWebSocketPeer::~CWebSocketPeer() { m_poSocket->disconnect(this); }

QHostAddress CWebSocketPeer::peerAddress() const { return m_poSocket->peerAddress(); }

quint16 CWebSocketPeer::peerPort() const { return m_poSocket->peerPort(); }

qint64 CWebSocketPeer::bytesToWrite() const { return m_poSocket->bytesToWrite(); }

qint64 CWebSocketPeer::heldBytes() const
{
    // Sums both directions: the socket's own two buffers, the input not yet cut into frames, and
    // the fragments joined so far.
    return m_poSocket->bytesToWrite() + m_poSocket->bytesAvailable() + m_baInput.size()
           + m_baMessage.size();
}

QString CWebSocketPeer::peerName() const
{
    return peerAddress().toString() + QLatin1Char(':') + QString::number(peerPort());
}

void CWebSocketPeer::warn(const char *pszKind, const QString &strLine)
{
    m_oLog.write(CNetworkLog::Warn, QLatin1String(kLogSource), QLatin1String(pszKind),
                 QStringLiteral("websocket from ") + peerName() + strLine);
}

// One timer serves three waits, and the state tells which of them ran out. The line is logged
// before abort(), as peerName() asks the socket for an address it forgets once disconnected.
void CWebSocketPeer::onDeadline()
{
    switch (m_eState) {
    case EState::Handshake:
        warn("late handshake", QStringLiteral(" sent no handshake in time; dropped"));
        break;
    case EState::Open:
        warn("unfinished frame", QStringLiteral(" did not finish its frame in time; dropped"));
        break;
    case EState::Closing:
    case EState::Closed:
        warn("close not taken", QStringLiteral(" did not take its close in time; dropped"));
        break;
    }
    abort();
}

void CWebSocketPeer::heard()
{
    // Also reached after a batch of frames that ended in a close, where the idle timer must not
    // start again.
    if (m_eState != EState::Open) {
        m_poIdle->stop();
        return;
    }
    m_nQuietPings = 0;
    // The idle time is cut into one interval more than there are pings: 90000 ms with 2 pings
    // gives 30000 ms, so pings go out after 30 and 60 s and the close after 90 s. At least 1 ms,
    // so that a tiny idle time does not give a zero interval.
    m_poIdle->start(std::max(1, m_nIdleMs / (kIdlePings + 1)));
}

// A quiet page is pinged; one that answers none of the pings has not read them either.
void CWebSocketPeer::onIdle()
{
    if (m_eState != EState::Open)
        return;
    // The count goes back to zero in heard() with any frame, so reaching the limit means that a
    // full interval has passed since the last ping too.
    if (m_nQuietPings >= kIdlePings) {
        warn("idle", QStringLiteral(" sent nothing, not even the answer to a ping, for %1 s; "
                                    "closed")
                         .arg(m_nIdleMs / 1000.0));
        close(kCloseGoingAway);
        return;
    }
    ++m_nQuietPings;
    sendFrame(frame::kPing, QByteArray());
    // Starts again with the interval heard() set.
    m_poIdle->start();
}

void CWebSocketPeer::sendTextMessage(const QString &strText)
{
    // Text for a page that is not open is dropped without a word.
    if (m_eState == EState::Open)
        sendFrame(frame::kText, strText.toUtf8());
}

void CWebSocketPeer::close(ECloseCode eCode)
{
    if (m_eState == EState::Open) {
        QByteArray baCode(2, '\0');
        // The code goes out in network byte order: 1001 becomes the bytes 0x03 0xe9.
        qToBigEndian<quint16>(eCode, reinterpret_cast<uchar *>(baCode.data()));
        sendFrame(frame::kClose, baCode);
        // Out now: a connection closed as its owner goes is deleted right after.
        m_poSocket->flush();
    }
    // A page still in its handshake gets no close frame, as it does not speak the frame protocol
    // yet; its connection is just closed.
    if (m_eState != EState::Closed)
        closeConnection();
}

void CWebSocketPeer::closeConnection()
{
    // Set before the disconnect, which may finish at once and run onSocketDisconnected(). The
    // state is then Closed, and the test below keeps the deadline from starting for a connection
    // already gone.
    m_eState = EState::Closing;
    // The server closes the connection first, once the close has gone out.
    m_poSocket->disconnectFromHost();
    if (m_eState == EState::Closing)
        m_poDeadline->start(m_nTimeoutMs);
}

void CWebSocketPeer::abort()
{
    if (m_eState == EState::Closed)
        return;
    m_eState = EState::Closing;
    m_poSocket->abort();
    // Called directly so that the end is reported even if the socket emitted nothing; if it did,
    // m_bGone keeps this second call silent.
    onSocketDisconnected();
}

void CWebSocketPeer::onSocketDisconnected()
{
    m_eState = EState::Closed;
    m_poDeadline->stop();
    m_poIdle->stop();
    if (m_bGone)
        return;
    // Set before the signal, so that a receiver calling back into the peer cannot cause a second
    // one.
    m_bGone = true;
    Q_EMIT disconnected();
}

void CWebSocketPeer::onReadyRead()
{
    if (m_eState == EState::Closed)
        return;
    if (m_eState == EState::Closing) {
        // Nothing more is read from a page whose connection is closing.
        m_poSocket->readAll();
        return;
    }
    m_baInput += m_poSocket->readAll();
    // False stands for a request still incomplete as well as for one refused. After a good one,
    // bytes that came behind it are read as frames right away.
    if (m_eState == EState::Handshake && !readHandshake())
        return;
    readFrames();
}

void CWebSocketPeer::readPending()
{
    if (m_eState != EState::Handshake)
        return;
    if (m_poSocket->bytesAvailable() > 0) {
        onReadyRead();
        return;
    }
    // Asked only when bytes wait: a wait that finds none would count as the socket's error.
    int nWaiting = 0;
    // The socket's own count covers only what Qt has already read, so the system is asked for what
    // still waits in the kernel.
    if (::ioctl(int(m_poSocket->socketDescriptor()), FIONREAD, &nWaiting) == 0 && nWaiting > 0)
        m_poSocket->waitForReadyRead(0); // its readyRead reads them
}

QByteArray CWebSocketPeer::requestLineTarget() const
{
    if (m_eState != EState::Handshake)
        return m_baTarget;
    const int nEnd = m_baInput.indexOf('\n');
    if (nEnd < 0)
        return QByteArray();
    // Only looks at the input and takes nothing from it: "GET /?a=b HTTP/1.1" splits into three
    // parts, the middle one being the target.
    const QList<QByteArray> lstRequest = m_baInput.left(nEnd).trimmed().split(' ');
    return lstRequest.size() == 3 ? lstRequest.at(1) : QByteArray();
}

// Bytes that complete no frame do not restart a running deadline, so a page sending one frame byte
// by byte still has to finish it within the timeout.
void CWebSocketPeer::watchUnfinished(bool bTookFrame)
{
    if (m_eState != EState::Open)
        return;
    if (m_baInput.isEmpty() && m_baMessage.isEmpty())
        m_poDeadline->stop();
    else if (bTookFrame || !m_poDeadline->isActive())
        m_poDeadline->start(m_nTimeoutMs);
}

// Returns true only when the page is open afterwards. An incomplete request stays in m_baInput and
// is searched again with the next bytes.
bool CWebSocketPeer::readHandshake()
{
    const int nEnd = m_baInput.indexOf("\r\n\r\n");
    // Whether the request is whole or still coming.
    if ((nEnd < 0 ? m_baInput.size() : nEnd) > kMaxRequestBytes) {
        refuseHandshake("431 Request Header Fields Too Large");
        return false;
    }
    if (nEnd < 0)
        return false;
    const QList<QByteArray> lstLines = m_baInput.left(nEnd).split('\n');
    // Cuts the request and its four closing bytes; what is left belongs to the first frames.
    m_baInput.remove(0, nEnd + 4);
    const QList<QByteArray> lstRequest = lstLines.value(0).trimmed().split(' ');
    QByteArray baUpgrade;
    QByteArray baConnection;
    QByteArray baKey;
    QByteArray baVersion;
    // Lines are split at the line feed, and trimmed() removes the carriage return. Lines without a
    // name before the colon are skipped, and of a repeated header the last one counts.
    for (int i = 1; i < lstLines.size(); ++i) {
        const int nColon = lstLines.at(i).indexOf(':');
        if (nColon <= 0)
            continue;
        const QByteArray baName = lstLines.at(i).left(nColon).trimmed().toLower();
        const QByteArray baValue = lstLines.at(i).mid(nColon + 1).trimmed();
        if (baName == "upgrade")
            baUpgrade = baValue;
        else if (baName == "connection")
            baConnection = baValue;
        else if (baName == "sec-websocket-key")
            baKey = baValue;
        else if (baName == "sec-websocket-version")
            baVersion = baValue;
    }
    // Upgrade and Connection may be lists, so "keep-alive, Upgrade" passes.
    if (lstRequest.size() != 3 || lstRequest.at(0) != "GET"
        || !lstRequest.at(2).startsWith("HTTP/1.1") || !hasToken(baUpgrade, "websocket")
        || !hasToken(baConnection, "upgrade") || !isNonce(baKey)) {
        refuseHandshake("400 Bad Request");
        return false;
    }
    // Tested apart from the rest because its answer has to name the version that is spoken.
    if (baVersion != "13") {
        refuseHandshake("426 Upgrade Required", "Sec-WebSocket-Version: 13\r\n");
        return false;
    }
    // Set before the admission is asked: the request is already cut from m_baInput, so the
    // callback finds the target through requestTarget().
    m_baTarget = lstRequest.at(1);
    if (m_fnAdmit && !m_fnAdmit(*this)) {
        refuseHandshake("503 Service Unavailable");
        return false;
    }
    const QByteArray baAccept
        = QCryptographicHash::hash(baKey + kAcceptGuid, QCryptographicHash::Sha1).toBase64();
    m_poSocket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Accept: "
                      + baAccept + "\r\n\r\n");
    m_poDeadline->stop();
    // Has to come before heard(), which starts the idle timer only for an open page, and before
    // opened(), whose receivers may send at once.
    m_eState = EState::Open;
    heard();
    Q_EMIT opened();
    // A receiver of opened() may have closed the page; its frames are then not read.
    return m_eState == EState::Open;
}

void CWebSocketPeer::refuse(const QByteArray &baStatus)
{
    if (m_eState == EState::Handshake)
        refuseHandshake(baStatus);
}

void CWebSocketPeer::refuseHandshake(const QByteArray &baStatus, const QByteArray &baExtraHeader)
{
    warn("handshake refused",
         QStringLiteral(": handshake refused, ") + QString::fromLatin1(baStatus));
    // The empty body is declared so that the client knows the answer is complete.
    // closeConnection() lets it go out before the connection ends.
    m_poSocket->write("HTTP/1.1 " + baStatus + "\r\n" + baExtraHeader
                      + "Content-Length: 0\r\nConnection: close\r\n\r\n");
    closeConnection();
}

bool CWebSocketPeer::readFrames()
{
    // The frames taken are cut off once: a page's run of small frames costs no copy of the
    // rest of the input for each.
    int nAt = 0;
    const bool bOpen = readFramesFrom(nAt);
    // After fail() the input is already empty, and this removes nothing.
    m_baInput.remove(0, nAt);
    if (nAt > 0)
        heard();
    watchUnfinished(nAt > 0);
    return bOpen;
}

bool CWebSocketPeer::readFramesFrom(int &nAt)
{
    // True means that the rest of a frame is still to come, false that the connection is no longer
    // open. An incomplete frame leaves nAt at its start, so it is parsed again from its header
    // next time.
    while (m_eState == EState::Open) {
        const auto *pHeader = reinterpret_cast<const uchar *>(m_baInput.constData()) + nAt;
        const int nAvailable = m_baInput.size() - nAt;
        if (nAvailable < 2)
            return true;
        const bool bFinal = (pHeader[0] & frame::kFinal) != 0;
        const int nOpcode = pHeader[0] & frame::kOpcode;
        // The handshake answer agrees to no extension, so no reserved bit can have a meaning here.
        if ((pHeader[0] & frame::kReserved) != 0 || !isKnown(nOpcode)) {
            fail(kCloseProtocolError, "reserved bits or opcode");
            return false;
        }
        if ((pHeader[1] & frame::kMasked) == 0) {
            fail(kCloseProtocolError, "unmasked frame");
            return false;
        }
        const int nShort = pHeader[1] & frame::kLength;
        // The length markers 126 and 127 fail this test too, so a control frame never has an
        // extended length.
        if (isControl(nOpcode) && (!bFinal || nShort > frame::kMaxControlPayload)) {
            fail(kCloseProtocolError, "fragmented or long control frame");
            return false;
        }
        int nHeader = 2;
        // Kept unsigned in 64 bits: a huge length sent by the page stays huge and fails the cap
        // instead of turning negative. The cap is tested on the length alone first, so that the
        // sum with the fragments cannot wrap.
        quint64 nLength = quint64(nShort);
        if (nShort == frame::kLength16) {
            nHeader += 2;
            if (nAvailable < nHeader)
                return true;
            nLength = qFromBigEndian<quint16>(pHeader + 2);
        } else if (nShort == frame::kLength64) {
            nHeader += 8;
            if (nAvailable < nHeader)
                return true;
            nLength = qFromBigEndian<quint64>(pHeader + 2);
        }
        // Checked before the payload comes: a page cannot make the station buffer a message
        // it would refuse.
        if (nLength > quint64(m_nMaxMessageBytes)
            || quint64(m_baMessage.size()) + nLength > quint64(m_nMaxMessageBytes)) {
            fail(kCloseTooBig, "message over the size cap");
            return false;
        }
        // A 5-byte text takes 2 + 4 + 5 = 11 bytes, one of 300 bytes 4 + 4 + 300 = 308.
        const int nFrame = nHeader + frame::kMaskBytes + int(nLength);
        if (nAvailable < nFrame)
            return true;
        const uchar *pMask = pHeader + nHeader;
        // A copy, so unmasking leaves m_baInput as it came. The four key bytes repeat from the
        // payload's start.
        QByteArray baPayload = m_baInput.mid(nAt + nHeader + frame::kMaskBytes, int(nLength));
        for (int i = 0; i < baPayload.size(); ++i)
            baPayload[i] = char(uchar(baPayload[i]) ^ pMask[i % frame::kMaskBytes]);
        // Moved on before the frame is handled, so that a frame which ends the connection counts
        // as taken as well.
        nAt += nFrame;
        if (!takeFrame(nOpcode, bFinal, baPayload))
            return false;
    }
    return false;
}

// Control frames return from inside the switch without touching the message being joined, so a
// ping may come between two fragments. Data frames go on below it, where a final one delivers the
// message.
bool CWebSocketPeer::takeFrame(int nOpcode, bool bFinal, QByteArray &baPayload)
{
    switch (nOpcode) {
    case frame::kPing:
        sendFrame(frame::kPong, baPayload);
        return true;
    case frame::kPong:
        return true;
    case frame::kClose: {
        // A close carries either nothing or at least the two bytes of its code. With nothing, the
        // reason tested below is empty and passes.
        if (baPayload.size() == 1) {
            fail(kCloseProtocolError, "close frame of one byte");
            return false;
        }
        if (baPayload.size() >= 2
            && !isCloseCodeAllowed(qFromBigEndian<quint16>(baPayload.constData()))) {
            fail(kCloseProtocolError, "close code not allowed");
            return false;
        }
        if (!isUtf8(baPayload.mid(2))) {
            fail(kCloseBadData, "close reason that is not UTF-8");
            return false;
        }
        // The page's close is answered with its code, and the connection closed.
        sendFrame(frame::kClose, baPayload.left(2));
        closeConnection();
        return false;
    }
    case frame::kContinuation:
        // Zero means that no message is under way; it cannot clash with a real one, as a message
        // starts only with text or binary.
        if (m_nMessageOpcode == 0) {
            fail(kCloseProtocolError, "continuation of no message");
            return false;
        }
        m_baMessage += baPayload;
        break;
    default:
        if (m_nMessageOpcode != 0) {
            fail(kCloseProtocolError, "new message inside a fragmented one");
            return false;
        }
        m_nMessageOpcode = nOpcode;
        m_baMessage = baPayload;
        break;
    }
    // The message stays open for its next fragment.
    if (!bFinal)
        return true;
    // The message is moved out and the state reset before the signal, so the peer is ready for a
    // new message whatever the receiver does.
    const QByteArray baMessage = m_baMessage;
    const int nMessageOpcode = m_nMessageOpcode;
    m_baMessage.clear();
    m_nMessageOpcode = 0;
    if (nMessageOpcode == frame::kBinary) {
        Q_EMIT binaryMessageReceived(baMessage);
        return m_eState == EState::Open;
    }
    // Tested on the joined text, since a character may be split between two fragments.
    if (!isUtf8(baMessage)) {
        fail(kCloseBadData, "text that is not UTF-8");
        return false;
    }
    Q_EMIT textMessageReceived(QString::fromUtf8(baMessage));
    // The receiver may have closed the page, and the frames behind this one must then stay unread.
    return m_eState == EState::Open;
}

// Sends everything as one final, unmasked frame: only the page's side has to mask.
void CWebSocketPeer::sendFrame(int nOpcode, const QByteArray &baPayload)
{
    QByteArray baFrame;
    // The longest header is 2 bytes plus 8 of extended length.
    baFrame.reserve(baPayload.size() + 10);
    baFrame += char(frame::kFinal | nOpcode);
    const quint64 nLength = quint64(baPayload.size());
    // The shortest form that fits is used: 300 goes out as 126 followed by 0x01 0x2c.
    if (nLength < frame::kLength16) {
        baFrame += char(nLength);
    } else if (nLength <= 0xffff) {
        baFrame += char(frame::kLength16);
        uchar aLength[2];
        qToBigEndian<quint16>(quint16(nLength), aLength);
        baFrame.append(reinterpret_cast<const char *>(aLength), 2);
    } else {
        baFrame += char(frame::kLength64);
        uchar aLength[8];
        qToBigEndian<quint64>(nLength, aLength);
        baFrame.append(reinterpret_cast<const char *>(aLength), 8);
    }
    baFrame += baPayload;
    m_poSocket->write(baFrame);
}

void CWebSocketPeer::fail(ECloseCode eCode, const char *pszReason)
{
    warn("protocol", QStringLiteral(" broke the protocol (%1); closed with %2")
                         .arg(QLatin1String(pszReason))
                         .arg(int(eCode)));
    // What came behind the faulty frame is dropped, as frame borders can no longer be relied on.
    m_baInput.clear();
    close(eCode);
}
