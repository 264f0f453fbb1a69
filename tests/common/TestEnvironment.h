#pragma once

#include <QString>

namespace vdsxtest {

// The private folder that the shared test main creates for this test process. Every user
// folder (configuration, data, runtime, settings) points below it, so no test ever reads or
// writes the files of the user who runs it.
QString sandboxDir();

// Where a test leaves what a person should look at after a failure (the pictures it took):
// a folder of the build tree, which outlives the sandbox that goes with the process.
QString failureFolder();

// A new empty folder below sandboxDir(), named after strTag and a number no earlier call of
// this process gave. A test run again in the same process (a whole-program run, --gtest_repeat)
// meets neither the files it left nor the names the process-wide told-once lists remember.
QString newFolder(const QString &strTag);

// Instrumented builds run several times slower than the plain one; a wait for a condition
// stretches with them, so that a slow but correct run is not taken for a hang.
#if defined(VDSX_TSAN) || defined(VDSX_SANITIZE)
constexpr int kSlowdown = 5;
#else
constexpr int kSlowdown = 1;
#endif

// How long a wait for something that must happen may last by default on an idle machine.
// Only a run that never gets there waits it out; slowdown() stretches it.
constexpr int kEventuallyMs = 30000;

// The most a busy machine stretches a bound unless the run says otherwise; the ctest limits
// in the build are written for bounds stretched this far.
constexpr double kMaxLoadSlowdown = 4.0;

// The most a busy machine stretches a bound in this run: VDSX_TEST_SLOWDOWN_CAP, a whole
// number, when it is above kMaxLoadSlowdown, else kMaxLoadSlowdown. ctest stretches each
// test's limit by the same number over kMaxLoadSlowdown (cmake/VdsxTestLimits.cmake), so that
// the tests' own waits still end before ctest ends the test; scripts/test.sh sets it from the
// load it measures when the run starts.
double maxLoadSlowdown();

// How many times slower than on an idle machine this run may be: the build's kSlowdown
// times the machine's runnable work per core this process may run on (the 1-minute load of
// /proc/loadavg over the cores of its affinity mask), held between 1 and maxLoadSlowdown().
// VDSX_TEST_SLOWDOWN, a number, stands in for the machine's part (held in the same range)
// where the load figure misses what slows a run, e.g. a virtual machine whose host is busy.
// Read afresh at each call.
double slowdown();

// A bound given for an idle machine, stretched by slowdown().
qint64 scaledMs(qint64 nMs);

// Runs a QCoreApplication event loop until pred() holds or timeoutMs (stretched by
// slowdown(), the largest seen while waiting) passes; returns pred().
template <typename Pred>
bool waitFor(Pred pred, int timeoutMs = kEventuallyMs);

} // namespace vdsxtest

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sched.h>
#include <unistd.h>

namespace vdsxtest::detail {

// A number as the C locale writes it, whatever the locale of the run (the comma-locale runs
// would read "2.5" as 2); nullopt for anything else.
inline std::optional<double> cNumber(const QByteArray &baText)
{
    bool bOk = false;
    const double d = baText.trimmed().toDouble(&bOk);
    return bOk && !std::isnan(d) ? std::optional<double>(d) : std::nullopt;
}

inline double clampSlowdown(double d) { return std::clamp(d, 1.0, maxLoadSlowdown()); }

// A run pinned to a few cores (taskset, a CI runner's share) shares those with the tests
// beside it, however idle the other cores are: the load is spread over the cores it may use.
inline long usableCores()
{
    cpu_set_t oSet;
    CPU_ZERO(&oSet);
    if (::sched_getaffinity(0, sizeof(oSet), &oSet) == 0 && CPU_COUNT(&oSet) > 0)
        return CPU_COUNT(&oSet);
    return ::sysconf(_SC_NPROCESSORS_ONLN);
}

// The machine's part of slowdown().
inline double machineSlowdown()
{
    if (const auto oOverride = cNumber(qgetenv("VDSX_TEST_SLOWDOWN")))
        return clampSlowdown(*oOverride);
    QFile oLoad(QStringLiteral("/proc/loadavg"));
    const QByteArray baLoad = oLoad.open(QIODevice::ReadOnly) ? oLoad.readLine() : QByteArray();
    const double dLoad = cNumber(baLoad.split(' ').value(0)).value_or(0.0);
    return clampSlowdown(dLoad / double(std::max(1L, usableCores())));
}

} // namespace vdsxtest::detail

inline double vdsxtest::maxLoadSlowdown()
{
    // Whole numbers only, as ctest's arithmetic takes them: both sides then use the same.
    bool bOk = false;
    const int nCap = qgetenv("VDSX_TEST_SLOWDOWN_CAP").toInt(&bOk, 10);
    return bOk && nCap > kMaxLoadSlowdown ? double(nCap) : kMaxLoadSlowdown;
}

inline double vdsxtest::slowdown() { return kSlowdown * detail::machineSlowdown(); }

inline qint64 vdsxtest::scaledMs(qint64 nMs) { return qint64(double(nMs) * slowdown()); }

template <typename Pred>
bool vdsxtest::waitFor(Pred pred, int timeoutMs)
{
    // The load is looked at again every second: a suite that started on a quiet machine
    // may have loaded it since, and the 1-minute figure lags behind.
    QElapsedTimer oClock;
    oClock.start();
    double dFactor = slowdown();
    qint64 nLookedMs = 0;
    while (!pred()) {
        if (oClock.elapsed() - nLookedMs >= 1000) {
            nLookedMs = oClock.elapsed();
            dFactor = std::max(dFactor, slowdown());
        }
        if (oClock.elapsed() >= qint64(double(timeoutMs) * dFactor))
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
