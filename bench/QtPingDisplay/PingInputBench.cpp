// The ping input under load, on loopback.
//
// PingInputRatio: a sender thread sends a typical mix flat out; first a bare recv loop, then
// the whole chain (receiver, queue, consumer, state machine and the buffers the ping display
// registers) take it on the same port with the same socket buffer, in the same run. The
// "ratio" counter is chain datagrams/s over bare datagrams/s (target 0.8 or more).
//
// PingInputLoss: a paced sender at about 114 MB/s (64 KB "#MWC" parts, a two-head 1024-beam
// "#MPD" at 50 Hz, "#SKM" at 100 Hz, positions and the rest) for VDSX_LOSS_SECONDS (60 by
// default); prints what was sent and stored per kind, the kernel's and the queue's drops
// and the receive buffer granted (target: nothing lost).
#include "PingTestPorts.h"
#include "QtPingDisplay/PingDgmClassifier.h"
#include "QtPingDisplay/PingDgmQueue.h"
#include "QtPingDisplay/QtPingDisplayFsm.h"
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdInstallParamBuffer.h"
#include "RealTimeDisplay/RtdSVPBuffer.h"
#include "RealTimeDisplay/RtdStaveDoubleBuffer.h"
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"
#include "RtdDgmBuilder.h"
#include "RtdPingDgmBuilder.h"
#include "RtdTailDgmBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

using namespace rtdtest;
using Clock = std::chrono::steady_clock;

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// The configuration folder of the run, removed with everything in it when the program ends.
QTemporaryDir &benchFolder()
{
    // Made on the first call, so it is ready for g_bSetUp, whose initializer needs the path during
    // static initialization.
    static QTemporaryDir s_oDir(QDir::tempPath() + QStringLiteral("/vdsx-ping-bench-XXXXXX"));
    return s_oDir;
}

// Runs as a static initializer, so ProgramData already points at the temporary folder when the
// first benchmark builds a chain.
const bool g_bSetUp = [] {
    qputenv("ProgramData", benchFolder().path().toUtf8());
    qInstallMessageHandler(quiet);
    return true;
}();

// The kernel's UDP receive-buffer drops of the whole machine.
long long kernelUdpDrops()
{
    std::ifstream oIn("/proc/net/snmp");
    std::string strHead, strValues, strLine;
    while (std::getline(oIn, strLine)) {
        // The protocol has two lines with this prefix, first the column names and then the values.
        // The colon keeps the "UdpLite:" lines out.
        if (strLine.rfind("Udp:", 0) != 0)
            continue;
        if (strHead.empty())
            strHead = strLine;
        else
            strValues = strLine;
    }
    std::istringstream h(strHead), v(strValues);
    std::string strName, strValue;
    // Names and values are read in step, so the value in hand belongs to the name just matched;
    // the leading "Udp:" labels simply pair with each other. The result is -1 when the column is
    // not found.
    while (h >> strName && v >> strValue) {
        if (strName == "RcvbufErrors")
            return std::atoll(strValue.c_str());
    }
    return -1;
}

// A datagram ready to send with its classified kind, worked out once so that the send loops can
// count per kind without classifying again.
struct SDgm {
    Bytes oBytes;
    int nId;
};

// The typical mix of one ping: two-head depth fans, water-column parts, motion, position,
// scope and the occasional slow kind.
std::vector<SDgm> typicalMix(unsigned nBeams, unsigned nWcSamples, unsigned nWcParts)
{
    std::vector<SDgm> a;
    // The id is taken before the bytes are moved into the list, as the moved-from buffer could no
    // longer be classified.
    auto add = [&](Bytes b) {
        const int nId = classifyPingDgm(b.data(), b.size()).nId;
        a.push_back({std::move(b), nId});
    };
    for (uint8_t h = 0; h < 2; ++h)
        add(buildMpdFan(makeMpdFan(nBeams, 1, h, 2)));
    // The water column spans both heads, hence twice the beams of one fan: 256 beams a head make a
    // ping of 512, split into nWcParts parts.
    for (Bytes &b : buildMwcParts(makeMwcPing(2 * nBeams, nWcSamples, 1), nWcParts))
        add(std::move(b));
    SSkm oSkm;
    oSkm.aSamples.resize(2);
    // Two motion datagrams per ping, which at 50 pings a second makes the 100 Hz that
    // PingInputLoss wants.
    add(buildSkm(oSkm));
    add(buildSkm(oSkm));
    add(buildSpo(SSpo{})); // 100 bytes
    add(typicalDgm("msc"));
    return a;
}

