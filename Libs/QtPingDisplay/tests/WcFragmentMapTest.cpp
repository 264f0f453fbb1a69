/*
 * Exercises CQtWcFragmentMap, which collects the numbered partitions of a water column datagram
 * and joins them once the set is complete. The usual path builds one full datagram, cuts it with
 * splitMwc, feeds the pieces to addWcFragment and compares the output with joinedForm of the
 * original. Other cases reorder, restamp, omit, duplicate or damage pieces first, then look at the
 * return value, size() or refused(). The last test calls joinWcFragments directly with a set that
 * addWcFragment would not have completed. Each case starts with an empty map, so nothing carries
 * over.
 */
#include "PingBytes.h"
#include "RtdMwcSplit.h"
#include "RtdPingDgmBuilder.h"

#include "QtPingDisplay/QtWcFragmentMap.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

using namespace rtdtest;

namespace {

// The arguments other than the version are fixed, so a second call with the same version serves as
// the expected value for pieces cut from the first.
Bytes ping(uint8_t nVersion) { return buildMwc(makeMwcPing(12, 40, 7, nVersion)); }

// Overwrites the stamp inside a built datagram, in host byte order. memcpy avoids any alignment
// demand on the byte offsets, and b must reach past both fields.
void setTime(Bytes &b, uint32_t nSeconds, uint32_t nNs)
{
    std::memcpy(&b[CQtWcFragmentMap::kSecondsAt], &nSeconds, 4);
    std::memcpy(&b[CQtWcFragmentMap::kNanoSecondsAt], &nNs, 4);
}

} // namespace

TEST(WcFragmentMap, SplitAndJoinRoundTripForOneToNineParts)
{
    for (uint8_t nVersion : {uint8_t(1), uint8_t(2)}) {
        const Bytes oFull = ping(nVersion);
        for (unsigned nParts = 1; nParts <= 9; ++nParts) {
            SCOPED_TRACE(testing::Message()
                         << "version " << int(nVersion) << ", " << nParts << " parts");
            const std::vector<Bytes> aParts = splitMwc(oFull, nParts);
            ASSERT_EQ(aParts.size(), nParts);
            CQtWcFragmentMap oMap;
            QByteArray oOut;
            for (size_t i = 0; i < aParts.size(); ++i) {
                const bool bJoined = oMap.addWcFragment(toQt(aParts[i]), oOut);
                // Only the last piece may complete the set: with three parts the results are
                // false, false, true.
                EXPECT_EQ(bJoined, i + 1 == aParts.size());
            }
            EXPECT_EQ(oOut, joinedForm(oFull));
            // A completed set leaves the map, so its partitions cannot mix with those of a later
            // ping.
            EXPECT_EQ(oMap.size(), 0u);
        }
    }
}

TEST(WcFragmentMap, PartitionsJoinInAnyOrder)
{
    const Bytes oFull = ping(2);
    std::vector<Bytes> aParts = splitMwc(oFull, 5);
    // The two swaps turn the order 1, 2, 3, 4, 5 into 4, 5, 3, 1, 2, so partition 1 arrives fourth
    // and number 2 completes the set.
    std::swap(aParts[0], aParts[3]);
    std::swap(aParts[1], aParts[4]);
    CQtWcFragmentMap oMap;
    QByteArray oOut;
    bool bJoined = false;
    for (const Bytes &b : aParts)
        bJoined = oMap.addWcFragment(toQt(b), oOut);
    EXPECT_TRUE(bJoined);
    EXPECT_EQ(oOut, joinedForm(oFull));
}

// From version 2 on, partitions carry their own time stamps and join by number alone;
// version 1 partitions of differing times belong to different pings.
TEST(WcFragmentMap, DifferingTimesJoinFromVersionTwoOnly)
{
    struct SCase {
        const char *szName;
        uint8_t nVersion;
        bool bJoins;
    };
    for (const SCase &c : {SCase{"v2", 2, true}, SCase{"v1", 1, false}}) {
        SCOPED_TRACE(c.szName);
        std::vector<Bytes> aParts = splitMwc(ping(c.nVersion), 3);
        // Same second, but 0, 1000 and 2000 ns, so the three stamps differ only in the nanoseconds
        // field.
        for (size_t i = 0; i < aParts.size(); ++i)
            setTime(aParts[i], 1710504000, uint32_t(i) * 1000);
        CQtWcFragmentMap oMap;
        QByteArray oOut;
        bool bJoined = false;
        for (const Bytes &b : aParts)
            bJoined = oMap.addWcFragment(toQt(b), oOut);
        EXPECT_EQ(bJoined, c.bJoins);
        if (c.bJoins) {
            // The joined datagram carries its whole size twice, in the first four bytes and in the
            // last four; both must be rewritten for the joined length, not left at that of a
            // partition.
            EXPECT_EQ(qFromLittleEndian<uint32_t>(oOut.constData()), uint32_t(oOut.size()));
            EXPECT_EQ(qFromLittleEndian<uint32_t>(oOut.constData() + oOut.size() - 4),
                      uint32_t(oOut.size()));
            // Read as one little-endian word, bytes 20 to 23 hold the partition count and then the
            // number: 1 and 1, so the result describes itself as a single complete datagram.
            EXPECT_EQ(qFromLittleEndian<uint32_t>(oOut.constData() + 20), 0x00010001u);
        }
    }
}

