// PingFeedDemo: the ping-display manager fed by a sounder, with the web pages' feed.
//
//   PingFeedDemo --port N [--ws-port 6699] [--out DIR] [--seconds S] [--simulate]
//
// --port is the ping-data port the sounder sends to (vdsx-pu-simulator --port N, or
// --simulate to run the simulator's datagram side in this process, on port 5001 unless --port
// names another). A value that is no port (1 to 65535) or no count of seconds is refused. The
// WebSocket feed listens on --ws-port; open page/index.html in a browser to see the cross-track
// profile. The newest water-column fan is written to DIR/fan.png once a second.
#include "Platform/SignalPipe.h"
#include "PuSimulator/DatagramSounder.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"
#include "QtPingDisplay/PingDispGenerator.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtWebSocketServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int kApplicationGroup = 2;
constexpr int kWcolNew = 25;
// The simulated sounder's ping port, as the station's selection of it names.
constexpr uint kSimulatedPingPort = 5001;
constexpr uint kMaxSeconds = 86400;

// The option's whole number from nMin to nMax, or its default when it is not given; false
// with a word on standard error for anything else.
bool numberOption(const QCommandLineParser &oParser, const QCommandLineOption &oOption, uint nMin,
                  uint nMax, uint nDefault, uint &rValue)
{
    rValue = nDefault;
    if (!oParser.isSet(oOption))
        return true;
    bool bOk = false;
    rValue = oParser.value(oOption).toUInt(&bOk);
    if (bOk && rValue >= nMin && rValue <= nMax)
        return true;
    std::fprintf(stderr, "PingFeedDemo: --%s takes a whole number from %u to %u, not \"%s\"\n",
                 qPrintable(oOption.names().constFirst()), nMin, nMax,
                 qPrintable(oParser.value(oOption)));
    return false;
}

// The demo draws the fan image, so "WcolNew" is on.
class CDemoApplicationGroup : public CSettingsGroup
{
public:
    CDemoApplicationGroup() : CSettingsGroup(kApplicationGroup, QStringLiteral("Application"))
    {
        declareSettings(this, kWcolNew + 1);
    }
    void settingName(int nId, const char *&pszName) override
    {
        pszName = nId == kWcolNew ? "WcolNew" : nullptr;
    }
    void readValue(int nId, QVariant &rValue) override
    {
        rValue = nId == kWcolNew ? QVariant(true) : QVariant(0);
    }
    void writeValue(int, QVariant &) override {}
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser oParser;
    oParser.setApplicationDescription("Ping displays' input with the web pages' feed");
    oParser.addHelpOption();
    const QCommandLineOption oPort(
        "port", "ping-data UDP port the sounder sends to (5001 with --simulate)", "N");
    const QCommandLineOption oWsPort("ws-port", "WebSocket feed port (0: any free one)", "N",
                                     "6699");
    const QCommandLineOption oOut("out", "folder of fan.png", "DIR", QDir::tempPath());
    const QCommandLineOption oSeconds("seconds", "stop after S seconds (0: on Ctrl-C)", "S", "0");
    const QCommandLineOption oSimulate("simulate", "run the simulator's datagram side here");
    oParser.addOptions({oPort, oWsPort, oOut, oSeconds, oSimulate});
    oParser.process(app);
    const bool bSimulate = oParser.isSet(oSimulate);
    if (!bSimulate && !oParser.isSet(oPort)) {
        std::fprintf(stderr, "PingFeedDemo: --port N is needed (or --simulate)\n");
        return 2;
    }
    uint nPortValue = 0, nWsPort = 0, nSeconds = 0;
    if (!numberOption(oParser, oPort, 1, 65535, kSimulatedPingPort, nPortValue)
        || !numberOption(oParser, oWsPort, 0, 65535, 6699, nWsPort)
        || !numberOption(oParser, oSeconds, 0, kMaxSeconds, 0, nSeconds))
        return 2;
    const uint16_t nPort = uint16_t(nPortValue);
    // Only the self-pipe is safe to touch from a signal handler; the loop quits on its own.
    CSignalPipe oSignals;
    QObject::connect(&oSignals, &CSignalPipe::terminationRequested, &app,
                     [] { QCoreApplication::quit(); });

    CSettingsManager::instance()->addGroup(new CDemoApplicationGroup);
    CQtPingDisplayManager *poManager = CQtPingDisplayManager::instance();
    CQtPingDisplayInterface *poIf = poManager->getInterface();

    CQtWebSocketServer oServer{quint16(nWsPort)};
    QObject::connect(poIf, &CQtPingDisplayInterface::sendToPingDispWebSockets, &oServer,
                     &CQtWebSocketServer::dataToWebSockets);

    const QString strFan = QDir(oParser.value(oOut)).filePath(QStringLiteral("fan.png"));
    int nFans = 0;
    QObject::connect(poIf->generator(), &CPingDispGenerator::signalWaterColumnImage, &app,
                     [&](QImage o) {
                         // writer-checked: the picture a developer asked for
                         if (o.save(strFan, "PNG"))
                             ++nFans;
                     });

    SSounderConfig oSim;
    oSim.nPingPort = nPort;
    oSim.bLegacyKinds = false;
    // The simulator builds each partition as a datagram of its own; one partition keeps the
    // whole fan in one datagram.
    oSim.nMwcParts = 1;
    oSim.dPingRateHz = 5.0;
    std::unique_ptr<CDatagramSounder> poSim;
    if (bSimulate) {
        poSim = std::make_unique<CDatagramSounder>(oSim);
        if (!poSim->open()) {
            std::fprintf(stderr, "PingFeedDemo: simulator: %s\n", poSim->error().c_str());
            return 1;
        }
    }

    SPingDispSetup oSetup;
    oSetup.nModel = oSim.nModel;
    oSetup.nSerial = oSim.nSerial;
    oSetup.nNumHeads = 1;
    oSetup.nRecvPort = nPort;
    oSetup.nNewFormat = 1;
    std::strcpy(oSetup.szStationHost, "127.0.0.1");
    poManager->setupDisplays(&oSetup, true);
    if (poSim)
        poSim->start();

    if (nSeconds > 0)
        QTimer::singleShot(int(nSeconds) * 1000, &app, &QCoreApplication::quit);
    std::printf("PingFeedDemo: pings on %u, feed on ws://127.0.0.1:%u, fan in %s\n", nPort,
                oServer.port(), qPrintable(strFan));
    std::fflush(stdout);
    const int nResult = app.exec();
    if (poSim)
        poSim->stop();
    std::printf("PingFeedDemo: %d fan images written, %d page(s) connected at the end\n", nFans,
                oServer.clientCount());
    CQtPingDisplayManager::deleteInstance();
    CSettingsManager::releaseInstance();
    return nResult;
}
