// PingInputMonitor: opens the ping input on a port, as the station does, and prints once a
// second what each datagram kind stored, the depth tails made, and what was dropped where.

#include "QtPingDisplay/PingDgmClassifier.h"
#include "QtPingDisplay/PingDgmQueue.h"
#include "QtPingDisplay/PingTailSink.h"
#include "QtPingDisplay/QtPingDisplayFsm.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// Written by the signal handlers and read by a 100 ms timer in main(). The handler does no more
// than store this flag, because quitting the event loop is not something a signal handler may do.
std::atomic<bool> g_bInterrupted{false};

// Takes the place of a real consumer of depth tails and keeps two running totals. They are atomic
// so that printReport() can read them from the main thread even while another thread delivers
// records.
class CCountingTailSink : public IPingTailSink
{
public:
    void processRTDepths(const QByteArray &oRecord) override
    {
        ++m_nRecords;
        uint16_t nPoints = 0;
        // The point count is the two bytes at offset 26, so a record needs at least 28 bytes to
        // hold it. A shorter record still counts as a record but adds 0 points. memcpy avoids an
        // unaligned read and takes the bytes in host order: 00 01 is 256 points on a little-endian
        // machine.
        if (oRecord.size() >= 28)
            std::memcpy(&nPoints, oRecord.constData() + 26, 2);
        m_nPoints += nPoints;
    }
    std::atomic<std::uint64_t> m_nRecords{0};
    std::atomic<std::uint64_t> m_nPoints{0};
};

struct SMonitorOptions {
    SPingDispSetup oSetup;
    double dSeconds = 0;
    bool bInterpolate = false;
};

const char *const kUsage
    = "Usage: PingInputMonitor --port N [--model N] [--serial N] [--legacy]\n"
      "         [--station HOST] [--wc-mode 0|1|2|10|100 --wc-address ADDR]\n"
      "         [--wc-tcp-port N] [--interpolate] [--seconds S]\n"
      "  --serial 666 (the default) takes every tagged sounder; --legacy reads legacy frames.\n"
      "  --station HOST also takes \"#MST\" from HOST on the port plus 2.\n";

// Fills in the defaults first and then lets the arguments override them from left to right, so the
// last of a repeated option wins. On false, strError holds the reason and the options may be
// partly filled; main() then prints the usage and exits with 2.
bool parseOptions(const QStringList &a, SMonitorOptions &o, SPingInputPorts &oPorts,
                  QString &strError)
{
    SPingDispSetup &s = o.oSetup;
    s.nModel = 2040;
    s.nSerial = 666;
    s.nNumHeads = 1;
    s.nNewFormat = 1;
    s.nWcSockMode = -1;
    for (int i = 1; i < a.size(); ++i) {
        const QString strOpt = a[i];
        if (strOpt == "--legacy") {
            s.nNewFormat = 0;
            continue;
        }
        if (strOpt == "--interpolate") {
            o.bInterpolate = true;
            continue;
        }
        if (i + 1 >= a.size()) {
            strError = strOpt + " needs a value";
            return false;
        }
        // Consumes the value here, so the flags without a value must be handled above with
        // continue. bOk stays true for the text options, which take their value without a number
        // check.
        const QString v = a[++i];
        bool bOk = true;
        if (strOpt == "--port")
            s.nRecvPort = v.toInt(&bOk);
        else if (strOpt == "--model")
            s.nModel = v.toInt(&bOk);
        else if (strOpt == "--serial")
            s.nSerial = v.toInt(&bOk);
        else if (strOpt == "--station")
            qstrncpy(s.szStationHost, v.toLatin1().constData(), sizeof s.szStationHost);
        else if (strOpt == "--wc-mode")
            s.nWcSockMode = v.toInt(&bOk);
        else if (strOpt == "--wc-address") {
            // One address serves both water-column address fields. qstrncpy cuts a longer text to
            // the field size and still ends it with a null.
            qstrncpy(s.szWcAddress1, v.toLatin1().constData(), sizeof s.szWcAddress1);
            qstrncpy(s.szWcAddress2, v.toLatin1().constData(), sizeof s.szWcAddress2);
        } else if (strOpt == "--wc-tcp-port") {
            oPorts.nWcTcpPort = uint16_t(v.toUInt(&bOk));
            oPorts.nWcTcpPortAlt = oPorts.nWcTcpPort;
        } else if (strOpt == "--seconds")
            o.dSeconds = v.toDouble(&bOk);
        else {
            strError = "unknown option " + strOpt;
            return false;
        }
        if (!bOk) {
            strError = "bad value for " + strOpt;
            return false;
        }
    }
    // Checked after the loop so that a missing port and one out of range end the same way: 0, -5
    // and 65536 are all refused.
    if (s.nRecvPort <= 0 || s.nRecvPort > 65535) {
        strError = "--port is required";
        return false;
    }
    return true;
}

