// Every page the station asks for, at its start and from its page actions, on a vessel's
// station and on a remote operator's, is answered by the stand-ins that the start script
// starts beside it: the simulator's page folder for the unit's own pages (8188), the page
// stand-in for the ports the script gives it. Each answer is a page that says what it stands
// for, never "Not found" nor a refused connection.
#include "LocalPorts.h"
#include "MainWindowFixture.h"

#include "PuSimulator/PageServer.h"

#include <QAction>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// What the README's runs open: the page actions of the View and Tools menus and the page
// docks' toggles, those of a remote operator among them.
const char *const kPageActions[] = {"Runtime Parameters",
                                    "Runtime Survey",
                                    "Installation Parameters",
                                    "Sound Velocity Management",
                                    "New Survey...",
                                    "View Sensors In 3D",
                                    "SVP Editor (Web)",
                                    "Helmsman Display",
                                    "Numerical Display",
                                    "Realtime Data Controller",
                                    "Remote Connector Configuration"};

// The URLs the station's web views were given, at start and by each page action in turn.
QStringList pagesAsked(const QStringList &lstArgs)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build(lstArgs);
    for (const char *pszText : kPageActions)
        for (QAction *poAction : poWindow->findChildren<QAction *>())
            if (poAction->text() == QLatin1String(pszText) && poAction->isEnabled()) {
                if (poAction->isCheckable())
                    poAction->setChecked(false);
                poAction->trigger();
            }
    QCoreApplication::processEvents();
    QStringList lstUrls;
    for (const auto &poView : oFixture.lstViews)
        if (poView)
            lstUrls << poView->lstLoads;
    lstUrls.removeDuplicates();
    return lstUrls;
}

