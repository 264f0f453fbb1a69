/*
 * Checks the containers and the configuration record under the real-time displays: a ring of
 * record pointers that hands back what it displaces, a record that takes over a pool block, and a
 * sonar configuration whose assignment and copy construction treat two fields differently. The
 * tests use only local objects and build no scene graph. Ring tests compare addresses, because the
 * ring stores pointers and not copies.
 */
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RealTimeDisplay/RtdGenericRecord.h"
#include "RealTimeDisplay/RtdRingBuffer.h"
#include "RealTimeDisplay/RtdSonarConfig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <stdexcept>
#include <string>

namespace {
struct SRec {
    std::string strName;
};
} // namespace

TEST(RtdRingBuffer, FullRingHandsBackItsOldest)
{
    // The records live on the stack, so the ring must not delete them; the caller gets the
    // displaced pointer back and decides.
    SRec a{"a"}, b{"b"}, c{"c"}, d{"d"};
    CRtdRingBuffer<SRec> r(3);
    EXPECT_EQ(r.add(&a), nullptr);
    EXPECT_EQ(r.add(&b), nullptr);
    EXPECT_EQ(r.add(&c), nullptr);
    EXPECT_TRUE(r.isFull());
    EXPECT_EQ(r.add(&d), &a);
    EXPECT_EQ(r.getCount(), 3u);
    EXPECT_EQ(r.getOldest(), &b);
    // getAt counts from the oldest: after a has been displaced, b is 0, c is 1 and d is 2, so 3 is
    // past the end and gives null.
    EXPECT_EQ(r.getAt(1), &c);
    EXPECT_EQ(r.getNewest(), &d);
    EXPECT_EQ(r.getAt(3), nullptr);
}

TEST(RtdRingBuffer, CapacityOneKeepsOnlyTheNewest)
{
    SRec a, b, c;
    CRtdRingBuffer<SRec> r(1);
    EXPECT_EQ(r.add(&a), nullptr);
    EXPECT_EQ(r.add(&b), &a);
    EXPECT_EQ(r.add(&c), &b);
    EXPECT_EQ(r.getNewest(), &c);
    EXPECT_EQ(r.getOldest(), &c);
}

TEST(RtdRingBuffer, CapacityZeroIsRefusedAtConstruction)
{
    EXPECT_THROW(CRtdRingBuffer<SRec>(0), std::invalid_argument);
}

TEST(RtdGenericRecord, SetTakesOverAndContainsChecksBothEnds)
{
    CRtdGenericRecord<int> r;
    // A null pointer is answered with true and leaves the record empty, whatever size comes with
    // it; taking over a real block answers false.
    EXPECT_TRUE(r.set(nullptr, 10));
    EXPECT_TRUE(r.isEmpty());
    // The block comes from the pool because the record takes it over; the test never frees it, and
    // after reset() uses p only as an address to compare.
    uint8_t *p = static_cast<uint8_t *>(CRtdDatagramPool::allocate(16));
    EXPECT_FALSE(r.set(p, 16));
    EXPECT_TRUE(r.hasData());
    EXPECT_EQ(r.getSize(), 16u);
    EXPECT_TRUE(r.contains(p));
    EXPECT_TRUE(r.contains(p + 15));
    EXPECT_FALSE(r.contains(p + 16));
    EXPECT_FALSE(r.contains(p - 1));
    EXPECT_FALSE(r.contains(nullptr));
    EXPECT_FALSE(r.reset());
    EXPECT_TRUE(r.isEmpty());
    EXPECT_FALSE(r.contains(p));
}

