/*
 * Checks the framing rules that the datagram buffers share: when a legacy or tagged datagram is
 * recognised, how its checksum and length are verified, and what is logged on refusal.
 * CPlainBuffer reaches these checks in the base class directly, while CRtdHeightBuffer is used
 * where a datagram has to pass through a whole store. The rest covers the bounds of CRtdByteReader
 * and the conversion of time stamps. Log output goes to a capturing logger, whose lines are
 * compared word for word.
 */
#include "RealTimeDisplay/RtdBuffer.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdHeightBuffer.h"
#include "RtdCapturingLogger.h"
#include "RtdDgmBuilder.h"
#include "RtdTestUtil.h"

#include <gtest/gtest.h>

using namespace rtdtest;

namespace {

// The base buffer alone, to reach the framing checks and the debug output.
class CPlainBuffer : public CRtdBuffer
{
public:
    explicit CPlainBuffer(gcn::ILogger *poLogger = nullptr, int nFlags = 0)
        : CRtdBuffer("PLAIN", poLogger, nFlags)
    {}
};

} // namespace

// Both kinds need one byte more than the limit tried first: 16 bytes are refused and 17 accepted
// for legacy, 20 and 21 for tagged. A legacy datagram starts with 0x02 and its type byte; a tagged
// one has its tag at byte 4. A null pointer is refused whatever length comes with it.
TEST(RtdFrames, LegacyAndTaggedAcceptanceThresholds)
{
    CPlainBuffer b;
    Bytes d(16, 0);
    d[0] = 0x02;
    d[1] = 'A';
    EXPECT_FALSE(b.isLegacyDgm('A', d.data(), 16));
    d.push_back(0);
    EXPECT_TRUE(b.isLegacyDgm('A', d.data(), 17));
    EXPECT_FALSE(b.isLegacyDgm('B', d.data(), 17));
    EXPECT_FALSE(b.isLegacyDgm('A', nullptr, 1000));
    d[0] = 0x03;
    EXPECT_FALSE(b.isLegacyDgm('A', d.data(), 17));

    Bytes t(20, 0);
    std::memcpy(&t[4], "#SKM", 4);
    EXPECT_FALSE(b.isNdfDgm("#SKM", t.data(), 20));
    t.push_back(0);
    EXPECT_TRUE(b.isNdfDgm("#SKM", t.data(), 21));
    EXPECT_FALSE(b.isNdfDgm("#MPD", t.data(), 21));
    EXPECT_FALSE(b.isNdfDgm("#SKM", nullptr, 21));
}

TEST(RtdFrames, ChecksumCoversTypeByteAndStopsBeforeEndByte)
{
    CPlainBuffer b;
    Bytes d = buildHeight({SLegacyHeader{0x68}, 1234, 'E'});
    EXPECT_TRUE(b.checkLegacyChecksum(d.data(), int(d.size())));
    // The last three bytes are the end byte and the two-byte checksum, so size - 3 is the end
    // byte.
    d[d.size() - 3] ^= 0xFF; // the end byte is outside the sum
    EXPECT_TRUE(b.checkLegacyChecksum(d.data(), int(d.size())));
    d[1] ^= 0x01; // the type byte is inside it
    EXPECT_FALSE(b.checkLegacyChecksum(d.data(), int(d.size())));
    EXPECT_FALSE(b.checkLegacyChecksum(d.data(), 3));
}

TEST(RtdFrames, ChecksumWrapsAt65536)
{
    CPlainBuffer b;
    // 257 bytes of 0xFF plus one of 0x06 sum to 65541 = 65536 + 5.
    Bytes d;
    // The start byte 0x02 and the end byte 0x03 stay out of the sum; with them it would wrap to
    // 10, not 5.
    d.push_back(0x02);
    d.insert(d.end(), 257, 0xFF);
    d.push_back(0x06);
    d.push_back(0x03);
    // The sum is stored low byte first: 5, then 0.
    d.push_back(5);
    d.push_back(0);
    EXPECT_TRUE(b.checkLegacyChecksum(d.data(), int(d.size())));
}

TEST(RtdFrames, RepeatedLengthAndHeaderWord)
{
    CPlainBuffer b;
    SSvpNdf s;
    s.h.nVersion = 7;
    Bytes d = buildSvpNdf(s);
    EXPECT_TRUE(b.checkNdfLength(d.data(), int(d.size())));
    EXPECT_FALSE(b.checkNdfLength(d.data(), int(d.size()) - 1));
    EXPECT_FALSE(b.checkNdfLength(d.data(), 4));
    const uint32_t nWord = CRtdByteReader(d.data(), d.size()).u32(8);
    EXPECT_TRUE(b.checkNdfHeaderWord(nWord, d.data(), unsigned(d.size())));
    EXPECT_FALSE(b.checkNdfHeaderWord(nWord + 1, d.data(), unsigned(d.size())));
}

TEST(RtdFrames, ReaderNeverReadsPastTheEnd)
{
    const uint8_t a[6] = {1, 2, 3, 4, 5, 6};
    const CRtdByteReader r(a, sizeof a);
    EXPECT_EQ(r.u16(0), 0x0201);
    EXPECT_EQ(r.u32(2), 0x06050403u);
    // Bytes 3 to 6 would be needed and the last index is 5: the result is 0, not a value made of
    // the bytes that are there.
    EXPECT_EQ(r.u32(3), 0u); // would reach byte 6
    EXPECT_EQ(r.u8(6), 0);
    // An empty range may start right at the end, but not behind it.
    EXPECT_TRUE(r.has(6, 0));
    EXPECT_FALSE(r.has(7, 0));
    // 2 + SIZE_MAX wraps round to 1, so a test that simply added the two would take this range as
    // valid.
    EXPECT_FALSE(r.has(2, SIZE_MAX));
    EXPECT_EQ(CRtdByteReader(nullptr, 100).size(), 0u);
}

