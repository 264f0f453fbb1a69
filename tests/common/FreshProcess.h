#pragma once

// For a case about what happens once per process (the first load that saves its defaults, a
// sequence count that starts at the first record): it runs in a process of its own, the test
// program started again for that case alone, so that it holds whether the program runs it
// first, after others or shuffled among them.
#include "TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace vdsxtest {

// The case's fixture is set up again in that process; the checks of fn are reported from there
// (the process ends with a failure when one failed).
inline void runInFreshProcess(const std::function<void()> &fn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fn();
            const bool bFailed = ::testing::Test::HasFailure();
            QDir(sandboxDir()).removeRecursively();
            std::exit(bFailed ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace vdsxtest
