// A list's announced count is only checked against the bytes left at one byte per element,
// while a struct element decodes to far more memory than one byte. These tests watch the
// largest single allocation during a read, so they replace the global allocation functions
// of this test program (counting only while a scope asks for it).
#include "OrvidTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_bWatching{false};
std::atomic<size_t> g_nLargest{0};

void noteAllocation(size_t nBytes)
{
    if (!g_bWatching.load(std::memory_order_relaxed))
        return;
    size_t nSeen = g_nLargest.load(std::memory_order_relaxed);
    while (nBytes > nSeen && !g_nLargest.compare_exchange_weak(nSeen, nBytes)) {}
}

// The largest single allocation made while it lives.
class CAllocationWatch
{
public:
    CAllocationWatch()
    {
        g_nLargest = 0;
        g_bWatching = true;
    }
    ~CAllocationWatch() { g_bWatching = false; }
    size_t largest() const { return g_nLargest.load(); }
};
} // namespace

void *operator new(size_t nBytes)
{
    noteAllocation(nBytes);
    if (void *p = std::malloc(nBytes == 0 ? 1 : nBytes))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }

using namespace orvidtest;
using namespace Vantrel::Vorn::Orvid;

namespace {

// A CreateLayersMessage whose Layers list announces nCount entries, followed by a single
// entry whose name is a string of nNameBytes, and nothing more.
Bytes forgedLayerList(uint32_t nCount, uint32_t nNameBytes)
{
    Bytes vec = hex("01 01 2B 0A");
    for (uint32_t n = nCount;; n >>= 7) {
        vec.push_back(static_cast<uint8_t>((n & 0x7F) | (n >= 0x80 ? 0x80 : 0)));
        if (n < 0x80)
            break;
    }
    vec.push_back(0x29);
    for (uint32_t n = nNameBytes;; n >>= 7) {
        vec.push_back(static_cast<uint8_t>((n & 0x7F) | (n >= 0x80 ? 0x80 : 0)));
        if (n < 0x80)
            break;
    }
    vec.insert(vec.end(), nNameBytes, 'x');
    vec.push_back(0x00);
    return vec;
}

} // namespace

TEST(VectorGrowth, forgedCountCostsNoMoreThanTheInput)
{
    // One megabyte announcing a million layers: enough bytes for the count check, but only
    // one entry behind it.
    const Bytes vec = forgedLayerList(1000000, 1000000);
    size_t nLargest = 0;
    bool bTruncation = false;
    {
        CAllocationWatch oWatch;
        try {
            decode<CreateLayersMessage>(vec);
        } catch (const Vorn::Orvid::Codec::CDecodeError &e) {
            bTruncation = e.isTruncation();
        }
        nLargest = oWatch.largest();
    }
    EXPECT_TRUE(bTruncation);
    // The entry's own name is the one large allocation; the list is not sized by its count.
    EXPECT_LE(nLargest, 2 * vec.size());
    EXPECT_LT(nLargest, 1000000 * sizeof(LayerData) / 10);
}

TEST(VectorGrowth, honestListsStillReadWhole)
{
    CreateLayersMessage o;
    for (int i = 0; i < 3000; ++i) {
        LayerData oLayer;
        oLayer.Name = "L" + std::to_string(i);
        oLayer.Visible = i % 2 == 0;
        o.Layers.push_back(oLayer);
    }
    const CreateLayersMessage oBack = decode<CreateLayersMessage>(encode(o));
    ASSERT_EQ(oBack.Layers.size(), o.Layers.size());
    EXPECT_EQ(oBack.Layers.back().Name, "L2999");
    EXPECT_FALSE(oBack.Layers.back().Visible);

    // Counts of fixed-size numbers are bounded by the bytes themselves and read in bulk.
    const Bytes vecDoubles
        = hex("01 01 2B 08 02 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40 00");
    EXPECT_EQ(decode<CreateLayersMessage>(vecDoubles).Layers.size(), 0u);
    EXPECT_EQ(decode<Extensions::Quarn::AddToPointBufferMessage>(
                  hex("01 01 0B 08 02 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40 00"))
                  .Positions,
              (std::vector<double>{1.0, 2.0}));
}
