// The water-column ping's way to its fan image, against copying its bytes once.
//
// WcFanRatio: a 512-beam ping of 1000 samples per beam arrives in 9 partitions. In the same
// run it measures a memcpy of the joined datagram, the join of the 9 partitions and the fan
// image drawn from the joined ping (800 x 200, as the generator asks). The counters
// "join_ratio" and "fan_ratio" are each time over the memcpy's (targets: 4 or less, 2000 or
// less).
#include "QtPingDisplay/QtWcFragmentMap.h"
#include "QtPingDisplay/WaterColumn.h"
#include "RtdPingDgmBuilder.h"

#include <QByteArray>
#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

using namespace rtdtest;
using Clock = std::chrono::steady_clock;

namespace {

QByteArray toQt(const Bytes &a)
{
    return QByteArray(reinterpret_cast<const char *>(a.data()), int(a.size()));
}

// Mean seconds per call of f over at least dMinSeconds.
template <typename F>
double secondsPer(F &&f, double dMinSeconds = 0.5)
{
    long n = 0;
    const auto t0 = Clock::now();
    double d = 0;
    do {
        f();
        ++n;
        d = std::chrono::duration<double>(Clock::now() - t0).count();
    } while (d < dMinSeconds);
    return d / double(n);
}

void WcFanRatio(benchmark::State &state)
{
    std::vector<QByteArray> aParts;
    for (const Bytes &b : buildMwcParts(makeMwcPing(512, 1000), 9))
        aParts.push_back(toQt(b));
    CQtWcFragmentMap oMap;
    QByteArray oJoined;
    for (const QByteArray &o : aParts)
        oMap.addWcFragment(o, oJoined);
    oMap.clear();
    std::vector<char> aTarget(size_t(oJoined.size()));

    for (auto _ : state) {
        const double dCopy = secondsPer([&] {
            std::memcpy(aTarget.data(), oJoined.constData(), aTarget.size());
            benchmark::ClobberMemory();
        });
        const double dJoin = secondsPer([&] {
            QByteArray oOut;
            for (const QByteArray &o : aParts)
                oMap.addWcFragment(o, oOut);
            oMap.clear();
            benchmark::DoNotOptimize(oOut.constData());
        });
        const double dFan = secondsPer([&] {
            CWaterColumn oFan(oJoined);
            oFan.setImageSize(QSize(800, 200));
            oFan.setLimits(-50.0f, 0.0f);
            oFan.process();
            benchmark::DoNotOptimize(oFan.image().constBits());
        });
        state.counters["bytes"] = double(oJoined.size());
        state.counters["copy_us"] = dCopy * 1e6;
        state.counters["join_us"] = dJoin * 1e6;
        state.counters["fan_ms"] = dFan * 1e3;
        state.counters["join_ratio"] = dJoin / dCopy;
        state.counters["fan_ratio"] = dFan / dCopy;
    }
}

} // namespace

BENCHMARK(WcFanRatio)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
