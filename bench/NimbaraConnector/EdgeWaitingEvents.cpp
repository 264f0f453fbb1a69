// The cost of one folder event and of one answered request while 1,000, 10,000 and 100,000
// archives wait in a watched folder, beside one stat of a file in the same run: the aim is a
// cost per event that stays flat however many wait.
#include "NimbaraConnector/EdgeConnector.h"
#include "NimbaraConnector/NimbaraConnector.h"

#include "EdgeServiceStandIn/EdgeServiceStandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

QCoreApplication &app()
{
    static int nArgc = 1;
    static char szName[] = "EdgeWaitingEvents";
    static char *apszArgv[] = {szName, nullptr};
    static QCoreApplication oApp(nArgc, apszArgv);
    return oApp;
}

// n small archives in <dir>/XYZ; their paths.
QStringList makeArchives(const QString &strFolder, int nFiles)
{
    QDir().mkpath(strFolder);
    QStringList lstPaths;
    lstPaths.reserve(nFiles);
    for (int i = 0; i < nFiles; ++i) {
        lstPaths << strFolder + QStringLiteral("/f%1.7z").arg(i, 6, 10, QLatin1Char('0'));
        const int nFd = ::open(QFile::encodeName(lstPaths.last()).constData(),
                               O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (nFd < 0 || ::write(nFd, "7z", 2) != 2)
            std::abort();
        ::close(nFd);
    }
    return lstPaths;
}

// CPU time of one stat of a file, the unit a look costs at the least.
double statSeconds(const QStringList &lstPaths)
{
    const int nRuns = std::min(int(lstPaths.size()), 1000);
    const double t0 = cpuSeconds();
    for (int i = 0; i < nRuns; ++i) {
        struct stat oStat {};
        benchmark::DoNotOptimize(::stat(QFile::encodeName(lstPaths.at(i)).constData(), &oStat));
    }
    return (cpuSeconds() - t0) / nRuns;
}

struct SSetup {
    QTemporaryDir oDir;
    QString strFolder = oDir.path() + QStringLiteral("/XYZ");
    QStringList lstPaths;
    CEdgeServiceStandIn oStandIn;
    CEdgeConnector oEdge;
    CNimbaraConnector oConnector;
    double dSetupSeconds = 0;

    SSetup(int nFiles, const QString &strScript)
    {
        app();
        lstPaths = makeArchives(strFolder, nFiles);
        oStandIn.setKeepRequests(false);
        oStandIn.addScript(strScript);
        oStandIn.listen(QHostAddress::LocalHost, 0);
        oEdge.setHostPort(oStandIn.port());
        oEdge.setTransferTimeout(24 * 3600 * 1000);
        oEdge.setErrorResetInterval(24 * 3600 * 1000);
        oConnector.setEdge(&oEdge);
        SEdgeDeliveryTiming oTiming;
        oTiming.nSettleMs = 0;
        oConnector.setDeliveryTiming(oTiming);
        const double t0 = cpuSeconds();
        oConnector.setWatchedFolders({strFolder});
        dSetupSeconds = cpuSeconds() - t0;
    }
};

// A writer's close in the folder while n wait and the service holds every request the client
// may open: the event is taken and the file queued, nothing more can go.
void BM_FolderEvent(benchmark::State &state)
{
    SSetup oSetup(int(state.range(0)), QStringLiteral("hang 1000000"));
    const double dStat = statSeconds(oSetup.lstPaths);
    int i = 0;
    const double t0 = cpuSeconds();
    for (auto _ : state)
        oSetup.oConnector.fileClosed(oSetup.lstPaths.at(i++ % oSetup.lstPaths.size()));
    const double dEvent = (cpuSeconds() - t0) / double(state.iterations());
    state.counters["waiting"] = oSetup.oConnector.waitingCount();
    state.counters["event_us"] = dEvent * 1e6;
    state.counters["ratio_to_stat"] = dEvent / dStat;
    state.counters["setup_ms"] = oSetup.dSetupSeconds * 1e3;
}
BENCHMARK(BM_FolderEvent)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(20000);

// Answered requests while n wait: each answer lets the next file go; the cost per file sent
// is the connection's own and the look at the one file that goes.
void BM_AnsweredRequest(benchmark::State &state)
{
    constexpr int kSent = 400;
    SSetup oSetup(int(state.range(0)), QString());
    const int nWaiting = oSetup.oConnector.waitingCount();
    double dPerFile = 0;
    for (auto _ : state) {
        QElapsedTimer oTimer;
        oTimer.start();
        const double t0 = cpuSeconds();
        while (nWaiting - oSetup.oConnector.waitingCount() < kSent)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        dPerFile = (cpuSeconds() - t0) / kSent;
        state.counters["wall_per_file_ms"] = double(oTimer.elapsed()) / kSent;
    }
    state.counters["cpu_per_file_us"] = dPerFile * 1e6;
    state.counters["ratio_to_stat"] = dPerFile / statSeconds(oSetup.lstPaths);
}
BENCHMARK(BM_AnsweredRequest)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1);
} // namespace