class CSender
{
public:
    CSender(uint16_t nPort) : m_nSocket(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        m_oTo.sin_family = AF_INET;
        m_oTo.sin_port = htons(nPort);
        m_oTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Asks for 16 MiB so that bursts are less likely to block the sender. Linux caps the
        // request at net.core.wmem_max.
        const int nBuffer = 16 << 20;
        ::setsockopt(m_nSocket, SOL_SOCKET, SO_SNDBUF, &nBuffer, sizeof nBuffer);
    }
    ~CSender() { ::close(m_nSocket); }
    // True means that the kernel took the datagram, not that anyone received it. A datagram
    // dropped at a full receive buffer still counts as sent, and that is how the loss check can
    // see it.
    bool send(const Bytes &b)
    {
        return ::sendto(m_nSocket, b.data(), b.size(), 0, reinterpret_cast<sockaddr *>(&m_oTo),
                        sizeof m_oTo)
               >= 0;
    }

private:
    int m_nSocket;
    sockaddr_in m_oTo{};
};

// The buffers of the ping display with the machine, opened on a port.
struct SChain {
    CRtdAttitudeBuffer oAttitude{500, "B_ATT", nullptr, 0x10, 1};
    CRtdDepthBuffer oDepth{50, "B_DEPTH", nullptr, 0x10, 1};
    CRtdInstallParamBuffer oInstall{5, "B_INST", nullptr, 0x10, 1};
    CRtdSVPBuffer oSvp{5, "B_SVP", nullptr, 0x10, 1};
    CRtdStaveDoubleBuffer oStave{50, "B_STV", nullptr, 0x10};
    CRtdWaterColDoubleBuffer oWaterCol{200, "B_WC", nullptr, 0x10};
    // Declared after the buffers, so it is destroyed before them: the machine is given their
    // addresses and must not outlive them.
    CQtPingDisplayFsm oFsm;

