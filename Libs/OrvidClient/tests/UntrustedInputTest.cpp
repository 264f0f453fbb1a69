// The reader faces a peer process: malformed bytes must end in a clean refusal, never in
// a crash, a hang or an allocation sized by the attacker.
#include "OrvidTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace orvidtest;
using namespace Vantrel::Vorn::Orvid;
using Vorn::Orvid::Codec::CDecodeError;

namespace {

const std::string kEnd = "De-serialization failed: unexpected end of input";
const std::string kCount = "De-serialization failed: element count exceeds the remaining input";
const std::string kWide = "De-serialization failed: varint exceeds its type's width";
const std::string kDeep = "De-serialization failed: nesting deeper than 64 levels";

// A probe with every field set: each of its prefixes is a truncated payload.
ValueProbe fullProbe()
{
    ValueProbe o;
    o.Flag = true;
    o.I8 = -3;
    o.I16 = -300;
    o.I32 = 70000;
    o.I64 = -1;
    o.U8 = 7;
    o.U16 = 300;
    o.U32 = 1u << 31;
    o.U64 = ~uint64_t(0);
    o.F32 = 0.25f;
    o.F64 = 3.5;
    o.Text = "text";
    o.WideText = u"wide";
    o.Ints = {1, -2, 3};
    o.Texts = {"a", "bc"};
    o.Octets = {9, 8};
    o.Doubles = {1.0, 2.0};
    o.Props = {{"k", "v"}};
    o.MaybeId = 5;
    o.MaybeColor = Color{};
    o.Colors = {Color{}};
    o.MaybeActions = std::vector<MouseAction>{MouseAction{}};
    o.FarId = 9;
    return o;
}

Bytes nestedStructs(int nLevels)
{
    // PositionData with an unknown field 5 holding nLevels structs, each in field 0 of the one
    // before.
    Bytes vec = {0xAA};
    for (int i = 1; i < nLevels; ++i)
        vec.push_back(0x0A);
    vec.insert(vec.end(), static_cast<size_t>(nLevels), 0x00);
    vec.push_back(0x00);
    return vec;
}

} // namespace

TEST(UntrustedInput, everyTruncationIsRefusedAsTruncation)
{
    const Bytes vecFull = encode(fullProbe());
    for (size_t n = 0; n < vecFull.size(); ++n) {
        const Bytes vecPrefix(vecFull.begin(), vecFull.begin() + static_cast<long>(n));
        try {
            decode<ValueProbe>(vecPrefix);
            ADD_FAILURE() << "prefix of " << n << " bytes was accepted";
        } catch (const CDecodeError &e) {
            EXPECT_TRUE(e.isTruncation()) << n << ": " << e.what();
        }
    }
    EXPECT_NO_THROW(decode<ValueProbe>(vecFull));
}

TEST(UntrustedInput, truncatedMessageGivesTheEndOfInputText)
{
    EXPECT_EQ(readError<CreateObjectMessage>("01 06 E9"), kEnd);
    EXPECT_EQ(readError<MessageHeader>("09 05 41 42"), kCount);
    EXPECT_EQ(readError<MessageHeader>(""), kEnd);
}

TEST(UntrustedInput, hugeCountsAreRefusedBeforeAllocating)
{
    // Counts of 2^32 - 1 with a handful of bytes behind them.
    EXPECT_EQ(readError<ValueProbe>("CB 0D 10 FF FF FF FF 0F 00"), kCount);    // list of int32
    EXPECT_EQ(readError<ValueProbe>("CB 14 0A FF FF FF FF 0F 00 00"), kCount); // list of structs
    EXPECT_EQ(readError<ValueProbe>("CB 10 08 FF FF FF 7F 00"), kCount);       // list of double
    EXPECT_EQ(readError<ValueProbe>("CD 11 09 09 FF FF FF FF 0F 00"), kCount); // map
    EXPECT_EQ(readError<ValueProbe>("C9 0B FF FF FF FF 0F 41 00"), kCount);    // string
    EXPECT_EQ(readError<ValueProbe>("CB 12 06 FF FF FF FF 0F 01 00"), kCount); // nullable
    EXPECT_EQ(readError<PositionData>("AB 0A FF FF FF FF 0F 00"), kCount);     // skipped list
    EXPECT_EQ(readError<PositionData>("AD 09 0A FF FF FF FF 0F 00"), kCount);  // skipped map
}

