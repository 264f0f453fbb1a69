// Tile MB/s of a vessel station's grid pass to one loopback helm station (read, Base64,
// message, frame, transport, on the runtime's own thread), against raw frames of the same
// files' bytes written by the bench thread through a server of the same kind, to the same
// kind of client, in the same run. Rates count file bytes delivered; each round waits until
// the client has every frame. Prints pass MB/s, raw MB/s, their ratio and the core count.
#include "RuntimeFakes.h"
#include "RuntimeFuzzSupport.h"

#include "VDSXRuntime/MXRuntime.h"

#include "VTUtils/HlmIoThread.h"
#include "VTUtils/HlmTcpClient.h"
#include "VTUtils/HlmTcpServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A helm station's receiving end: counts frames and payload bytes.
struct SHelmClient {
    explicit SHelmClient(quint16 nPort) : oClient(oIo.context())
    {
        oClient.setDataCallback([this](std::string strFrame) {
            nBytes.fetch_add(std::int64_t(strFrame.size()), std::memory_order_relaxed);
            nFrames.fetch_add(1, std::memory_order_release);
        });
        oClient.connect("127.0.0.1:" + std::to_string(nPort));
        oIo.start();
    }
    ~SHelmClient() { oIo.stop(); }
    bool waitFor(std::int64_t nTarget,
                 std::chrono::milliseconds oLimit = std::chrono::seconds(30)) const
    {
        const auto tEnd = Clock::now() + oLimit;
        while (nFrames.load(std::memory_order_acquire) < nTarget)
            if (Clock::now() > tEnd)
                return false;
            else
                std::this_thread::yield();
        return true;
    }
    qv::hlmsocktcp::io_thread oIo;
    qv::hlmsocktcp::client oClient;
    std::atomic<std::int64_t> nFrames{0};
    std::atomic<std::int64_t> nBytes{0};
};

QStringList makeSurvey(const QString &strSurvey, int nTiles, int nTileBytes)
{
    QStringList lstTiles;
    QFile oProj(strSurvey + QStringLiteral("/dsx_projv6.txt"));
    QDir().mkpath(strSurvey + QStringLiteral("/Terrain/zMedian/3/0"));
    oProj.open(QIODevice::WriteOnly);
    for (int i = 0; i < nTiles; ++i) {
        const QString strPath = strSurvey + QStringLiteral("/Terrain/zMedian/3/0/%1.tiff").arg(i);
        QFile oTile(strPath);
        oTile.open(QIODevice::WriteOnly);
        QByteArray baData(nTileBytes, Qt::Uninitialized);
        for (int j = 0; j < nTileBytes; ++j)
            baData[j] = char((j * 131 + i * 7) & 0xFF);
        oTile.write(baData);
        lstTiles.append(strPath);
    }
    return lstTiles;
}

// Every tile 31 s newer than the round before, so the pass sends them all again.
void touchAll(const QStringList &lstTiles, qint64 nTime)
{
    for (const QString &strPath : lstTiles) {
        QFile oFile(strPath);
        oFile.open(QIODevice::ReadWrite);
        oFile.setFileTime(QDateTime::fromSecsSinceEpoch(nTime), QFileDevice::FileModificationTime);
    }
}

std::string rawFrame(const QByteArray &baData)
{
    std::string strFrame(4, '\0');
    const auto nLength = static_cast<std::uint32_t>(baData.size());
    for (int i = 0; i < 4; ++i)
        strFrame[size_t(i)] = static_cast<char>((nLength >> (8 * i)) & 0xFF);
    strFrame.append(baData.constData(), size_t(baData.size()));
    return strFrame;
}

