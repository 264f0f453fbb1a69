// A 512-beam by 1000-sample water-column ping stored into the double buffer as it arrives,
// in parts, and decoded from half A. Each part is copied to the heap first, as the socket
// thread hands it over, so the figures include that copy; "memcpys" is the store's CPU time
// over the CPU time of copying the ping's bytes once, measured in the same run. The reader
// beside the writer decodes half A every millisecond, a hundred times the display's fastest
// refresh; a reader that relocks without pause can hold the writer off for long stretches,
// as the lock is not fair.
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"
#include "RtdPingDgmBuilder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

using namespace rtdtest;

namespace {

constexpr unsigned kBeams = 512;
constexpr unsigned kSamples = 1000;

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

const SMwc &ping()
{
    static const SMwc oPing = makeMwcPing(kBeams, kSamples);
    return oPing;
}

size_t bytesOf(const std::vector<Bytes> &aParts)
{
    size_t n = 0;
    for (const Bytes &d : aParts)
        n += d.size();
    return n;
}

double secondsPerCopy(const std::vector<Bytes> &aParts)
{
    Bytes oTarget(bytesOf(aParts));
    const int n = 200;
    const double t0 = cpuSeconds();
    for (int i = 0; i < n; ++i) {
        size_t nAt = 0;
        for (const Bytes &d : aParts) {
            std::memcpy(oTarget.data() + nAt, d.data(), d.size());
            nAt += d.size();
        }
        benchmark::DoNotOptimize(oTarget.data());
        benchmark::ClobberMemory();
    }
    return (cpuSeconds() - t0) / n;
}

void storePing(CRtdWaterColDoubleBuffer &b, std::vector<Bytes> &aParts, uint16_t nPing)
{
    for (Bytes &d : aParts) {
        d[26] = uint8_t(nPing);
        d[27] = uint8_t(nPing >> 8);
        void *p = CRtdDatagramPool::copy(d.data(), d.size());
        if (b.store(p, long(d.size())))
            CRtdDatagramPool::release(p);
    }
}

// Walks every beam of half A and sums its samples, as the water-column image reads them.
long decodeHalfA(CRtdWaterColDoubleBuffer &b)
{
    CRtdWaterColDoubleBuffer::CReadLock oLock(b);
    CRtdWaterColBuffer *poHalf = oLock.getHalf(CRtdDoubleBuffer::eBufferA);
    long nSum = 0;
    for (unsigned i = 0; CRtdWaterColRecordNDF *r = poHalf->getRecord(0, i); ++i) {
        const CRtdWaterColLayout oLayout = r->layout();
        const uint8_t *p = oLayout.reader().data();
        size_t nAt = oLayout.getFirstBeamOffset();
        for (unsigned j = 0; j < oLayout.getRxInfo().nNumBeams; ++j) {
            SRtdWcBeam oBeam;
            if (!oLayout.readBeam(nAt, oBeam))
                break;
            for (unsigned k = 0; k < oBeam.nNumSamples; ++k)
                nSum += int8_t(p[oBeam.nSamplesOffset + k]);
            nAt = oBeam.nNextOffset;
        }
        r->m_nConsumerBits |= 0x400;
    }
    return nSum;
}

void runStores(benchmark::State &state, bool bReader)
{
    std::vector<Bytes> aParts = buildMwcParts(ping(), unsigned(state.range(0)));
    const double dCopy = secondsPerCopy(aParts);
    CRtdWaterColDoubleBuffer b(150, "PD0_WCD_BUF", nullptr, 0x10);
    std::atomic<bool> bRun{bReader};
    std::atomic<long> nDecodes{0};
    std::thread oReader([&] {
        while (bRun) {
            benchmark::DoNotOptimize(decodeHalfA(b));
            ++nDecodes;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Stops and joins the reader on every way out, so it never outlives the buffer it reads.
    struct SJoin {
        std::atomic<bool> &bRun;
        std::thread &oThread;
        ~SJoin()
        {
            bRun = false;
            if (oThread.joinable())
                oThread.join();
        }
    } oJoin{bRun, oReader};
    uint16_t nPing = 0;
    const double t0 = cpuSeconds();
    for (auto _ : state)
        storePing(b, aParts, ++nPing);
    const double dStore = (cpuSeconds() - t0) / double(state.iterations());
    bRun = false;
    oReader.join();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytesOf(aParts)));
    state.counters["ping_bytes"] = double(bytesOf(aParts));
    state.counters["memcpys"] = dStore / dCopy;
    if (bReader)
        state.counters["decodes_per_ping"] = double(nDecodes) / double(state.iterations());
}

void BM_WaterColStorePing(benchmark::State &state) { runStores(state, false); }
void BM_WaterColStorePingWhileDecoding(benchmark::State &state) { runStores(state, true); }

void BM_WaterColDecodeHalfA(benchmark::State &state)
{
    std::vector<Bytes> aParts = buildMwcParts(ping(), unsigned(state.range(0)));
    CRtdWaterColDoubleBuffer b(150, "PD0_WCD_BUF", nullptr, 0x10);
    storePing(b, aParts, 1);
    storePing(b, aParts, 2); // ping 1 now in half A
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeHalfA(b));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytesOf(aParts)));
}

} // namespace

BENCHMARK(BM_WaterColStorePing)
    ->ArgName("parts")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WaterColStorePingWhileDecoding)
    ->ArgName("parts")
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_WaterColDecodeHalfA)->ArgName("parts")->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);