// Returns null for an id without a tag, which printCounts() takes as the sign to print the id in
// hex instead.
const char *kindName(int nId)
{
    switch (nId) {
    case PingDgmSPO:
        return "#SPO";
    case PingDgmSVP:
        return "#SVP";
    case PingDgmIIP:
        return "#IIP";
    case PingDgmMPD:
        return "#MPD";
    case PingDgmSKM:
        return "#SKM";
    case PingDgmMWC:
        return "#MWC";
    case PingDgmMST:
        return "#MST";
    case PingDgmMSC:
        return "#MSC";
    default:
        return nullptr;
    }
}

void printCounts(CQtPingDisplayFsm &oFsm, bool bStored)
{
    std::printf(bStored ? "stored:  " : "received:");
    // Walks two separate id ranges in one loop: 1 to 255, then a jump from 255 straight to 52017,
    // and on to 52030. Ids with a zero count are left out of the line, so a quiet input prints
    // just the heading.
    for (int nId = 1; nId <= 52030; nId = nId == 255 ? 52017 : nId + 1) {
        const std::uint64_t n = bStored ? oFsm.storedCount(nId) : oFsm.receivedCount(nId);
        if (n == 0)
            continue;
        if (const char *sz = kindName(nId))
            std::printf(" %s=%llu", sz, static_cast<unsigned long long>(n));
        else
            std::printf(" legacy 0x%02X=%llu", nId, static_cast<unsigned long long>(n));
    }
    std::printf("\n");
}

void printReport(CQtPingDisplayFsm &oFsm, CCountingTailSink &oSink, int nSecond)
{
    std::printf("--- %d s\n", nSecond);
    printCounts(oFsm, false);
    printCounts(oFsm, true);
    std::printf("tails: %llu records, %llu points\n",
                static_cast<unsigned long long>(oSink.m_nRecords.load()),
                static_cast<unsigned long long>(oSink.m_nPoints.load()));
    // The socket can be null, and then its part of the drops line is left out while the queue and
    // filter counts are still printed.
    CSocketInterf *poSocket = oFsm.currentSocket();
    std::printf("drops: queue0=%llu queue1=%llu filtered=%llu",
                static_cast<unsigned long long>(CPingDgmQueue::get(0)->droppedCount()),
                static_cast<unsigned long long>(CPingDgmQueue::get(1)->droppedCount()),
                static_cast<unsigned long long>(oFsm.filteredCount()));
    if (poSocket)
        std::printf(" short=%llu unknown=%llu; receive buffer %d bytes; water-column TCP state %d",
                    static_cast<unsigned long long>(poSocket->shortCount()),
                    static_cast<unsigned long long>(poSocket->unknownCount()),
                    poSocket->grantedReceiveBuffer(), poSocket->tcpState());
    std::printf("\n");
    // Standard output is block-buffered when it goes to a pipe or file; the flush lets a reader
    // there see each report as it is made.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Ctrl-C ends the run like --seconds does: the sockets are closed on the way out.
    std::signal(SIGINT, [](int) { g_bInterrupted = true; });
    std::signal(SIGTERM, [](int) { g_bInterrupted = true; });
    SMonitorOptions o;
    SPingInputPorts oPorts;
    QString strError;
    // Handled before parseOptions(), which would refuse "--help" as an option without a value.
    if (app.arguments().contains("--help")) {
        std::printf("%s", kUsage);
        return 0;
    }
    if (!parseOptions(app.arguments(), o, oPorts, strError)) {
        std::fprintf(stderr, "PingInputMonitor: %s\n%s", qPrintable(strError), kUsage);
        return 2;
    }
    // Declared before the state machine, which is given its address, so it is destroyed after it.
    // The counters stay valid through the whole shutdown.
    CCountingTailSink oSink;
    CQtPingDisplayFsm oFsm;
    oFsm.setupFsm("PD0_FSM", nullptr, 0);
    oFsm.setPorts(oPorts);
    oFsm.setTailSink(&oSink);
    // The option and the setting are opposites: without --interpolate the direct tail is on.
    oFsm.setDirectTail(!o.bInterpolate);
    if (!oFsm.start(QThread::NormalPriority)) {
        std::fprintf(stderr, "PingInputMonitor: the state machine did not start\n");
        return 1;
    }
    oFsm.open(&o.oSetup);
    oFsm.activate();
    int nSecond = 0;
    QTimer oTick;
    QTimer oInterrupt;
    QObject::connect(&oInterrupt, &QTimer::timeout, [&] {
        if (g_bInterrupted)
            app.quit();
    });
    oInterrupt.start(100);
    QObject::connect(&oTick, &QTimer::timeout, [&] {
        printReport(oFsm, oSink, ++nSecond);
        // The limit is compared with whole ticks, so --seconds 2.5 ends at the third report. With
        // 0 the run lasts until a signal.
        if (o.dSeconds > 0 && nSecond >= o.dSeconds)
            app.quit();
        else if (oFsm.tcpState() == 0 && o.oSetup.nWcSockMode >= 2 && o.oSetup.nWcSockMode != 100)
            oFsm.requestTcpConnect();
    });
    oTick.start(1000);
    const int nResult = app.exec();
    // Undoes start, open and activate in reverse order, after the event loop has ended and the
    // report timer can no longer fire.
    oFsm.deactivate();
    oFsm.close();
    oFsm.stop();
    return nResult;
}