void BM_HelmGridPassAgainstRawFrames(benchmark::State &state)
{
    ensureBenchApplication();
    const int nTiles = int(state.range(0));
    const int nTileBytes = int(state.range(1));
    QTemporaryDir oDir;
    const QString strSurvey = oDir.filePath(QStringLiteral("Survey"));
    const QStringList lstTiles = makeSurvey(strSurvey, nTiles, nTileBytes);
    const double dMb = double(nTiles) * nTileBytes / 1e6;

    SRuntimeConfig oConfig;
    oConfig.oBindAddress = QHostAddress(QHostAddress::LocalHost);
    oConfig.nCtrlPort = oConfig.nDepthPort = oConfig.nHelmTcpPort = 0;
    oConfig.nPuPort = oConfig.nControllerPort = oConfig.nSounderServicePort = oConfig.nClosingPort
        = 9;
    oConfig.nGridTimerMs = 24 * 3600 * 1000;
    SFakeServices oFakes;
    QThread oRuntimeThread;
    auto *pRuntime = new CMXRuntime(CMXRuntime::ModeVessel, oConfig, oFakes.services());
    pRuntime->setCurrentSurvey(strSurvey);
    pRuntime->moveToThread(&oRuntimeThread);
    QObject::connect(&oRuntimeThread, &QThread::finished, pRuntime, &QObject::deleteLater);
    oRuntimeThread.start();
    while (pRuntime->helmServerPort() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SHelmClient oPassHelm(pRuntime->helmServerPort());
    // The projection announces the connection.
    oPassHelm.waitFor(1);

    qv::hlmsocktcp::io_thread oRawIo;
    qv::hlmsocktcp::server oRawServer(oRawIo.context());
    oRawServer.start("127.0.0.1:0");
    oRawIo.start();
    while (oRawServer.localPort() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SHelmClient oRawHelm(oRawServer.localPort());
    while (oRawServer.queuedBytes().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    double dPassSeconds = 0;
    double dRawSeconds = 0;
    qint64 nTime = QDateTime::currentSecsSinceEpoch() - 100000;
    bool bComplete = true;
    for (auto _ : state) {
        nTime += 31;
        touchAll(lstTiles, nTime);
        const std::int64_t nPassTarget = oPassHelm.nFrames.load() + nTiles;
        auto tStart = Clock::now();
        // A pass waits while the last one's writes are still completing; it then sends nothing
        // and records nothing, so it is simply asked again.
        const auto tGiveUp = tStart + std::chrono::seconds(30);
        do
            QMetaObject::invokeMethod(
                pRuntime, [pRuntime] { pRuntime->sendGrids(); }, Qt::BlockingQueuedConnection);
        while (!oPassHelm.waitFor(nPassTarget - nTiles + 1, std::chrono::milliseconds(2))
               && Clock::now() < tGiveUp);
        bComplete = oPassHelm.waitFor(nPassTarget) && bComplete;
        dPassSeconds += std::chrono::duration<double>(Clock::now() - tStart).count();

        const std::int64_t nRawTarget = oRawHelm.nFrames.load() + nTiles;
        tStart = Clock::now();
        for (const QString &strPath : lstTiles) {
            QFile oFile(strPath);
            oFile.open(QIODevice::ReadOnly);
            oRawServer.write(rawFrame(oFile.readAll()));
        }
        bComplete = oRawHelm.waitFor(nRawTarget) && bComplete;
        dRawSeconds += std::chrono::duration<double>(Clock::now() - tStart).count();
    }
    oRawServer.stop();
    oRawIo.stop();
    QMetaObject::invokeMethod(pRuntime, &CMXRuntime::shutdown, Qt::BlockingQueuedConnection);
    oRuntimeThread.quit();
    oRuntimeThread.wait();
    const double dRounds = double(state.iterations());
    const double dPass = dPassSeconds > 0 ? dMb * dRounds / dPassSeconds : 0;
    const double dRaw = dRawSeconds > 0 ? dMb * dRounds / dRawSeconds : 0;
    state.counters["pass_MB/s"] = dPass;
    state.counters["raw_MB/s"] = dRaw;
    state.counters["ratio"] = dRaw > 0 ? dPass / dRaw : 0;
    state.counters["cores"] = double(std::thread::hardware_concurrency());
    if (!bComplete)
        state.SkipWithError("a round did not deliver every frame within 30 s");
}

} // namespace

// Tiles of 64 KiB and of 1 MiB, 16 MiB a pass either way.
BENCHMARK(BM_HelmGridPassAgainstRawFrames)
    ->Args({256, 64 * 1024})
    ->Args({16, 1024 * 1024})
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
