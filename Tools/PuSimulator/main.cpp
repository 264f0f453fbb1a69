// vdsx-pu-simulator: the processing unit as the station sees it on the network.

#include "PuSimulator/DatagramSounder.h"

#include <QCoreApplication>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

std::atomic<bool> g_bInterrupted{false};

struct SDatagramOptions {
    SSounderConfig oConfig;
    std::vector<SSounderStep> aSteps;
    double dSeconds = 0; // 0: until interrupted or the script ends
    bool bHelp = false;
};

const char *const kDatagramUsage
    = "Datagram side:\n"
      "  --port N          ping-data UDP port of the station (required)\n"
      "  --host ADDR       station address (default 127.0.0.1)\n"
      "  --model N --serial N --heads 1|2 --beams N --samples N\n"
      "  --mwc-parts N --mwc-version 1|2\n"
      "  --wc-udp-port N   water column to this UDP port (default: the ping-data port)\n"
      "  --wc-tcp-port N   serve the water column on this TCP port instead\n"
      "  --mst-port N      serve \"#MST\" on this port (the station connects to port + 2)\n"
      "  --rate HZ --skm-rate HZ --no-legacy\n"
      "  --script \"pings 5; silence 500; burst 20; garbage 10; tcpheader 0; disconnect\"\n"
      "  --pings N         send N pings and stop\n"
      "  --seconds S       send continuously for S seconds (default: until Ctrl-C)\n";

// Every option of the datagram side; false with the reason in strError.
bool parseDatagramOptions(const QStringList &astrArgs, SDatagramOptions &o, QString &strError)
{
    SSounderConfig &c = o.oConfig;
    for (int i = 1; i < astrArgs.size(); ++i) {
        const QString strOpt = astrArgs[i];
        if (strOpt == "--help" || strOpt == "-h") {
            o.bHelp = true;
            continue;
        }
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
        else if (strOpt == "--rate")
            c.dPingRateHz = strValue.toDouble(&bOk);
        else if (strOpt == "--skm-rate")
            c.dSkmRateHz = strValue.toDouble(&bOk);
        else if (strOpt == "--seconds")
            o.dSeconds = strValue.toDouble(&bOk);
        else if (strOpt == "--pings")
            o.aSteps.push_back({"pings", long(strValue.toUInt(&bOk))});
        else if (strOpt == "--script") {
            std::string strErr;
            bOk = parseSounderScript(strValue.toStdString(), o.aSteps, strErr);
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
    if (!o.bHelp && c.nPingPort == 0) {
        strError = "--port is required";
        return false;
    }
    if (c.nHeads < 1 || c.nHeads > 2 || c.nBeams == 0 || c.nBeams > 4000 || c.nSamples > 4000) {
        strError = "heads 1 or 2, beams 1 to 4000, samples up to 4000";
        return false;
    }
    return true;
}

int runDatagramSide(const SDatagramOptions &o)
{
    CDatagramSounder oSounder(o.oConfig);
    if (!oSounder.open()) {
        std::fprintf(stderr, "vdsx-pu-simulator: %s\n", oSounder.error().c_str());
        return 1;
    }
    std::printf("Sounder %u serial %u, %u head(s) of %u beams, sending to %s:%u\n",
                o.oConfig.nModel, o.oConfig.nSerial, o.oConfig.nHeads, o.oConfig.nBeams,
                o.oConfig.strHost.c_str(), o.oConfig.nPingPort);
    if (oSounder.wcTcpPort())
        std::printf("Water column served on TCP port %u\n", oSounder.wcTcpPort());
    if (oSounder.mstPort())
        std::printf("\"#MST\" served on port %u\n", oSounder.mstPort());
    std::fflush(stdout);
    oSounder.start(o.aSteps);
    const auto tEnd
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(o.dSeconds * 1000));
    while (!g_bInterrupted && !oSounder.waitFinished(100)) {
        if (o.dSeconds > 0 && std::chrono::steady_clock::now() >= tEnd)
            break;
    }
    oSounder.stop();
    std::printf("Sent %llu bytes:\n", static_cast<unsigned long long>(oSounder.sentBytes()));
    for (const auto &oKind : oSounder.sentCounts())
        std::printf("  %-14s %llu\n", oKind.first.c_str(),
                    static_cast<unsigned long long>(oKind.second));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::signal(SIGINT, [](int) { g_bInterrupted = true; });
    std::signal(SIGTERM, [](int) { g_bInterrupted = true; });
    SDatagramOptions o;
    QString strError;
    if (!parseDatagramOptions(app.arguments(), o, strError)) {
        std::fprintf(stderr, "vdsx-pu-simulator: %s\n\n%s", qPrintable(strError), kDatagramUsage);
        return 2;
    }
    if (o.bHelp) {
        std::printf("Usage: vdsx-pu-simulator [options]\n\n%s", kDatagramUsage);
        return 0;
    }
    return runDatagramSide(o);
}