TEST(UntrustedInput, oversizedSkippedArraysAreAnOverflow)
{
    // Byte sizes beyond 32 bits, and a wide string whose length is negative as a signed count.
    EXPECT_EQ(readError<PositionData>("AB 08 80 80 80 80 02 00"), "Overflow on multiplication");
    EXPECT_EQ(readError<PositionData>("AB 07 80 80 80 80 04 00"), "Overflow on multiplication");
    EXPECT_EQ(readError<PositionData>("B2 80 80 80 80 08 00"), "Overflow on multiplication");
    EXPECT_THROW(decode<PositionData>(hex("B2 80 80 80 80 08 00")), std::overflow_error);
}

TEST(UntrustedInput, varintsAreBoundedByTheirTypeWidth)
{
    EXPECT_EQ(readError<ValueProbe>("C4 06 FF FF 04 00"), kWide);       // uint16 > 65535
    EXPECT_EQ(readError<ValueProbe>("C4 06 80 80 80 00 00"), kWide);    // uint16, 4 bytes
    EXPECT_EQ(readError<ValueProbe>("C5 07 FF FF FF FF 1F 00"), kWide); // uint32 > 2^32-1
    EXPECT_EQ(readError<ValueProbe>("C6 08 FF FF FF FF FF FF FF FF FF 02 00"),
              kWide); // uint64 bit 65
    EXPECT_EQ(readError<ValueProbe>("C6 08 80 80 80 80 80 80 80 80 80 80 00 00"),
              kWide);                                                         // 11 bytes
    EXPECT_EQ(readError<ValueProbe>("CB 0D 10 80 80 80 80 80 00 00"), kWide); // 6-byte count
    EXPECT_EQ(readError<PositionData>("B0 FF FF FF FF 7F 00"), kWide);        // skipped int32
    // Over-long but in-width encodings are still values.
    EXPECT_EQ(decode<ValueProbe>(hex("C4 06 80 80 00 00")).U16, 0);
}

TEST(UntrustedInput, nestingIsCapped)
{
    EXPECT_EQ(readError<PositionData>(nestedStructs(63)), "no error");
    EXPECT_EQ(readError<PositionData>(nestedStructs(64)), kDeep);
    EXPECT_EQ(readError<PositionData>(nestedStructs(100000)), kDeep);
    // Lists of lists, as deep as the input allows.
    Bytes vec = {0xAB};
    for (int i = 0; i < 1000; ++i)
        vec.insert(vec.end(), {0x0B, 0x01});
    vec.insert(vec.end(), {0x02, 0x00, 0x00});
    EXPECT_EQ(readError<PositionData>(vec), kDeep);
}

TEST(UntrustedInput, unknownTypeIdsAreErrors)
{
    EXPECT_EQ(readError<PositionData>("13 00"), "De-serialization failed: invalid data type 19");
    EXPECT_EQ(readError<PositionData>("DF 09 00"), "De-serialization failed: invalid data type 31");
    EXPECT_EQ(readError<CameraData>("0B 00 01 00"), "De-serialization failed: invalid data type 0");
    EXPECT_EQ(readError<PositionData>("AB 7F 00 00"),
              "De-serialization failed: invalid data type 127");
    EXPECT_EQ(readError<ValueProbe>("CD 11 09 01 00 00"),
              "De-serialization failed: invalid data type 1");
}

TEST(UntrustedInput, boolBytesOtherThanZeroOrOneAreRefused)
{
    EXPECT_EQ(readError<ValueProbe>("02 02 00"), "De-serialization failed: invalid bool value 2");
    EXPECT_EQ(readError<MaterialData>("42 FF 2A 00 00"),
              "De-serialization failed: invalid bool value 255");
    EXPECT_TRUE(decode<ValueProbe>(hex("02 01 00")).Flag);
}

TEST(UntrustedInput, errorsAreDecodeErrorsOrOverflow)
{
    EXPECT_THROW(decode<CameraData>(hex("0B 06")), CDecodeError);
    try {
        decode<ValueProbe>(hex("02 02 00"));
    } catch (const CDecodeError &e) {
        EXPECT_FALSE(e.isTruncation());
    }
}
