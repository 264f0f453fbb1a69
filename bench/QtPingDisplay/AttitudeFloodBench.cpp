// Attitude datagrams whose times jump back and forth, as a faulty or hostile peer sends them,
// fed to the ping display's state machine (the socket consumer's post, the machine's input
// queue and thread, the attitude buffer) at 1x, 10x and 100x the expected 2,000 a second,
// while gui.ini is rewritten ten times a second. The baseline, in the same run, is the same
// feed at 1x with times in order.
//
// For each feed: datagrams fed, stored and dropped; the convention's reads of gui.ini per
// second (the buffer's count, and the private settings folders the kernel saw made, one for
// each read or rewrite of gui.ini by anyone, beside the rewrites a second); the input
// queue's peak;
// how long the backlog took to drain once the feed stopped; the growth of the resident set;
// and the input thread's CPU time per datagram stored, with its ratio to the baseline (flat
// means the cost of a datagram does not grow with the rate or the times it carries).
// VDSX_FLOOD_SECONDS sets each feed's length (3 by default).
#include "FileEventCounter.h"
#include "PingTestPorts.h"
#include "Platform/GuiIni.h"
#include "QtPingDisplay/PingDgmClassifier.h"
#include "QtPingDisplay/QtPingDisplayFsm.h"
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdCommand.h"
#include "RtdDgmBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>
#include <vector>

using namespace rtdtest;
using Clock = std::chrono::steady_clock;

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

constexpr int kExpectedPerSecond = 2000;

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

