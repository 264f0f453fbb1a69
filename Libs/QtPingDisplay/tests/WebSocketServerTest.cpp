#include "PingTestUtil.h"
#include "StalledWebSocketClient.h"

#include "QtPingDisplay/QtWebSocketServer.h"
#include "QtPingDisplay/WebSocketPeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QStringList>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// The suite's wait, whose bound stretches under the sanitizers.
using vdsxtest::waitFor;

struct SClient {
    QWebSocket oSocket;
    QStringList aReceived;

    explicit SClient(quint16 nPort) : SClient(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(nPort)))
    {}
    explicit SClient(const QUrl &oUrl)
    {
        QObject::connect(&oSocket, &QWebSocket::textMessageReceived,
                         [this](const QString &s) { aReceived.append(s); });
        oSocket.open(oUrl);
    }
};

// The request target of one of the station's own pages: it carries the run's key, as the
// Numerical Display dock's page passes it on from its own address.
std::string stationTarget(const CQtWebSocketServer &oServer)
{
    return oServer.withStationKey(QUrl(QStringLiteral("/"))).toEncoded().toStdString();
}

// The station's own page, as a page that reads.
QUrl stationFeed(const CQtWebSocketServer &oServer)
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(oServer.port())
                + QString::fromStdString(stationTarget(oServer)));
}

} // namespace

TEST(WebSocketServer, EveryClientGetsEachMessageInOrderAndClosedOnesAreDropped)
{
    CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
    ASSERT_TRUE(oServer.isListening());
    SClient oA(oServer.port()), oB(oServer.port());
    ASSERT_TRUE(waitFor([&] { return oServer.clientCount() == 2; }));
    for (const char *sz : {"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"})
        oServer.dataToWebSockets(QByteArray(sz));
    ASSERT_TRUE(waitFor([&] { return oA.aReceived.size() == 3 && oB.aReceived.size() == 3; }));
    const QStringList aExpected{"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"};
    EXPECT_EQ(oA.aReceived, aExpected);
    EXPECT_EQ(oB.aReceived, aExpected);

    oA.oSocket.close();
    ASSERT_TRUE(waitFor([&] { return oServer.clientCount() == 1; }));
    oServer.dataToWebSockets("{\"n\":4}");
    ASSERT_TRUE(waitFor([&] { return oB.aReceived.size() == 4; }));
    EXPECT_EQ(oA.aReceived.size(), 3);
}

TEST(WebSocketServer, IncomingTextIsOnlyLoggedAndOversizedMessagesAreRefused)
{
    pingtest::CLogCapture oLog("CQtPingDisplayInterface");
    CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
    SClient oA(oServer.port());
    // The server counts the page before the page has read the handshake's answer, and a
    // page's socket drops what it is given until then.
    ASSERT_TRUE(waitFor([&] {
        return oServer.clientCount() == 1 && oA.oSocket.state() == QAbstractSocket::ConnectedState;
    }));
    ASSERT_EQ(oA.oSocket.sendTextMessage("hello"), 5);
    ASSERT_TRUE(waitFor([&] { return oLog.contains("::processTextMessage - DEBUGhello"); }));
    // Past the cap the server closes the connection instead of buffering the message.
    oA.oSocket.sendTextMessage(QString(CQtWebSocketServer::kMaxLoggedBytes + 1, 'x'));
    EXPECT_TRUE(waitFor([&] { return oServer.clientCount() == 0; }, 30000));
}

// Every frame of a page must be masked; a page that breaks the protocol is sent a close with
// the code that says why and its connection is closed, whatever it sent.
TEST(WebSocketServer, AFrameAgainstTheProtocolClosesThePage)
{
    const std::string strMask(4, '\0'); // a zero mask leaves the payload as it is
    const struct {
        const char *pszName;
        std::string strFrame;
        int nCode;
    } aRows[] = {
        {"unmasked text", std::string("\x81\x05hello"), 1002},
        {"unmasked ping", std::string("\x89\x00", 2), 1002},
        {"reserved bit", "\xc1\x85" + strMask + "hello", 1002},
        {"reserved opcode", "\x83\x80" + strMask, 1002},
        {"fragmented ping", "\x09\x80" + strMask, 1002},
        {"continuation of nothing", "\x80\x80" + strMask, 1002},
        {"text that is not UTF-8", "\x81\x81" + strMask + "\xff", 1007},
        {"close without a code of its own", "\x88\x82" + strMask + "\x03\xed", 1002},
        {"close with an unassigned code", "\x88\x82" + strMask + "\x07\xd0", 1002},
        {"close reason that is not UTF-8", "\x88\x83" + strMask + "\x03\xe8\xff", 1007},
        {"over the size cap", "\x82\xff" + std::string("\0\0\0\0\x7f\xff\xff\xff", 8) + strMask,
         1009},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        pingtest::CLogCapture oLog("CQtPingDisplayInterface");
        CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
        pingtest::CStalledWebSocketClient oPage;
        ASSERT_TRUE(oPage.open(oServer.port()));
        ASSERT_TRUE(waitFor([&] { return oPage.handshakeDone() && oServer.clientCount() == 1; }));
        ASSERT_TRUE(oPage.sendRaw(oRow.strFrame));
        ASSERT_TRUE(waitFor([&] { return oPage.readToEnd(); }))
            << "the connection stayed open; received " << oPage.received().size() << " bytes";
        const std::string strClose{char(0x88), char(0x02), char(oRow.nCode >> 8),
                                   char(oRow.nCode & 0xff)};
        EXPECT_EQ(oPage.received(), strClose);
        EXPECT_TRUE(waitFor([&] { return oServer.clientCount() == 0; }));
        EXPECT_TRUE(oLog.contains("broke the protocol"));
    }
}

