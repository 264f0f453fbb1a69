// The vessel unit's broadcast and status binaries as the land emulator is fed them (the
// input split at its first 64 bytes), then a broadcast tick. The command port the broadcast
// names is cleared, so no input opens a server.
#include "FuzzEntry.h"
#include "NimbaraConnector/PuLandEmulator.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

struct SWorld {
    int nArgc = 1;
    char szName[16] = "PuBinary";
    char *apszArgv[2] = {szName, nullptr};
    QCoreApplication oApp{nArgc, apszArgv};
    qint64 nNow = 0;
    CPuLandEmulator oEmulator{QStringLiteral("OstreaP"), nullptr, [this] {
                                  SPuLandEmulatorConfig oConfig;
                                  oConfig.oListen = QHostAddress::LocalHost;
                                  oConfig.nDefaultCmdPort = 0; // no server
                                  oConfig.nUdpPort = 9;        // discard
                                  oConfig.fnNowMs = [this] { return nNow; };
                                  return oConfig;
                              }()};
};

SWorld &world()
{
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
    QByteArray baBroadcast = baAll.left(64);
    if (baBroadcast.size() >= 26)
        baBroadcast[24] = baBroadcast[25] = '\0';
    oWorld.oEmulator.setBroadcastBinary(baBroadcast);
    oWorld.oEmulator.setIpuBinary(baAll.mid(64));
    oWorld.nNow += nSize * 997;
    oWorld.oEmulator.onBroadcastTimeout();
    return 0;
}

} // namespace

VDSX_FUZZ_ENTRY(world, fuzzOne)