long residentKb()
{
    std::ifstream oIn("/proc/self/statm");
    long nPages = 0, nResident = 0;
    oIn >> nPages >> nResident;
    return nResident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs on the machine's input thread after each stored attitude datagram: its CPU clock.
class CCpuProbe : public CRtdCommand
{
public:
    void execute() override
    {
        const qint64 nNow = threadCpuNs();
        if (m_nStored.fetch_add(1) == 0)
            m_nFirstNs.store(nNow);
        m_nLastNs.store(nNow);
    }
    void reset()
    {
        m_nStored = 0;
        m_nFirstNs = 0;
        m_nLastNs = 0;
    }
    std::atomic<qint64> m_nStored{0};
    std::atomic<qint64> m_nFirstNs{0};
    std::atomic<qint64> m_nLastNs{0};
};

struct SResult {
    qint64 nFed = 0;
    qint64 nStored = 0;
    quint64 nDropped = 0;
    double dReadsPerSecond = 0;
    double dFoldersPerSecond = 0;
    double dWritesPerSecond = 0;
    int nPeak = 0;
    qint64 nDrainMs = 0;
    long nRssGrowthKb = 0;
    double dCpuNsPerDatagram = 0;
};

class CFlood
{
public:
    CFlood()
    {
        CQtPingDisplayFsm::setTailDecision(1);
        m_oFsm.setupFsm("PD0_FSM", nullptr, 0);
        m_oFsm.registerBuffer(&m_oAttitude, PingDgmSKM);
        m_oFsm.registerCommand(&m_oProbe, PingDgmSKM);
        m_oFsm.setPorts(SPingInputPorts(), CQtPingDisplayFsm::kSendPort, pingtest::freePort());
        m_oFsm.start(QThread::NormalPriority);
        SPingDispSetup s;
        s.nModel = 2040;
        s.nNewFormat = 1;
        m_oFsm.open(&s);
        m_oFsm.activate();
    }
    ~CFlood()
    {
        m_oFsm.deactivate();
        m_oFsm.close();
        m_oFsm.stop();
    }

    SResult run(int nPerSecond, bool bJumbled, double dSeconds)
    {
        // A pool of datagrams: in order, 10 ms apart; jumbled, up to an hour back or on.
        std::vector<Bytes> aPool;
        for (uint32_t i = 0; i < 4096; ++i) {
            SSkm oSkm;
            oSkm.aSamples.resize(2);
            oSkm.h.nSeconds = bJumbled ? 1710500000u + (i * 7919u) % 7200u : 1710500000u;
            aPool.push_back(buildSkm(oSkm));
        }
        uint32_t nOrderedSeconds = 1710500000u;
        m_oProbe.reset();
        const quint64 nDroppedBefore = m_oFsm.droppedPeerSignals();
        const quint64 nReadsBefore = m_oAttitude.conventionReads();
        vdsxtest::CFileEventCounter oFolders(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                                             IN_CREATE | IN_ONLYDIR);
        const auto privateFolder
            = [](const char *szName) { return std::strncmp(szName, "vdsx-settings-", 14) == 0; };
        const long nRssBefore = residentKb();

        std::atomic<bool> bWriting{true};
        std::atomic<int> nWrites{0};
        std::thread oWriter([&] {
            for (int i = 0; bWriting; i = ++nWrites) {
                platform::setGuiIniValue(QStringLiteral("PARAMSETUP"), QStringLiteral("Rewrite"),
                                         i);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        const Clock::time_point tStart = Clock::now();
        const qint64 nTotal = qint64(nPerSecond * dSeconds);
        qint64 nFed = 0;
        // One batch a millisecond, as a receiver hands them on.
        for (qint64 nTick = 1; nFed < nTotal; ++nTick) {
            const qint64 nDue = std::min(nTotal, nTick * nPerSecond / 1000);
            for (; nFed < nDue; ++nFed) {
                Bytes &b = aPool[size_t(nFed) % aPool.size()];
                if (!bJumbled) {
                    // 100 datagrams a second of their own time.
                    nOrderedSeconds = 1710500000u + uint32_t(nFed / 100);
                    std::memcpy(b.data() + 12, &nOrderedSeconds, 4);
                }
                const int nId = classifyPingDgm(b.data(), b.size()).nId;
                m_oFsm.post(
                    new CPingDgmSignal(nId, nullptr, copyPingDgm(b.data(), b.size()), b.size()),
                    true);
            }
            std::this_thread::sleep_until(tStart + std::chrono::milliseconds(nTick));
        }
        const Clock::time_point tFed = Clock::now();
        // The backlog drains: everything fed was stored or dropped.
        while (m_oProbe.m_nStored.load() + qint64(m_oFsm.droppedPeerSignals() - nDroppedBefore)
               < nFed)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const Clock::time_point tDrained = Clock::now();
        bWriting = false;
        oWriter.join();

        const double dElapsed = std::chrono::duration<double>(tDrained - tStart).count();
        SResult r;
        r.nFed = nFed;
        r.nStored = m_oProbe.m_nStored.load();
        r.nDropped = m_oFsm.droppedPeerSignals() - nDroppedBefore;
        r.dReadsPerSecond = double(m_oAttitude.conventionReads() - nReadsBefore) / dElapsed;
        r.dFoldersPerSecond = double(oFolders.take(privateFolder)) / dElapsed;
        r.dWritesPerSecond = double(nWrites.load()) / dElapsed;
        r.nPeak = m_oFsm.peerQueuePeak();
        r.nDrainMs = std::chrono::duration_cast<std::chrono::milliseconds>(tDrained - tFed).count();
        r.nRssGrowthKb = residentKb() - nRssBefore;
        r.dCpuNsPerDatagram = r.nStored > 1 ? double(m_oProbe.m_nLastNs - m_oProbe.m_nFirstNs)
                                                  / double(r.nStored - 1)
                                            : 0.0;
        return r;
    }

private:
    CRtdAttitudeBuffer m_oAttitude{60, "PD0_ATT_BUF", nullptr, 0x10, 1};
    CCpuProbe m_oProbe;
    CQtPingDisplayFsm m_oFsm;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication oApp(argc, argv);
    // The run's folders, removed with everything in it however main returns.
    const QTemporaryDir oDir(QDir::tempPath() + QStringLiteral("/vdsx-attitude-flood-XXXXXX"));
    const QString strDir = oDir.path();
    QDir().mkpath(strDir + QStringLiteral("/runtime"));
    QFile::setPermissions(strDir + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("ProgramData", strDir.toUtf8());
    qputenv("XDG_RUNTIME_DIR", (strDir + QStringLiteral("/runtime")).toUtf8());
    // The token store keeps its lock and its list of missing tokens in the temporary folder.
    qputenv("TMPDIR", strDir.toUtf8());
    qInstallMessageHandler(quiet);
    const char *szSeconds = std::getenv("VDSX_FLOOD_SECONDS");
    const double dSeconds = szSeconds ? std::max(0.5, std::atof(szSeconds)) : 3.0;

    std::printf("%-22s %9s %9s %8s %8s %8s %8s %6s %8s %8s %9s %6s\n", "feed", "fed", "stored",
                "dropped", "reads/s", "writes/s", "dirs/s", "peak", "drain_ms", "rss_kb",
                "cpu_ns/dg", "ratio");
    double dBaseline = 0;
    const struct {
        const char *szName;
        int nScale;
        bool bJumbled;
    } aFeeds[] = {{"ordered 1x (baseline)", 1, false},
                  {"jumbled 1x", 1, true},
                  {"jumbled 10x", 10, true},
                  {"jumbled 100x", 100, true}};
    for (const auto &oFeed : aFeeds) {
        CFlood oFlood;
        const SResult r = oFlood.run(kExpectedPerSecond * oFeed.nScale, oFeed.bJumbled, dSeconds);
        if (dBaseline == 0)
            dBaseline = r.dCpuNsPerDatagram;
        std::printf("%-22s %9lld %9lld %8llu %8.2f %8.2f %8.2f %6d %8lld %8ld %9.0f %6.2f\n",
                    oFeed.szName, static_cast<long long>(r.nFed), static_cast<long long>(r.nStored),
                    static_cast<unsigned long long>(r.nDropped), r.dReadsPerSecond,
                    r.dWritesPerSecond, r.dFoldersPerSecond, r.nPeak,
                    static_cast<long long>(r.nDrainMs), r.nRssGrowthKb, r.dCpuNsPerDatagram,
                    dBaseline > 0 ? r.dCpuNsPerDatagram / dBaseline : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
