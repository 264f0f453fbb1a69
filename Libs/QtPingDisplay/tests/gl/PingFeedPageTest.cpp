// A real page on the web pages' feed: a local file page connects to the WebSocket server and
// shows the newest "minDepth" it was sent.
#include "QtPingDisplay/PingDispJson.h"
#include "QtPingDisplay/QtWebSocketServer.h"
#include "RealTimeDisplay/RtdDepthRecord.h"

#include "../PingWait.h"
#include "StalledWebSocketClient.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEnginePage>

#include <gtest/gtest.h>

using namespace pingtest;

namespace {

// Loads the feed page, pointed at the server's port.
void loadFeedPage(QWebEnginePage &oPage, quint16 nPort)
{
    QUrl oUrl = QUrl::fromLocalFile(QStringLiteral(VDSX_PING_DATA_DIR "/feedpage.html"));
    QUrlQuery oQuery;
    oQuery.addQueryItem(QStringLiteral("port"), QString::number(nPort));
    oUrl.setQuery(oQuery);
    oPage.load(oUrl);
}

// A cross-track message of three beams, the first at the depth given.
QByteArray crossTrackMessage(float fFirstDepth)
{
    CRtdDepthRecord r(8, 8);
    SRtdDepthHead &h = r.head(0);
    h.bEmpty = 0;
    h.nNumBeams = 3;
    h.nNumValidBeams = 3;
    for (unsigned j = 0; j < 3; ++j)
        r.setBeam(0, j, {0.5f, -20.0f, fFirstDepth + float(j), float(j) - 1.0f, 100, 0.0f, 1, 1});
    return buildCrossTrackJson(&r);
}

} // namespace

TEST(PingFeedPage, PageShowsTheLiveMinDepth)
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
    ASSERT_TRUE(oServer.isListening());

    QElapsedTimer t;
    t.start();
    QWebEnginePage oPage;
    loadFeedPage(oPage, oServer.port());
    ASSERT_TRUE(waitUntil([&] { return oServer.clientCount() == 1; }, 4000));

    const QByteArray oMessage = crossTrackMessage(30.0f);
    const QString strMin = QJsonDocument::fromJson(oMessage).object()["minDepth"].toString();
    // The page may still be wiring its handler when the socket opens: send until it shows.
    const bool bShown = waitUntil([&] {
        oServer.dataToWebSockets(oMessage);
        return oPage.title() == "minDepth " + strMin;
    });
    EXPECT_TRUE(bShown) << oPage.title().toStdString();
    RecordProperty("page_ms", int(t.elapsed()));
    std::printf("page connected and showed minDepth %s after %lld ms\n", qPrintable(strMin),
                static_cast<long long>(t.elapsed()));
}

// A browser page that reads the feed and never sends answers the pings it is sent while quiet
// by itself, so it stays past the idle time, which closes a page that sends nothing at all.
TEST(PingFeedPage, APageThatOnlyReadsStaysPastTheIdleTime)
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
    oServer.setIdleTimeoutMs(900);
    QWebEnginePage oPage;
    loadFeedPage(oPage, oServer.port());
    ASSERT_TRUE(waitUntil([&] { return oServer.clientCount() == 1; }));
    // Opened after the browser page and closed at its idle time: the browser page has been
    // quiet longer than that once it is gone.
    CStalledWebSocketClient oQuiet;
    ASSERT_TRUE(oQuiet.open(oServer.port()));
    ASSERT_TRUE(waitUntil([&] { return oQuiet.handshakeDone() && oServer.clientCount() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return oQuiet.readToEnd(); })) << "the quiet page stayed";
    ASSERT_TRUE(waitUntil([&] { return oServer.pageCount() == 1; }));
    EXPECT_EQ(oServer.clientCount(), 1) << "the browser page was closed";

    const QByteArray oMessage = crossTrackMessage(42.0f);
    const QString strMin = QJsonDocument::fromJson(oMessage).object()["minDepth"].toString();
    oServer.dataToWebSockets(oMessage);
    EXPECT_TRUE(waitUntil([&] { return oPage.title() == "minDepth " + strMin; }))
        << oPage.title().toStdString();
}
