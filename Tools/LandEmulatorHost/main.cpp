// LandEmulatorHost: one processing-unit land emulator and one station relay on shore, their
// relays going to the edge-connector service. The vessel's data comes from files named on
// the command line or in lines on standard input:
//   broadcast <file> | status <file> | xml <file> | update <file> | bist <file> | telnet <text>

#include "NimbaraConnector/DsxLandEmulator.h"
#include "NimbaraConnector/EdgeConnector.h"
#include "NimbaraConnector/NimbaraConnector.h"
#include "NimbaraConnector/PuLandEmulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <log4cplus/configurator.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <cstdio>
#include <unistd.h>

namespace {

// An unreadable file is reported and gives an empty array, which feed() passes on like any
// content. Of a longer file only the first 16 MiB are read.
QByteArray readFile(const QString &strPath)
{
    QFile oFile(strPath);
    // writer-checked: what a test gives the emulator; its log goes to standard error
    if (!oFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "LandEmulatorHost: cannot read %s\n", qPrintable(strPath));
        return QByteArray();
    }
    return oFile.read(16 * 1024 * 1024);
}

// One input line: a verb and its argument.
void feed(CPuLandEmulator &oEmulator, const QString &strLine)
{
    // The verb ends at the first space and the rest is the argument as it stands, so file names
    // and telnet text may contain spaces: "telnet a b" gives "telnet" and "a b".
    const QString strVerb = strLine.section(QLatin1Char(' '), 0, 0);
    const QString strArg = strLine.section(QLatin1Char(' '), 1);
    if (strVerb == QLatin1String("broadcast"))
        oEmulator.setBroadcastBinary(readFile(strArg));
    else if (strVerb == QLatin1String("status"))
        oEmulator.setIpuBinary(readFile(strArg));
    else if (strVerb == QLatin1String("xml"))
        oEmulator.setXml(QString::fromUtf8(readFile(strArg)));
    else if (strVerb == QLatin1String("update"))
        oEmulator.updateXml(QString::fromUtf8(readFile(strArg)));
    else if (strVerb == QLatin1String("bist"))
        oEmulator.setBist(readFile(strArg));
    else if (strVerb == QLatin1String("telnet"))
        oEmulator.updateTelnet(strArg.toUtf8() + "\r\n");
    else if (!strVerb.isEmpty())
        std::fprintf(stderr, "LandEmulatorHost: unknown input %s\n", qPrintable(strVerb));
}

// A number option: a value that is no whole number from 0 to nMax ends the program, rather
// than quietly becoming 0 and switching its part off.
uint numberValue(const QCommandLineParser &oParser, const QCommandLineOption &oOption, uint nMax,
                 const char *pszWhat)
{
    // toUInt() also fails on an empty text, a minus sign or trailing letters, and nMax catches the
    // rest: 70000 is a whole number, yet no port.
    bool bOk = false;
    const uint nValue = oParser.value(oOption).toUInt(&bOk);
    if (!bOk || nValue > nMax) {
        std::fprintf(stderr, "LandEmulatorHost: bad %s %s\n", pszWhat,
                     qPrintable(oParser.value(oOption)));
        std::exit(2);
    }
    return nValue;
}

// The bound of 65535 is what makes the cast to quint16 lossless.
quint16 portValue(const QCommandLineParser &oParser, const QCommandLineOption &oOption)
{
    return quint16(numberValue(oParser, oOption, 65535, "port"));
}

} // namespace

// Parses the options, builds edge, connector and the two emulators, takes the start lines, then
// runs the event loop. Locals are destroyed in reverse order, so oEdge and oConnector must stay
// declared before the emulators that get the connector's address.
int main(int argc, char *argv[])
{
    QCoreApplication oApp(argc, argv);
    // The library's log lines go to standard error, warnings and worse only.
    log4cplus::Initializer oLogInit;
    // writer-checked: what a test gives the emulator; its log goes to standard error
    log4cplus::BasicConfigurator::doConfigure();
    // Has to follow doConfigure(), which sets the root level itself.
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    QCommandLineParser oParser;
    oParser.setApplicationDescription(QStringLiteral(
        "One processing-unit land emulator and one station relay, relaying to the edge-connector "
        "service. Input lines on standard input: broadcast|status|xml|update|bist <file>, "
        "telnet <text>."));
    oParser.addHelpOption();
    const QCommandLineOption oSounder(QStringLiteral("sounder"), QStringLiteral("Sounder name."),
                                      QStringLiteral("name"), QStringLiteral("MX7100_41"));
    const QCommandLineOption oVessel(QStringLiteral("vessel"), QStringLiteral("Vessel id."),
                                     QStringLiteral("id"), QStringLiteral("default"));
    const QCommandLineOption oEdgePort(QStringLiteral("edge-port"),
                                       QStringLiteral("Edge service port on 127.0.0.1."),
                                       QStringLiteral("port"), QStringLiteral("1337"));
    const QCommandLineOption oCmdPort(QStringLiteral("cmd-port"),
                                      QStringLiteral("Command port when the broadcast names none."),
                                      QStringLiteral("port"), QStringLiteral("2012"));
    const QCommandLineOption oUdpPort(QStringLiteral("udp-port"),
                                      QStringLiteral("Loopback UDP output port."),
                                      QStringLiteral("port"), QStringLiteral("1999"));
    const QCommandLineOption oInput(QStringLiteral("input-port"),
                                    QStringLiteral("Relay's sentence port (0: none)."),
                                    QStringLiteral("port"), QStringLiteral("4002"));
    const QCommandLineOption oInput1(QStringLiteral("input-port1"),
                                     QStringLiteral("Relay's second sentence port (0: none)."),
                                     QStringLiteral("port"), QStringLiteral("14002"));
    const QCommandLineOption oLocal(QStringLiteral("local"),
                                    QStringLiteral("Listen on 127.0.0.1 only (the default)."));
    const QCommandLineOption oListenAny(
        QStringLiteral("listen-any"),
        QStringLiteral("Listen on every interface, for clients on a shore network."));
    const QCommandLineOption oPeriod(QStringLiteral("period"),
                                     QStringLiteral("Broadcast period in ms (0: none)."),
                                     QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption oFeed(QStringLiteral("feed"),
                                   QStringLiteral("An input line to take at start; repeatable."),
                                   QStringLiteral("line"));
    oParser.addOptions({oSounder, oVessel, oEdgePort, oCmdPort, oUdpPort, oInput, oInput1, oLocal,
                        oListenAny, oPeriod, oFeed});
    // Ends the program itself on --help or an unknown option; values are read only after it.
    oParser.process(oApp);
    // The limit of one day is 86400000 ms, which fits in an int.
    const int nPeriod = int(numberValue(oParser, oPeriod, 24 * 3600 * 1000, "period"));

    CEdgeConnector oEdge;
    oEdge.setHostPort(portValue(oParser, oEdgePort));
    CNimbaraConnector oConnector;
    oConnector.setEdge(&oEdge);
    oConnector.setCurrentVessel(oParser.value(oVessel));
    QObject::connect(&oEdge, &CEdgeConnector::edgeFileTransfered,
                     [](const QString &strName, qlonglong nBytes) {
                         std::printf("relay %s %lld\n", qPrintable(strName), nBytes);
                         // Standard output is buffered in blocks when it is a pipe, so a reader
                         // would otherwise get the line late.
                         std::fflush(stdout);
                     });

    // The parser has no notion of options that exclude each other, hence the check by hand, before
    // the emulators are built.
    if (oParser.isSet(oLocal) && oParser.isSet(oListenAny)) {
        std::fprintf(stderr, "LandEmulatorHost: --local and --listen-any exclude each other\n");
        return 2;
    }
    const QHostAddress oListen = oParser.isSet(oListenAny) ? QHostAddress(QHostAddress::Any)
                                                           : QHostAddress(QHostAddress::LocalHost);
    SPuLandEmulatorConfig oPuConfig;
    oPuConfig.oListen = oListen;
    oPuConfig.nDefaultCmdPort = portValue(oParser, oCmdPort);
    oPuConfig.nUdpPort = portValue(oParser, oUdpPort);
    CPuLandEmulator oPu(oParser.value(oSounder), &oConnector, oPuConfig);
    SDsxLandEmulatorConfig oDsxConfig;
    oDsxConfig.oListen = oListen;
    oDsxConfig.nInputPort = portValue(oParser, oInput);
    oDsxConfig.nInputPort1 = portValue(oParser, oInput1);
    CDsxLandEmulator oDsx(oParser.value(oSounder), &oConnector, oDsxConfig);
    std::fprintf(stderr, "LandEmulatorHost: relay on UDP %u %u\n", oDsx.inputPort(),
                 oDsx.inputPort1());

    // Taken in command-line order before the broadcast timer starts, so the first tick comes after
    // this data.
    for (const QString &strLine : oParser.values(oFeed))
        feed(oPu, strLine);
    // Asked after the start lines, because a broadcast among them may name the command port; 0
    // leaves the message out.
    if (oPu.cmdPort() != 0)
        std::fprintf(stderr, "LandEmulatorHost: command port %u, telnet %u\n", oPu.cmdPort(),
                     oPu.telnetPort());

    QTimer oBroadcast;
    QObject::connect(&oBroadcast, &QTimer::timeout, &oPu, &CPuLandEmulator::onBroadcastTimeout);
    // A period of 0 must not reach the timer: QTimer would then fire on every pass of the event
    // loop.
    if (nPeriod > 0)
        oBroadcast.start(nPeriod);

    // Reads standard input from the event loop, so waiting for a line does not hold up the
    // broadcast timer.
    QSocketNotifier oStdin(STDIN_FILENO, QSocketNotifier::Read);
    // Holds the unfinished line between reads, as a read can end in the middle of one.
    QByteArray baPending;
    QObject::connect(&oStdin, &QSocketNotifier::activated, [&] {
        char aBuffer[4096];
        // Read once per signal: a second read could find nothing there and block the whole loop.
        const ssize_t n = ::read(STDIN_FILENO, aBuffer, sizeof(aBuffer));
        // At the end of input the descriptor stays readable and would signal without pause, so the
        // notifier is switched off. The program itself runs on.
        if (n <= 0) {
            oStdin.setEnabled(false);
            return;
        }
        baPending.append(aBuffer, int(n));
        int nEnd;
        // Takes every whole line and leaves the rest: if one read ends in "sta" and the next
        // brings "tus b" with its newline, feed() gets "status b" once.
        while ((nEnd = baPending.indexOf('\n')) >= 0) {
            // Trimming drops a carriage return before the newline, and an empty line does nothing
            // in feed().
            feed(oPu, QString::fromUtf8(baPending.left(nEnd)).trimmed());
            baPending.remove(0, nEnd + 1);
        }
        // Only an unfinished line is left here; past 64 KiB it is thrown away, so that input
        // without newlines cannot grow the buffer without end.
        if (baPending.size() > 64 * 1024)
            baPending.clear();
    });
    return oApp.exec();
}