// A masked ping is answered with its payload, a masked text is only logged, and a page's close
// is answered with its code before the connection closes.
TEST(WebSocketServer, MaskedFramesOfAPageAreAnswered)
{
    pingtest::CLogCapture oLog("CQtPingDisplayInterface");
    CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
    pingtest::CStalledWebSocketClient oPage;
    ASSERT_TRUE(oPage.open(oServer.port()));
    ASSERT_TRUE(waitFor([&] { return oPage.handshakeDone() && oServer.clientCount() == 1; }));
    const std::string strMask("\x01\x02\x03\x04");
    ASSERT_TRUE(oPage.sendRaw("\x89\x82" + strMask + "\x71\x6b"));     // "pi" masked
    ASSERT_TRUE(oPage.sendRaw("\x01\x82" + strMask + "\x69\x67"));     // "he", more to come
    ASSERT_TRUE(oPage.sendRaw("\x80\x83" + strMask + "\x6d\x6e\x6c")); // "llo"
    ASSERT_TRUE(waitFor([&] { return oLog.contains("::processTextMessage - DEBUGhello"); }));
    ASSERT_TRUE(oPage.sendRaw("\x88\x82" + strMask + "\x02\xea")); // close 1000
    ASSERT_TRUE(waitFor([&] { return oPage.readToEnd(); }));
    EXPECT_EQ(oPage.received(), std::string("\x8a\x02pi\x88\x02\x03\xe8"));
    EXPECT_TRUE(waitFor([&] { return oServer.clientCount() == 0; }));
}

// A request that is not a WebSocket upgrade the station speaks is answered with the HTTP status
// that says why, and the connection closed; it never counts as a page.
TEST(WebSocketServer, ARequestItCannotUpgradeIsRefused)
{
    const QByteArray baKey = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    const QByteArray baUpgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\n";
    const QByteArray baVersion = "Sec-WebSocket-Version: 13\r\n";
    const struct {
        const char *pszName;
        QByteArray baRequest;
        const char *pszStatus;
    } aRows[] = {
        {"not a GET", "POST / HTTP/1.1\r\n" + baUpgrade + baKey + baVersion + "\r\n", "400"},
        {"an Upgrade to another protocol",
         "GET / HTTP/1.1\r\nUpgrade: h2c\r\nConnection: Upgrade\r\n" + baKey + baVersion + "\r\n",
         "400"},
        {"no key", "GET / HTTP/1.1\r\n" + baUpgrade + baVersion + "\r\n", "400"},
        {"a key with stray bytes",
         "GET / HTTP/1.1\r\n" + baUpgrade + "Sec-WebSocket-Key: dGhlIHNhbXBsZS!Bub25jZQ==\r\n"
             + baVersion + "\r\n",
         "400"},
        {"another version",
         "GET / HTTP/1.1\r\n" + baUpgrade + baKey + "Sec-WebSocket-Version: 8\r\n\r\n", "426"},
        {"a whole request over the cap",
         "GET / HTTP/1.1\r\n" + baUpgrade + baKey + baVersion
             + "X-Fill: " + QByteArray(CWebSocketPeer::kMaxRequestBytes, 'x') + "\r\n\r\n",
         "431"},
        {"a request that never ends",
         "GET / HTTP/1.1\r\nX-Fill: " + QByteArray(CWebSocketPeer::kMaxRequestBytes + 1, 'x'),
         "431"},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
        QTcpSocket oClient;
        QByteArray baReply;
        QObject::connect(&oClient, &QTcpSocket::readyRead, [&] { baReply += oClient.readAll(); });
        oClient.connectToHost(QHostAddress::LocalHost, oServer.port());
        ASSERT_TRUE(waitFor([&] { return oClient.state() == QAbstractSocket::ConnectedState; }));
        oClient.write(oRow.baRequest);
        ASSERT_TRUE(waitFor([&] { return oClient.state() == QAbstractSocket::UnconnectedState; }))
            << "the connection stayed open";
        EXPECT_TRUE(baReply.startsWith(QByteArray("HTTP/1.1 ") + oRow.pszStatus + " "))
            << baReply.toStdString();
        EXPECT_EQ(oServer.clientCount(), 0);
    }
}

