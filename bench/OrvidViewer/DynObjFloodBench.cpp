// Dynamic objects with a new name in every datagram, as a faulty or hostile peer sends them,
// placed through the station's user-objects component and drawn through a real viewer-message
// dispatcher into a stand-in that keeps which objects are alive: 1x, 10x and 100x the expected
// 2,000 names (far more than any survey places). Each feed runs in a process of its own, so
// that the resident set one leaves behind is not the next one's room.
//
// For each feed: the names sent, the objects the component holds and those alive in the
// viewer afterwards, the growth of the resident set (in all and per 10,000 names), the viewer
// messages per 10,000 names and the CPU time per name, each with its ratio to the 1x feed of
// the same run (flat held objects and messages per name mean a bound that holds; a flat CPU
// time per name means the cost of one does not grow with how many were sent).
#include "LiveObjects.h"

#include "OrvidViewer/OrvidObjs.h"
#include "Projection/Projection.h"

#include <QTemporaryDir>
#include <QtGlobal>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

constexpr int kExpectedNames = 2000;

long residentKb()
{
    std::ifstream oIn("/proc/self/statm");
    long nPages = 0, nResident = 0;
    oIn >> nPages >> nResident;
    return nResident * (sysconf(_SC_PAGESIZE) / 1024);
}

double processCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

struct SResult {
    long nNames = 0;
    long nHeld = 0;
    long nAlive = 0;
    long nRssGrowthKb = 0;
    double dMessagesPer10k = 0;
    double dCpuNsPerName = 0;
};

SResult feed(int nNames)
{
    QTemporaryDir oDir;
    CProjection oProjection(oDir.path() + QStringLiteral("/"));
    oProjection.init();
    orvidviewertest::CLiveObjects oViewer;
    COrvidObjs oObjects;
    oObjects.setDispatcher(oViewer.dispatcher());
    oObjects.setProjection(&oProjection);
    SDynObj oAt;
    oAt.dLongitude = 10.05;
    oAt.dLatitude = 59.05;
    // A few first, so that what is made once (the log, the allocator) is not counted.
    for (int i = 0; i < 10; ++i)
        oObjects.updateDynObj("warm-" + std::to_string(i), oAt);
    const size_t nMessagesBefore = oViewer.messages();
    const long nRssBefore = residentKb();
    const double dCpuBefore = processCpuNs();
    for (int i = 0; i < nNames; ++i) {
        oAt.dZ = -i;
        oObjects.updateDynObj("peer-" + std::to_string(i), oAt);
    }
    SResult r;
    r.dCpuNsPerName = (processCpuNs() - dCpuBefore) / nNames;
    r.nRssGrowthKb = residentKb() - nRssBefore;
    r.nNames = nNames;
    r.nHeld = long(oObjects.objects().size());
    r.nAlive = long(oViewer.alive().size());
    r.dMessagesPer10k = double(oViewer.messages() - nMessagesBefore) * 10000.0 / nNames;
    return r;
}

// The feed in a child process; false when it did not report.
bool feedApart(int nNames, SResult &r)
{
    int anPipe[2];
    if (pipe(anPipe) != 0)
        return false;
    const pid_t nChild = fork();
    if (nChild == 0) {
        close(anPipe[0]);
        const SResult rChild = feed(nNames);
        const bool bWritten = write(anPipe[1], &rChild, sizeof rChild) == ssize_t(sizeof rChild);
        _exit(bWritten ? 0 : 1);
    }
    close(anPipe[1]);
    const bool bRead = nChild > 0 && read(anPipe[0], &r, sizeof r) == ssize_t(sizeof r);
    close(anPipe[0]);
    int nStatus = 0;
    if (nChild > 0)
        waitpid(nChild, &nStatus, 0);
    return bRead;
}

double ratio(double d, double dBase) { return dBase > 0 ? d / dBase : 0.0; }

} // namespace

int main()
{
    qInstallMessageHandler(quiet);
    std::printf("bound: %zu objects, names of at most %zu bytes\n", COrvidObjs::kMaxDynamicObjects,
                COrvidObjs::kMaxDynamicNameBytes);
    std::printf("%-14s %8s %6s %6s %8s %6s %10s %9s %6s %9s %6s\n", "feed", "names", "held",
                "alive", "rss_kb", "ratio", "rss_kb/10k", "msgs/10k", "ratio", "cpu_ns/nm",
                "ratio");
    SResult rBase;
    for (int nScale : {1, 10, 100}) {
        SResult r;
        if (!feedApart(kExpectedNames * nScale, r)) {
            std::printf("%dx: the feed's process did not report\n", nScale);
            return 1;
        }
        if (nScale == 1)
            rBase = r;
        const std::string strName = std::to_string(nScale) + "x"
                                    + (nScale == 1 ? std::string(" (baseline)") : std::string());
        std::printf("%-14s %8ld %6ld %6ld %8ld %6.2f %10.1f %9.0f %6.2f %9.0f %6.2f\n",
                    strName.c_str(), r.nNames, r.nHeld, r.nAlive, r.nRssGrowthKb,
                    ratio(double(r.nRssGrowthKb), double(rBase.nRssGrowthKb)),
                    double(r.nRssGrowthKb) * 10000.0 / double(r.nNames), r.dMessagesPer10k,
                    ratio(r.dMessagesPer10k, rBase.dMessagesPer10k), r.dCpuNsPerName,
                    ratio(r.dCpuNsPerName, rBase.dCpuNsPerName));
        std::fflush(stdout);
    }
    return 0;
}
