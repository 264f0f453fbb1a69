// The extraction's load step reads every line the point-cloud generator writes: one million
// CSV lines through the load step (parse, the map projection's forward, the point list)
// against a bare loop over the same file in the same run (read, split, proj_trans on an equal
// transformation). Counter load_vs_bare is the bare loop's time divided by ours (1.0 = as
// fast as the bare loop; the load step should stay at 0.7 or above).
#include "MapView/PointCloudExtraction.h"
#include "Projection/Projection.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <proj.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 1000000;

double elapsedNs(Clock::time_point tStart)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - tStart).count();
}

// Both loops run inside each iteration and their times are summed separately. The time the library
// itself reports therefore spans the two together, and only the counters tell them apart.
void pointCloudLoad(benchmark::State &state)
{
    // Declared before the projection that is given its path, so it is destroyed after it; every
    // return removes the directory and the CSV in it.
    QTemporaryDir oDir;
    CProjection oProjection(oDir.path() + QLatin1Char('/'));
    if (oProjection.init() != 0)
        return state.SkipWithError("no transform");
    const QString strCsv = oDir.filePath(QStringLiteral("cloud.csv"));
    {
        // The block's end closes the file, which flushes it before either loop opens it.
        QFile oFile(strCsv);
        if (!oFile.open(QIODevice::WriteOnly))
            return state.SkipWithError("cannot write the point file");
        QByteArray ba;
        // Each line comes to 30 bytes (11 + 1 + 11 + 1 + 5 + newline), so the buffer never grows
        // while it is filled.
        ba.reserve(kLines * 32);
        char szLine[96];
        for (int i = 0; i < kLines; ++i) {
            // For example, i = 1500 gives "59.40030000,10.40015000,20.00": the second field
            // repeats every 1000 lines, the third every 500.
            const int n
                = std::snprintf(szLine, sizeof szLine, "%.8f,%.8f,%.2f\n", 59.4 + 0.0000002 * i,
                                10.4 + 0.0000003 * (i % 1000), 20.0 + 0.01 * (i % 500));
            ba.append(szLine, n);
        }
        oFile.write(ba);
    }
    PJ_CONTEXT *pContext = proj_context_create();
    proj_context_set_enable_network(pContext, 0);
    PJ *pPlain = proj_create_crs_to_crs(pContext, oProjection.sourceCrs().c_str(),
                                        oProjection.targetCrs().c_str(), nullptr);
    // Normalizing returns a new object with longitude or easting first, so the plain one can be
    // freed at once, also when this fails.
    PJ *pBare = pPlain ? proj_normalize_for_visualization(pContext, pPlain) : nullptr;
    proj_destroy(pPlain);
    if (!pBare) {
        proj_context_destroy(pContext);
        return state.SkipWithError("PROJ made no transformation to compare with");
    }
    double dOursNs = 0;
    double dBareNs = 0;
    // Kept outside the loop because clear() leaves the capacity: later rounds reuse the memory.
    std::vector<double> vecPoints;
    std::vector<double> vecBare;
    for (auto _ : state) {
        auto tStart = Clock::now();
        {
            QFile oFile(strCsv);
            oFile.open(QIODevice::ReadOnly | QIODevice::Text);
            qint64 nCounter = 0;
            vecPoints.clear();
            CPointCloudExtraction::readPointLines(oFile, &oProjection, 20000000, nCounter,
                                                  vecPoints);
        }
        // Read after the block, so that closing the file counts here as fclose does below.
        dOursNs += elapsedNs(tStart);

        tStart = Clock::now();
        {
            vecBare.clear();
            std::FILE *pFile = std::fopen(strCsv.toLocal8Bit().constData(), "r");
            char szLine[256];
            while (pFile && std::fgets(szLine, sizeof szLine, pFile)) {
                char *pszField = szLine;
                // A field missing from a short line stays 0; the third field has no comma after
                // it, which ends the loop.
                double adValue[3] = {0, 0, 0};
                for (double &dValue : adValue) {
                    char *pszEnd = nullptr;
                    dValue = std::strtod(pszField, &pszEnd);
                    pszField = std::strchr(pszEnd, ',');
                    if (!pszField)
                        break;
                    ++pszField;
                }
                // The file has latitude first, the normalized transformation wants longitude
                // first, hence the swap. Height bypasses PROJ.
                const PJ_COORD oOut
                    = proj_trans(pBare, PJ_FWD, proj_coord(adValue[1], adValue[0], 0, 0));
                vecBare.push_back(oOut.xy.x / 100.0);
                vecBare.push_back(oOut.xy.y / 100.0);
                vecBare.push_back(adValue[2]);
            }
            if (pFile)
                std::fclose(pFile);
        }
        dBareNs += elapsedNs(tStart);
        benchmark::DoNotOptimize(vecPoints.data());
        benchmark::DoNotOptimize(vecBare.data());
    }
    // Compares the last round's sizes only, not coordinates, and does not return, so the PROJ
    // objects are still freed.
    if (vecPoints.size() != vecBare.size())
        state.SkipWithError("the two loops read different numbers of points");
    // With 600 ms bare and 800 ms ours this gives 0.75.
    state.counters["load_vs_bare"] = dOursNs > 0 ? dBareNs / dOursNs : 0;
    state.counters["lines_per_s"]
        = dOursNs > 0 ? double(kLines) * double(state.iterations()) / (dOursNs / 1e9) : 0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
    proj_destroy(pBare);
    proj_context_destroy(pContext);
}

} // namespace

BENCHMARK(pointCloudLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
