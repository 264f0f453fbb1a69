// Stores per second and MB/s of each real-time buffer at realistic datagram sizes, beside a
// plain memcpy of the same bytes. The "memcpys" counter is the store's CPU time over the
// CPU time of copying the same datagram into a warm buffer, measured in the same run.
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdSVPBuffer.h"
#include "RealTimeDisplay/RtdScopeBuffer.h"
#include "RealTimeDisplay/RtdSonarImageBuffer.h"
#include "RtdDgmBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstring>
#include <functional>
#include <memory>

using namespace rtdtest;

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// The configuration folder of the run, removed with everything in it when the program ends.
QTemporaryDir &benchFolder()
{
    static QTemporaryDir s_oDir(QDir::tempPath() + QStringLiteral("/vdsx-rtd-bench-XXXXXX"));
    return s_oDir;
}

// The attitude buffer reads gui.ini; keep the benchmark out of the user's folder, and the
// profile buffer's debug messages off the terminal.
const bool g_bSetUp = [] {
    qputenv("ProgramData", benchFolder().path().toUtf8());
    qInstallMessageHandler(quiet);
    return true;
}();

// Thread CPU time: other work on a shared machine does not count against either side.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double secondsPerCopy(const Bytes &d)
{
    Bytes oTarget(d.size());
    const int n = 20000;
    const double t0 = cpuSeconds();
    for (int i = 0; i < n; ++i) {
        std::memcpy(oTarget.data(), d.data(), d.size());
        benchmark::DoNotOptimize(oTarget.data());
        benchmark::ClobberMemory();
    }
    return (cpuSeconds() - t0) / n;
}

void runStores(benchmark::State &state, CRtdBuffer &oBuffer, const Bytes &d)
{
    const double dCopy = secondsPerCopy(d);
    Bytes oBlock = d;
    const double t0 = cpuSeconds();
    for (auto _ : state) {
        benchmark::DoNotOptimize(oBuffer.store(oBlock.data(), long(oBlock.size())));
        benchmark::ClobberMemory();
    }
    const double dStore = (cpuSeconds() - t0) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
    state.counters["bytes"] = double(d.size());
    state.counters["memcpys"] = dStore / dCopy;
}

void runCopies(benchmark::State &state, const Bytes &d)
{
    Bytes oTarget(d.size());
    for (auto _ : state) {
        std::memcpy(oTarget.data(), d.data(), d.size());
        benchmark::DoNotOptimize(oTarget.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
    state.counters["bytes"] = double(d.size());
}

// The builder's typical datagrams are the realistic sizes: 1024 beams, 150 attitude samples,
// a 2000-sample profile, a 3000-cell sonar row and 1024 scope samples.
Bytes depth1024() { return typicalDgm("mpd"); }
Bytes attitude150() { return typicalDgm("skm"); }
Bytes attitudeLegacy150() { return typicalDgm("attitude_legacy"); }
Bytes profile2000() { return typicalDgm("svp"); }
Bytes sonarRow3000() { return typicalDgm("sonar_image"); }
Bytes scope1024() { return typicalDgm("msc"); }

void BM_StoreDepth1024(benchmark::State &state)
{
    CRtdDepthBuffer b(50, "PD0_DPT_BUF", nullptr, 0x10, 1);
    runStores(state, b, depth1024());
}
void BM_CopyDepth1024(benchmark::State &state) { runCopies(state, depth1024()); }

void BM_StoreAttitude150(benchmark::State &state)
{
    CRtdAttitudeBuffer b(60, "PD0_ATT_BUF", nullptr, 0x10, 1);
    runStores(state, b, attitude150());
}
void BM_CopyAttitude150(benchmark::State &state) { runCopies(state, attitude150()); }

void BM_StoreAttitudeLegacy150(benchmark::State &state)
{
    CRtdAttitudeBuffer b(60, "PD0_ATT_BUF", nullptr, 0x10, 0);
    runStores(state, b, attitudeLegacy150());
}
void BM_CopyAttitudeLegacy150(benchmark::State &state) { runCopies(state, attitudeLegacy150()); }

void BM_StoreProfile2000(benchmark::State &state)
{
    CRtdSVPBuffer b(10, "PD0_SVP_BUF", nullptr, 0x10, 1);
    runStores(state, b, profile2000());
}
void BM_CopyProfile2000(benchmark::State &state) { runCopies(state, profile2000()); }

void BM_StoreSonarRow3000(benchmark::State &state)
{
    CRtdSonarImageBuffer b(300, "SID0_BUF", nullptr, 0x10);
    runStores(state, b, sonarRow3000());
}
void BM_CopySonarRow3000(benchmark::State &state) { runCopies(state, sonarRow3000()); }

void BM_StoreScope1024(benchmark::State &state)
{
    CRtdScopeBuffer b(1, "PD0_SCP_BUF", nullptr, 0x10);
    runStores(state, b, scope1024());
}
void BM_CopyScope1024(benchmark::State &state) { runCopies(state, scope1024()); }

} // namespace

BENCHMARK(BM_StoreDepth1024);
BENCHMARK(BM_CopyDepth1024);
BENCHMARK(BM_StoreAttitude150);
BENCHMARK(BM_CopyAttitude150);
BENCHMARK(BM_StoreAttitudeLegacy150);
BENCHMARK(BM_CopyAttitudeLegacy150);
BENCHMARK(BM_StoreProfile2000);
BENCHMARK(BM_CopyProfile2000);
BENCHMARK(BM_StoreSonarRow3000);
BENCHMARK(BM_CopySonarRow3000);
BENCHMARK(BM_StoreScope1024);
BENCHMARK(BM_CopyScope1024);
