// vdsx-edge-standin: the local edge-connector service for tests and demos. Prints one JSON
// line per request on standard output and answers as its script says. It keeps no request
// once printed, and a reader that stops taking its lines never holds up its answers.

#include "EdgeServiceStandIn/EdgeServiceStandIn.h"
#include "EdgeServiceStandIn/LineOutput.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

#include <cstdio>
#include <unistd.h>

// Reads the whole script before it listens, so the first request already meets it. Exits with 2
// for a bad script or step and with 1 when the port is no good or cannot be opened.
int main(int argc, char *argv[])
{
    QCoreApplication oApp(argc, argv);
    QCommandLineParser oParser;
    oParser.setApplicationDescription(QStringLiteral(
        "Stands in for the local edge-connector service: HTTP/1.1 on 127.0.0.1, one JSON line "
        "per request on standard output (method, target, headers, body, envelope), answered "
        "200 unless the script says otherwise."));
    oParser.addHelpOption();
    const QCommandLineOption oPort(QStringLiteral("port"),
                                   QStringLiteral("Port to listen on (default 1337, 0: any)."),
                                   QStringLiteral("port"), QStringLiteral("1337"));
    const QCommandLineOption oScript(
        QStringLiteral("script"),
        QStringLiteral(
            "File of steps, one a line: \"status <code> [k]\" answers the next k "
            "requests with the code, \"close [k]\" closes without an answer, "
            "\"silence <ms> [k]\" answers 200 after ms, \"hang [k]\" reads and "
            "never answers, \"huge <bytes> [k]\" answers 200 with a body that long, "
            "\"slow <bytes/s> [k]\" reads the request at that rate, \"chunked [k]\" "
            "answers 200 with a chunked body without end, \"early [k]\" answers 200 "
            "once the request reached the system and never reads the body, \"earlyclose [k]\" does "
            "so and closes. The connection is closed after every answer."),
        QStringLiteral("file"));
    const QCommandLineOption oStep(QStringLiteral("step"),
                                   QStringLiteral("One script step (as in --script); repeatable."),
                                   QStringLiteral("step"));
    oParser.addOptions({oPort, oScript, oStep});
    // Ends the program itself on --help or an unknown option; nothing below runs then.
    oParser.process(oApp);

    CEdgeServiceStandIn oStandIn;
    // Set before listening, so that it holds from the first request on.
    oStandIn.setKeepRequests(false);
    if (oParser.isSet(oScript)) {
        // Takes at most 1 MiB (1048576 bytes) of the file and ignores the rest. A file that does
        // not open and a script that is refused give the same message.
        QFile oFile(oParser.value(oScript));
        // writer-checked: the script a test gives the stand-in
        if (!oFile.open(QIODevice::ReadOnly | QIODevice::Text)
            || !oStandIn.addScript(QString::fromUtf8(oFile.read(1024 * 1024)))) {
            std::fprintf(stderr, "vdsx-edge-standin: bad script %s\n",
                         qPrintable(oParser.value(oScript)));
            return 2;
        }
    }
    // Steps from the command line are added after those of the file, in the order given.
    for (const QString &strStep : oParser.values(oStep)) {
        if (!oStandIn.addScript(strStep)) {
            std::fprintf(stderr, "vdsx-edge-standin: bad step %s\n", qPrintable(strStep));
            return 2;
        }
    }
    bool bOk = false;
    // Text such as "abc" or "-1" leaves bOk false. The range is tested before the cast, which
    // would turn 65536 into 0, and 0 means any port.
    const uint nPort = oParser.value(oPort).toUInt(&bOk);
    if (!bOk || nPort > 65535 || !oStandIn.listen(QHostAddress::LocalHost, quint16(nPort))) {
        std::fprintf(stderr, "vdsx-edge-standin: cannot listen on port %s\n",
                     qPrintable(oParser.value(oPort)));
        return 1;
    }
    std::fprintf(stderr, "vdsx-edge-standin: listening on 127.0.0.1:%u\n", oStandIn.port());
    CLineOutput oOutput(STDOUT_FILENO);
    QObject::connect(
        &oStandIn, &CEdgeServiceStandIn::requestReceived, [&oOutput](const SEdgeRequest &oRequest) {
            // Compact JSON contains no line breaks, and those inside strings are escaped, so each
            // request stays on one line.
            oOutput.writeLine(QJsonDocument(oRequest.toJson()).toJson(QJsonDocument::Compact));
        });
    return oApp.exec();
}
