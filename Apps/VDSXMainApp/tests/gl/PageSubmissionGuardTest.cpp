// The station's web view refusing what a page submits, on the real browser engine against a
// small page server of the test's own: a form (sent by POST or GET) and a script's POST never
// reach the server while the view refuses, and the view says so; otherwise they arrive. The
// page's own loads go either way.
#include "VDSXMainApp/SubmissionGuard.h"
#include "VDSXMainApp/WebEngineView.h"

#include "../MainWindowFixture.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QSignalSpy>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Answers each request on its own connection and records its request line ("POST /path").
class CPageServer : public QObject
{
public:
    CPageServer()
    {
        m_oServer.listen(QHostAddress::LocalHost);
        connect(&m_oServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *poSocket = m_oServer.nextPendingConnection())
                connect(poSocket, &QTcpSocket::readyRead, this,
                        [this, poSocket] { answerWhenWhole(poSocket); });
        });
    }

    bool listening() const { return m_oServer.isListening(); }
    QUrl url(const char *pszPath) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2")
                        .arg(m_oServer.serverPort())
                        .arg(QLatin1String(pszPath)));
    }
    // What the new-survey page does at its next look: "form", "fetch" or "marker", once.
    void setNext(const char *pszWhat) { m_oNext = pszWhat; }
    int looks() const { return m_nLooks; }
    bool received(const QString &strLine) const { return m_lstReceived.contains(strLine); }
    QStringList received() const { return m_lstReceived; }
    void forget() { m_lstReceived.clear(); }

private:
    void answerWhenWhole(QTcpSocket *poSocket)
    {
        QByteArray &oRequest = m_mapPending[poSocket];
        oRequest += poSocket->readAll();
        const int nHeadEnd = oRequest.indexOf("\r\n\r\n");
        if (nHeadEnd < 0)
            return;
        int nLength = 0;
        for (const QByteArray &oLine : oRequest.left(nHeadEnd).split('\n'))
            if (oLine.toLower().startsWith("content-length:"))
                nLength = oLine.mid(15).trimmed().toInt();
        if (oRequest.size() < nHeadEnd + 4 + nLength)
            return;
        const QList<QByteArray> lstWords = oRequest.left(oRequest.indexOf("\r\n")).split(' ');
        const QString strMethod = QString::fromLatin1(lstWords.value(0));
        const QString strTarget = QString::fromLatin1(lstWords.value(1));
        m_mapPending.remove(poSocket);
        QByteArray oBody;
        if (strTarget == QLatin1String("/next")) {
            ++m_nLooks;
            oBody = m_oNext;
            m_oNext.clear();
        } else {
            m_lstReceived << strMethod + QLatin1Char(' ') + strTarget;
            oBody = page(strTarget);
        }
        poSocket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: no-store\r\n"
                        "Connection: close\r\nContent-Length: "
                        + QByteArray::number(oBody.size()) + "\r\n\r\n" + oBody);
        poSocket->disconnectFromHost();
        connect(poSocket, &QTcpSocket::disconnected, poSocket, &QObject::deleteLater);
    }

    // The pages submit as soon as they are shown, as a surveyor's click would.
    static QByteArray page(const QString &strTarget)
    {
        const QByteArray oForm = "<html><body onload=\"document.getElementById('go').click()\">"
                                 "<form method=\"%1\" action=\"/submitted\">"
                                 "<input name=\"s\" value=\"S9\"><button id=\"go\">Create</button>"
                                 "</form></body></html>";
        if (strTarget == QLatin1String("/form-post"))
            return QByteArray(oForm).replace("%1", "post");
        if (strTarget == QLatin1String("/form-get"))
            return QByteArray(oForm).replace("%1", "get");
        // Stays open, as a surveyor's page does, and submits when the test says.
        if (strTarget == QLatin1String("/pages/Survey_newSurvey.html"))
            return QByteArray(oForm)
                .replace("%1", "post")
                .replace(" onload=\"document.getElementById('go').click()\"", "")
                .replace("</body>",
                         "<script>setInterval(function () {"
                         "  fetch('/next').then(function (r) { return r.text(); })"
                         "    .then(function (t) {"
                         "      if (t === 'form') document.getElementById('go').click();"
                         "      if (t === 'fetch') fetch('/submitted', {method: 'POST'});"
                         "      if (t === 'marker') fetch('/marker');"
                         "    });"
                         "}, 50);</script></body>");
        if (strTarget == QLatin1String("/fetch-post"))
            return "<html><body><script>"
                   "fetch('/submitted', {method: 'POST', body: 's=S9'});"
                   "</script></body></html>";
        return "<html><body>ok</body></html>";
    }

    QTcpServer m_oServer;
    QHash<QTcpSocket *, QByteArray> m_mapPending;
    QStringList m_lstReceived;
    QByteArray m_oNext;
    int m_nLooks = 0;
};