    explicit SChain(uint16_t nPort)
    {
        CQtPingDisplayFsm::setTailDecision(1);
        // The buffers are registered before start(), so the set is complete before the machine
        // runs and before open() and activate() let datagrams in.
        oFsm.setupFsm("PD0_FSM", nullptr, 0);
        oFsm.registerBuffer(&oAttitude, PingDgmSKM);
        oFsm.registerBuffer(&oDepth, PingDgmMPD);
        oFsm.registerBuffer(&oInstall, PingDgmIIP);
        oFsm.registerBuffer(&oSvp, PingDgmSVP);
        oFsm.registerDoubleBuffer(&oStave, PingDgmMST);
        oFsm.registerDoubleBuffer(&oWaterCol, PingDgmMWC);
        oFsm.setPorts(SPingInputPorts(), CQtPingDisplayFsm::kSendPort, pingtest::freePort());
        oFsm.start(QThread::NormalPriority);
        SPingDispSetup s;
        s.nModel = 2040;
        s.nSerial = 666;
        s.nNewFormat = 1;
        s.nRecvPort = nPort;
        oFsm.open(&s);
        oFsm.activate();
        // The socket may not be there yet when activate() returns, so this polls for up to 5 s
        // (500 times 10 ms) and then waits for it to open. If none appears the constructor still
        // returns, and callers have to check currentSocket() for null.
        for (int i = 0; i < 500 && !oFsm.currentSocket(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (oFsm.currentSocket())
            oFsm.currentSocket()->waitOpened(5000);
    }
    ~SChain()
    {
        // Undoes the constructor's start, open and activate in reverse order, while the registered
        // buffers still exist.
        oFsm.deactivate();
        oFsm.close();
        oFsm.stop();
    }
    // Sums the machine's counts over the given kinds. An id listed twice would be added twice, so
    // pass the list from idsOf().
    std::uint64_t received(const std::vector<int> &aIds) const
    {
        std::uint64_t n = 0;
        for (int nId : aIds)
            n += oFsm.receivedCount(nId);
        return n;
    }
};

std::vector<int> idsOf(const std::vector<SDgm> &aMix)
{
    // The map's keys leave each id once. The mix holds two motion datagrams, for example, and
    // listing their kind twice would double its share in received().
    std::map<int, bool> o;
    for (const SDgm &d : aMix)
        o[d.nId] = true;
    std::vector<int> a;
    for (const auto &e : o)
        a.push_back(e.first);
    return a;
}

// Datagrams per second the bare loop takes off a socket like the receiver's.
double bareRate(uint16_t nPort, const std::vector<SDgm> &aMix, double dSeconds)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // SO_RCVBUFFORCE can go past net.core.rmem_max but needs CAP_NET_ADMIN; where it is refused,
    // the socket keeps the size it had.
    const int nBuffer = 64000000;
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUFFORCE, &nBuffer, sizeof nBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(nPort);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    // The 200 ms timeout lets the loop below look at its deadline even when nothing arrives.
    timeval tv{0, 200000};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::atomic<bool> bRun{true};
    // The thread refers to bRun and aMix in this frame, so it has to be joined before the function
    // returns. The mix must not be empty, because its size is the divisor that cycles through it.
    std::thread oSend([&] {
        CSender oSender(nPort);
        for (size_t i = 0; bRun; ++i)
            oSender.send(aMix[i % aMix.size()].oBytes);
    });
    // Larger than the biggest UDP payload over IPv4 (65,507 bytes), so no datagram is cut short.
    std::vector<char> acBuffer(65535);
    std::uint64_t n = 0;
    const auto t0 = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - t0).count() < dSeconds) {
        if (::recv(s, acBuffer.data(), acBuffer.size(), 0) > 0)
            ++n;
    }
    // The time is measured again because the last recv may run past the deadline by up to its
    // timeout; dividing by dSeconds would then overstate the rate.
    const double dElapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    bRun = false;
    oSend.join();
    ::close(s);
    return double(n) / dElapsed;
}

// Extra results of chainRate() beside its return value, overwritten by each call and published by
// PingInputRatio.
std::size_t g_nQueuedAtEnd = 0;
double g_dHeapBlocksPerDgm = 0; // datagram blocks the pool had to take from the heap

