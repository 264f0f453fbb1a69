// RuntimeHost --mode N: one runtime link on its own thread, as the station runs it, printing
// every relay and signal it emits ("relay <code> <text>"), after a line "ready". Requests given on
// the command line are sent once it runs.
#include "Platform/SignalPipe.h"
#include "RuntimeFakes.h"
#include "RuntimeHarness.h"

#include "VDSXRuntime/MXRuntime.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>

namespace {

// A day; a larger count would overflow the timer's milliseconds.
constexpr int kMaxSeconds = 86400;

// Leaves nPort alone when the option is absent, so the default already in the config stands; false
// is returned just for a value that was given but is unusable.
bool portValue(const QCommandLineParser &oParser, const QString &strName, quint16 &nPort)
{
    if (!oParser.isSet(strName))
        return true;
    bool bOk = false;
    const uint nValue = oParser.value(strName).toUInt(&bOk);
    // The range is tested before the cast, which would otherwise wrap silently: 70000 would become
    // port 4464. Zero passes.
    if (!bOk || nValue > 65535)
        return false;
    nPort = static_cast<quint16>(nValue);
    return true;
}

} // namespace

// Returns 2 for a bad command line, 1 when the runtime fails to stop at the end, and otherwise the
// event loop's result. The values that shape the config are checked before the harness is built
// from them; requests are parsed later, one by one, as they are sent.
int main(int argc, char *argv[])
{
    QCoreApplication oApp(argc, argv);
    QCommandLineParser oParser;
    oParser.setApplicationDescription(
        QStringLiteral("Runs the runtime link and prints what it relays."));
    oParser.addHelpOption();
    // Figures in brackets are help text and nothing more: apart from mode and bind, no option has
    // a default here, and an absent port or period keeps what SRuntimeConfig starts with. A
    // default changed there needs its help text changed too.
    oParser.addOptions({
        {QStringLiteral("mode"),
         QStringLiteral(
             "0 vessel, 1 remote operator, 2 vessel operated remotely, 3 none, 4 helm display."),
         QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("bind"), QStringLiteral("Address the input sockets bind to."),
         QStringLiteral("address"), QStringLiteral("0.0.0.0")},
        {QStringLiteral("ctrl-port"), QStringLiteral("Control port (25035)."),
         QStringLiteral("port")},
        {QStringLiteral("depth-port"), QStringLiteral("Depth port (25030)."),
         QStringLiteral("port")},
        {QStringLiteral("pu-port"), QStringLiteral("Processing-unit port (4002)."),
         QStringLiteral("port")},
        {QStringLiteral("controller-port"), QStringLiteral("Controller port (14002)."),
         QStringLiteral("port")},
        {QStringLiteral("helm-port"), QStringLiteral("Helm TCP port (16655)."),
         QStringLiteral("port")},
        {QStringLiteral("helm-ctrl-port"),
         QStringLiteral("Helm display's control port before \"HelmPortAdd\" (25135)."),
         QStringLiteral("port")},
        {QStringLiteral("planning-port"),
         QStringLiteral("Planning service port that takes positions (4891)."),
         QStringLiteral("port")},
        {QStringLiteral("survey"),
         QStringLiteral("Current survey folder whose files go to helm stations."),
         QStringLiteral("folder")},
        {QStringLiteral("grid-ms"),
         QStringLiteral("Period of the grid pass to helm stations, ms (10000)."),
         QStringLiteral("ms")},
        {QStringLiteral("print-calls"),
         QStringLiteral("Print every call on the stand-in viewer, survey manager and map view "
                        "(\"call <name> <arg>|<arg>...\").")},
        {QStringLiteral("vessel"), QStringLiteral("Vessel to select at start."),
         QStringLiteral("name")},
        {QStringLiteral("request"),
         QStringLiteral("Request to send at start, TYPE or TYPE:ARGUMENT (repeatable)."),
         QStringLiteral("request")},
        {QStringLiteral("seconds"),
         QStringLiteral("Quit after this many seconds (default: run until stopped)."),
         QStringLiteral("s")},
    });
    // process() itself prints and ends the program for --help and for unknown options, so the code
    // below sees known ones alone.
    oParser.process(oApp);

    bool bOk = false;
    // toInt() gives 0 for text that is no number, and 0 is a valid mode, so bOk has to be tested
    // as well as the range.
    const int nMode = oParser.value(QStringLiteral("mode")).toInt(&bOk);
    if (!bOk || nMode < 0 || nMode > 4) {
        std::fprintf(stderr, "--mode: expected 0 to 4\n");
        return 2;
    }
    SRuntimeConfig oConfig;
    oConfig.oBindAddress = QHostAddress(oParser.value(QStringLiteral("bind")));
    // Each call writes its port straight into oConfig. An address that cannot be parsed leaves
    // oBindAddress null, which the last condition catches.
    if (!portValue(oParser, QStringLiteral("ctrl-port"), oConfig.nCtrlPort)
        || !portValue(oParser, QStringLiteral("depth-port"), oConfig.nDepthPort)
        || !portValue(oParser, QStringLiteral("pu-port"), oConfig.nPuPort)
        || !portValue(oParser, QStringLiteral("controller-port"), oConfig.nControllerPort)
        || !portValue(oParser, QStringLiteral("helm-port"), oConfig.nHelmTcpPort)
        || !portValue(oParser, QStringLiteral("planning-port"), oConfig.nPlanningPort)
        || oConfig.oBindAddress.isNull()) {
        std::fprintf(stderr, "bad address or port\n");
        return 2;
    }

    quint16 nHelmCtrl = static_cast<quint16>(oConfig.nHelmCtrlPort);
    if (!portValue(oParser, QStringLiteral("helm-ctrl-port"), nHelmCtrl)) {
        std::fprintf(stderr, "bad port\n");
        return 2;
    }
    oConfig.nHelmCtrlPort = nHelmCtrl;
    if (oParser.isSet(QStringLiteral("grid-ms"))) {
        oConfig.nGridTimerMs = oParser.value(QStringLiteral("grid-ms")).toInt(&bOk);
        if (!bOk || oConfig.nGridTimerMs <= 0) {
            std::fprintf(stderr, "--grid-ms: expected a positive number\n");
            return 2;
        }
    }

    // Checked before anything runs: a bad value would otherwise quit at once as if it were 0.
    int nSeconds = 0;
    if (oParser.isSet(QStringLiteral("seconds"))) {
        nSeconds = oParser.value(QStringLiteral("seconds")).toInt(&bOk);
        if (!bOk || nSeconds < 0 || nSeconds > kMaxSeconds) {
            std::fprintf(stderr, "--seconds: expected a whole number from 0 to %d\n", kMaxSeconds);
            return 2;
        }
    }

    // Declared before the harness so that it is destroyed after it: the harness works with the
    // services taken from it.
    SFakeServices oFakes;
    CRuntimeHarness oHarness(nMode, oConfig, oFakes.services());
    CMXRuntime *pRuntime = oHarness.runtime();
    // With oApp as the context object, a signal emitted on the runtime's thread is queued and the
    // lambda runs in this thread's event loop, so printed lines do not mix. Trimming keeps a
    // trailing newline in the text from adding a blank line, and the flush gets the line out at
    // once when stdout is a pipe.
    QObject::connect(pRuntime, &CMXRuntime::relayToMapView, &oApp,
                     [](int nCode, const QString &strText) {
                         std::printf("relay %d %s\n", nCode, qPrintable(strText.trimmed()));
                         std::fflush(stdout);
                     });
    QObject::connect(
        pRuntime, &CMXRuntime::sigUpdateTiqon, &oApp,
        [](const QStringList &lstNames, const QVector<int> &vecStates) {
            QStringList lstPairs;
            // value(i) gives 0 past the end of vecStates, so a short state list does no harm:
            // names A and B with the one state 1 print "timing A=1 B=0".
            for (int i = 0; i < lstNames.size(); ++i)
                lstPairs.append(
                    QStringLiteral("%1=%2").arg(lstNames.at(i)).arg(vecStates.value(i)));
            std::printf("timing %s\n", qPrintable(lstPairs.join(QLatin1Char(' '))));
            std::fflush(stdout);
        });
    if (oParser.isSet(QStringLiteral("survey")))
        pRuntime->setCurrentSurvey(oParser.value(QStringLiteral("survey")));
    QTimer oCallPrinter;
    int nPrinted = 0;
    if (oParser.isSet(QStringLiteral("print-calls"))) {
        // The log is polled: nPrinted counts the calls already printed, so a tick prints just the
        // new tail. With 3 printed and 5 in the log, entries 3 and 4 come out. This relies on the
        // log keeping its old entries in place.
        QObject::connect(&oCallPrinter, &QTimer::timeout, &oApp, [&oFakes, &nPrinted] {
            const QList<SFakeCall> lstCalls = oFakes.pLog->calls();
            for (; nPrinted < lstCalls.size(); ++nPrinted)
                std::printf("call %s %s\n", qPrintable(lstCalls.at(nPrinted).strName),
                            qPrintable(lstCalls.at(nPrinted).lstArgs.join(QLatin1Char('|'))));
            std::fflush(stdout);
        });
        oCallPrinter.start(20);
    }
    // Everything it does from here on is printed; a driver waits for this line.
    std::printf("ready\n");
    std::fflush(stdout);
    if (oParser.isSet(QStringLiteral("vessel")))
        pRuntime->setCurrentVessel(oParser.value(QStringLiteral("vessel")));
    for (const QString &strRequest : oParser.values(QStringLiteral("request"))) {
        // The first colon alone separates type and argument: "7:a:b" gives type 7 and "a:b", and
        // plain "7" gives an empty argument.
        const int nType = strRequest.section(QLatin1Char(':'), 0, 0).toInt(&bOk);
        if (!bOk) {
            std::fprintf(stderr, "--request: expected TYPE or TYPE:ARGUMENT, got %s\n",
                         qPrintable(strRequest));
            return 2;
        }
        pRuntime->sendRequestToMxexec(nType, strRequest.section(QLatin1Char(':'), 1));
    }
    // The largest count allowed, 86400, becomes 86400000 ms, which fits an int. Zero is accepted
    // and quits as soon as the loop runs.
    if (oParser.isSet(QStringLiteral("seconds")))
        QTimer::singleShot(nSeconds * 1000, &oApp, &QCoreApplication::quit);
    // Only the self-pipe is safe to touch from a signal handler; the loop quits on its own.
    CSignalPipe oSignals;
    QObject::connect(&oSignals, &CSignalPipe::terminationRequested, &oApp,
                     [] { QCoreApplication::quit(); });
    const int nResult = oApp.exec();
    return oHarness.stop(3000) ? nResult : 1;
}