TEST(RtdFrames, TaggedTimeStampConversion)
{
    // The date comes out as the decimal number yyyymmdd and the time as milliseconds of the day.
    // The last row is 06:28:15, or 23295 s into its day; 999999999 ns are cut, not rounded, to 999
    // ms, which gives 23295999.
    struct SCase {
        uint32_t nSeconds, nNanos;
        bool bWithMs;
        uint32_t nDate, nTime;
    } const aCases[] = {
        {1710504000, 0, true, 20240315, 43200000},
        {1710504000, 999999999, false, 20240315, 43200000}, // attitude, profile: whole seconds
        {1710504000, 999999999, true, 20240315, 43200999},  // depth, scope: with the ms part
        {1709251199, 999999999, true, 20240229, 86399999},  // leap day, last ms
        {0, 0, true, 19700101, 0},
        {4294967295u, 999999999, true, 21060207, 23295999}, // seconds beyond 32-bit ms
    };
    for (const SCase &c : aCases) {
        uint32_t nDate = 0, nTime = 0;
        rtdNdfToLegacyTime(c.nSeconds, c.nNanos, c.bWithMs, nDate, nTime);
        EXPECT_EQ(nDate, c.nDate) << c.nSeconds;
        EXPECT_EQ(nTime, c.nTime) << c.nSeconds;
    }
}

TEST(RtdFrames, RefusalLinesOnlyWithFlagAndLogger)
{
    CRtdCapturingLogger oLog;
    const Bytes d = buildPosition({}); // wrong kind for a height buffer
    {
        CRtdHeightBuffer b(4, "PD0_HGT_BUF_LONGNAME", &oLog, 0x10);
        EXPECT_TRUE(storeCopy(b, d));
        const std::vector<std::string> aLines = oLog.lines();
        ASSERT_EQ(aLines.size(), 4u);
        EXPECT_EQ(aLines[0], "\n");
        // The name is cut to 13 characters in this line.
        EXPECT_EQ(aLines[1], "\n*RTD: PD0_HGT_BUF_L: Buffer");
        EXPECT_EQ(aLines[2], "\n");
        EXPECT_EQ(aLines[3], kBadFormat);
    }
    oLog.clear();
    // One buffer has a logger but not flag 0x10, the other the flag but no logger; both must stay
    // silent.
    CRtdHeightBuffer oSilent(4, "H", &oLog, 0x01);
    storeCopy(oSilent, d);
    CRtdHeightBuffer oNoLogger(4, "H", nullptr, 0x10);
    storeCopy(oNoLogger, d);
    EXPECT_TRUE(oLog.lines().empty());
}

TEST(RtdFrames, IntegritySwitchDecidesWhetherAChecksumCounts)
{
    CRtdCapturingLogger oLog;
    CRtdHeightBuffer b(4, "HGT", &oLog, 0x10);
    Bytes d = buildHeight({SLegacyHeader{0x68}, 77, 'E'});
    // Flips one bit of the stored checksum and leaves the data alone, so nothing but the checksum
    // test can refuse the datagram.
    d[d.size() - 1] ^= 0x40;
    storeCopy(b, d);
    EXPECT_EQ(b.getCount(), 1u) << "no checksum is tested while the switch is off";
    b.setCheckDgm(true);
    storeCopy(b, d);
    EXPECT_EQ(b.getCount(), 1u);
    EXPECT_EQ(oLog.text(), refusalText("HGT", kBadChecksum));
}

TEST(RtdFrames, LogDataNeedsFlagAndLogger)
{
    CRtdCapturingLogger oLog;
    CPlainBuffer a(&oLog, 0x01);
    a.logData("%d beams", 12);
    ASSERT_EQ(oLog.lines().size(), 1u);
    EXPECT_EQ(oLog.lines()[0], "\n*RTD: PLAIN       ::logData(): 12 beams");
    oLog.clear();
    CPlainBuffer b(&oLog, 0x10);
    b.logData("x");
    CPlainBuffer c(nullptr, 0x01);
    c.logData("x");
    EXPECT_TRUE(oLog.lines().empty());
    CPlainBuffer d(&oLog, 0x01);
    d.logData("%s", std::string(3000, 'x').c_str());
    // Of 3000 characters plus the prefix, 1007 are left in the line.
    EXPECT_EQ(oLog.lines().at(0).size(), 1007u) << "cut at the line buffer";
}

TEST(RtdFrames, BaseStoreCountsAndClearResets)
{
    CPlainBuffer b;
    EXPECT_FALSE(b.isDirty(0));
    b.store(nullptr, 0);
    // isDirty() compares the caller's count with the buffer's for being different, not larger:
    // after one store 0 is dirty and 1 is not, and after clear() a caller still holding 5 is
    // dirty. The base store counts even a null datagram.
    EXPECT_TRUE(b.isDirty(0));
    EXPECT_FALSE(b.isDirty(1));
    b.clear();
    EXPECT_FALSE(b.isDirty(0));
    EXPECT_TRUE(b.isDirty(5));
    b.setName(nullptr);
    EXPECT_STREQ(b.getName(), "");
}
