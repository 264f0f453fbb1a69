// The display's decode of the newest ping beside a memcpy of that ping's bytes, measured in
// the same run on the thread's CPU clock: the cross-track decode of a 1024-beam "#MPD" ping,
// and the water-column decode of a 512-beam by 1000-sample ping stored in parts. "memcpys"
// is the decode's CPU time over one copy of the ping's bytes; "us" the decode's CPU time.
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"
#include "RtdDgmBuilder.h"
#include "RtdPingDgmBuilder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>

using namespace rtdtest;

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double secondsPerCopy(const std::vector<Bytes> &aParts, int n)
{
    size_t nBytes = 0;
    for (const Bytes &d : aParts)
        nBytes += d.size();
    Bytes oTarget(nBytes);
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

void storeCopyOf(CRtdBuffer &b, const Bytes &d)
{
    void *p = CRtdDatagramPool::copy(d.data(), d.size());
    if (b.store(p, long(d.size())))
        CRtdDatagramPool::release(p);
}

void storeCopyOf(CRtdWaterColDoubleBuffer &b, const Bytes &d)
{
    void *p = CRtdDatagramPool::copy(d.data(), d.size());
    if (b.store(p, long(d.size())))
        CRtdDatagramPool::release(p);
}

template <typename F>
void report(benchmark::State &state, double dCopy, F &&fDecode)
{
    const double t0 = cpuSeconds();
    for (auto _ : state)
        benchmark::DoNotOptimize(fDecode());
    const double dDecode = (cpuSeconds() - t0) / double(state.iterations());
    state.counters["memcpys"] = dDecode / dCopy;
    state.counters["us"] = dDecode * 1e6;
    state.counters["copy_us"] = dCopy * 1e6;
}

void BM_CrossTrackDecode(benchmark::State &state)
{
    const Bytes d = buildMpd(makeMpdPing(1024));
    const double dCopy = secondsPerCopy({d}, 200000);
    CRtdDepthBuffer oDepth(10, "PD0_DPT_BUF", nullptr, 0x10, 1);
    storeCopyOf(oDepth, d);
    CRtdCrossTrackDecoder oDec("CTD0_DECODER", nullptr, 0x10);
    oDec.m_poDepthBuffer = &oDepth;
    state.counters["bytes"] = double(d.size());
    report(state, dCopy, [&] { return oDec.decode(RTD_CONSUMER_CROSS_TRACK, 0xFFFFFFFF); });
}
BENCHMARK(BM_CrossTrackDecode);

void BM_WaterColDecode(benchmark::State &state)
{
    const SMwc oPing = makeMwcPing(512, 1000, 1);
    const std::vector<Bytes> aParts = buildMwcParts(oPing, unsigned(state.range(0)));
    const double dCopy = secondsPerCopy(aParts, 500);
    CRtdWaterColDoubleBuffer oWc(150, "PD0_WCD_BUF", nullptr, 0x10);
    for (const Bytes &d : aParts)
        storeCopyOf(oWc, d);
    storeCopyOf(oWc, buildMwc(makeMwcPing(2, 2, 2))); // the next ping publishes this one
    CRtdWaterColDecoder oDec("WCD0_DECODER", nullptr, 0x10, 0, 0);
    oDec.m_poWaterColBuffer = &oWc;
    report(state, dCopy, [&] {
        oDec.makeDirty(); // redraw the buffered ping every time
        return oDec.decode(RTD_CONSUMER_WATER_COLUMN, 0xFFFFFFFF);
    });
}
BENCHMARK(BM_WaterColDecode)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace
