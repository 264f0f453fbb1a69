// The record and envelope of one large block against two bare Base64 passes over it, in the
// same run: the payload is encoded twice on its way to the service, and the rest of the
// packing should cost little beside that.
#include "NimbaraConnector/EdgeConnector.h"

#include <QByteArray>
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <ctime>

namespace {
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

QByteArray payload()
{
    QByteArray ba(50 * 1000 * 1000, '\0');
    for (int i = 0; i < ba.size(); ++i)
        ba[i] = char((i * 2654435761u) >> 24);
    return ba;
}

void BM_EdgeEnvelope(benchmark::State &state)
{
    const QByteArray baPayload = payload();
    constexpr int kBaselineRuns = 3;
    const double t0 = cpuSeconds();
    for (int i = 0; i < kBaselineRuns; ++i)
        benchmark::DoNotOptimize(baPayload.toBase64().toBase64());
    const double dBaseline = (cpuSeconds() - t0) / kBaselineRuns;
    CEdgeConnector oClient;
    const double t1 = cpuSeconds();
    for (auto _ : state) {
        const QByteArray baRecord = oClient.makeDsxData(QStringLiteral("C:/data/line1.xyz.7z"),
                                                        QStringLiteral("V1"), baPayload);
        benchmark::DoNotOptimize(
            CEdgeConnector::makeEdgeBody(baRecord, QStringLiteral("/DSXBinary/XYZ7z")));
    }
    const double dEnvelope = (cpuSeconds() - t1) / double(state.iterations());
    state.counters["ratio_to_2x_base64"] = dEnvelope / dBaseline;
    state.counters["envelope_ms"] = dEnvelope * 1e3;
    state.counters["base64x2_ms"] = dBaseline * 1e3;
}
BENCHMARK(BM_EdgeEnvelope)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
