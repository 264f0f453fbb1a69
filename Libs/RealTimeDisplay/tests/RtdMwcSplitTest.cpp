/*
 * Splits built MWC datagrams into partitions and puts them together again with a separate join,
 * expecting the original bytes. The join relies on the layout: the length in the first and last
 * four bytes, the partition count at offset 20, the partition number at 22 and the length of the
 * common part at 24.
 */
#include "RtdMwcSplit.h"
#include "RtdPingDgmBuilder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace rtdtest;

namespace {

// Copied with memcpy because the offset need not be aligned for the type.
uint16_t u16At(const Bytes &b, size_t n)
{
    uint16_t v;
    std::memcpy(&v, &b[n], 2);
    return v;
}

uint32_t u32At(const Bytes &b, size_t n)
{
    uint32_t v;
    std::memcpy(&v, &b[n], 4);
    return v;
}

// The station's join: partition 1 whole, then every later partition without its header and,
// from version 2 on, without its repeated common part; partition fields 1 of 1.
Bytes join(const std::vector<Bytes> &aParts)
{
    const uint16_t nCommon = aParts[0][8] >= 2 ? u16At(aParts[0], 24) : 0;
    Bytes out(aParts[0].begin(), aParts[0].end() - 4);
    for (size_t i = 1; i < aParts.size(); ++i) {
        // With a common part of 12 bytes, 36 are dropped from version 2 on, but 24 in version 1.
        const size_t nDrop = std::min<size_t>(aParts[i].size(), 24 + nCommon);
        out.insert(out.end(), aParts[i].begin() + long(nDrop), aParts[i].end() - 4);
    }
    // Sets both 16-bit partition fields in one write; the length includes the four bytes still to
    // be appended.
    const uint32_t nOne = 0x00010001, nLen = uint32_t(out.size() + 4);
    std::memcpy(&out[20], &nOne, 4);
    std::memcpy(&out[0], &nLen, 4);
    out.resize(out.size() + 4);
    std::memcpy(&out[out.size() - 4], &nLen, 4);
    return out;
}

} // namespace

TEST(MwcBuilder, CommonAndTransmitLengths)
{
    const Bytes b = buildMwc(makeMwcPing(4, 8));
    EXPECT_EQ(u16At(b, 24), 12);
    // The transmit part starts at 24 + 12 = 36.
    EXPECT_EQ(u16At(b, 36), 12);
}

TEST(MwcSplit, JoiningThePartitionsGivesTheDatagramBack)
{
    for (uint8_t nVersion : {uint8_t(1), uint8_t(2)}) {
        for (unsigned nParts : {1u, 2u, 3u, 7u}) {
            SCOPED_TRACE(std::to_string(nVersion) + "/" + std::to_string(nParts));
            const Bytes full = buildMwc(makeMwcPing(16, 40, 5, nVersion));
            const std::vector<Bytes> a = splitMwc(full, nParts);
            ASSERT_EQ(a.size(), nParts);
            for (unsigned i = 0; i < nParts; ++i) {
                EXPECT_EQ(u16At(a[i], 20), nParts);
                EXPECT_EQ(u16At(a[i], 22), i + 1);
                EXPECT_EQ(u32At(a[i], 0), a[i].size());
                EXPECT_EQ(u32At(a[i], a[i].size() - 4), a[i].size());
            }
            EXPECT_EQ(join(a), full);
        }
    }
}
