// The runtime link's tail loop projects every tail point of every ping: one million points
// through the batch forward (one lock per call) and through single locked calls, against
// PROJ's own proj_trans_generic on an equal transformation in the same run. Counters:
// batch_vs_raw and single_vs_raw are the raw time divided by ours (1.0 = as fast as PROJ;
// the batch should stay at 0.9 or above).
#include "Projection/RuntimeProjection.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <proj.h>

#include <chrono>
#include <cstddef>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kPoints = 1000000;

// The benchmark argument picks an entry by index. The same string goes into the projection file
// and into PROJ directly, which is what keeps the two transformations equal.
const char *const kTargets[]
    = {"+proj=utm +zone=32 +north +datum=WGS84 +units=cm", "+proj=merc +datum=WGS84 +units=cm"};

double elapsedNs(Clock::time_point tStart)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - tStart).count();
}

void projectBatch(benchmark::State &state)
{
    const char *pszTarget = kTargets[state.range(0)];
    QTemporaryDir oDir;
    const QString strFile = oDir.filePath(QStringLiteral("bench.txt"));
    {
        // The inner scope closes the file, and so flushes it, before readProjFile() opens it by
        // name.
        QFile oFile(strFile);
        if (!oFile.open(QIODevice::WriteOnly))
            return state.SkipWithError("cannot write the projection file");
        oFile.write(QByteArray("<DSX_Projection>\r\nEPSG:4326\r\n") + pszTarget + "\r\n");
    }
    DSXProj::CProjection oProjection(oDir.path() + QLatin1Char('/'));
    oProjection.readProjFile(strFile);
    if (oProjection.initTransform() != 0)
        return state.SkipWithError("no transform");

    PJ_CONTEXT *pContext = proj_context_create();
    // With the network off, PROJ cannot fetch grids remotely, so no download can slip into the
    // timing or change the result.
    proj_context_set_enable_network(pContext, 0);
    PJ *pPlain = proj_create_crs_to_crs(pContext, "EPSG:4326", pszTarget, nullptr);
    // EPSG:4326 has latitude first by definition. Normalizing makes the raw transformation take
    // longitude as x and latitude as y, which is why vecX is filled from vecLon below.
    PJ *pRaw = pPlain ? proj_normalize_for_visualization(pContext, pPlain) : nullptr;
    proj_destroy(pPlain);
    if (!pRaw) {
        proj_context_destroy(pContext);
        return state.SkipWithError("PROJ made no transformation to compare with");
    }

    std::vector<double> vecLat(kPoints), vecLon(kPoints);
    // Latitudes run from 0.5 to 1.49995 and repeat after 20,000 points; longitudes climb from 8.0
    // to 9.999998, inside UTM zone 32 (6 to 12 degrees east).
    for (std::size_t i = 0; i < kPoints; ++i) {
        vecLat[i] = 0.5 + 0.00005 * double(i % 20000);
        vecLon[i] = 8.0 + 0.000002 * double(i);
    }
    std::vector<double> vecX(kPoints), vecY(kPoints), vecN(kPoints), vecE(kPoints);
    std::vector<int> vecResult(kPoints);
    double dRawNs = 0, dBatchNs = 0, dSingleNs = 0;
    for (auto _ : state) {
        // proj_trans_generic works in place, so the inputs are copied afresh for each iteration,
        // before the clock starts. Without the copy, the second iteration would project
        // centimetres as degrees.
        vecX = vecLon;
        vecY = vecLat;
        auto tStart = Clock::now();
        proj_trans_generic(pRaw, PJ_FWD, vecX.data(), sizeof(double), kPoints, vecY.data(),
                           sizeof(double), kPoints, nullptr, 0, 0, nullptr, 0, 0);
        dRawNs += elapsedNs(tStart);

        tStart = Clock::now();
        oProjection.forward(kPoints, vecLat.data(), vecLon.data(), vecN.data(), vecE.data(),
                            vecResult.data());
        dBatchNs += elapsedNs(tStart);

        tStart = Clock::now();
        // Writes to the same output arrays as the batch call, so both variants touch memory that
        // is already allocated.
        for (std::size_t i = 0; i < kPoints; ++i)
            vecResult[i] = oProjection.forward(vecLat[i], vecLon[i], vecN[i], vecE[i]);
        dSingleNs += elapsedNs(tStart);
        benchmark::DoNotOptimize(vecN.data());
        benchmark::DoNotOptimize(vecY.data());
    }
    // Ratios of the times summed over the iterations: 300 ms raw against 320 ms in batches gives
    // 0.94. A zero time gives 0 instead of a division by zero.
    state.counters["batch_vs_raw"] = dBatchNs > 0 ? dRawNs / dBatchNs : 0;
    state.counters["single_vs_raw"] = dSingleNs > 0 ? dRawNs / dSingleNs : 0;
    state.counters["raw_ns_per_point"]
        = dRawNs / double(kPoints) / double(state.iterations() ? state.iterations() : 1);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPoints));
    proj_destroy(pRaw);
    proj_context_destroy(pContext);
}

} // namespace

BENCHMARK(projectBatch)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("utm0_merc1")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
