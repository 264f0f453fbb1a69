#include "Platform/FreeHeap.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

long residentKiB()
{
    std::ifstream oStatus("/proc/self/status");
    std::string strKey;
    long nValue = 0;
    while (oStatus >> strKey) {
        if (strKey == "VmRSS:") {
            oStatus >> nValue;
            return nValue;
        }
        oStatus.ignore(1 << 20, '\n');
    }
    return -1;
}

} // namespace

// Blocks freed below one that stays in use are not given back by free() itself: the heap's
// top cannot shrink past the live block, and the pages stay resident until handed back, by
// the caller's thread or aside.
TEST(FreeHeap, PagesFreedBelowALiveBlockGoBackToTheSystem)
{
#if defined(VDSX_SANITIZE) || defined(VDSX_TSAN) || !defined(__GLIBC__)
    GTEST_SKIP() << "the heap is not the C library's own here";
#endif
    const struct {
        const char *szName;
        bool bAside;
    } aCases[] = {{"on the caller's thread", false}, {"aside", true}};
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.szName);
        constexpr std::size_t kBlocks = 16384;
        constexpr std::size_t kBlockBytes = 4096;
        std::vector<char *> aBlocks;
        aBlocks.reserve(kBlocks);
        for (std::size_t i = 0; i < kBlocks; ++i) {
            auto *p = static_cast<char *>(std::malloc(kBlockBytes));
            ASSERT_NE(p, nullptr);
            // Touched, so the pages are resident.
            for (std::size_t j = 0; j < kBlockBytes; j += 512)
                p[j] = char(i + j);
            aBlocks.push_back(p);
        }
        char *pLive = static_cast<char *>(std::malloc(kBlockBytes));
        pLive[0] = 1;
        for (char *p : aBlocks)
            std::free(p);
        const long nBefore = residentKiB();
        ASSERT_GT(nBefore, 0);

        // 64 MiB were freed; most of it must leave the resident set.
        const auto returned = [&] { return residentKiB() < nBefore - 32 * 1024; };
        if (c.bAside) {
            EXPECT_TRUE(vdsxtest::waitFor([] { return platform::returnFreeHeapAside(); }));
            EXPECT_TRUE(vdsxtest::waitFor(returned));
        } else {
            EXPECT_TRUE(platform::returnFreeHeap());
            EXPECT_TRUE(returned());
        }
        const long nAfter = residentKiB();
        std::free(pLive);
        EXPECT_LT(nAfter, nBefore - 32 * 1024) << nBefore << " KiB before, " << nAfter << " after";
    }
}
