// Stands in for the servers of the station's web pages: the processing unit's parameter pages
// (8088), local pages (8188) and web panels (43604), and the remote connector's settings page
// (5000). Every GET is answered with a small HTML page that says plainly which page is not
// served here, and whose it is, and recorded. Options (each as "--name value" or
// "--name=value"; --help lists them):
//   --ports <p,p,...>        ports on 127.0.0.1 (default 8088,8188,43604,5000); "<p>:<q>"
//                            listens on p for the pages of the station's port q
//   --listen-after-ms <n>    start listening that late (default 0)
//   --record <file>          append "<port> <path>[?<query>]" per request
// A value that is no port or no count of milliseconds, an unknown option or an argument of
// its own is refused (exit 2).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QSocketNotifier>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

int s_aStopPipe[2] = {-1, -1};
extern "C" void onStop(int)
{
    const char c = 1;
    (void)!::write(s_aStopPipe[1], &c, 1);
}

// A request head larger than this is not a page request of the station's.
constexpr int kMaxHead = 16 * 1024;

void record(const QString &strFile, const QString &strLine)
{
    if (strFile.isEmpty())
        return;
    QFile oFile(strFile);
    // writer-checked: the stub's own record for the tests
    // The stub's record of the requests it served, appended for the tests; not a file of the
    // station's: may be lost.
    if (oFile.open(QIODevice::WriteOnly | QIODevice::Append))
        oFile.write(strLine.toUtf8() + '\n');
}

// Whose pages a port of the station's serves.
QString ownerOf(quint16 nPort)
{
    switch (nPort) {
    case 8088:
        return QStringLiteral("the processing unit's parameter pages");
    case 8188:
        return QStringLiteral("the processing unit's own pages");
    case 43604:
        return QStringLiteral("the processing unit's web panels");
    case 5000:
        return QStringLiteral("the remote connector's settings");
    default:
        return QStringLiteral("a server of the station's pages (port %1)").arg(nPort);
    }
}

// A dock showing a page takes the page's title as its own: the stand-in's title reads as the
// page's name ("/runtime-full?x=1" is "Runtime full"), what the page says is in its body.
QString pageName(const QString &strTarget)
{
    QString strName = strTarget.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('/'), -1);
    strName = strName.section(QLatin1Char('.'), 0, 0);
    strName.replace(QLatin1Char('-'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
    strName = strName.simplified();
    if (strName.isEmpty())
        return QStringLiteral("Start page");
    return strName.left(1).toUpper() + strName.mid(1);
}

void serve(QTcpSocket *poSocket, quint16 nPort, const QString &strOwner, const QString &strRecord)
{
    QObject::connect(poSocket, &QTcpSocket::readyRead, poSocket, [=] {
        if (poSocket->property("answered").toBool())
            return;
        QByteArray baHead = poSocket->property("head").toByteArray() + poSocket->readAll();
        if (baHead.size() > kMaxHead) {
            poSocket->abort();
            return;
        }
        poSocket->setProperty("head", baHead);
        if (!baHead.contains("\r\n\r\n"))
            return;
        poSocket->setProperty("answered", true);
        const QList<QByteArray> lstRequest = baHead.left(baHead.indexOf("\r\n")).split(' ');
        const QString strTarget = QString::fromLatin1(lstRequest.value(1));
        record(strRecord, QStringLiteral("%1 %2").arg(nPort).arg(strTarget));
        const QByteArray baBody
            = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%4</title>"
                             "</head><body style=\"font-family:sans-serif\"><p>Not served: the "
                             "page %2 (port %1) is one of %3, and nothing serves it here: this is "
                             "the page stand-in of a demonstration or test run.</p></body></html>")
                  .arg(nPort)
                  .arg(strTarget.toHtmlEscaped(), strOwner.toHtmlEscaped(),
                       pageName(strTarget).toHtmlEscaped())
                  .toUtf8();
        poSocket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                        "Connection: close\r\nContent-Length: "
                        + QByteArray::number(baBody.size()) + "\r\n\r\n" + baBody);
        poSocket->disconnectFromHost();
    });
    QObject::connect(poSocket, &QTcpSocket::disconnected, poSocket, &QObject::deleteLater);
}

// A port of 1 to 65535, or 0 when the text is none.
quint16 portOf(const QString &strText)
{
    bool bOk = false;
    const uint nPort = strText.toUInt(&bOk);
    return bOk && nPort <= 65535 ? quint16(nPort) : 0;
}

