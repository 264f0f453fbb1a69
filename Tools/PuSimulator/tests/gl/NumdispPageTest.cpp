// The processing unit's "Numerical Display" page in a real browser view, as the station's
// dock shows it: served by the simulator's page server, fed by the station's WebSocket
// server from the whole ping chain (the in-process simulator's pings over loopback, the
// ping-display manager's interface and its cross-track message).
#include "LoopbackPingSetup.h"
#include "OwnReceivePort.h"
#include "PingTestPorts.h"

#include "PuSimulator/DatagramSounder.h"
#include "PuSimulator/PageServer.h"
#include "QtPingDisplay/PingDispGenerator.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtWebSocketServer.h"
#include "StalledWebSocketClient.h"
#include "TestEnvironment.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QTime>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

using pingtest::freePort;
using vdsxtest::waitFor;

namespace {

// What the page shows: nadir, minimum and maximum depth, and the ping time.
struct SShown {
    QStringList astrTexts;
    bool numbers() const
    {
        bool bOk = astrTexts.size() == 4;
        for (int i = 0; bOk && i < 3; ++i)
            astrTexts[i].toDouble(&bOk);
        return bOk;
    }
    double value(int i) const { return astrTexts.value(i).toDouble(); }
    QString time() const { return astrTexts.value(3); }
    std::string text() const { return astrTexts.join(QStringLiteral(" | ")).toStdString(); }
};

constexpr int kBrowserStartMs = 20000;

class NumdispPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display (DISPLAY is not set): run under Xvfb";
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // Away from UTC, so that the page's local time differs from the feed's UTC; set before
        // the browser's first start, which takes the zone with it.
        qputenv("TZ", "Asia/Kolkata");
        tzset();
        CQtPingDisplayManager::setInterfaceMaker(
            [] { return new CQtPingDisplayInterface(nullptr, 0, false, nullptr, freePort()); });
    }

    void TearDown() override
    {
        m_poView.reset();
        if (m_poSim)
            m_poSim->stop();
        if (m_poIf) {
            m_poIf->stopFsm();
            EXPECT_TRUE(waitFor([&] { return m_poIf->generator()->runningThreads() == 0; }));
            CQtPingDisplayManager::deleteInstance();
        }
        m_poSim.reset();
        CQtPingDisplayManager::setInterfaceMaker(nullptr);
    }

    // The station's side: pings arrive, the interface builds the page messages.
    void startStation(CQtWebSocketServer &oFeed)
    {
        m_poIf = CQtPingDisplayManager::instance()->getInterface();
        QObject::connect(m_poIf, &CQtPingDisplayInterface::sendToPingDispWebSockets, &oFeed,
                         &CQtWebSocketServer::dataToWebSockets);
        SSounderConfig c;
        c.nBeams = 64;
        c.nSamples = 64;
        c.bLegacyKinds = false;
        c.dPingRateHz = 20.0;
        c.nPingPort = pingtest::setUpOnOwnPort([&](uint16_t nPort) {
            SPingDispSetup s = pingtest::loopbackSetup(c.nModel, c.nSerial, nPort);
            CQtPingDisplayManager::instance()->setupDisplays(&s, true);
        });
        ASSERT_NE(c.nPingPort, 0);
        m_poSim = std::make_unique<CDatagramSounder>(c);
        ASSERT_TRUE(m_poSim->open()) << m_poSim->error();
        m_poSim->start();
    }

    // The page's numbers as the DOM holds them; empty when the page did not answer.
    SShown shown()
    {
        // A late answer must not write into a finished call.
        auto poResult = std::make_shared<std::optional<QVariant>>();
        m_poView->page()->runJavaScript(
            QStringLiteral("JSON.stringify(['nadirDepth', 'minDepth', 'maxDepth', 'pingTime']"
                           ".map(id => { const e = document.getElementById(id);"
                           " return e ? e.textContent : null; }))"),
            [poResult](const QVariant &v) { *poResult = v; });
        if (!waitFor([&] { return poResult->has_value(); }, 2000))
            return {};
        SShown o;
        for (const QJsonValue &v :
             QJsonDocument::fromJson((*poResult)->toString().toUtf8()).array())
            o.astrTexts << v.toString();
        return o;
    }

    // Loads the page from the page server, pointed at the feed, and waits until it has
    // opened the feed.
    void openPage(quint16 nPagePort, const CQtWebSocketServer &oFeed,
                  const QString &strQuery = QString(), int nClientsBefore = 0)
    {
        m_poView = std::make_unique<QWebEngineView>();
        m_poView->resize(300, 400);
        m_poView->show();
        bool bLoaded = false;
        const QMetaObject::Connection oLoaded = QObject::connect(
            m_poView.get(), &QWebEngineView::loadFinished, [&bLoaded](bool bOk) { bLoaded = bOk; });
        m_poView->load(QUrl(QStringLiteral("http://127.0.0.1:%1/Pages/Numdisp.html?wsport=%2%3")
                                .arg(nPagePort)
                                .arg(oFeed.port())
                                .arg(strQuery)));
        // The browser's first start takes seconds on a loaded machine.
        const bool bPageLoaded = waitFor([&] { return bLoaded; }, kBrowserStartMs);
        QObject::disconnect(oLoaded);
        ASSERT_TRUE(bPageLoaded) << "the page did not load";
        ASSERT_TRUE(
            waitFor([&] { return oFeed.clientCount() == nClientsBefore + 1; }, kBrowserStartMs))
            << "the page did not open the feed";
    }

    // True once the page shows numbers of a later ping than o; oNow is what it shows.
    bool changedFrom(const SShown &o, SShown &oNow)
    {
        oNow = shownAfterSending();
        return oNow.numbers() && oNow.time() != o.time();
    }

    // The station sends once a second; the test asks for the message more often.
    SShown shownAfterSending()
    {
        m_poIf->updateCrosstrack();
        return shown();
    }

    // The station fed by pings, the page served and opened on its feed with a short wait for
    // pings, once it shows numbers. The feed says data comes, as the station's does from its
    // start while its unit reports.
    void openLivePage(CQtWebSocketServer &oFeed, CPageServer &oPages)
    {
        ASSERT_TRUE(oFeed.isListening());
        startStation(oFeed);
        m_poIf->setNoDataSince(QString());
        ASSERT_TRUE(oPages.listen(QHostAddress::LocalHost, 0));
        ASSERT_NO_FATAL_FAILURE(openPage(oPages.port(), oFeed, QStringLiteral("&stalems=1500")));
        SShown oShown;
        ASSERT_TRUE(waitFor([&] { return (oShown = shownAfterSending()).numbers(); }, 5000))
            << "the page shows " << oShown.text();
    }

    // A text the page's script gives back; empty when the page did not answer.
    QString evaluate(const QString &strScript)
    {
        auto poResult = std::make_shared<std::optional<QVariant>>();
        m_poView->page()->runJavaScript(strScript,
                                        [poResult](const QVariant &v) { *poResult = v; });
        if (!waitFor([&] { return poResult->has_value(); }, 2000))
            return QString();
        return (*poResult)->toString();
    }

    CQtPingDisplayInterface *m_poIf = nullptr;
    std::unique_ptr<CDatagramSounder> m_poSim;
    std::unique_ptr<QWebEngineView> m_poView;
};

} // namespace

