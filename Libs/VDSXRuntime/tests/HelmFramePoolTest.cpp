#include "VDSXRuntime/HelmFramePool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

// A frame comes back with its memory only when its last holder lets go, on whichever thread
// that is; what would push the kept memory past the limit is given back to the system.
TEST(HelmFramePool, FramesComeBackWithTheirMemoryOnceNoOneHoldsThem)
{
    CHelmFramePool oPool(3u << 20);
    std::shared_ptr<std::string> pFrame = oPool.take();
    pFrame->assign(1u << 20, 'a');
    const char *pMemory = pFrame->data();
    std::shared_ptr<const std::string> pSent = pFrame;
    pFrame.reset();
    EXPECT_EQ(oPool.keptCount(), 0u) << "taken again while the sender still holds it";
    std::thread([pHeld = std::move(pSent)]() mutable { pHeld.reset(); }).join();
    ASSERT_EQ(oPool.keptCount(), 1u);
    pFrame = oPool.take();
    EXPECT_TRUE(pFrame->empty());
    EXPECT_EQ(pFrame->data(), pMemory);
    EXPECT_EQ(oPool.keptCount(), 0u);

    // Three more of 1 MiB out at once: the pool keeps what fits within 3 MiB.
    std::shared_ptr<std::string> apMore[3] = {oPool.take(), oPool.take(), oPool.take()};
    for (auto &pMore : apMore)
        pMore->assign(1u << 20, 'b');
    pFrame.reset();
    for (auto &pMore : apMore)
        pMore.reset();
    EXPECT_GE(oPool.keptCount(), 1u);
    EXPECT_LT(oPool.keptCount(), 4u);
}

// Frames still out when the pool goes come back to nothing and are freed.
TEST(HelmFramePool, AFrameMayOutliveItsPool)
{
    std::shared_ptr<std::string> pFrame;
    {
        CHelmFramePool oPool(1u << 20);
        pFrame = oPool.take();
        pFrame->assign(1000, 'c');
    }
    EXPECT_EQ(pFrame->size(), 1000u);
    pFrame.reset();
}
