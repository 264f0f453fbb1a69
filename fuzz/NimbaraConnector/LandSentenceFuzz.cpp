// Datagrams local programs send to the station relay on shore, one per line, each relayed
// or left out; the client accepts everything and sends nothing.
#include "FuzzEntry.h"
#include "NimbaraConnector/DsxLandEmulator.h"
#include "NimbaraConnector/EdgeConnector.h"
#include "NimbaraConnector/NimbaraConnector.h"

#include <QCoreApplication>
#include <QNetworkDatagram>

#include <cstddef>
#include <cstdint>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Member order matters: the application keeps a reference to nArgc and uses apszArgv, so both come
// first, and the connector precedes the emulator that takes its address.
struct SWorld {
    int nArgc = 1;
    char szName[16] = "LandSentence";
    char *apszArgv[2] = {szName, nullptr};
    QCoreApplication oApp{nArgc, apszArgv};
    CEdgeConnector oEdge;
    CNimbaraConnector oConnector;
    CDsxLandEmulator oEmulator{QStringLiteral("OstreaP"), &oConnector, [] {
                                   SDsxLandEmulatorConfig oConfig;
                                   oConfig.nInputPort = 0;
                                   oConfig.nInputPort1 = 0;
                                   return oConfig;
                               }()};
    SWorld()
    {
        // Traffic is cut before the connector gets the edge, so it never holds one that may still
        // send.
        oEdge.setKillNetworkTraffic(true);
        oConnector.setEdge(&oEdge);
    }
};

SWorld &world()
{
    // The handler goes in first, to silence messages from construction as well. The world is never
    // deleted, so its members' destructors do not run at exit.
    static SWorld *s_poWorld = [] {
        qInstallMessageHandler(quiet);
        return new SWorld;
    }();
    return *s_poWorld;
}

int fuzzOne(const uint8_t *pData, size_t nSize)
{
    SWorld &oWorld = world();
    const QByteArray baAll(reinterpret_cast<const char *>(pData), int(nSize));
    const QList<QByteArray> lstLines = baAll.split('\n');
    // Lines past the sixteenth are ignored. Empty lines count and are passed on: "a\n\nb" makes
    // three datagrams, the middle one empty.
    for (int i = 0; i < lstLines.size() && i < 16; ++i)
        oWorld.oEmulator.processTheDatagram(QNetworkDatagram(lstLines.at(i)));
    return 0;
}

} // namespace

VDSX_FUZZ_ENTRY(world, fuzzOne)
