/*
 * Feeds hand-built byte streams to frame_decoder and checks which frames come out, which lengths
 * are refused and what reset() restores. lengthField() builds the four-byte header, low byte
 * first, and a Collector gathers the frames that feed() passes to its sink. Under exclusive
 * framing the length counts the payload alone and the header is stripped; under inclusive framing
 * it counts its own four bytes too and the header stays in the frame. A refused length makes
 * feed() return false and leaves the decoder failed until reset().
 */
#include "VTUtils/HlmFrameDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using qv::hlmsocktcp::frame_decoder;
using qv::hlmsocktcp::framing;

namespace {

std::string lengthField(std::int32_t nLength)
{
    // Shifting the unsigned value keeps negative lengths well defined: -1 becomes four 0xFF bytes,
    // and 16777217 (0x01000001) becomes 01 00 00 01.
    const auto nRaw = static_cast<std::uint32_t>(nLength);
    std::string oField(4, '\0');
    for (int i = 0; i < 4; ++i)
        oField[i] = static_cast<char>((nRaw >> (8 * i)) & 0xFF);
    return oField;
}

struct Collector {
    std::vector<std::string> oFrames;
    // The returned function holds a pointer to this Collector, which must outlive it. Sinks from
    // repeated calls append to the same vector, so frames add up over several feeds.
    frame_decoder::frame_sink sink()
    {
        return [this](std::string &&oFrame) { oFrames.push_back(std::move(oFrame)); };
    }
};

} // namespace

TEST(HlmFrameDecoder, ExclusiveFramesAreCutAtTheirLengthsWhicheverWayTheBytesArrive)
{
    // Twenty bytes in all. In chunks of five, the second chunk carries "bc" and three bytes of the
    // zero length, so the cuts fall inside both a body and a header.
    const std::string oStream = lengthField(3) + "abc" + lengthField(0) + lengthField(5) + "hello";
    for (std::size_t nChunk : {oStream.size(), std::size_t(1), std::size_t(2), std::size_t(5)}) {
        SCOPED_TRACE(testing::Message() << "chunks of " << nChunk);
        frame_decoder oDecoder(framing::exclusive);
        Collector oCollector;
        for (std::size_t nPos = 0; nPos < oStream.size(); nPos += nChunk)
            ASSERT_TRUE(oDecoder.feed(oStream.data() + nPos,
                                      std::min(nChunk, oStream.size() - nPos), oCollector.sink()));
        EXPECT_EQ(oCollector.oFrames, (std::vector<std::string>{"abc", "", "hello"}))
            << "chunk " << nChunk;
        EXPECT_FALSE(oDecoder.inBody());
    }
}

TEST(HlmFrameDecoder, InclusiveFramesKeepTheirLengthField)
{
    frame_decoder oDecoder(framing::inclusive);
    Collector oCollector;
    // A length of 4 is the smallest inclusive frame, a header with no payload; 7 is the header
    // plus "xyz".
    const std::string oStream = lengthField(4) + lengthField(7) + "xyz";
    ASSERT_TRUE(oDecoder.feed(oStream.data(), oStream.size(), oCollector.sink()));
    EXPECT_EQ(oCollector.oFrames,
              (std::vector<std::string>{lengthField(4), lengthField(7) + "xyz"}));
}

TEST(HlmFrameDecoder, LengthsOutsideTheFramingFailWithoutAFrame)
{
    struct Case {
        framing eFraming;
        std::int32_t nLength;
        bool bAccepted;
    };
    // The rows sit on both sides of each limit: 0 to 10485760 for exclusive, 4 to 16777216 for
    // inclusive. An accepted row sends the header alone, so feed() returns true even where the
    // body has yet to come.
    const Case aCases[] = {
        {framing::exclusive, 0, true},          {framing::exclusive, 10485760, true},
        {framing::exclusive, 10485761, false},  {framing::exclusive, -1, false},
        {framing::exclusive, INT32_MIN, false}, {framing::inclusive, 4, true},
        {framing::inclusive, 16777216, true},   {framing::inclusive, 0, false},
        {framing::inclusive, 3, false},         {framing::inclusive, 16777217, false},
        {framing::inclusive, -4, false},
    };
    for (const Case &oCase : aCases) {
        SCOPED_TRACE(testing::Message() << "row " << (&oCase - aCases));
        frame_decoder oDecoder(oCase.eFraming);
        Collector oCollector;
        const std::string oHeader
            = lengthField(oCase.nLength) + (oCase.bAccepted ? "" : "trailing");
        EXPECT_EQ(oDecoder.feed(oHeader.data(), oHeader.size(), oCollector.sink()), oCase.bAccepted)
            << "length " << oCase.nLength;
        EXPECT_EQ(oDecoder.failed(), !oCase.bAccepted);
        if (!oCase.bAccepted) {
            EXPECT_TRUE(oCollector.oFrames.empty());
            // Once failed, later bytes are refused until the decoder is reset.
            const std::string oGood = lengthField(4) + lengthField(4);
            EXPECT_FALSE(oDecoder.feed(oGood.data(), oGood.size(), oCollector.sink()));
            oDecoder.reset();
            EXPECT_TRUE(oDecoder.feed(oGood.data(), oGood.size(), oCollector.sink()));
            // The same eight bytes yield a frame either way: two bare headers when inclusive, one
            // four-byte payload when exclusive.
            EXPECT_FALSE(oCollector.oFrames.empty());
        }
    }
}

TEST(HlmFrameDecoder, ATighterMaximumFailsEarlierAndNamesTheRejectedLength)
{
    struct Case {
        std::uint32_t nRaw;
        bool bAccepted;
    };
    const Case aCases[] = {{4, true},         {524287, true}, {524288, false},
                           {16777216, false}, {3, false},     {0xFFFFFFFFu, false}};
    for (const Case &oCase : aCases) {
        SCOPED_TRACE(oCase.nRaw);
        frame_decoder oDecoder(framing::inclusive, 524287);
        Collector oCollector;
        const std::string oHeader = lengthField(std::int32_t(oCase.nRaw));
        EXPECT_EQ(oDecoder.feed(oHeader.data(), oHeader.size(), oCollector.sink()),
                  oCase.bAccepted);
        EXPECT_EQ(oDecoder.failed(), !oCase.bAccepted);
        if (!oCase.bAccepted) {
            // The rejected length is reported unsigned, so 0xFFFFFFFF comes back as sent and not
            // as -1.
            EXPECT_EQ(oDecoder.rejectedLength(), oCase.nRaw);
        }
    }
    // The framing's own maximum still holds when a larger one is asked for.
    frame_decoder oWide(framing::inclusive, INT32_MAX);
    const std::string oTooLong = lengthField(16777217);
    EXPECT_FALSE(oWide.feed(oTooLong.data(), oTooLong.size(), nullptr));
}

TEST(HlmFrameDecoder, ResetDropsAPartialFrame)
{
    frame_decoder oDecoder(framing::exclusive);
    Collector oCollector;
    const std::string oPartial = lengthField(10) + "abc";
    ASSERT_TRUE(oDecoder.feed(oPartial.data(), oPartial.size(), oCollector.sink()));
    EXPECT_TRUE(oDecoder.inBody());
    // Seven of the ten announced bytes are still due. Were that count kept, the six bytes fed next
    // would be swallowed as body and no frame would come out.
    oDecoder.reset();
    const std::string oNext = lengthField(2) + "ok";
    ASSERT_TRUE(oDecoder.feed(oNext.data(), oNext.size(), oCollector.sink()));
    EXPECT_EQ(oCollector.oFrames, (std::vector<std::string>{"ok"}));
}
