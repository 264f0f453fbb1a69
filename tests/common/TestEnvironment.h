#pragma once

#include <QString>

namespace vdsxtest {

// The private folder that the shared test main creates for this test process. Every user
// folder (configuration, data, runtime, settings) points below it, so no test ever reads or
// writes the files of the user who runs it.
QString sandboxDir();

// Instrumented builds run several times slower than the plain one; a wait for a condition
// stretches with them, so that a slow but correct run is not taken for a hang.
#if defined(VDSX_TSAN) || defined(VDSX_SANITIZE)
constexpr int kSlowdown = 5;
#else
constexpr int kSlowdown = 1;
#endif

// How long a wait for something that must happen may last by default. Only a run that
// never gets there waits it out, so it is wide enough for a whole suite run in parallel on
// software GL, not for the idle machine.
constexpr int kEventuallyMs = 30000;

// Runs a QCoreApplication event loop until pred() holds or timeoutMs (times kSlowdown)
// passes; returns pred().
template <typename Pred>
bool waitFor(Pred pred, int timeoutMs = kEventuallyMs);

} // namespace vdsxtest

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

template <typename Pred>
bool vdsxtest::waitFor(Pred pred, int timeoutMs)
{
    QDeadlineTimer deadline(qint64(timeoutMs) * kSlowdown);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