TEST_F(NumdispPage, ShowsTheLiveNumbersOfTheStationFeed)
{
    CQtWebSocketServer oFeed(0, nullptr, QHostAddress::LocalHost);
    ASSERT_TRUE(oFeed.isListening());
    startStation(oFeed);
    CPageServer oPages(QStringLiteral(VDSX_PUSIM_WEB_DIR));
    ASSERT_TRUE(oPages.listen(QHostAddress::LocalHost, 0));

    QElapsedTimer t;
    t.start();
    ASSERT_NO_FATAL_FAILURE(openPage(oPages.port(), oFeed));
    SShown oFirst;
    ASSERT_TRUE(waitFor([&] { return (oFirst = shownAfterSending()).numbers(); }, 5000))
        << "the page shows " << oFirst.text();
    // The nadir sounding lies within the ping's depths.
    EXPECT_LE(oFirst.value(1), oFirst.value(0)) << oFirst.text();
    EXPECT_LE(oFirst.value(0), oFirst.value(2)) << oFirst.text();
    EXPECT_FALSE(oFirst.time().isEmpty());

    SShown oLater;
    EXPECT_TRUE(waitFor([&] { return changedFrom(oFirst, oLater); }, 5000))
        << "first " << oFirst.text() << ", now " << oLater.text();
    std::printf("page showed %s, then %s, after %lld ms\n", oFirst.text().c_str(),
                oLater.text().c_str(), static_cast<long long>(t.elapsed()));
}