TEST(WebSocketServer, APortInUseOnlyWarns)
{
    CQtWebSocketServer oFirst(0, nullptr, QHostAddress::LocalHost);
    ASSERT_TRUE(oFirst.isListening());
    pingtest::CLogCapture oLog("CQtPingDisplayInterface");
    CQtWebSocketServer oSecond(oFirst.port(), nullptr, QHostAddress::LocalHost);
    EXPECT_FALSE(oSecond.isListening());
    EXPECT_TRUE(oLog.contains("failed to open port"));
    oSecond.dataToWebSockets("{}");
    EXPECT_EQ(oSecond.clientCount(), 0);
}

TEST(WebSocketServer, APageThatStopsReadingIsDisconnectedAndTheOthersGetEveryOne)
{
    pingtest::CLogCapture oLog("CQtPingDisplayInterface");
    CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
    pingtest::CStalledWebSocketClient oStalled;
    ASSERT_TRUE(oStalled.open(oServer.port()));
    SClient oReader(oServer.port());
    ASSERT_TRUE(waitFor([&] { return oStalled.handshakeDone() && oServer.clientCount() == 2; }));

    const QString strFill(16 * 1024, QLatin1Char('x'));
    const qint64 nFrameBytes = strFill.size() + 64; // the text, its number and a frame header
    auto dropLines = [&] {
        const std::vector<std::string> a = oLog.lines();
        return std::count_if(a.begin(), a.end(), [](const std::string &s) {
            return s.find("does not read;") != std::string::npos
                   && s.find("disconnected") != std::string::npos;
        });
    };
    int nSent = 0;
    qint64 nMaxBacklog = 0;
    auto sendOne = [&] {
        oServer.dataToWebSockets(
            QStringLiteral("{\"n\":%1,\"f\":\"%2\"}").arg(nSent).arg(strFill).toUtf8());
        ++nSent;
        const bool bReceived = waitFor([&] { return oReader.aReceived.size() == nSent; });
        for (qint64 n : oServer.clientBacklogs())
            nMaxBacklog = std::max(nMaxBacklog, n);
        return bReceived;
    };
    // The kernel's buffers take the first few MiB; then the server's own queue fills.
    while (dropLines() == 0 && nSent < 4096)
        ASSERT_TRUE(sendOne()) << "the reading page fell behind at message " << nSent;
    ASSERT_EQ(dropLines(), 1) << "the page that does not read stayed after " << nSent;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(sendOne()) << "the reading page fell behind at message " << nSent;

    ASSERT_EQ(oReader.aReceived.size(), nSent);
    for (int i = 0; i < nSent; i += 97)
        EXPECT_TRUE(oReader.aReceived[i].startsWith(QStringLiteral("{\"n\":%1,").arg(i)));
    EXPECT_LT(nMaxBacklog, CQtWebSocketServer::kMaxBacklogBytes + nFrameBytes);
    EXPECT_EQ(dropLines(), 1);
    EXPECT_EQ(oServer.clientCount(), 1);
}

