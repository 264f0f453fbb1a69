// Stands in for the servers of the station's web pages: the processing unit's parameter pages
// (8088), local pages (8188) and web panels (43604), and the remote connector's settings page
// (5000). Every GET is answered with a small HTML page that says plainly which page is not
// served here, and whose it is, and recorded. Options:
//   --ports=<p,p,...>        ports on 127.0.0.1 (default 8088,8188,43604,5000); "<p>:<q>"
//                            listens on p for the pages of the station's port q
//   --listen-after-ms=<n>    start listening that late (default 0)
//   --record=<file>          append "<port> <path>[?<query>]" per request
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
    // The stub's record of the requests it served, appended for the tests; not a file of the
    // station's: may be lost.
    // writer-checked: the stub's own record for the tests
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication oApp(argc, argv);
    QList<quint16> lstPorts{8088, 8188, 43604, 5000};
    QList<quint16> lstOwners = lstPorts;
    int nListenAfterMs = 0;
    QString strRecord;
    for (const QString &strArg : oApp.arguments().mid(1)) {
        if (strArg.startsWith(QLatin1String("--ports="))) {
            // "<port>" or "<port>:<port it stands in for>", for a test's free ports.
            lstPorts.clear();
            lstOwners.clear();
            for (const QString &strPort : strArg.mid(8).split(QLatin1Char(','))) {
                lstPorts << quint16(strPort.section(QLatin1Char(':'), 0, 0).toUInt());
                lstOwners << quint16(strPort.section(QLatin1Char(':'), -1).toUInt());
            }
        } else if (strArg.startsWith(QLatin1String("--listen-after-ms="))) {
            nListenAfterMs = strArg.mid(18).toInt();
        } else if (strArg.startsWith(QLatin1String("--record="))) {
            strRecord = strArg.mid(9);
        } else {
            std::fprintf(stderr, "WebPageStub: unknown argument %s\n", qPrintable(strArg));
            return 2;
        }
    }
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