// The ports the start script gives the page stand-in, the unit's own pages (8188) among them
// only when no simulator runs.
QList<quint16> standInPorts()
{
    QFile oScript(QStringLiteral(VDSX_SOURCE_ROOT "/scripts/start-station.sh"));
    if (!oScript.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpressionMatch oMatch
        = QRegularExpression(QStringLiteral("\\npage_ports=([0-9,]+)\\n"))
              .match(QString::fromUtf8(oScript.readAll()));
    QList<quint16> lstPorts;
    for (const QString &strPort : oMatch.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        lstPorts << quint16(strPort.toUInt());
    return lstPorts;
}

struct SAnswer {
    QByteArray baStatus; // the status line
    QByteArray baBody;
};

SAnswer fetch(quint16 nPort, const QUrl &oUrl)
{
    QTcpSocket oSocket;
    QByteArray baReceived;
    bool bDone = false;
    QObject::connect(&oSocket, &QTcpSocket::connected, [&] {
        oSocket.write("GET " + oUrl.path(QUrl::FullyEncoded).toLatin1()
                      + (oUrl.hasQuery() ? "?" + oUrl.query(QUrl::FullyEncoded).toLatin1() : "")
                      + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    });
    QObject::connect(&oSocket, &QTcpSocket::readyRead, [&] { baReceived += oSocket.readAll(); });
    QObject::connect(&oSocket, &QTcpSocket::disconnected, [&] {
        baReceived += oSocket.readAll();
        bDone = true;
    });
    QObject::connect(&oSocket, &QTcpSocket::errorOccurred, [&](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::RemoteHostClosedError)
            bDone = true;
    });
    oSocket.connectToHost(QHostAddress::LocalHost, nPort);
    vdsxtest::waitFor([&] { return bDone; });
    oSocket.disconnect();
    const int nHead = baReceived.indexOf("\r\n\r\n");
    return {baReceived.left(baReceived.indexOf("\r\n")),
            nHead < 0 ? QByteArray() : baReceived.mid(nHead + 4)};
}

QString titleOf(const QByteArray &baPage)
{
    return QRegularExpression(QStringLiteral("<title>([^<]*)</title>"))
        .match(QString::fromUtf8(baPage))
        .captured(1)
        .trimmed();
}

} // namespace

TEST(PageStandIns, AnswerEveryPageTheStationAsksForWithWhatItStandsFor)
{
    const QList<quint16> lstStandIn = standInPorts();
    ASSERT_FALSE(lstStandIn.isEmpty()) << "no page_ports= line in scripts/start-station.sh";
    // The stand-in on free ports, each standing in for one of the station's.
    QMap<quint16, quint16> mapPort;
    QStringList lstPorts;
    for (quint16 nPort : lstStandIn) {
        mapPort[nPort] = freeTcpPort();
        lstPorts << QStringLiteral("%1:%2").arg(mapPort[nPort]).arg(nPort);
    }
    QTemporaryDir oDir;
    const QString strRecord = oDir.filePath(QStringLiteral("pages.txt"));
    QProcess oStub;
    // The options as the README writes them, each value its own argument.
    oStub.start(QStringLiteral(VDSX_WEB_PAGE_STUB),
                {QStringLiteral("--ports"), lstPorts.join(QLatin1Char(',')),
                 QStringLiteral("--record"), strRecord});
    ASSERT_TRUE(oStub.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return recordLines(strRecord).contains("listening"); }));
    // The simulator's page folder as the build puts it beside the program.
    CPageServer oSimulator(QStringLiteral(VDSX_BUILD_ROOT "/Tools/PuSimulator/web"),
                           SPageServerLimits());
    QString strError;
    ASSERT_TRUE(oSimulator.listen(QHostAddress::LocalHost, 0, &strError)) << strError.toStdString();

    for (const QStringList &lstArgs : {QStringList(), QStringList{QStringLiteral("-remote")}}) {
        SCOPED_TRACE(lstArgs.isEmpty() ? "vessel station" : "remote operator");
        const QStringList lstUrls = pagesAsked(lstArgs);
        EXPECT_GE(lstUrls.size(), 8) << lstUrls.join(' ').toStdString();
        for (const QString &strUrl : lstUrls) {
            SCOPED_TRACE(strUrl.toStdString());
            const QUrl oUrl(strUrl);
            const auto nAsked = quint16(oUrl.port());
            quint16 nServing = 0;
            if (nAsked == CPageServer::kDefaultPort)
                nServing = oSimulator.port();
            else if (mapPort.contains(nAsked))
                nServing = mapPort[nAsked];
            ASSERT_NE(nServing, 0) << "nothing the start script starts serves port " << nAsked;
            const SAnswer oAnswer = fetch(nServing, oUrl);
            EXPECT_TRUE(oAnswer.baStatus.endsWith(" 200 OK")) << oAnswer.baStatus.toStdString();
            const QString strTitle = titleOf(oAnswer.baBody);
            EXPECT_FALSE(strTitle.isEmpty()) << oAnswer.baBody.toStdString();
            EXPECT_FALSE(oAnswer.baBody.contains("Not found")) << oAnswer.baBody.toStdString();
            // The stand-in's page names the page and whose it is.
            if (nServing != oSimulator.port()) {
                EXPECT_TRUE(oAnswer.baBody.contains(oUrl.path().toUtf8()))
                    << oAnswer.baBody.toStdString();
                EXPECT_FALSE(oAnswer.baBody.contains("a server of the station's pages"))
                    << "a port whose pages the stand-in cannot name";
                // A page dock takes the title as its own: it reads as the page's name.
                const QString strFile = oUrl.path().section(QLatin1Char('/'), -1);
                EXPECT_TRUE(strTitle.startsWith(strFile.left(1).toUpper()))
                    << strTitle.toStdString();
                EXPECT_FALSE(strTitle.contains(QLatin1String("Not served"))
                             || strTitle.contains(QLatin1Char('/')))
                    << strTitle.toStdString();
            }
        }
    }
    oStub.terminate();
    oStub.waitForFinished(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs)));
}
