// Token reads per second: every getter takes the lock file and re-reads the whole JSON
// cache, and some callers read tokens at ping rate.
#include "VTUtils/GetToken.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {
// Drops Qt messages for the whole process, so that printing them is not part of the timings.
void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

struct SStoreFixture {
    // Declared before the store, so the store is destroyed first and the directory is removed
    // after it.
    QTemporaryDir oDir;
    std::unique_ptr<CGetToken> poStore;

    explicit SStoreFixture(int nTokens)
    {
        qInstallMessageHandler(quietMessages);
        QByteArray oJson = "{\"lastsave\":\"x\",\"tokens\":[";
        // Token i is named TOKEN_i and holds i as text. The comma goes before each entry but the
        // first, which keeps the JSON valid.
        for (int i = 0; i < nTokens; ++i) {
            if (i > 0)
                oJson += ",";
            oJson += "{\"Descr\":\"A token used by the benchmark\",\"Name\":\"TOKEN_"
                     + QByteArray::number(i) + "\",\"Type\":2,\"Value\":\"" + QByteArray::number(i)
                     + "\"}";
        }
        oJson += "],\"version\":\"1\"}";
        QFile oFile(oDir.filePath(QStringLiteral("DSXTokens.json")));
        oFile.open(QIODevice::WriteOnly);
        oFile.write(oJson);
        // Closing flushes the buffered text, so the whole cache is on disk before the store is
        // given its path.
        oFile.close();
        poStore = std::make_unique<CGetToken>(oDir.filePath(QStringLiteral("DSXTokens.json")),
                                              oDir.filePath(QStringLiteral("vdsx.db")),
                                              oDir.filePath(QStringLiteral("token.lck")),
                                              oDir.filePath(QStringLiteral("missingtokens.txt")));
    }
};

void BM_GetTokValueInt(benchmark::State &oState)
{
    SStoreFixture oFixture(static_cast<int>(oState.range(0)));
    // The name comes from the middle of the list: with 300 tokens it is TOKEN_150, whose value is
    // 150. A search from the front would thus meet neither its best nor its worst case.
    const QByteArray oName
        = "TOKEN_" + QByteArray::number(static_cast<qlonglong>(oState.range(0) / 2));
    int64_t nSum = 0;
    for (auto _ : oState)
        nSum += oFixture.poStore->getTokValueInt(oName.constData());
    // Keeps the sum in use, so the compiler cannot discard it as unused.
    benchmark::DoNotOptimize(nSum);
    oState.SetItemsProcessed(oState.iterations());
    oState.SetLabel("token reads/s = items_per_second");
}
// Three sizes show how the cost of a read grows with the cache.
BENCHMARK(BM_GetTokValueInt)->Arg(50)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SetTokenInt(benchmark::State &oState)
{
    SStoreFixture oFixture(static_cast<int>(oState.range(0)));
    int nValue = 0;
    // The value goes up on each call, so no write repeats the one before it.
    for (auto _ : oState)
        oFixture.poStore->setToken(std::string("TOKEN_1"), ++nValue);
    oState.SetItemsProcessed(oState.iterations());
}
BENCHMARK(BM_SetTokenInt)->Arg(300)->Unit(benchmark::kMicrosecond);
} // namespace