// The station loads its dock's page with the key of its run, and the page passes it on: another
// program of the station's host that opens a page for every place (reading, but never its
// messages) holds only its host's share, and the dock's page gets its place and live numbers.
TEST_F(NumdispPage, TheDocksPageGetsItsPlaceWhateverItsHostHolds)
{
    CQtWebSocketServer oFeed(0, nullptr, QHostAddress::LocalHost);
    ASSERT_TRUE(oFeed.isListening());
    startStation(oFeed);
    CPageServer oPages(QStringLiteral(VDSX_PUSIM_WEB_DIR));
    ASSERT_TRUE(oPages.listen(QHostAddress::LocalHost, 0));
    std::vector<pingtest::CStalledWebSocketClient> aHeld(CQtWebSocketServer::kMaxPages);
    for (auto &oPage : aHeld)
        ASSERT_TRUE(oPage.open(oFeed.port()));
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(aHeld.begin(), aHeld.end(), [](pingtest::CStalledWebSocketClient &o) {
            return o.handshakeDone() || o.reply().find("\r\n\r\n") != std::string::npos;
        });
    }));
    const int nHeld = oFeed.clientCount();
    EXPECT_LE(nHeld, CQtWebSocketServer::kMaxPagesPerHost);

    const QString strKey
        = oFeed.withStationKey(QUrl(QStringLiteral("http://127.0.0.1/"))).query(QUrl::FullyEncoded);
    ASSERT_NO_FATAL_FAILURE(openPage(oPages.port(), oFeed, QLatin1Char('&') + strKey, nHeld));
    SShown oShown;
    EXPECT_TRUE(waitFor([&] { return (oShown = shownAfterSending()).numbers(); }, 5000))
        << "the page shows " << oShown.text();
}

TEST_F(NumdispPage, FindsTheFeedAgainWhenTheStationRestarts)
{
    auto poFeed = std::make_unique<CQtWebSocketServer>(0, nullptr, QHostAddress::LocalHost);
    ASSERT_TRUE(poFeed->isListening());
    const quint16 nFeedPort = poFeed->port();
    startStation(*poFeed);
    CPageServer oPages(QStringLiteral(VDSX_PUSIM_WEB_DIR));
    ASSERT_TRUE(oPages.listen(QHostAddress::LocalHost, 0));
    ASSERT_NO_FATAL_FAILURE(openPage(oPages.port(), *poFeed));
    SShown oBefore;
    ASSERT_TRUE(waitFor([&] { return (oBefore = shownAfterSending()).numbers(); }, 5000))
        << "the page shows " << oBefore.text();

    poFeed.reset();
    poFeed = std::make_unique<CQtWebSocketServer>(nFeedPort, nullptr, QHostAddress::LocalHost);
    ASSERT_TRUE(poFeed->isListening());
    QObject::connect(m_poIf, &CQtPingDisplayInterface::sendToPingDispWebSockets, poFeed.get(),
                     &CQtWebSocketServer::dataToWebSockets);
    ASSERT_TRUE(waitFor([&] { return poFeed->clientCount() == 1; }, 5000))
        << "the page did not open the feed again";
    SShown oAfter;
    EXPECT_TRUE(waitFor([&] { return changedFrom(oBefore, oAfter); }, 5000))
        << "before " << oBefore.text() << ", now " << oAfter.text();
}