TEST(RtdSonarConfig, NumberOfHeads)
{
    struct SCase {
        uint8_t bNewFormat;
        uint32_t nHeadCount;
        uint16_t nModel;
        uint8_t nModeBits;
        int16_t nFX1, nFX2;
        uint16_t nSerial2;
        // A new-format row takes its head count directly. Legacy rows ignore the count of 1: model
        // 7100 counts the two low mode bits, so 3 gives 2 and 0 gives 0, while model 2040 has two
        // heads if both FX values are 1 or a second serial is set, and otherwise one.
        unsigned nHeads;
    } const aCases[] = {
        {1, 2, 7100, 0, -1, -1, 0, 2}, {0, 1, 7100, 3, -1, -1, 0, 2}, {0, 1, 7100, 2, -1, -1, 0, 1},
        {0, 1, 7100, 1, -1, -1, 0, 1}, {0, 1, 7100, 0, -1, -1, 0, 0}, {0, 1, 2040, 0, 1, 1, 0, 2},
        {0, 1, 2040, 0, 1, 0, 0, 1},   {0, 1, 2040, 0, -1, -1, 0, 1}, {0, 1, 2040, 0, -1, -1, 9, 2},
    };
    for (const SCase &c : aCases) {
        CRtdSonarConfig o;
        o.m_bNewFormat = c.bNewFormat;
        o.m_nHeadCount = c.nHeadCount;
        o.m_nModel = c.nModel;
        o.m_nModeBits = c.nModeBits;
        o.m_nFX1 = c.nFX1;
        o.m_nFX2 = c.nFX2;
        o.m_nSerial2 = c.nSerial2;
        // The cast prints the mode bits as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(o.getNumHeads(), c.nHeads) << c.nModel << " " << int(c.nModeBits);
    }
}

TEST(RtdSonarConfig, AssignmentKeepsHeadCountAndFormat)
{
    CRtdSonarConfig a, b;
    a.m_nModel = 2040;
    a.m_nSerial = 7;
    a.m_nHeadCount = 2;
    a.m_bNewFormat = 0;
    a.m_afOffsets[2] = 1.5f;
    b.m_nHeadCount = 1;
    // Assignment leaves the head count and format of the target alone, and the comparison ignores
    // both: a and b count as equal although they hold 2 and 1 heads.
    b = a;
    EXPECT_EQ(b.m_nModel, 2040);
    EXPECT_EQ(b.m_nHeadCount, 1u);
    EXPECT_EQ(b.m_bNewFormat, 1);
    EXPECT_FALSE(a != b);
    b.m_afOffsets[2] = NAN;
    a.m_afOffsets[2] = NAN;
    EXPECT_TRUE(a != b) << "a NaN offset never compares equal";
    b.reset();
    EXPECT_EQ(b.m_nFX1, -1);
    EXPECT_EQ(b.m_nHeadCount, 1u);
    EXPECT_EQ(b.m_afOffsets[2], 0.0f);
}

TEST(RtdSonarConfig, CopyKeepsEveryField)
{
    struct SCase {
        const char *szName;
        uint8_t bNewFormat;
        uint32_t nHeadCount;
        int16_t nFX1, nFX2;
        unsigned nHeads;
    } const aCases[] = {
        {"tagged two heads", 1, 2, -1, -1, 2},
        {"tagged no head", 1, 0, -1, -1, 0},
        {"legacy two installation values", 0, 1, 1, 1, 2},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CRtdSonarConfig a;
        a.m_nModel = 2040;
        a.m_bNewFormat = c.bNewFormat;
        a.m_nHeadCount = c.nHeadCount;
        a.m_nFX1 = c.nFX1;
        a.m_nFX2 = c.nFX2;
        // Unlike assignment, copy construction must carry the head count and format too. Otherwise
        // passing a configuration by value, as below, would change the result of getNumHeads.
        const CRtdSonarConfig b(a);
        EXPECT_EQ(b.m_nHeadCount, c.nHeadCount);
        EXPECT_EQ(b.m_bNewFormat, c.bNewFormat);
        EXPECT_EQ(b.getNumHeads(), c.nHeads);
        // What a caller sees through a configuration handed over by value.
        const auto byValue = [](CRtdSonarConfig o) { return o.getNumHeads(); };
        EXPECT_EQ(byValue(a), c.nHeads);
    }
}