// A page gets a bounded time for its handshake, and for taking the close it was sent: one that
// stopped reading with messages queued for it would keep its connection for ever otherwise.
TEST(WebSocketServer, APageThatStallsItsHandshakeOrItsCloseIsDropped)
{
    pingtest::CLogCapture oLog("CQtPingDisplayInterface");
    CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
    oServer.setPeerTimeoutMs(200);
    oServer.setMaxBacklogBytes(256 * 1024 * 1024);
    QTcpSocket oSlow;
    oSlow.connectToHost(QHostAddress::LocalHost, oServer.port());
    ASSERT_TRUE(waitFor([&] { return oSlow.state() == QAbstractSocket::ConnectedState; }));
    oSlow.write("GET / HTTP/1.1\r\nUpgrade: websocket\r\n");
    EXPECT_TRUE(waitFor([&] { return oSlow.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(oLog.contains("sent no handshake in time; dropped"));

    pingtest::CStalledWebSocketClient oStalled;
    ASSERT_TRUE(oStalled.open(oServer.port()));
    ASSERT_TRUE(waitFor([&] { return oStalled.handshakeDone() && oServer.clientCount() == 1; }));
    // The kernel's buffers take the first few MiB (16 MiB is well past them); then the server's
    // own queue holds the rest.
    const QByteArray baFill = "\"" + QByteArray(16 * 1024, 'x') + "\"";
    for (int i = 0; i < 4096 && (i < 1024 || oServer.clientBacklogs().value(0) < 1024 * 1024);
         ++i) {
        oServer.dataToWebSockets(baFill);
        QCoreApplication::processEvents();
    }
    ASSERT_GE(oServer.clientBacklogs().value(0), 1024 * 1024);
    ASSERT_TRUE(oStalled.sendRaw(std::string("\x81\x05hello"))); // unmasked
    EXPECT_TRUE(waitFor([&] { return oServer.clientCount() == 0; }));
    EXPECT_TRUE(oLog.contains("did not take its close in time; dropped"));
}

// A page that only pings and never reads fills its queue with the answers: it goes too.
TEST(WebSocketServer, APageThatPingsAndNeverReadsIsDisconnected)
{
    pingtest::CLogCapture oLog("CQtPingDisplayInterface");
    CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
    oServer.setMaxBacklogBytes(256 * 1024);
    pingtest::CStalledWebSocketClient oPinger;
    ASSERT_TRUE(oPinger.open(oServer.port()));
    SClient oReader(oServer.port());
    ASSERT_TRUE(waitFor([&] { return oPinger.handshakeDone() && oServer.clientCount() == 2; }));
    qint64 nPings = 0;
    ASSERT_TRUE(waitFor([&] {
        if (nPings < 2000000 && oPinger.sendPings(500))
            nPings += 500;
        return oServer.clientCount() == 1;
    })) << nPings
        << " pings sent, backlog " << oServer.clientBacklogs().value(0);
    EXPECT_TRUE(oLog.contains("disconnected"));
    oServer.dataToWebSockets("{\"n\":1}");
    ASSERT_TRUE(waitFor([&] { return oReader.aReceived.size() == 1; }));
}

TEST(WebSocketServer, ConnectedPagesSeeTheCloseWhenTheServerGoes)
{
    auto poServer = std::make_unique<CQtWebSocketServer>(0, nullptr, QHostAddress::LocalHost);
    SClient oA(poServer->port()), oB(poServer->port());
    ASSERT_TRUE(waitFor([&] { return poServer->clientCount() == 2; }));
    poServer.reset();
    EXPECT_TRUE(waitFor([&] {
        return oA.oSocket.state() == QAbstractSocket::UnconnectedState
               && oB.oSocket.state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(oA.oSocket.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
    EXPECT_EQ(oB.oSocket.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
}

namespace {

// Lines of the log that hold the text.
long linesWith(pingtest::CLogCapture &oLog, const char *pszText)
{
    const std::vector<std::string> a = oLog.lines();
    return long(std::count_if(a.begin(), a.end(), [pszText](const std::string &s) {
        return s.find(pszText) != std::string::npos;
    }));
}

// Opens pages that do their handshake and never read, until the server holds nPages.
bool openStalledPages(CQtWebSocketServer &oServer,
                      std::vector<std::unique_ptr<pingtest::CStalledWebSocketClient>> &aPages,
                      int nPages, const std::string &strTarget = "/")
{
    for (int i = 0; i < nPages; ++i) {
        aPages.push_back(std::make_unique<pingtest::CStalledWebSocketClient>());
        if (!aPages.back()->open(oServer.port(), true, nullptr, strTarget))
            return false;
    }
    return waitFor([&] {
        for (const auto &p : aPages)
            if (!p->handshakeDone())
                return false;
        return true;
    });
}

} // namespace

// Any host may connect: past the cap, pages still in their handshake counted, one more is
// answered 503 and closed, and told in one line however many come. The pages taken keep
// getting every message, and a page that goes leaves its place to a new one.
TEST(WebSocketServer, PagesOverTheCapAreRefusedAndThoseTakenGoOn)
{
    pingtest::CLogCapture oLog("CQtPingDisplayInterface");
    CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
    // Every place is one the station keeps: its own pages take them, the others' are refused.
    oServer.setMaxPages(4);
    // The page that never sends its handshake stays for the whole test.
    oServer.setPeerTimeoutMs(3600 * 1000);
    SClient oReader(stationFeed(oServer));
    ASSERT_TRUE(waitFor([&] { return oServer.clientCount() == 1; }));
    std::vector<std::unique_ptr<pingtest::CStalledWebSocketClient>> aTaken;
    ASSERT_TRUE(openStalledPages(oServer, aTaken, 2, stationTarget(oServer)));
    // A connection that never sends its handshake holds a place too.
    pingtest::CStalledWebSocketClient oSilent;
    ASSERT_TRUE(oSilent.open(oServer.port(), false));
    ASSERT_TRUE(waitFor([&] { return oServer.pageCount() == 4; }));

    int nSent = 0;
    for (int nBatch = 0; nBatch < 10; ++nBatch) {
        std::vector<pingtest::CStalledWebSocketClient> aRefused(20);
        for (auto &oPage : aRefused)
            ASSERT_TRUE(oPage.open(oServer.port(), true, "127.0.0.2", stationTarget(oServer)));
        for (size_t i = 0; i < aRefused.size(); ++i) {
            SCOPED_TRACE("batch " + std::to_string(nBatch) + ", page " + std::to_string(i));
            ASSERT_TRUE(waitFor([&] {
                aRefused[i].handshakeDone();
                return aRefused[i].readToEnd();
            })) << "the connection stayed open";
            EXPECT_EQ(aRefused[i].reply().rfind("HTTP/1.1 503 ", 0), 0u) << aRefused[i].reply();
        }
        oServer.dataToWebSockets(QByteArray::number(++nSent));
        ASSERT_TRUE(waitFor([&] { return oReader.aReceived.size() == nSent; }));
        EXPECT_EQ(oServer.pageCount(), 4);
        EXPECT_EQ(oServer.clientCount(), 3);
    }
    EXPECT_EQ(oReader.aReceived.last(), QString::number(nSent));
    const long nRefusedLines = linesWith(oLog, "refused: 4 pages are connected already");
    EXPECT_GE(nRefusedLines, 1);
    EXPECT_LE(nRefusedLines, 3) << "200 refusals, each within a minute of the first";

    // A place freed is taken by the next page.
    aTaken.pop_back();
    ASSERT_TRUE(waitFor([&] { return oServer.pageCount() == 3; }));
    pingtest::CStalledWebSocketClient oNext;
    ASSERT_TRUE(oNext.open(oServer.port(), true, nullptr, stationTarget(oServer)));
    EXPECT_TRUE(waitFor([&] { return oNext.handshakeDone(); })) << oNext.reply();
}

// Pages that stop reading are dropped once all of them together hold more than the bound,
// the one that holds most first, long before any reaches its own cap; the reading page gets
// every message.
TEST(WebSocketServer, AllPagesTogetherHoldNoMoreThanTheBound)
{
    pingtest::CLogCapture oLog("CQtPingDisplayInterface");
    CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
    constexpr qint64 nBound = 2 * 1024 * 1024;
    oServer.setMaxBacklogBytes(256 * 1024 * 1024);
    oServer.setMaxHeldBytes(nBound);
    SClient oReader(oServer.port());
    ASSERT_TRUE(waitFor([&] { return oServer.clientCount() == 1; }));
    std::vector<std::unique_ptr<pingtest::CStalledWebSocketClient>> aStalled;
    constexpr int nStalled = 6;
    ASSERT_TRUE(openStalledPages(oServer, aStalled, nStalled));
    ASSERT_TRUE(waitFor([&] { return oServer.clientCount() == 1 + nStalled; }));

    const QString strFill(32 * 1024, QLatin1Char('x'));
    const qint64 nFrameBytes = strFill.size() + 64;
    qint64 nMostHeld = 0;
    int nSent = 0;
    // The kernel's buffers take the first few MiB of each page; then the server's queues fill.
    while (oServer.clientCount() > 1 && nSent < 8192 && nMostHeld <= 4 * nBound) {
        oServer.dataToWebSockets(
            QStringLiteral("{\"n\":%1,\"f\":\"%2\"}").arg(nSent).arg(strFill).toUtf8());
        ++nSent;
        ASSERT_TRUE(waitFor([&] { return oReader.aReceived.size() == nSent; }))
            << "the reading page fell behind at message " << nSent;
        qint64 nHeld = 0;
        for (qint64 n : oServer.clientBacklogs())
            nHeld += n;
        nMostHeld = std::max(nMostHeld, nHeld);
    }
    EXPECT_LE(nMostHeld, nBound + nFrameBytes) << "after " << nSent << " messages";
    EXPECT_EQ(oServer.clientCount(), 1) << "after " << nSent << " messages";
    for (int i = 0; i < 50; ++i) {
        oServer.dataToWebSockets(QByteArray::number(nSent++));
        ASSERT_TRUE(waitFor([&] { return oReader.aReceived.size() == nSent; }));
    }
    const long nLines = linesWith(oLog, "over their bound");
    EXPECT_GE(nLines, 1);
    EXPECT_LT(nLines, nStalled) << "each drop told on its own line";
}

// A page that begins a frame, or a message in fragments, and does not finish it within the
// bound is dropped with what it left; a page that finishes its frames stays.
TEST(WebSocketServer, AFrameLeftUnfinishedIsDroppedWithItsPage)
{
    const std::string strMask(4, '\0');
    const struct {
        const char *pszName;
        std::string strBytes;
    } aRows[] = {
        {"a header alone", "\x82\xfe"},
        {"65,535 bytes announced, 100 sent", "\x82\xfe\xff\xff" + strMask + std::string(100, 'x')},
        {"the first fragment of a message", "\x01\x85" + strMask + "hello"},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        pingtest::CLogCapture oLog("CQtPingDisplayInterface");
        CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
        oServer.setPeerTimeoutMs(200);
        pingtest::CStalledWebSocketClient oGood, oBad;
        ASSERT_TRUE(oGood.open(oServer.port()));
        ASSERT_TRUE(oBad.open(oServer.port()));
        ASSERT_TRUE(waitFor([&] {
            return oGood.handshakeDone() && oBad.handshakeDone() && oServer.clientCount() == 2;
        }));
        ASSERT_TRUE(oGood.sendRaw("\x81\x85" + strMask + "hello"));
        ASSERT_TRUE(waitFor([&] { return oLog.contains("::processTextMessage - DEBUGhello"); }));
        ASSERT_TRUE(oBad.sendRaw(oRow.strBytes));
        EXPECT_TRUE(waitFor([&] { return oBad.readToEnd(); })) << "the page stayed";
        EXPECT_TRUE(waitFor([&] { return oServer.pageCount() == 1; }));
        EXPECT_EQ(oServer.clientCount(), 1);
        EXPECT_FALSE(oGood.readToEnd()) << "the page that finished its frame was dropped";
        EXPECT_TRUE(oLog.contains("did not finish its frame in time; dropped"));
    }
}

// Hostile connections of every kind, from one host or many, make a few lines, not one each:
// the page over the cap, the one that sends nothing, the bad request, the unmasked frame, the
// unfinished frame, the page that opens and closes.
TEST(WebSocketServer, FiveThousandHostileConnectionsMakeFewLines)
{
    pingtest::CLogCapture oLog("CQtPingDisplayInterface");
    CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
    oServer.setPeerTimeoutMs(100);
    oServer.setMaxPages(24);
    const std::string strMask(4, '\0');
    // What each kind sends once its handshake is answered.
    const std::string aAfterHandshake[]
        = {"", "", "\x81\x05hello", "\x82\xfe\xff\xff" + strMask + std::string(100, 'x'),
           "\x88\x82" + strMask + "\x03\xe8"};
    constexpr int nKinds = 5;
    constexpr size_t nBatch = 25; // more than the cap: one of each batch is refused
    int nConnections = 0;
    while (nConnections < 5000) {
        std::vector<pingtest::CStalledWebSocketClient> aBatch(nBatch);
        std::vector<bool> aSent(nBatch);
        for (size_t i = 0; i < nBatch; ++i) {
            const int nKind = int(i) % nKinds;
            ASSERT_TRUE(aBatch[i].open(oServer.port(), nKind > 1));
            if (nKind == 1) {
                ASSERT_TRUE(aBatch[i].sendRaw("GET / HTTP/1.0\r\n\r\n"));
            }
        }
        ASSERT_TRUE(waitFor([&] {
            bool bAllEnded = true;
            for (size_t i = 0; i < nBatch; ++i) {
                pingtest::CStalledWebSocketClient &oPage = aBatch[i];
                if (!aSent[i] && oPage.handshakeDone()) {
                    aSent[i] = true;
                    oPage.sendRaw(aAfterHandshake[i % nKinds]);
                }
                bAllEnded = oPage.readToEnd() && bAllEnded;
            }
            return bAllEnded;
        })) << "a connection of batch "
            << nConnections / int(nBatch) << " stayed open";
        nConnections += int(nBatch);
        aBatch.clear();
        ASSERT_TRUE(waitFor([&] { return oServer.pageCount() == 0; }));
    }
    const std::vector<std::string> aLines = oLog.lines();
    EXPECT_LT(aLines.size(), 50u) << aLines.size() << " lines for " << nConnections
                                  << " connections; the first: "
                                  << (aLines.empty() ? std::string() : aLines.front());
}

namespace {

// Opens pages from the host given that do their handshake and then neither read nor send,
// and waits for each answer; the number answered 101.
int openPagesFrom(CQtWebSocketServer &oServer, const char *pszHost, int nPages,
                  std::vector<std::unique_ptr<pingtest::CStalledWebSocketClient>> &aPages,
                  const std::string &strTarget = "/")
{
    std::vector<pingtest::CStalledWebSocketClient *> aNew;
    for (int i = 0; i < nPages; ++i) {
        aPages.push_back(std::make_unique<pingtest::CStalledWebSocketClient>());
        if (!aPages.back()->open(oServer.port(), true, pszHost, strTarget))
            return -1;
        aNew.push_back(aPages.back().get());
    }
    const auto fnAnswered = [](pingtest::CStalledWebSocketClient *p) {
        return p->handshakeDone() || p->reply().find("\r\n\r\n") != std::string::npos;
    };
    if (!waitFor([&] { return std::all_of(aNew.begin(), aNew.end(), fnAnswered); }))
        return -1;
    return int(std::count_if(aNew.begin(), aNew.end(), [](pingtest::CStalledWebSocketClient *p) {
        return p->handshakeDone();
    }));
}

} // namespace

// Any host may open pages, but none holds more than its share of the places, and the last
// places are kept for the station's own pages (its Numerical Display dock), those that carry
// the run's key: whoever holds every place another host may take, the station's own pages get
// theirs and their messages, and pages of the station's host without the key are another
// host's. Other loopback addresses than 127.0.0.1 are other hosts to the server.
TEST(WebSocketServer, NoHostHoldsMoreThanItsShareAndTheStationKeepsItsPlaces)
{
    pingtest::CLogCapture oLog("CQtPingDisplayInterface");
    CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
    ASSERT_TRUE(oServer.isListening());
    constexpr int nShare = CQtWebSocketServer::kMaxPagesPerHost;
    constexpr int nKept = CQtWebSocketServer::kPagesKeptForStation;
    constexpr int nPlaces = CQtWebSocketServer::kMaxPages;
    std::vector<std::unique_ptr<pingtest::CStalledWebSocketClient>> aHeld;
    EXPECT_EQ(openPagesFrom(oServer, "127.0.0.2", 40, aHeld), nShare)
        << "of 40 pages from one host";
    EXPECT_EQ(oServer.pageCount(), nShare);
    EXPECT_TRUE(oLog.contains("refused: its host holds 8 pages already (503)"));

    SClient oDock(stationFeed(oServer));
    ASSERT_TRUE(waitFor([&] { return oDock.oSocket.state() == QAbstractSocket::ConnectedState; }))
        << "the station's own page was refused with one host holding 40 pages";

    // Other hosts take every place but the station's; the station's own pages still get
    // the kept ones, and only those.
    const struct {
        const char *pszHost;
        bool bStation;
        int nPages;
        int nTaken;
    } aRows[] = {
        {"127.0.0.3", false, nShare + 2, nShare},
        {"127.0.0.4", false, nShare, nShare},
        {"127.0.0.5", false, nShare, nPlaces - nKept - 3 * nShare},
        {"127.0.0.6", false, 2, 0},
        {"127.0.0.1", false, 2, 0},
        {"127.0.0.1", true, nKept + 2, nKept - 1},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(std::string(oRow.pszHost) + (oRow.bStation ? " with the key" : ""));
        EXPECT_EQ(openPagesFrom(oServer, oRow.pszHost, oRow.nPages, aHeld,
                                oRow.bStation ? stationTarget(oServer) : "/"),
                  oRow.nTaken)
            << "of " << oRow.nPages << " pages";
    }
    EXPECT_EQ(oServer.pageCount(), nPlaces);
    oServer.dataToWebSockets("{\"n\":1}");
    ASSERT_TRUE(waitFor([&] { return oDock.aReceived.size() == 1; }));
    EXPECT_TRUE(oLog.contains("places left are kept for the station's own pages"));

    // A place another host leaves is another host's to take.
    const auto itTaken = std::find_if(aHeld.begin(), aHeld.end(),
                                      [](const auto &p) { return p->handshakeDone(); });
    ASSERT_NE(itTaken, aHeld.end());
    itTaken->reset();
    ASSERT_TRUE(waitFor([&] { return oServer.pageCount() == nPlaces - 1; }));
    EXPECT_EQ(openPagesFrom(oServer, "127.0.0.6", 1, aHeld), 1);
}

// Any program of the station's host may open pages, but only the station's own take the kept
// places: one that opens 31 reading pages holds its host's share, and one that fills every
// place left with connections that never send their request holds them only until a newer
// connection from the station's host comes. The Numerical Display dock's page, reconnecting
// all the while, is taken and gets the messages.
TEST(WebSocketServer, TheStationsOwnPageGetsItsPlaceWhateverItsHostHolds)
{
    pingtest::CLogCapture oLog("CQtPingDisplayInterface");
    CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
    oServer.setPeerTimeoutMs(3600 * 1000);
    constexpr int nShare = CQtWebSocketServer::kMaxPagesPerHost;
    constexpr int nPlaces = CQtWebSocketServer::kMaxPages;
    std::vector<std::unique_ptr<pingtest::CStalledWebSocketClient>> aHeld;
    EXPECT_EQ(openPagesFrom(oServer, "127.0.0.1", nPlaces - 1, aHeld), nShare)
        << "of " << nPlaces - 1 << " pages from the station's host without the key";
    EXPECT_TRUE(oLog.contains("refused: its host holds 8 pages already (503)"));

    {
        SClient oDock(stationFeed(oServer));
        ASSERT_TRUE(waitFor([&] { return oServer.clientCount() == nShare + 1; }));
        oServer.dataToWebSockets("{\"n\":1}");
        EXPECT_TRUE(waitFor([&] { return oDock.aReceived.size() == 1; }));
    }
    ASSERT_TRUE(waitFor([&] { return oServer.pageCount() == nShare; }));

    // Every place left taken by connections that never send their request.
    std::vector<pingtest::CStalledWebSocketClient> aSilent(size_t(nPlaces - nShare));
    for (auto &oSilent : aSilent)
        ASSERT_TRUE(oSilent.open(oServer.port(), false));
    ASSERT_TRUE(waitFor([&] { return oServer.pageCount() == nPlaces; }));
    SClient oDock(stationFeed(oServer));
    ASSERT_TRUE(waitFor([&] { return oDock.oSocket.state() == QAbstractSocket::ConnectedState; }))
        << "the dock's page was refused with every place held";
    oServer.dataToWebSockets("{\"n\":2}");
    EXPECT_TRUE(waitFor([&] { return oDock.aReceived.size() == 1; }));
    EXPECT_EQ(oServer.pageCount(), nPlaces);
    EXPECT_TRUE(oLog.contains("gave its place to a newer one from the station's host"));
    // A key that is not this run's is no key.
    pingtest::CStalledWebSocketClient oGuess;
    ASSERT_TRUE(oGuess.open(oServer.port(), true, nullptr, "/?feedkey=" + std::string(32, '0')));
    ASSERT_TRUE(waitFor([&] {
        oGuess.handshakeDone();
        return oGuess.readToEnd();
    }));
    EXPECT_EQ(oGuess.reply().rfind("HTTP/1.1 503 ", 0), 0u) << oGuess.reply();
}

// The dock's page connects and sends its request just as a newer connection of its host comes
// with every place taken, and the station has read neither: the requests waiting are read
// before a place is taken from anyone, and the dock's page, known by its key, keeps its place.
// Before, the oldest connection still in its handshake gave its place, the dock's with its key
// unread: under churn the dock was refused 503.
TEST(WebSocketServer, TheDocksPageKeepsItsPlaceWhenANewerConnectionOfItsHostComes)
{
    CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
    oServer.setPeerTimeoutMs(3600 * 1000);
    constexpr int nPlaces = 3;
    oServer.setMaxPages(nPlaces);
    const auto fnAnswered = [](pingtest::CStalledWebSocketClient &o) {
        return [&o] {
            o.handshakeDone();
            return o.reply().find("\r\n\r\n") != std::string::npos;
        };
    };
    std::vector<std::unique_ptr<pingtest::CStalledWebSocketClient>> aStation;
    for (int i = 0; i < nPlaces - 1; ++i) {
        aStation.push_back(std::make_unique<pingtest::CStalledWebSocketClient>());
        ASSERT_TRUE(aStation.back()->open(oServer.port(), true, nullptr, stationTarget(oServer)));
        ASSERT_TRUE(waitFor(fnAnswered(*aStation.back())));
    }
    ASSERT_EQ(oServer.clientCount(), nPlaces - 1);

    // Both connected before the station runs again: the dock's request lies unread in its
    // socket when the newer connection asks for a place.
    pingtest::CStalledWebSocketClient oDock;
    ASSERT_TRUE(oDock.open(oServer.port(), true, nullptr, stationTarget(oServer)));
    pingtest::CStalledWebSocketClient oNewer;
    ASSERT_TRUE(oNewer.open(oServer.port(), false));
    QDeadlineTimer oBound(vdsxtest::scaledMs(vdsxtest::kEventuallyMs));
    while (oDock.unacknowledged() != 0 && !oBound.hasExpired())
        QThread::msleep(1);
    ASSERT_EQ(oDock.unacknowledged(), 0);

    ASSERT_TRUE(waitFor(fnAnswered(oDock)));
    EXPECT_EQ(oDock.reply().rfind("HTTP/1.1 101 ", 0), 0u) << oDock.reply();
    ASSERT_TRUE(waitFor([&] { return oNewer.readToEnd(); }));
    EXPECT_EQ(oNewer.received().rfind("HTTP/1.1 503 ", 0), 0u) << oNewer.received();
    EXPECT_EQ(oServer.clientCount(), nPlaces);
    EXPECT_EQ(oServer.pageCount(), nPlaces);
}

// A page must show within the idle time that it is there: any frame counts, the answers to
// the pings it is sent while quiet included. A page that reads answers them by itself and
// stays however long it sends nothing; one that neither reads nor sends is closed, whatever
// it did before, and its place is free.
TEST(WebSocketServer, APageThatNeitherReadsNorSendsIsClosedAfterItsIdleTime)
{
    pingtest::CLogCapture oLog("CQtPingDisplayInterface");
    CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
    oServer.setIdleTimeoutMs(900);
    SClient oReader(oServer.port());
    ASSERT_TRUE(waitFor([&] {
        return oServer.clientCount() == 1
               && oReader.oSocket.state() == QAbstractSocket::ConnectedState;
    }));
    const std::string strMask(4, '\0');
    const struct {
        const char *pszName;
        std::string strSent; // before it goes quiet
    } aRows[] = {
        {"a page that never sends", ""},
        {"a page that sent a text once", "\x81\x85" + strMask + "hello"},
        {"a page that answered a ping once", "\x8a\x80" + strMask},
    };
    // One after the other: the reader lives through each idle time.
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        pingtest::CStalledWebSocketClient oQuiet;
        ASSERT_TRUE(oQuiet.open(oServer.port()));
        ASSERT_TRUE(waitFor([&] { return oQuiet.handshakeDone() && oServer.clientCount() == 2; }));
        ASSERT_TRUE(oQuiet.sendRaw(oRow.strSent));
        ASSERT_TRUE(waitFor([&] { return oQuiet.readToEnd(); })) << "the quiet page stayed";
        // Pinged twice while quiet, then told the station is done with it. A ping may have
        // gone out before the server took what the page sent: only pings come before those.
        const std::string strPing("\x89\x00", 2);
        const std::string strTail = strPing + strPing + std::string("\x88\x02\x03\xe9", 4);
        const std::string strReceived = oQuiet.received();
        ASSERT_GE(strReceived.size(), strTail.size()) << "received " << strReceived.size();
        const std::size_t nBefore = strReceived.size() - strTail.size();
        EXPECT_EQ(strReceived.substr(nBefore), strTail);
        for (std::size_t i = 0; i < nBefore; i += strPing.size())
            EXPECT_EQ(strReceived.substr(i, strPing.size()), strPing) << "at byte " << i;
        EXPECT_TRUE(waitFor([&] { return oServer.pageCount() == 1; }));
    }
    EXPECT_TRUE(oLog.contains("sent nothing, not even the answer to a ping, for 0.9 s; closed"));
    EXPECT_EQ(oReader.oSocket.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(oServer.clientCount(), 1);
    oServer.dataToWebSockets("{\"n\":1}");
    ASSERT_TRUE(waitFor([&] { return oReader.aReceived.size() == 1; }));
}
