// Memory of a process that serves the web pages' feed while pages stop reading.
//
//   WebSocketStallBench [--clients 20] [--seconds 120] [--report 60] [--bytes 11300]
//
// The clients connect, do the WebSocket handshake and never read again (each with a small
// receive buffer); those past the server's page cap are refused at the handshake. The server gets
// what the station gives it: the cross-track and the installation message once a second, together
// --bytes long. The resident set size of this process is printed at the start and every --report
// seconds, with its growth per second, and beside it what the kernel holds queued on the server's
// connections (the send buffers take the first few MiB of each before anything stays in the
// process).
#include "StalledWebSocketClient.h"

#include "QtPingDisplay/QtWebSocketServer.h"
#include "QtPingDisplay/WebSocketPeer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

long residentKiB()
{
    QFile oStatus(QStringLiteral("/proc/self/status"));
    if (!oStatus.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &baLine : oStatus.readAll().split('\n'))
        if (baLine.startsWith("VmRSS:"))
            return baLine.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Bytes queued in the kernel on established TCP connections whose local port is nPort.
long kernelQueuedKiB(quint16 nPort)
{
    QFile oTcp(QStringLiteral("/proc/net/tcp"));
    if (!oTcp.open(QIODevice::ReadOnly))
        return -1;
    qint64 nBytes = 0;
    for (const QByteArray &baLine : oTcp.readAll().split('\n')) {
        const QList<QByteArray> aFields = baLine.simplified().split(' ');
        if (aFields.size() < 5 || aFields[3] != "01")
            continue;
        bool bOk = false;
        if (aFields[1].split(':').value(1).toUInt(&bOk, 16) != nPort || !bOk)
            continue;
        nBytes += aFields[4].split(':').value(0).toLongLong(nullptr, 16);
    }
    return long(nBytes / 1024);
}

// A JSON-looking text of the given length.
QByteArray message(const char *szKey, int nBytes)
{
    QByteArray ba = QByteArray("{\"") + szKey + "\":\"";
    ba += QByteArray(qMax(0, nBytes - ba.size() - 2), '7');
    return ba + "\"}";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication oApp(argc, argv);
    QCommandLineParser oParser;
    oParser.addHelpOption();
    const QCommandLineOption oClients("clients", "stalled clients", "N", "20");
    const QCommandLineOption oSeconds("seconds", "length of the run", "S", "120");
    const QCommandLineOption oReport("report", "seconds between reports", "S", "60");
    const QCommandLineOption oBytes("bytes", "bytes sent to each client per second", "N", "11300");
    oParser.addOptions({oClients, oSeconds, oReport, oBytes});
    oParser.process(oApp);
    const int nClients = oParser.value(oClients).toInt();
    const int nSeconds = oParser.value(oSeconds).toInt();
    const int nReport = qMax(1, oParser.value(oReport).toInt());
    const int nBytes = oParser.value(oBytes).toInt();

    CQtWebSocketServer oServer(0, nullptr, QHostAddress::LocalHost);
    if (!oServer.isListening()) {
        std::fprintf(stderr, "WebSocketStallBench: the server does not listen\n");
        return 1;
    }
    // The pages stay for the whole run, whatever their idle time: what they make the server
    // hold is measured, not how soon they go.
    oServer.setIdleTimeoutMs(std::max(CWebSocketPeer::kIdleTimeoutMs, (nSeconds + 60) * 1000));
    const long nBefore = residentKiB();
    std::vector<std::unique_ptr<pingtest::CStalledWebSocketClient>> aClients;
    for (int i = 0; i < nClients; ++i) {
        aClients.push_back(std::make_unique<pingtest::CStalledWebSocketClient>());
        if (!aClients.back()->open(oServer.port())) {
            std::fprintf(stderr, "WebSocketStallBench: client %d cannot connect\n", i);
            return 1;
        }
        // The server takes them as they come: a full queue of connections not yet taken
        // would hold the next connect.
        if (i % 20 == 19)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QElapsedTimer t;
    t.start();
    // Each page is either taken or refused (and closed).
    auto allDone = [&] {
        int nTaken = 0;
        for (const auto &p : aClients) {
            if (p->handshakeDone())
                ++nTaken;
            else if (!p->readToEnd())
                return false;
        }
        return oServer.clientCount() == nTaken;
    };
    while (!allDone()) {
        if (t.elapsed() > 10000) {
            std::fprintf(stderr, "WebSocketStallBench: handshakes not done\n");
            return 1;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    const QByteArray baCross = message("crosstrack", nBytes * 4 / 5);
    const QByteArray baInstall = message("items", nBytes - baCross.size());
    const long nStart = residentKiB();
    std::printf("%d stalled clients, %d of them taken, %d bytes a second each; RSS %ld KiB "
                "before they came\n",
                nClients, oServer.clientCount(), nBytes, nBefore);
    std::printf("t=%3d s  RSS %7ld KiB  kernel queue %7ld KiB\n", 0, nStart,
                kernelQueuedKiB(oServer.port()));
    std::fflush(stdout);
    int nTick = 0;
    QTimer oFeed;
    QObject::connect(&oFeed, &QTimer::timeout, [&] {
        oServer.dataToWebSockets(baCross);
        oServer.dataToWebSockets(baInstall);
        ++nTick;
        if (nTick % nReport == 0) {
            const long n = residentKiB();
            std::printf("t=%3d s  RSS %7ld KiB  (+%ld KiB, %.1f kB/s)  kernel queue %7ld KiB\n",
                        nTick, n, n - nStart, double(n - nStart) * 1.024 / nTick,
                        kernelQueuedKiB(oServer.port()));
            std::fflush(stdout);
        }
        if (nTick >= nSeconds)
            QCoreApplication::quit();
    });
    oFeed.start(1000);
    return oApp.exec();
}
