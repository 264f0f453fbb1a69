// The shared default font comes with the ping-display manager: in a fresh process (a child
// that runs this test alone) there is none before the manager's first instance, and the
// font of size 11 after it, before any display is made.
#include "Graphics/GfxLibrary.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Exit codes of the child: which check failed.
[[noreturn]] void checkFontInFreshProcess()
{
    if (getDefaultFont())
        std::_Exit(2);
    CQtPingDisplayManager::setInterfaceMaker(
        [] { return new CQtPingDisplayInterface(nullptr, 0, false, nullptr, 0); });
    CQtPingDisplayManager::instance();
    if (!getDefaultFont())
        std::_Exit(3);
    std::_Exit(getDefaultFontSize() == 11 ? 0 : 4);
}

} // namespace

TEST(PingDisplayManagerFont, DefaultFontExistsOnceTheManagerIsMade)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkFontInFreshProcess(), ::testing::ExitedWithCode(0), "");
}