TEST(PageSubmissionGuard, RefusedSubmissionsNeverReachTheServer)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs the X server of scripts/test.sh";
    struct SRow {
        const char *pszName;
        const char *pszPage;
        const char *pszSubmission; // as the server receives it
        bool bRefusing;
    };
    const SRow aRows[] = {
        {"form POST, refusing", "/form-post", "POST /submitted", true},
        {"form POST, not refusing", "/form-post", "POST /submitted", false},
        {"form GET, refusing", "/form-get", "GET /submitted?s=S9", true},
        {"form GET, not refusing", "/form-get", "GET /submitted?s=S9", false},
        {"fetch POST, refusing", "/fetch-post", "POST /submitted", true},
        {"fetch POST, not refusing", "/fetch-post", "POST /submitted", false},
    };
    CPageServer oServer;
    ASSERT_TRUE(oServer.listening());
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        oServer.forget();
        const QString strSubmission = QLatin1String(oRow.pszSubmission);
        CWebEngineView oView;
        QSignalSpy oRefusals(&oView, &CWebView::submissionRefused);
        oView.setSubmissionsRefused(oRow.bRefusing);
        oView.load(oServer.url(oRow.pszPage));
        EXPECT_TRUE(vdsxtest::waitFor([&] {
            return oRow.bRefusing ? !oRefusals.isEmpty() : oServer.received(strSubmission);
        })) << oServer.received().join(QLatin1Char(' ')).toStdString();
        // Whatever the view sent before the marker has reached the server once it arrives.
        oView.load(oServer.url("/marker"));
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            return oServer.received(QStringLiteral("GET /marker"));
        })) << oServer.received().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(oServer.received(QStringLiteral("GET ") + QLatin1String(oRow.pszPage)));
        EXPECT_EQ(oServer.received(strSubmission), !oRow.bRefusing)
            << oServer.received().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(oRefusals.count(), oRow.bRefusing ? 1 : 0);
    }
}

// In the station: the new-survey page opened while the unit was idle, from the page server;
// the unit then starts pinging and the surveyor submits the page. The survey never reaches the
// server, the surveyor gets the box the page gives as it opens, and once the unit has stopped
// the same page's submission goes.
TEST(PageSubmissionGuard, TheNewSurveyPageSubmitsOnlyWhileTheUnitIsIdle)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs the X server of scripts/test.sh";
    const QString strBox = QStringLiteral(
        "System is pinging|Cannot create a new survey while an echosounder is pinging");
    for (const char *pszHow : {"form", "fetch"}) {
        SCOPED_TRACE(pszHow);
        CPageServer oServer;
        ASSERT_TRUE(oServer.listening());
        CMainWindowFixture oFixture;
        const quint16 nPort = oServer.url("/").port();
        oFixture.services().makeWebView = SMainWindowServices::standard().makeWebView;
        oFixture.services().nParameterPagePort = nPort;
        oFixture.services().nLocalPagePort = nPort;
        oFixture.services().nPanelPort = nPort;
        oFixture.poRuntime->setActiveSounder(QStringLiteral("7100_12"));
        CMainWindow *poWindow = oFixture.build();
        poWindow->onHandleMxMsg(451, QStringLiteral("7100_12;0;5000;5001;7"));
        poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;5;1"));
        QAction *poNewSurvey = nullptr;
        for (QAction *poAction : poWindow->findChildren<QAction *>())
            if (poAction->text() == QLatin1String("New Survey...")
                && !poAction->objectName().isEmpty())
                poNewSurvey = poAction;
        ASSERT_NE(poNewSurvey, nullptr);
        poNewSurvey->trigger();
        const int nLooks = oServer.looks();
        ASSERT_TRUE(vdsxtest::waitFor([&] { return oServer.looks() > nLooks; }));
        oFixture.lstBoxes.clear();

        poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;4;1"));
        oServer.setNext(pszHow);
        EXPECT_TRUE(vdsxtest::waitFor([&] { return !oFixture.lstBoxes.isEmpty(); }))
            << oServer.received().join(QLatin1Char(' ')).toStdString();
        // Sent before the marker, the survey would have arrived before it.
        oServer.setNext("marker");
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            return oServer.received(QStringLiteral("GET /marker"));
        })) << oServer.received().join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(oServer.received(QStringLiteral("POST /submitted")));
        EXPECT_EQ(oFixture.lstBoxes.join(QLatin1Char(' ')), strBox);
        // Refused, the page stays as it was: it is not loaded again as a failed page is.
        EXPECT_EQ(oServer.received().filter(QStringLiteral("Survey_newSurvey")).size(), 1)
            << oServer.received().join(QLatin1Char(' ')).toStdString();

        poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;5;1"));
        oServer.setNext(pszHow);
        EXPECT_TRUE(vdsxtest::waitFor([&] {
            return oServer.received(QStringLiteral("POST /submitted"));
        })) << oServer.received().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(oFixture.lstBoxes.join(QLatin1Char(' ')), strBox);
    }
}

// However much a page sends while refused, one notice waits at a time: what it sends while
// the first is being handled (a box the surveyor reads) adds none; the next refusal after it
// is told again. The engine may stop requests on a thread of its own.
TEST(PageSubmissionGuard, OneNoticeAtATimeHoweverMuchIsStopped)
{
    CSubmissionGuard oGuard;
    oGuard.setRefusing(true);
    int nNotices = 0;
    int nNested = 0;
    QObject::connect(&oGuard, &CSubmissionGuard::refused, [&] {
        ++nNotices;
        if (nNotices > 1)
            return;
        // The box's own event loop runs while the page keeps sending.
        for (int n = 0; n < 1000; ++n)
            oGuard.noteRefusal();
        const int nBefore = nNotices;
        QCoreApplication::processEvents();
        nNested += nNotices - nBefore;
    });
    std::thread oEngine([&oGuard] {
        for (int n = 0; n < 1000; ++n)
            oGuard.noteRefusal();
    });
    oEngine.join();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return nNotices >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(nNotices, 1);
    EXPECT_EQ(nNested, 0);
    oGuard.noteRefusal();
    EXPECT_TRUE(vdsxtest::waitFor([&] { return nNotices == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(nNotices, 2);
}

} // namespace
