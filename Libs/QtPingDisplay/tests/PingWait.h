#pragma once

#include "TestEnvironment.h"

namespace pingtest {

// Runs the event loop until f() holds or nMs (stretched by the suite's slowdown) have
// passed; the result is f()'s last value.
template <typename F>
bool waitUntil(F &&f, int nMs = vdsxtest::kEventuallyMs)
{
    return vdsxtest::waitFor([&] { return f(); }, nMs);
}

} // namespace pingtest
