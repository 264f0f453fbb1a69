// Bytes as a page sends them to the station's WebSocket end, over a loopback connection: the
// first byte's low bit puts a valid opening handshake before the rest (the frames then reach
// the frame reader), else the rest is the handshake itself. Whatever comes, the connection
// ends once the page has sent everything and shut its side; what the station sent back is an
// answer to the handshake followed by frames of its own: unmasked, final, no reserved bits,
// a known opcode, the length they say, nothing after a close, a close empty or with a code of
// the protocol's; no message handed on is over the size cap.
#include "QtPingDisplay/WebSocketPeer.h"
#include "VDSXRuntime/NetworkLog.h"

#include "LoopbackServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include <sys/socket.h>

extern "C" const bool g_bVdsxFuzzFastUnwind = true;

namespace {

constexpr qint64 kMaxMessageBytes = 64 * 1024;
using fuzzloopback::kBoundMs;

const QByteArray kHandshake = QByteArrayLiteral(
    "GET /feed HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");

bool isCloseCode(quint16 nCode)
{
    return (nCode >= 1000 && nCode <= 1003) || (nCode >= 1007 && nCode <= 1014)
           || (nCode >= 3000 && nCode <= 4999);
}

// What the station sent: the handshake's answer, then (after a 101) whole frames.
void checkAnswer(const QByteArray &baAnswer, bool bValidHandshake)
{
    const int nHead = baAnswer.indexOf("\r\n\r\n");
    if (baAnswer.isEmpty())
        return;
    if (!baAnswer.startsWith("HTTP/1.1 ") || nHead < 0)
        std::abort();
    const bool bSwitched = baAnswer.startsWith("HTTP/1.1 101 ");
    if (bValidHandshake && !bSwitched)
        std::abort();
    int nAt = nHead + 4;
    if (!bSwitched) {
        if (nAt != baAnswer.size())
            std::abort();
        return;
    }
    const auto *p = reinterpret_cast<const uchar *>(baAnswer.constData());
    bool bClosed = false;
    while (nAt < baAnswer.size()) {
        if (bClosed || baAnswer.size() - nAt < 2)
            std::abort();
        const uchar nFirst = p[nAt];
        const uchar nSecond = p[nAt + 1];
        const int nOpcode = nFirst & 0x0f;
        if ((nFirst & 0xf0) != 0x80 || (nSecond & 0x80) != 0
            || (nOpcode != 0x1 && nOpcode != 0x8 && nOpcode != 0xa))
            std::abort();
        qint64 nLength = nSecond & 0x7f;
        int nHeader = 2;
        if (nLength == 126) {
            nHeader = 4;
            if (baAnswer.size() - nAt < nHeader)
                std::abort();
            nLength = qFromBigEndian<quint16>(p + nAt + 2);
        } else if (nLength == 127) {
            nHeader = 10;
            if (baAnswer.size() - nAt < nHeader)
                std::abort();
            nLength = qint64(qFromBigEndian<quint64>(p + nAt + 2));
        }
        if (nLength < 0 || nLength > baAnswer.size() - nAt - nHeader)
            std::abort();
        if (nOpcode == 0x8) {
            // A close may carry no body (the answer to a page's empty close); one that does
            // starts with a code of the protocol's.
            if (nLength == 1 || nLength > 125
                || (nLength >= 2 && !isCloseCode(qFromBigEndian<quint16>(p + nAt + nHeader))))
                std::abort();
            bClosed = true;
        }
        nAt += nHeader + int(nLength);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzloopback::server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    QTcpServer &oServer = fuzzloopback::server();
    const bool bHandshake = (pData[0] & 1) != 0;
    QByteArray baSent = bHandshake ? kHandshake : QByteArray();
    baSent.append(reinterpret_cast<const char *>(pData + 1), int(nSize - 1));

    QTcpSocket oPage;
    oPage.connectToHost(QHostAddress::LocalHost, oServer.serverPort());
    if (!oPage.waitForConnected(kBoundMs) || !oServer.waitForNewConnection(kBoundMs))
        std::abort();
    bool bGone = false;
    qint64 nLargest = 0;
    // The station's own bound on what a page can make it log; one log for the whole run, as
    // the server keeps one for all its pages.
    static CNetworkLog s_oLog("WebSocketPeerFuzz", 1);
    auto poPeer = std::make_unique<CWebSocketPeer>(
        oServer.nextPendingConnection(), kMaxMessageBytes, CWebSocketPeer::kTimeoutMs, s_oLog);
    QObject::connect(poPeer.get(), &CWebSocketPeer::disconnected, [&bGone] { bGone = true; });
    QObject::connect(poPeer.get(), &CWebSocketPeer::textMessageReceived,
                     [&nLargest](const QString &str) {
                         nLargest = qMax<qint64>(nLargest, str.toUtf8().size());
                     });
    QObject::connect(
        poPeer.get(), &CWebSocketPeer::binaryMessageReceived,
        [&nLargest](const QByteArray &ba) { nLargest = qMax<qint64>(nLargest, ba.size()); });

    QByteArray baAnswer;
    oPage.write(baSent);
    const QDeadlineTimer oBound(kBoundMs);
    while (oPage.bytesToWrite() > 0 && !oBound.hasExpired())
        oPage.waitForBytesWritten(100);
    // The page has said everything: its side is shut, the station's stays open for the answer.
    ::shutdown(int(oPage.socketDescriptor()), SHUT_WR);
    while (!(bGone && oPage.state() == QAbstractSocket::UnconnectedState) && !oBound.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (oPage.state() != QAbstractSocket::UnconnectedState)
            oPage.waitForReadyRead(5);
        baAnswer += oPage.readAll();
    }
    if (!bGone)
        std::abort();
    baAnswer += oPage.readAll();
    poPeer.reset();
    if (nLargest > kMaxMessageBytes)
        std::abort();
    checkAnswer(baAnswer, bHandshake);
    return 0;
}
