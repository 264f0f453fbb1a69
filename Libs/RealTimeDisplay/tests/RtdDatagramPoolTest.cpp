/*
 * Checks the block pool that carries datagram bytes: alignment, size classes, reuse, passing
 * between threads, and the stop on a foreign pointer. Blocks come from allocate or copy and go
 * back through release, which files them under their size class for the next request. The counters
 * belong to the whole process, so the tests compare values taken before and after instead of
 * absolute numbers. One test drives the pool through CRtdAttitudeBuffer, whose evicted records
 * give their blocks back.
 */
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RtdDgmBuilder.h"
#include "RtdTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

using namespace rtdtest;

namespace {

std::uint64_t heapBlocks() { return CRtdDatagramPool::counts().nFromHeap; }

// The number of samples sets the size of the built datagram, which lets a caller spread its stores
// over several block sizes.
SSkm skmWithSamples(uint32_t nSeconds, std::size_t nSamples)
{
    SSkm a;
    a.h.nSeconds = nSeconds;
    a.nStatus = 0x01;
    a.aSamples.resize(nSamples);
    return a;
}

} // namespace

TEST(RtdDatagramPool, BlocksHoldWhatWasAskedAlignedAtEveryClassEdge)
{
    struct SCase {
        const char *szName;
        std::size_t nBytes;
    };
    // Classes start at 256 bytes and double up to 128 KiB, so each edge is tried with its
    // neighbour one byte above. 65507 is the largest UDP payload over IPv4: 65535 less 20 bytes of
    // IP header and 8 of UDP header.
    const SCase aCases[] = {
        {"empty", 0},
        {"one byte", 1},
        {"smallest class", 256},
        {"next class", 257},
        {"a doubling", 512},
        {"past a doubling", 513},
        {"largest UDP", 65507},
        {"largest pooled", 128 << 10},
        {"past the pool", (128 << 10) + 1},
        {"a megabyte", 1 << 20},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        std::vector<std::uint8_t> aPattern(c.nBytes);
        // As 7 is odd, 256 consecutive pattern bytes all differ, so a shifted or shortened copy
        // shows up.
        for (std::size_t i = 0; i < c.nBytes; ++i)
            aPattern[i] = std::uint8_t(i * 7 + 1);
        void *p = CRtdDatagramPool::copy(aPattern.data(), c.nBytes);
        ASSERT_NE(nullptr, p);
        // Callers may place any ordinary type in a block, so it must be aligned as memory from
        // malloc would be.
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t));
        // (An empty pattern has no data pointer to compare through.)
        EXPECT_TRUE(std::equal(aPattern.begin(), aPattern.end(), static_cast<std::uint8_t *>(p)));
        CRtdDatagramPool::release(p);
    }
    // Releasing null must do nothing, as with free.
    CRtdDatagramPool::release(nullptr);
}

TEST(RtdDatagramPool, AReleasedBlockIsHandedOutAgainForTheSameClassOnly)
{
    void *pFirst = CRtdDatagramPool::allocate(1400);
    CRtdDatagramPool::release(pFirst);
    const CRtdDatagramPool::SCounts oBefore = CRtdDatagramPool::counts();
    // 1400 and 1500 both fall in the class of 1025 to 2048 bytes. 3000 needs the 4096 class and
    // must not receive the smaller block, although that one is free again by then.
    void *pAgain = CRtdDatagramPool::allocate(1500); // same class as 1400
    EXPECT_EQ(pFirst, pAgain);
    EXPECT_EQ(oBefore.nFromHeap, heapBlocks());
    EXPECT_EQ(oBefore.nReused + 1, CRtdDatagramPool::counts().nReused);
    CRtdDatagramPool::release(pAgain);
    void *pLarger = CRtdDatagramPool::allocate(3000);
    EXPECT_NE(pAgain, pLarger);
    CRtdDatagramPool::release(pLarger);
}

// At the line rate each stored datagram evicts an older one: once the buffer is full, the
// blocks the evicted records give back carry the new datagrams, whatever their sizes.
TEST(RtdDatagramPool, AFullRingBufferStoresWithoutAskingTheHeap)
{
    CRtdAttitudeBuffer oBuffer(8, "PD0_ATT_BUF", nullptr, 0, 1);
    constexpr std::size_t kSizes = 40;
    // Two rounds through all 40 sizes fill the ring and stock the pool before the heap count is
    // taken.
    for (uint32_t i = 0; i < 2 * kSizes; ++i)
        storeCopy(oBuffer, buildSkm(skmWithSamples(1000 + i, 1 + i % kSizes)));
    const std::uint64_t nWarm = heapBlocks();
    constexpr uint32_t kStores = 4000;
    for (uint32_t i = 0; i < kStores; ++i)
        storeCopy(oBuffer, buildSkm(skmWithSamples(2000 + i, 1 + i % kSizes)));
    EXPECT_EQ(8u, oBuffer.getCount());
    // The bound leaves room for a few extra blocks; a path that skipped the pool would take
    // thousands.
    EXPECT_LT(heapBlocks() - nWarm, 8u) << "heap blocks for " << kStores << " datagrams";
}

// The receiving thread allocates, the buffers' thread gives back: blocks cross threads in
// both directions, and each keeps its bytes.
TEST(RtdDatagramPool, BlocksCrossThreadsIntact)
{
    constexpr int kBlocks = 2000;
    std::vector<void *> apBlocks(kBlocks);
    std::thread oMaker([&] {
        for (int i = 0; i < kBlocks; ++i) {
            // Sizes run from 64 to 64 + 96 * 300 = 28864 bytes, so many classes are in use at
            // once.
            const std::size_t n = 64 + std::size_t(i % 97) * 300;
            apBlocks[std::size_t(i)] = CRtdDatagramPool::allocate(n);
            std::memset(apBlocks[std::size_t(i)], i & 0xFF, n);
        }
    });
    // Joining before the second thread starts orders all writes ahead of the reads, so apBlocks
    // needs no lock.
    oMaker.join();
    std::thread oReleaser([&] {
        for (int i = 0; i < kBlocks; ++i) {
            // All blocks are live at once, so a block handed out twice would carry the mark of its
            // later owner.
            EXPECT_EQ(std::uint8_t(i & 0xFF),
                      *static_cast<std::uint8_t *>(apBlocks[std::size_t(i)]));
            CRtdDatagramPool::release(apBlocks[std::size_t(i)]);
        }
    });
    oReleaser.join();
}

// GoogleTest runs suites whose name ends in DeathTest first, before other tests start threads,
// because a death test runs its statement in a child process.
TEST(RtdDatagramPoolDeathTest, ABlockFromElsewhereStopsTheProcess)
{
    // The pointer passed lies in the middle of the array, so a look at the bytes just before it
    // stays inside memory the test owns.
    alignas(std::max_align_t) static unsigned char acNotABlock[4 * alignof(std::max_align_t)] = {};
    EXPECT_DEATH(CRtdDatagramPool::release(acNotABlock + 2 * alignof(std::max_align_t)),
                 "not handed out by the pool");
}