// Returns the datagrams per second that the machine counted as received, and sets dConsumerRate to
// the rate at which the socket's consumer posted them. A consumer rate above the returned one
// means that datagrams were posted faster than the machine took them.
double chainRate(uint16_t nPort, const std::vector<SDgm> &aMix, double dSeconds,
                 double &dConsumerRate)
{
    SChain oChain(nPort);
    const std::vector<int> aIds = idsOf(aMix);
    std::atomic<bool> bRun{true};
    std::thread oSend([&] {
        CSender oSender(nPort);
        for (size_t i = 0; bRun; ++i)
            oSender.send(aMix[i % aMix.size()].oBytes);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // past the start
    CSocketInterf *poSocket = oChain.oFsm.currentSocket();
    // The counters run on from the warm-up, so only differences between two readings count. Both
    // readings are taken while the sender is still running, which keeps its start and stop out of
    // the rate.
    const std::uint64_t n0 = oChain.received(aIds);
    const std::uint64_t c0 = poSocket ? poSocket->postedCount() : 0;
    const std::uint64_t h0 = CRtdDatagramPool::counts().nFromHeap;
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(dSeconds));
    const std::uint64_t n1 = oChain.received(aIds);
    const std::uint64_t c1 = poSocket ? poSocket->postedCount() : 0;
    const std::uint64_t h1 = CRtdDatagramPool::counts().nFromHeap;
    const double dElapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    bRun = false;
    oSend.join();
    dConsumerRate = double(c1 - c0) / dElapsed;
    // Heap blocks per posted datagram: 20 blocks over 100,000 posts give 0.0002. Near zero means
    // that the pool served almost all of them by reuse.
    g_dHeapBlocksPerDgm = c1 > c0 ? double(h1 - h0) / double(c1 - c0) : 0;
    // Read after the sender has stopped but before oChain is destroyed, so it shows the backlog
    // still waiting in the queue.
    g_nQueuedAtEnd = CPingDgmQueue::get(0)->queuedBytes();
    return double(n1 - n0) / dElapsed;
}

void PingInputRatio(benchmark::State &state)
{
    const std::vector<SDgm> aMix = typicalMix(256, 128, 2);
    const uint16_t nPort = pingtest::freePort();
    double dBare = 0, dChain = 0, dConsumer = 0;
    for (auto _ : state) {
        // The two runs must follow one another: bareRate() closes its socket before returning,
        // which frees the port for the chain.
        dBare = bareRate(nPort, aMix, 3.0);
        dChain = chainRate(nPort, aMix, 3.0, dConsumer);
    }
    state.counters["consumer_dgm_per_s"] = dConsumer;
    state.counters["queued_bytes_at_end"] = double(g_nQueuedAtEnd);
    state.counters["bare_dgm_per_s"] = dBare;
    state.counters["chain_dgm_per_s"] = dChain;
    state.counters["ratio"] = dBare > 0 ? dChain / dBare : 0;
    state.counters["heap_blocks_per_dgm"] = g_dHeapBlocksPerDgm;
    state.counters["cores"] = double(std::thread::hardware_concurrency());
    std::printf("\nIngest: chain %.0f datagrams/s, bare recv() %.0f datagrams/s, ratio %.2f; "
                "%.4f heap blocks per datagram\n",
                dChain, dBare, dBare > 0 ? dChain / dBare : 0, g_dHeapBlocksPerDgm);
}
BENCHMARK(PingInputRatio)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void PingInputLoss(benchmark::State &state)
{
    const char *szSeconds = std::getenv("VDSX_LOSS_SECONDS");
    const double dSeconds = szSeconds ? std::atof(szSeconds) : 60.0;
    const uint16_t nPort = pingtest::freePort();
    // One 20 ms slot (50 Hz): two 1024-beam fans, two 100 Hz motion datagrams, a position,
    // a scope line, and as many 64 KB water-column parts as make about 114 MB/s.
    std::vector<SDgm> aSlot = typicalMix(1024, 230, 8); // parts of about 63 KB
    std::vector<SDgm> aMwc;
    // Takes the water-column parts out of the slot, so that the size of the rest is known and the
    // parts can be put back in the number the target rate needs.
    for (auto it = aSlot.begin(); it != aSlot.end();) {
        if (it->nId == PingDgmMWC) {
            aMwc.push_back(*it);
            it = aSlot.erase(it);
        } else {
            ++it;
        }
    }
    size_t nSlotBytes = 0;
    for (const SDgm &d : aSlot)
        nSlotBytes += d.oBytes.size();
    // 114 MB/s over 50 slots is 2,280,000 bytes a slot. If the other datagrams took 180,000 bytes
    // and a part 63,000, the quotient would be 33.3 and 34 parts would go in, reusing the few
    // built ones in turn.
    const double dTargetPerSlot = 114e6 / 50.0;
    // Rounded up, so that what is offered is never under the target.
    const size_t nMwcPerSlot
        = size_t(std::ceil((dTargetPerSlot - double(nSlotBytes)) / double(aMwc[0].oBytes.size())));
    for (size_t i = 0; i < nMwcPerSlot; ++i)
        aSlot.push_back(aMwc[i % aMwc.size()]);

    std::map<int, std::uint64_t> oSent;
    std::uint64_t nBytes = 0;
    long long nKernel0 = 0, nKernel1 = 0;
    std::uint64_t nQueue0 = 0, nQueue1 = 0;
    int nGranted = 0;
    std::map<int, std::uint64_t> oStored;
    for (auto _ : state) {
        SChain oChain(nPort);
        nGranted
            = oChain.oFsm.currentSocket() ? oChain.oFsm.currentSocket()->grantedReceiveBuffer() : 0;
        // The baselines are read once the chain is up, so earlier drops are left out. The kernel's
        // counter covers the whole machine, so drops of other programs during the run do show in
        // it.
        nKernel0 = kernelUdpDrops();
        nQueue0 = CPingDgmQueue::get(0)->droppedCount();
        CSender oSender(nPort);
        const auto t0 = Clock::now();
        const long nSlots = long(dSeconds * 50);
        for (long nSlot = 0; nSlot < nSlots; ++nSlot) {
            // Slots are due at fixed times from t0 (slot 50 at 1,000 ms), so a late slot is caught
            // up by the next ones and the average rate holds.
            std::this_thread::sleep_until(t0 + std::chrono::milliseconds(20 * nSlot));
            for (const SDgm &d : aSlot) {
                if (oSender.send(d.oBytes)) {
                    ++oSent[d.nId];
                    nBytes += d.oBytes.size();
                }
            }
        }
        // Let the chain drain before counting.
        std::uint64_t nLast = ~0ull;
        // Polls every 100 ms for at most 10 s and stops once two sums in a row are equal. The
        // starting value of nLast is the largest possible one, so the first poll cannot pass for a
        // settled count.
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::uint64_t n = 0;
            for (const auto &e : oSent)
                n += oChain.oFsm.receivedCount(e.first);
            if (n == nLast)
                break;
            nLast = n;
        }
        // Copied out here because the machine and its counts go away with oChain at the end of the
        // iteration.
        for (const auto &e : oSent)
            oStored[e.first] = oChain.oFsm.receivedCount(e.first);
        nKernel1 = kernelUdpDrops();
        nQueue1 = CPingDgmQueue::get(0)->droppedCount();
    }
    std::printf("\nLoss check: %.0f s, %.1f MB/s sent, receive buffer granted %d bytes\n", dSeconds,
                double(nBytes) / dSeconds / 1e6, nGranted);
    std::uint64_t nLost = 0, nOffered = 0, nKept = 0;
    for (const auto &e : oSent) {
        std::printf("  id %5d: sent %10llu stored %10llu\n", e.first,
                    static_cast<unsigned long long>(e.second),
                    static_cast<unsigned long long>(oStored[e.first]));
        // The min() keeps the unsigned subtraction from wrapping: 10 sent and 12 stored count as 0
        // lost, not as a huge number.
        nLost += e.second - std::min(e.second, oStored[e.first]);
        nOffered += e.second;
        nKept += oStored[e.first];
    }
    std::printf("  datagrams offered %llu, stored %llu\n",
                static_cast<unsigned long long>(nOffered), static_cast<unsigned long long>(nKept));
    std::printf("  lost %llu; kernel receive-buffer drops %lld; queue drops %llu\n",
                static_cast<unsigned long long>(nLost), nKernel1 - nKernel0,
                static_cast<unsigned long long>(nQueue1 - nQueue0));
    state.counters["MB_per_s"] = double(nBytes) / dSeconds / 1e6;
    state.counters["lost"] = double(nLost);
    state.counters["kernel_drops"] = double(nKernel1 - nKernel0);
    state.counters["queue_drops"] = double(nQueue1 - nQueue0);
}
// One iteration is a whole timed run. Keep it at one: oSent and nBytes add up over iterations,
// while oStored holds only the last chain's counts. Real time is used because the work happens
// largely on other threads.
BENCHMARK(PingInputLoss)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
