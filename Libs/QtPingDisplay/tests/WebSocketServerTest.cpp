#include "PingTestUtil.h"

#include "QtPingDisplay/QtWebSocketServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

template <typename F>
bool waitFor(F &&f, int nMs = 4000)
{
    QElapsedTimer t;
    t.start();
    while (!f()) {
        if (t.elapsed() > nMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

struct SClient {
    QWebSocket oSocket;
    QStringList aReceived;

    explicit SClient(quint16 nPort)
    {
        QObject::connect(&oSocket, &QWebSocket::textMessageReceived,
                         [this](const QString &s) { aReceived.append(s); });
        oSocket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(nPort)));
    }
};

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
    ASSERT_TRUE(waitFor([&] { return oServer.clientCount() == 1; }));
    oA.oSocket.sendTextMessage("hello");
    ASSERT_TRUE(waitFor([&] { return oLog.contains("::processTextMessage - DEBUGhello"); }));
    // Past the cap the server closes the connection instead of buffering the message.
    oA.oSocket.sendTextMessage(QString(CQtWebSocketServer::kMaxLoggedBytes + 1, 'x'));
    EXPECT_TRUE(waitFor([&] { return oServer.clientCount() == 0; }, 30000));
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
