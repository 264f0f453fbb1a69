// vdsx-pu-simulator: stands in for the processing unit and the sounder controller.
//
// The sentence side answers the station's requests and sends set-up, message and status
// sentences to its control port, as a script says. The datagram side, switched on by
// --port, sends pings of every kind to the station's ping-data port.
#include "Platform/SignalPipe.h"
#include "PuSimulator/DatagramSounder.h"
#include "PuSimulator/PageServer.h"
#include "PuSimulator/SentenceSimulator.h"
#include "PuSimulator/VesselTrack.h"

#include <QCommandLineParser>
#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <set>

namespace {

// Where the station listens for seabed rows when a selection names port 0.
constexpr uint16_t kStationSonarImagePort = 16149;

// What parseDatagramOptions() gathers for startDatagramSide(): the sounder's configuration and the
// steps it plays. A nonzero ping port in the configuration is what main() takes as the datagram
// side being switched on.
struct SDatagramOptions {
    SSounderConfig oConfig;
    std::vector<SSounderStep> aSteps;
    double dSeconds = 0; // 0: until interrupted or the script ends
};

const char *const kDatagramUsage
    = "Datagram side:\n"
      "  --port N          ping-data UDP port of the station (switches the datagram side on)\n"
      "  --host ADDR       station address (default 127.0.0.1)\n"
      "  --model N --serial N --heads 1|2 --beams N --samples N\n"
      "  --mwc-parts N --mwc-version 1|2\n"
      "  --wc-udp-port N   water column to this UDP port (default: the ping-data port)\n"
      "  --wc-tcp-port N   serve the water column on this TCP port instead\n"
      "  --mst-port N      serve \"#MST\" on this port (the station connects to port + 2)\n"
      "  --sonar-port N    seabed-image port a selection names; 0 (default): the station's\n"
      "                    16149, where one seabed row per ping goes\n"
      "  --rate HZ         pings per second (default 10)\n"
      "  --skm-rate HZ --no-legacy\n"
      "  --svp-every S     a new sound-velocity profile every S seconds of pinging (default 180)\n"
      "  --ping-script \"pings 5; silence 500; burst 20; garbage 10; tcpheader 0; disconnect\"\n"
      "  --pings N         send N pings and stop\n"
      "  --seconds S       run for S seconds (default: until Ctrl-C)\n"
      "  --no-sentences    run the datagram side alone\n";

// Every option of the datagram side; false with the reason in strError.
bool parseDatagramOptions(const QStringList &astrArgs, SDatagramOptions &o, QString &strError)
{
    // Reads the list splitArguments() has sorted out, so each option here must also stand in that
    // function's sets. One added here alone would go to the sentence side's parser, which ends the
    // program over an unknown option.
    SSounderConfig &c = o.oConfig;
    for (int i = 1; i < astrArgs.size(); ++i) {
        const QString strOpt = astrArgs[i];
        if (strOpt == "--no-legacy") {
            c.bLegacyKinds = false;
            continue;
        }
        if (i + 1 >= astrArgs.size()) {
            strError = strOpt + " needs a value";
            return false;
        }
        const QString strValue = astrArgs[++i];
        bool bOk = true;
        // Reads a 16-bit value and reports through bOk, which the shared check after the chain
        // looks at. Testing the range before the cast matters: 70000 is refused here, where the
        // cast alone would turn it into 4464.
        auto u16 = [&] {
            const uint v = strValue.toUInt(&bOk);
            bOk = bOk && v <= 0xFFFF;
            return uint16_t(v);
        };
        if (strOpt == "--port")
            c.nPingPort = u16();
        else if (strOpt == "--host")
            c.strHost = strValue.toStdString();
        else if (strOpt == "--model")
            c.nModel = u16();
        else if (strOpt == "--serial")
            c.nSerial = u16();
        else if (strOpt == "--heads")
            c.nHeads = strValue.toUInt(&bOk);
        else if (strOpt == "--beams")
            c.nBeams = strValue.toUInt(&bOk);
        else if (strOpt == "--samples")
            c.nSamples = strValue.toUInt(&bOk);
        else if (strOpt == "--mwc-parts")
            c.nMwcParts = strValue.toUInt(&bOk);
        else if (strOpt == "--mwc-version")
            c.nMwcVersion = strValue.toUInt(&bOk);
        else if (strOpt == "--wc-udp-port")
            c.nWcUdpPort = u16();
        else if (strOpt == "--wc-tcp-port")
            c.nWcTcpPort = u16();
        else if (strOpt == "--mst-port")
            c.nMstPort = u16();
        else if (strOpt == "--sonar-port")
            c.nSonarImagePort = u16();
        else if (strOpt == "--rate")
            c.dPingRateHz = strValue.toDouble(&bOk);
        else if (strOpt == "--skm-rate")
            c.dSkmRateHz = strValue.toDouble(&bOk);
        else if (strOpt == "--svp-every")
            c.dSvpEverySeconds = strValue.toDouble(&bOk);
        else if (strOpt == "--seconds")
            o.dSeconds = strValue.toDouble(&bOk);
        else if (strOpt == "--pings")
            o.aSteps.push_back({"pings", long(strValue.toUInt(&bOk))});
        else if (strOpt == "--ping-script") {
            std::string strErr;
            bOk = parseSounderScript(strValue.toStdString(), o.aSteps, strErr);
            // The script parser gives its own reason, so this returns at once and keeps it from
            // being replaced by the general "bad value" text below.
            if (!bOk) {
                strError = QString::fromStdString(strErr);
                return false;
            }
        } else {
            strError = "unknown option " + strOpt;
            return false;
        }
        if (!bOk) {
            strError = "bad value for " + strOpt + ": " + strValue;
            return false;
        }
    }
    // Checked once all options are read, so the defaults pass through the same limits. Zero
    // samples are allowed, while zero heads or zero beams are not.
    if (c.nHeads < 1 || c.nHeads > 2 || c.nBeams == 0 || c.nBeams > 4000 || c.nSamples > 4000) {
        strError = "heads 1 or 2, beams 1 to 4000, samples up to 4000";
        return false;
    }
    return true;
}

// Declares the options with their defaults. QCommandLineParser::value() returns the default for an
// option that was not given, so parseSentenceOptions() can read each of its values without asking
// whether it is set. An entry without a value name, such as exit-after-script, is a plain flag.
void addSentenceOptions(QCommandLineParser &oParser)
{
    oParser.addOptions({
        {QStringLiteral("station"), QStringLiteral("Station control address and port."),
         QStringLiteral("host:port"), QStringLiteral("127.0.0.1:25035")},
        {QStringLiteral("bind"), QStringLiteral("Address the listening ports bind to."),
         QStringLiteral("address"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("pu-port"), QStringLiteral("Processing-unit request port."),
         QStringLiteral("port"), QStringLiteral("4002")},
        {QStringLiteral("controller-port"), QStringLiteral("Controller port."),
         QStringLiteral("port"), QStringLiteral("14002")},
        {QStringLiteral("service-port"), QStringLiteral("Sounder service port."),
         QStringLiteral("port"), QStringLiteral("4811")},
        {QStringLiteral("closing-port"), QStringLiteral("Closing listener port."),
         QStringLiteral("port"), QStringLiteral("4817")},
        {QStringLiteral("logger-port"), QStringLiteral("Logger-control port (recorded only)."),
         QStringLiteral("port"), QStringLiteral("4001")},
        {QStringLiteral("vessel"), QStringLiteral("Vessel name."), QStringLiteral("name"),
         QStringLiteral("Alpha")},
        {QStringLiteral("survey-root"),
         QStringLiteral("Folder holding the vessel folders of the set-up's survey folder "
                        "(<folder>/<vessel>/<survey>)."),
         QStringLiteral("folder"), QStringLiteral("/data")},
        {QStringLiteral("sounders"), QStringLiteral("Sounders, ':'-separated."),
         QStringLiteral("list"), QStringLiteral("MX7100_41:MX7100C_40")},
        {QStringLiteral("script"),
         QStringLiteral("Sentence script to run:\n") + CSentenceSimulator::scriptHelp(),
         QStringLiteral("file")},
        {QStringLiteral("record"),
         QStringLiteral("Append every datagram received as '<port> <hex>' lines."),
         QStringLiteral("file")},
        {QStringLiteral("exit-after-script"), QStringLiteral("Quit when the script has run.")},
    });
}

bool portOption(const QCommandLineParser &oParser, const QString &strName, quint16 &nPort,
                QString &strError)
{
    // Accepts 0 to 65535 and leaves nPort untouched on failure. Zero has to pass because
    // --web-port uses it for "no pages". Text, a negative number or 65536 gives false, with the
    // option's name and value in strError.
    bool bOk = false;
    const uint nValue = oParser.value(strName).toUInt(&bOk);
    if (!bOk || nValue > 65535) {
        strError = QStringLiteral("--%1: not a port: %2").arg(strName, oParser.value(strName));
        return false;
    }
    nPort = static_cast<quint16>(nValue);
    return true;
}

// The sentence side's part of the command line; false with a reason for a bad value.
bool parseSentenceOptions(const QCommandLineParser &oParser, SSentenceSimConfig &oConfig,
                          QString &strError)
{
    const QString strStation = oParser.value(QStringLiteral("station"));
    const int nColon = strStation.lastIndexOf(QLatin1Char(':'));
    bool bOk = false;
    const uint nStationPort = strStation.mid(nColon + 1).toUInt(&bOk);
    oConfig.oStation = QHostAddress(strStation.left(nColon));
    // Without a colon both halves would be the whole text, so that case is tested on its own.
    // QHostAddress parses numeric addresses and looks up no names, so a host name leaves it null
    // and is refused here.
    if (nColon < 0 || !bOk || nStationPort > 65535 || oConfig.oStation.isNull()) {
        strError = QStringLiteral("--station: expected address:port, got %1").arg(strStation);
        return false;
    }
    oConfig.nStationPort = static_cast<quint16>(nStationPort);
    oConfig.oBind = QHostAddress(oParser.value(QStringLiteral("bind")));
    if (oConfig.oBind.isNull()) {
        strError = QStringLiteral("--bind: not an address");
        return false;
    }
    oConfig.strVessel = oParser.value(QStringLiteral("vessel"));
    oConfig.strSurveyRoot = QDir::cleanPath(oParser.value(QStringLiteral("survey-root")));
    oConfig.lstSounders = oParser.value(QStringLiteral("sounders")).split(QLatin1Char(':'));
    // The chain stops at the first bad port, so strError names that one and the ports after it
    // keep their former values.
    return portOption(oParser, QStringLiteral("pu-port"), oConfig.nPuPort, strError)
           && portOption(oParser, QStringLiteral("controller-port"), oConfig.nControllerPort,
                         strError)
           && portOption(oParser, QStringLiteral("service-port"), oConfig.nServicePort, strError)
           && portOption(oParser, QStringLiteral("closing-port"), oConfig.nClosingPort, strError)
           && portOption(oParser, QStringLiteral("logger-port"), oConfig.nLoggerPort, strError);
}

// The datagram side reads its own options; the rest of the command line is the sentence
// side's.
void splitArguments(const QStringList &astrArgs, QStringList &astrDatagram,
                    QStringList &astrSentence)
{
    // The sets match whole arguments, so a datagram option is given as "--port 16100" with a
    // space. "--port=16100" matches neither set and lands with the sentence side, whose parser
    // does not know it.
    static const std::set<QString> oFlags = {"--no-legacy"};
    static const std::set<QString> oValued
        = {"--port",        "--host",     "--model",      "--serial",      "--heads",
           "--beams",       "--samples",  "--mwc-parts",  "--mwc-version", "--wc-udp-port",
           "--wc-tcp-port", "--mst-port", "--sonar-port", "--rate",        "--skm-rate",
           "--ping-script", "--pings",    "--seconds",    "--svp-every"};
    // Both lists keep the program name in front, because both parsers skip their first entry.
    astrDatagram = QStringList{astrArgs.value(0)};
    astrSentence = QStringList{astrArgs.value(0)};
    for (int i = 1; i < astrArgs.size(); ++i) {
        const QString &strArg = astrArgs[i];
        if (oFlags.count(strArg)) {
            astrDatagram << strArg;
        } else if (oValued.count(strArg)) {
            astrDatagram << strArg;
            // The value moves with its option whatever it looks like. If the command line ends
            // right after the option, the option goes alone and parseDatagramOptions() reports
            // that it needs a value.
            if (i + 1 < astrArgs.size())
                astrDatagram << astrArgs[++i];
        } else {
            astrSentence << strArg;
        }
    }
}

// Starts the datagram side and, when it ends by itself, quits if nothing else runs.
std::unique_ptr<CDatagramSounder> startDatagramSide(const SDatagramOptions &o, bool bAlone,
                                                    QString &strError)
{
    // Returns null with the reason in strError when the sounder cannot open. Otherwise the caller
    // owns the running sounder and has to keep it for as long as the event loop runs.
    auto poSounder = std::make_unique<CDatagramSounder>(o.oConfig);
    if (!poSounder->open()) {
        strError = QString::fromStdString(poSounder->error());
        return nullptr;
    }
    std::printf("Sounder %u serial %u, %u head(s) of %u beams, sending to %s:%u\n",
                o.oConfig.nModel, o.oConfig.nSerial, o.oConfig.nHeads, o.oConfig.nBeams,
                o.oConfig.strHost.c_str(), o.oConfig.nPingPort);
    if (poSounder->wcTcpPort())
        std::printf("Water column served on TCP port %u\n", poSounder->wcTcpPort());
    if (poSounder->mstPort())
        std::printf("\"#MST\" served on port %u\n", poSounder->mstPort());
    // Flushed before the sending starts, so that a program reading this output through a pipe
    // learns the ports without waiting for the buffer to fill.
    std::fflush(stdout);
    poSounder->start(o.aSteps);
    // When the sentence side runs too, the end of the ping script must not end the program, so the
    // poll is set up just for a sounder running alone. It asks every 100 ms with a zero wait,
    // which keeps the event loop free.
    if (bAlone) {
        auto *poPoll = new QTimer(QCoreApplication::instance());
        // The lambda holds a plain pointer because ownership passes to main(). It stays valid for
        // each timer call: main() keeps the sounder until after exec() has returned, and the timer
        // fires from that loop.
        CDatagramSounder *poRaw = poSounder.get();
        QObject::connect(poPoll, &QTimer::timeout, [poRaw] {
            if (poRaw->waitFinished(0))
                QCoreApplication::quit();
        });
        poPoll->start(100);
    }
    return poSounder;
}

void printSentCounts(CDatagramSounder &oSounder)
{
    std::printf("Sent %llu bytes:\n", static_cast<unsigned long long>(oSounder.sentBytes()));
    for (const auto &oKind : oSounder.sentCounts())
        std::printf("  %-14s %llu\n", oKind.first.c_str(),
                    static_cast<unsigned long long>(oKind.second));
}

} // namespace

// Sorts the command line between the two sides, checks both parts, then starts the sentence side,
// the vessel track, the record, the script, the sounder and the web pages in that order before
// entering the event loop. Its own returns are 2 for a bad command line or script, and 1 when a
// side cannot start or the record cannot be opened.
int main(int argc, char *argv[])
{
    QCoreApplication oApp(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vdsx-pu-simulator"));
    QStringList astrDatagramArgs, astrSentenceArgs;
    splitArguments(oApp.arguments(), astrDatagramArgs, astrSentenceArgs);

    QCommandLineParser oParser;
    oParser.setApplicationDescription(QStringLiteral("Processing-unit and controller stand-in.\n\n")
                                      + QString::fromLatin1(kDatagramUsage));
    oParser.addHelpOption();
    addSentenceOptions(oParser);
    oParser.addOption({QStringLiteral("track"),
                       QStringLiteral("Send the position of a vessel sailing from lat,lon on a "
                                      "heading (degrees) at a speed (knots) to the station's "
                                      "control port every second ('Q'; model, serial and "
                                      "vessel of the other options); the pings follow it."),
                       QStringLiteral("lat,lon,heading,knots")});
    oParser.addOption({QStringLiteral("no-sentences"),
                       QStringLiteral("Run the datagram side alone (needs --port).")});
    oParser.addOptions({
        {QStringLiteral("web-port"),
         QStringLiteral("Port of the processing unit's web pages (0: none)."),
         QStringLiteral("port"), QString::number(CPageServer::kDefaultPort)},
        {QStringLiteral("web-root"),
         QStringLiteral("Folder of the web pages (default: \"web\" beside the program)."),
         QStringLiteral("folder")},
    });
    // process() handles --help and parse errors itself by printing and ending the program, so the
    // code below sees a command line that parsed.
    oParser.process(astrSentenceArgs);

    SDatagramOptions oDatagrams;
    QString strError;
    if (!parseDatagramOptions(astrDatagramArgs, oDatagrams, strError)) {
        std::fprintf(stderr, "vdsx-pu-simulator: %s\n\n%s", qPrintable(strError), kDatagramUsage);
        return 2;
    }
    // The sentence side runs unless it is switched off, and the datagram side runs when it has a
    // port. Switching off the first without giving the second would leave nothing to run.
    const bool bSentences = !oParser.isSet(QStringLiteral("no-sentences"));
    const bool bDatagrams = oDatagrams.oConfig.nPingPort != 0;
    if (!bSentences && !bDatagrams) {
        std::fprintf(stderr, "vdsx-pu-simulator: --no-sentences needs --port\n");
        return 2;
    }

    SSentenceSimConfig oConfig;
    // Runs even with --no-sentences, since the bind address it reads also serves the web pages. A
    // bad sentence option therefore ends the program in either case.
    if (!parseSentenceOptions(oParser, oConfig, strError)) {
        std::fprintf(stderr, "%s\n", qPrintable(strError));
        return 2;
    }
    // A selected sounder tells the station where its pings go.
    oConfig.nPingPort = oDatagrams.oConfig.nPingPort;
    // The selection names the seabed port as given; the station reads 0 as its default.
    oConfig.nSonarImagePort = oDatagrams.oConfig.nSonarImagePort;
    // Must come after the copy above. With --sonar-port 0 the selection still names 0, while the
    // sounder itself needs a real target and sends its seabed rows to 16149.
    if (bDatagrams && oDatagrams.oConfig.nSonarImagePort == 0)
        oDatagrams.oConfig.nSonarImagePort = kStationSonarImagePort;
    std::unique_ptr<CSentenceSimulator> poSentences;
    if (bSentences) {
        poSentences = std::make_unique<CSentenceSimulator>(oConfig);
        // Started before the track and the script, which both work through this object.
        if (!poSentences->start(&strError)) {
            std::fprintf(stderr, "%s\n", qPrintable(strError));
            return 1;
        }
    }
    // Declared after the sentence simulator, so it is destroyed first and the plain pointer held
    // by its sender does not outlive the simulator.
    CVesselTrack oTrack;
    if (oParser.isSet(QStringLiteral("track"))) {
        // The track sends its fixes through the sentence side, so it is refused without one. The
        // null test comes first, and the same test below picks the message, because strError is
        // filled only when parse() has failed.
        if (!poSentences || !oTrack.parse(oParser.value(QStringLiteral("track")), &strError)) {
            std::fprintf(stderr, "vdsx-pu-simulator: %s\n",
                         poSentences ? qPrintable(strError) : "--track needs the sentence side");
            return 2;
        }
        // The identity, the sender and the sounder's course are all set before the track starts.
        // The course also has to be in the configuration before startDatagramSide() builds the
        // sounder from it further down.
        oTrack.setIdentity(quint16(oDatagrams.oConfig.nModel), quint16(oDatagrams.oConfig.nSerial),
                           oConfig.strVessel);
        CSentenceSimulator *poSender = poSentences.get();
        oTrack.setSender([poSender](const QByteArray &baFix) { poSender->sendSentence(baFix); });
        // The pings are sent from where the vessel sails.
        oDatagrams.oConfig.oCourse = oTrack.course();
        oTrack.start();
    }
    // Without --record the name is empty and the file is not opened; the receiving lambda below
    // tests isOpen() and then just prints. Append mode keeps the lines of earlier runs.
    QFile oRecord(oParser.value(QStringLiteral("record")));
    // writer-checked: the simulator's own record and the script a test gives it
    // The simulator's record of what it was sent, appended for the tests; not a file of the
    // station's: may be lost.
    if (oParser.isSet(QStringLiteral("record")) && !oRecord.open(QIODevice::Append)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(oRecord.fileName()));
        return 1;
    }
    if (poSentences) {
        QObject::connect(poSentences.get(), &CSentenceSimulator::datagramReceived,
                         [&](quint16 nPort, const QByteArray &baData) {
                             // One line per datagram, the port in decimal and the bytes in hex:
                             // "$A" received on port 4002 is recorded as "4002 2441".
                             const QByteArray baLine
                                 = QByteArray::number(nPort) + ' ' + baData.toHex() + '\n';
                             if (oRecord.isOpen()) {
                                 oRecord.write(baLine);
                                 // Flushed line by line, so a test can read the record while the
                                 // simulator is still running.
                                 oRecord.flush();
                             }
                             // The console gets a readable form of the same data. Percent encoding
                             // keeps each datagram on one line, since a closing CR LF shows as
                             // %0D%0A, and the listed characters stay plain so that sentences
                             // remain legible.
                             std::fprintf(stdout, "%u %s\n", nPort,
                                          baData.toPercentEncoding(" $,:;=._-").constData());
                             std::fflush(stdout);
                             // The seabed display's configure sentences show where the operator
                             // sees them.
                             if (nPort == poSentences->configurePort())
                                 std::fprintf(stderr, "configure sentence: %s\n",
                                              baData.left(baData.indexOf('\r')).constData());
                         });
    }
    if (poSentences && oParser.isSet(QStringLiteral("script"))) {
        QFile oScript(oParser.value(QStringLiteral("script")));
        // writer-checked: the simulator's own record and the script a test gives it
        if (!oScript.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(oScript.fileName()));
            return 2;
        }
        // The script text is checked on the way in: a refusal ends the program with the file name
        // and the reason before the sounder is started.
        if (!poSentences->runScript(QString::fromUtf8(oScript.readAll()), &strError)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(oScript.fileName()), qPrintable(strError));
            return 2;
        }
        // Has an effect only together with --script, as it sits inside that branch. The queued
        // connection delivers quit() through the event loop; a direct call made before exec() is
        // running would be lost.
        if (oParser.isSet(QStringLiteral("exit-after-script")))
            QObject::connect(poSentences.get(), &CSentenceSimulator::scriptFinished, &oApp,
                             &QCoreApplication::quit, Qt::QueuedConnection);
    }
    std::unique_ptr<CDatagramSounder> poSounder;
    if (bDatagrams) {
        // The second argument says whether the sounder is alone. If so, the program quits when its
        // script ends; otherwise it goes on serving sentences.
        poSounder = startDatagramSide(oDatagrams, !bSentences, strError);
        if (!poSounder) {
            std::fprintf(stderr, "vdsx-pu-simulator: %s\n", qPrintable(strError));
            return 1;
        }
        // The seabed rows take the width the station's seabed display asks for.
        if (poSentences)
            QObject::connect(
                poSentences.get(), &CSentenceSimulator::seabedColumnsAsked,
                [&poSounder](int nColumns) { poSounder->setSeabedCells(unsigned(nColumns)); });
    }
    quint16 nWebPort = 0;
    if (!portOption(oParser, QStringLiteral("web-port"), nWebPort, strError)) {
        std::fprintf(stderr, "%s\n", qPrintable(strError));
        return 2;
    }
    const QString strWebRoot
        = oParser.isSet(QStringLiteral("web-root"))
              ? oParser.value(QStringLiteral("web-root"))
              : QCoreApplication::applicationDirPath() + QStringLiteral("/web");
    CPageServer oPages(strWebRoot);
    // The pages are an extra: without them the sounder side still runs.
    if (nWebPort != 0 && !oPages.listen(oConfig.oBind, nWebPort, &strError))
        std::fprintf(stderr, "vdsx-pu-simulator: no web pages on port %u (%s): %s\n", nWebPort,
                     qPrintable(strWebRoot), qPrintable(strError));
    else if (nWebPort != 0)
        std::printf("Web pages from %s on http://%s:%u/\n", qPrintable(oPages.root()),
                    qPrintable(oConfig.oBind.toString()), oPages.port());
    std::fflush(stdout);
    // Ends the whole program, sentence side included, not just the pings. --seconds 1.5 becomes
    // 1500 ms, and the default 0 sets no timer.
    if (oDatagrams.dSeconds > 0)
        QTimer::singleShot(int(oDatagrams.dSeconds * 1000), &oApp, &QCoreApplication::quit);
    // Only the self-pipe is safe to touch from a signal handler; the loop quits on its own.
    CSignalPipe oSignals;
    QObject::connect(&oSignals, &CSignalPipe::terminationRequested, &oApp,
                     [] { QCoreApplication::quit(); });
    const int nResult = oApp.exec();
    // The sounder is stopped before its counts are read, so the totals printed belong to a
    // finished run. Each way out of the event loop passes here: a signal, the time limit or the
    // end of a script.
    if (poSounder) {
        poSounder->stop();
        printSentCounts(*poSounder);
    }
    return nResult;
}