// The ping time is the operator's local time of the feed's UTC time; when the pings stop while
// the station still says data comes (its unit reports, but pings no more) the page says since
// when it has had none, and goes live again with the next one.
TEST_F(NumdispPage, ShowsLocalTimeAndSinceWhenNoDataCame)
{
    CQtWebSocketServer oFeed(0, nullptr, QHostAddress::LocalHost);
    CPageServer oPages(QStringLiteral(VDSX_PUSIM_WEB_DIR));
    ASSERT_NO_FATAL_FAILURE(openLivePage(oFeed, oPages));
    // The shown time and the feed's time of the same ping, read at once.
    const QJsonArray aTimes
        = QJsonDocument::fromJson(
              evaluate(QStringLiteral("JSON.stringify(['textContent', 'title'].map("
                                      "k => document.getElementById('pingTime')[k]))"))
                  .toUtf8())
              .array();
    const QString strUtc = aTimes.at(1).toString();
    const QDateTime oUtc = QDateTime::fromString(strUtc, Qt::ISODateWithMs);
    ASSERT_TRUE(oUtc.isValid()) << strUtc.toStdString();
    EXPECT_EQ(aTimes.at(0).toString(), oUtc.toLocalTime().toString(QStringLiteral("hh:mm:ss.zzz")))
        << "the feed said " << strUtc.toStdString();

    m_poSim->stop();
    const QString strStatus = QStringLiteral("document.getElementById('status').textContent");
    QString strNow;
    ASSERT_TRUE(waitFor(
        [&] { return (strNow = evaluate(strStatus)).startsWith(QLatin1String("no data since ")); },
        10000))
        << strNow.toStdString();
    EXPECT_TRUE(QTime::fromString(strNow.mid(14), QStringLiteral("hh:mm:ss")).isValid())
        << strNow.toStdString();
    m_poSim->start();
    EXPECT_TRUE(waitFor(
        [&] {
            shownAfterSending();
            return evaluate(strStatus) == QLatin1String("live");
        },
        5000));
}

// A station that says since when it has had no data is the page's one source of that time:
// the page shows the station's time (the one its docks show), not the arrival of its own last
// ping, also once its own wait for pings has passed, and goes live when the station says so.
TEST_F(NumdispPage, ShowsTheStationsTimeOfItsLastData)
{
    CQtWebSocketServer oFeed(0, nullptr, QHostAddress::LocalHost);
    CPageServer oPages(QStringLiteral(VDSX_PUSIM_WEB_DIR));
    ASSERT_NO_FATAL_FAILURE(openLivePage(oFeed, oPages));
    m_poIf->setNoDataSince(QString());
    m_poSim->stop();
    // A time the page's own clock cannot give.
    const QString strSince
        = QTime::currentTime().addSecs(-3 * 3600).toString(QStringLiteral("hh:mm:ss"));
    m_poIf->setNoDataSince(strSince);
    const QString strStatus = QStringLiteral("document.getElementById('status').textContent");
    const QString strExpected = QStringLiteral("no data since ") + strSince;
    QString strNow;
    ASSERT_TRUE(waitFor([&] { return (strNow = evaluate(strStatus)) == strExpected; }, 5000))
        << strNow.toStdString();
    // Past the page's own wait for pings: still the station's time.
    ASSERT_TRUE(waitFor(
        [&] {
            return evaluate(QStringLiteral("String(Date.now() - lastPingAt > staleMs + 500)"))
                   == QLatin1String("true");
        },
        10000));
    EXPECT_EQ(evaluate(strStatus), strExpected);
    m_poSim->start();
    m_poIf->setNoDataSince(QString());
    EXPECT_TRUE(
        waitFor([&] { return (strNow = evaluate(strStatus)) == QLatin1String("live"); }, 5000))
        << strNow.toStdString();
}
