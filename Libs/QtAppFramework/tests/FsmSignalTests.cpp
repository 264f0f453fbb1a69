/*
 * Checks who owns the payload of a signal and when it may be taken out, then how a timer signal
 * counts down. A payload enters by takeover or by copy, clones share it, and releaseData hands it
 * over once a single holder is left. The cases run from one signal, through a pair of clones, to
 * clones made in several threads.
 */
#include "QtAppFramework/FsmSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {
// The array has no terminating zero, so callers pass the length separately and compare with
// memcmp.
uint8_t *newBytes(const char *szText)
{
    auto *pBytes = new uint8_t[std::strlen(szText)];
    std::memcpy(pBytes, szText, std::strlen(szText));
    return pBytes;
}
} // namespace

TEST(FsmSignal, PayloadsAreTakenOverCopiedOrEmpty)
{
    // A null payload overrides the stated length: 10 goes in, 0 comes out.
    CAppSignal oEmpty(7, nullptr, 10);
    EXPECT_EQ(oEmpty.getData(), nullptr);
    EXPECT_EQ(oEmpty.getDataLength(), 0u);
    CAppSignal oNone(8);
    EXPECT_EQ(oNone.getData(), nullptr);

    uint8_t aBytes[4] = {1, 2, 3, 4};
    CFsmSignal oCopy(9, aBytes, 4, true);
    // Changing the source afterwards shows that the signal made its own copy; had it kept the
    // pointer, the first byte would read 99.
    aBytes[0] = 99;
    ASSERT_EQ(oCopy.getDataLength(), 4u);
    EXPECT_EQ(oCopy.getData()[0], 1);

    uint8_t *pOwned = newBytes("abc");
    int nContext = 0;
    CAppSignal oTaken(10, &nContext, pOwned, 3);
    EXPECT_EQ(oTaken.getData(), pOwned);
    EXPECT_EQ(oTaken.getContext(), &nContext);

    // Bytes handed over with a zero length are freed, not leaked (checked under the sanitizer).
    CAppSignal oZero(11, newBytes("x"), 0);
    EXPECT_EQ(oZero.getData(), nullptr);
}

TEST(FsmSignal, ClonesShareThePayloadAndReleaseDataRespectsSharing)
{
    auto *poFirst = new CAppSignal(5, newBytes("payload"), 7);
    poFirst->setValue(QVariant(42));
    CFsmSignal *poClone = poFirst->clone();
    ASSERT_NE(dynamic_cast<CAppSignal *>(poClone), nullptr);
    EXPECT_EQ(poClone->getId(), 5);
    EXPECT_EQ(poClone->getValue(), QVariant(42));
    EXPECT_EQ(poClone->getData(), poFirst->getData());

    std::unique_ptr<uint8_t[]> pShared = poFirst->releaseData();
    ASSERT_NE(pShared, nullptr);
    EXPECT_EQ(pShared[0], 0);
    EXPECT_EQ(poFirst->getDataLength(), 7u);

    // Now the clone is the sole holder, so releaseData gives out the very same pointer and leaves
    // the clone empty.
    delete poFirst;
    EXPECT_EQ(std::memcmp(poClone->getData(), "payload", 7), 0);
    const uint8_t *pBefore = poClone->getData();
    std::unique_ptr<uint8_t[]> pOwn = poClone->releaseData();
    EXPECT_EQ(pOwn.get(), pBefore);
    EXPECT_EQ(poClone->getData(), nullptr);
    EXPECT_EQ(poClone->getDataLength(), 0u);
    delete poClone;

    CAppSignal oBare(1);
    EXPECT_EQ(oBare.releaseData()[0], 0);
}

TEST(FsmSignal, ClonesMayBeMadeAndDroppedInSeveralThreads)
{
    CAppSignal oSource(3, newBytes("shared"), 6);
    std::vector<std::thread> aThreads;
    for (int nThread = 0; nThread < 4; ++nThread)
        aThreads.emplace_back([&oSource] {
            for (int n = 0; n < 2000; ++n)
                delete oSource.clone();
        });
    for (std::thread &oThread : aThreads)
        oThread.join();
    // Only the source holds the payload again: it can be taken out.
    EXPECT_EQ(std::memcmp(oSource.releaseData().get(), "shared", 6), 0);
}

TEST(FsmSignal, TimerCountsDownBelowZero)
{
    CFsmTimeSignal oTimer(CFsmSignal::PendingTimer, 77, 100, nullptr, 0);
    // Expiry means strictly below zero: 100 - 100 = 0 is still running, 0 - 100 = -100 has
    // expired.
    EXPECT_FALSE(oTimer.countDown(100));
    EXPECT_EQ(oTimer.getRemainingTime(), 0);
    EXPECT_TRUE(oTimer.countDown(100));
    EXPECT_EQ(oTimer.getRemainingTime(), -100);
    std::unique_ptr<CFsmTimeSignal> poExpiry(oTimer.makeExpirySignal());
    EXPECT_EQ(poExpiry->getId(), 77);
    EXPECT_EQ(poExpiry->getTimerId(), 77);
}