TEST(WcFragmentMap, IncompleteSetsDoNotJoin)
{
    struct SCase {
        const char *szName;
        std::vector<int> aIndices; // of the three partitions, in adding order
    };
    const std::vector<Bytes> aParts = splitMwc(ping(2), 3);
    for (const SCase &c : {SCase{"1 and 3 of 3", {0, 2}}, SCase{"2 and 3 of 3", {1, 2}},
                           SCase{"1 and 2 of 3", {0, 1}}, SCase{"3 alone", {2}}}) {
        SCOPED_TRACE(c.szName);
        CQtWcFragmentMap oMap;
        QByteArray oOut;
        for (int i : c.aIndices)
            EXPECT_FALSE(oMap.addWcFragment(toQt(aParts[size_t(i)]), oOut));
        // size() counts the partitions held, not the sets: 1 and 3 of 3 give 2, and 3 alone gives
        // 1.
        EXPECT_EQ(oMap.size(), c.aIndices.size());
    }
}

TEST(WcFragmentMap, DuplicatePartitionKeepsTheFirst)
{
    std::vector<Bytes> aParts = splitMwc(ping(2), 2);
    Bytes oOther = aParts[0];
    // Byte size - 5 lies just ahead of the last four bytes. The XOR is certain to change it, so
    // the duplicate differs from the first copy while its header stays equal.
    oOther[oOther.size() - 5] ^= 0x55; // a payload byte
    CQtWcFragmentMap oMap;
    QByteArray oOut;
    EXPECT_FALSE(oMap.addWcFragment(toQt(aParts[0]), oOut));
    // Two datagrams have now arrived for a count of two, yet the set is not complete, because a
    // repeated number does not count as the missing one.
    EXPECT_FALSE(oMap.addWcFragment(toQt(oOther), oOut));
    EXPECT_TRUE(oMap.addWcFragment(toQt(aParts[1]), oOut));
    EXPECT_EQ(oOut, joinedForm(ping(2)));
}

// A partition whose framing cannot be trusted is refused before it reaches the join, which
// would otherwise trim bytes it does not have or wait for a count that can never complete.
TEST(WcFragmentMap, MalformedPartitionsAreRefused)
{
    struct SCase {
        const char *szName;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*mutate)(Bytes &);
    };
    const SCase aCases[] = {
        {"shorter than header and length", [](Bytes &b) { b.resize(20); }},
        {"shorter than the common part",
         [](Bytes &b) {
             // Claims a common part of 65,520 bytes, more than the partition holds.
             const uint16_t n = 0xFFF0;
             std::memcpy(&b[24], &n, 2);
         }},
        {"length field not the size",
         [](Bytes &b) {
             const uint32_t n = uint32_t(b.size() + 8);
             std::memcpy(&b[0], &n, 4);
         }},
        {"count 0",
         [](Bytes &b) {
             b[20] = 0;
             b[21] = 0;
         }},
        {"number 0",
         [](Bytes &b) {
             b[22] = 0;
             b[23] = 0;
         }},
        {"number above count",
         [](Bytes &b) {
             // Number 4 in a set of 3.
             b[22] = 4;
             b[23] = 0;
         }},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        std::vector<Bytes> aParts = splitMwc(ping(2), 3);
        // Only the middle partition is damaged. The other two are accepted, so exactly one refusal
        // is expected and the set stays incomplete.
        c.mutate(aParts[1]);
        CQtWcFragmentMap oMap;
        QByteArray oOut;
        bool bJoined = false;
        for (const Bytes &b : aParts)
            bJoined = oMap.addWcFragment(toQt(b), oOut);
        EXPECT_FALSE(bJoined);
        EXPECT_EQ(oMap.refused(), 1);
    }
}

TEST(WcFragmentMap, JoinWithoutPartitionOneIsEmpty)
{
    const std::vector<Bytes> aParts = splitMwc(ping(2), 3);
    WcFragmentSet oSet;
    // Starting at index 1 leaves out partition 1; the keys get numbers 2 and 3 of a count of 3.
    for (size_t i = 1; i < aParts.size(); ++i) {
        SWcFragmentKey k;
        std::memcpy(k.szType, "#MWC", 4);
        k.nPartition = uint16_t(i + 1);
        k.nNumPartitions = 3;
        oSet.emplace(k, SWcFragment{0, toQt(aParts[i])});
    }
    // Starts non-empty, so the isEmpty check below proves that a failed join clears the output
    // instead of leaving old bytes in it.
    QByteArray oOut("x");
    EXPECT_FALSE(CQtWcFragmentMap::joinWcFragments(std::move(oSet), oOut, true));
    EXPECT_TRUE(oOut.isEmpty());
}
