#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include "TestEnvironment.h"

namespace pingtest {

// Runs the event loop until f() holds or nMs (times the instrumented builds' slowdown) have
// passed; the result is f()'s last value.
template <typename F>
bool waitUntil(F &&f, int nMs = vdsxtest::kEventuallyMs)
{
    QElapsedTimer t;
    t.start();
    while (!f()) {
        if (t.elapsed() > qint64(nMs) * vdsxtest::kSlowdown)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace pingtest