// "<port>" or "<port>:<port it stands in for>", for a test's free ports; false when one is no
// port.
bool parsePorts(const QString &strList, QList<quint16> &lstPorts, QList<quint16> &lstOwners)
{
    lstPorts.clear();
    lstOwners.clear();
    for (const QString &strPort : strList.split(QLatin1Char(','))) {
        if (strPort.count(QLatin1Char(':')) > 1)
            return false;
        lstPorts << portOf(strPort.section(QLatin1Char(':'), 0, 0));
        lstOwners << portOf(strPort.section(QLatin1Char(':'), -1));
        if (lstPorts.constLast() == 0 || lstOwners.constLast() == 0)
            return false;
    }
    return true;
}

int refuse(const QCommandLineParser &oParser, const QString &strWhy)
{
    std::fprintf(stderr, "WebPageStub: %s\n\n%s", qPrintable(strWhy),
                 qPrintable(oParser.helpText()));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication oApp(argc, argv);
    QCommandLineParser oParser;
    oParser.setApplicationDescription(
        QStringLiteral("Answers the servers of the station's web pages with a small page that "
                       "says whose the page is, and records each request."));
    const QCommandLineOption oHelp({QStringLiteral("h"), QStringLiteral("help")},
                                   QStringLiteral("Shows these lines."));
    const QCommandLineOption oPorts(
        QStringLiteral("ports"),
        QStringLiteral("Ports on 127.0.0.1, comma-separated (default 8088,8188,43604,5000); "
                       "<p>:<q> listens on p for the pages of the station's port q."),
        QStringLiteral("ports"));
    const QCommandLineOption oListenAfter(QStringLiteral("listen-after-ms"),
                                          QStringLiteral("Starts listening that late (default 0)."),
                                          QStringLiteral("ms"));
    const QCommandLineOption oRecord(QStringLiteral("record"),
                                     QStringLiteral("Appends \"<port> <path>[?<query>]\" per "
                                                    "request to the file."),
                                     QStringLiteral("file"));
    oParser.addOptions({oHelp, oPorts, oListenAfter, oRecord});
    if (!oParser.parse(oApp.arguments()))
        return refuse(oParser, oParser.errorText());
    if (oParser.isSet(oHelp)) {
        std::fputs(qPrintable(oParser.helpText()), stdout);
        return 0;
    }
    if (!oParser.positionalArguments().isEmpty())
        return refuse(
            oParser,
            QStringLiteral("unknown argument %1").arg(oParser.positionalArguments().constFirst()));
    QList<quint16> lstPorts{8088, 8188, 43604, 5000};
    QList<quint16> lstOwners = lstPorts;
    if (oParser.isSet(oPorts) && !parsePorts(oParser.value(oPorts), lstPorts, lstOwners))
        return refuse(oParser, QStringLiteral("--ports takes ports from 1 to 65535 (<p> or "
                                              "<p>:<q>, comma-separated), not \"%1\"")
                                   .arg(oParser.value(oPorts)));
    bool bOk = true;
    const int nListenAfterMs
        = oParser.isSet(oListenAfter) ? oParser.value(oListenAfter).toInt(&bOk) : 0;
    if (!bOk || nListenAfterMs < 0)
        return refuse(oParser, QStringLiteral("--listen-after-ms takes a whole number of 0 or "
                                              "more, not \"%1\"")
                                   .arg(oParser.value(oListenAfter)));
    const QString strRecord = oParser.value(oRecord);
    if (::pipe2(s_aStopPipe, O_CLOEXEC) != 0)
        return 1;
    std::signal(SIGTERM, onStop);
    std::signal(SIGINT, onStop);
    QSocketNotifier oStop(s_aStopPipe[0], QSocketNotifier::Read);
    QObject::connect(&oStop, &QSocketNotifier::activated, &oApp, [] {
        char c = 0;
        (void)!::read(s_aStopPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    std::vector<std::unique_ptr<QTcpServer>> vecServers;
    QTimer::singleShot(nListenAfterMs, &oApp, [&] {
        for (int i = 0; i < lstPorts.size(); ++i) {
            const quint16 nPort = lstPorts[i];
            const QString strOwner = ownerOf(lstOwners[i]);
            auto pServer = std::make_unique<QTcpServer>();
            if (!pServer->listen(QHostAddress(QHostAddress::LocalHost), nPort)) {
                std::fprintf(stderr, "WebPageStub: cannot listen on %u: %s\n", unsigned(nPort),
                             qPrintable(pServer->errorString()));
                QCoreApplication::exit(2);
                return;
            }
            QTcpServer *poServer = pServer.get();
            QObject::connect(poServer, &QTcpServer::newConnection, poServer, [=] {
                while (QTcpSocket *poSocket = poServer->nextPendingConnection())
                    serve(poSocket, nPort, strOwner, strRecord);
            });
            vecServers.push_back(std::move(pServer));
        }
        record(strRecord, QStringLiteral("listening"));
    });
    return oApp.exec();
}
