// Encoding of every value type, one field at a time, against hand-made byte sequences;
// each sequence must also decode back to the same value.
#include "OrvidTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace orvidtest;
using Vantrel::Vorn::Orvid::Color;
using Vantrel::Vorn::Orvid::MouseAction;

namespace {

// One row of the table: fnSet changes a probe that starts out default, and pszBytes is the payload
// it must encode to. The closing 00 ends the struct.
struct SValueCase {
    // Also becomes the test's name with punctuation and blanks replaced, so two rows must not
    // differ in those alone.
    const char *pszName;
    std::function<void(ValueProbe &)> fnSet;
    const char *pszBytes;
};

// Only R moves off its default, so the struct encodes as a single float field: 07, then 00 00 80
// 3F for 1.0f.
Color red()
{
    Color o;
    o.R = 1.0f;
    return o;
}

// A field header holds the type in its low five bits and the id in the top three: 4F is id 2, type
// 15. Top bits 110 put the id in the next byte (C4 06 is id 6), 111 in the next two, low byte
// first (F0 2C 01 is id 300). Signed integers from 16 bits up are zigzag varints: -300 becomes
// 599, written D7 04.
const SValueCase kCases[] = {
    {"nothing set", [](ValueProbe &) {}, "00"},
    {"bool", [](ValueProbe &o) { o.Flag = true; }, "02 01 00"},
    {"int8 as raw byte", [](ValueProbe &o) { o.I8 = -1; }, "2E FF 00"},
    {"int16 zigzag", [](ValueProbe &o) { o.I16 = -300; }, "4F D7 04 00"},
    {"int32 zigzag", [](ValueProbe &o) { o.I32 = 100; }, "70 C8 01 00"},
    {"int64 minimum", [](ValueProbe &o) { o.I64 = std::numeric_limits<int64_t>::min(); },
     "91 FF FF FF FF FF FF FF FF FF 01 00"},
    {"uint8 as raw byte", [](ValueProbe &o) { o.U8 = 200; }, "A3 C8 00"},
    {"uint16 maximum, id in next byte", [](ValueProbe &o) { o.U16 = 0xFFFF; }, "C4 06 FF FF 03 00"},
    {"uint32 maximum", [](ValueProbe &o) { o.U32 = 0xFFFFFFFFu; }, "C5 07 FF FF FF FF 0F 00"},
    {"uint64 maximum", [](ValueProbe &o) { o.U64 = ~uint64_t(0); },
     "C6 08 FF FF FF FF FF FF FF FF FF 01 00"},
    {"float little-endian", [](ValueProbe &o) { o.F32 = 1.5f; }, "C7 09 00 00 C0 3F 00"},
    {"double little-endian", [](ValueProbe &o) { o.F64 = -2.0; },
     "C8 0A 00 00 00 00 00 00 00 C0 00"},
    {"string as UTF-8 bytes", [](ValueProbe &o) { o.Text = "h\xC3\xA9"; }, "C9 0B 03 68 C3 A9 00"},
    {"wstring as UTF-16 units", [](ValueProbe &o) { o.WideText = u"h\u00E9"; },
     "D2 0C 02 68 00 E9 00 00"},
    {"list of int32",
     [](ValueProbe &o) {
         o.Ints = {0, 1, -1};
     },
     "CB 0D 10 03 00 02 01 00"},
    {"list of strings",
     [](ValueProbe &o) {
         // The count promises two elements, so the empty string still takes its length byte 00.
         o.Texts = {"a", ""};
     },
     "CB 0E 09 02 01 61 00 00"},
    {"list of uint8",
     [](ValueProbe &o) {
         o.Octets = {1, 255};
     },
     "CB 0F 03 02 01 FF 00"},
    {"list of double", [](ValueProbe &o) { o.Doubles = {1.0}; },
     "CB 10 08 01 00 00 00 00 00 00 F0 3F 00"},
    {"map in key order",
     [](ValueProbe &o) {
         // Inserted as b, a but expected as a, b: the bytes must not depend on the order of
         // insertion.
         o.Props = {{"b", "2"}, {"a", "1"}};
     },
     "CD 11 09 09 02 01 61 01 31 01 62 01 32 00"},
    {"nullable set to its zero", [](ValueProbe &o) { o.MaybeId = 0; }, "CB 12 06 01 00 00"},
    {"nullable struct", [](ValueProbe &o) { o.MaybeColor = red(); },
     "CB 13 0A 01 07 00 00 80 3F 00 00"},
    {"list of default structs",
     [](ValueProbe &o) {
         // A list element cannot be left out even when all its fields are default; it shrinks to
         // its struct end, 00.
         o.Colors = {Color{}, Color{}};
     },
     "CB 14 0A 02 00 00 00"},
    {"nullable list of derived structs",
     [](ValueProbe &o) {
         // Action belongs to the base struct and Buttons to the derived one, so 01 ends the base
         // between 09 01 78 and 30 02. The outer count 01 marks the nullable as set; the inner one
         // counts the actions.
         MouseAction oAction;
         oAction.Action = "x";
         oAction.Buttons = 1;
         o.MaybeActions = std::vector<MouseAction>{oAction};
     },
     "CB 15 0B 01 0A 01 09 01 78 01 30 02 00 00"},
    {"id above 255 in two bytes", [](ValueProbe &o) { o.FarId = -1; }, "F0 2C 01 01 00"},
};

class ValueEncoding : public ::testing::TestWithParam<SValueCase>
{};

} // namespace

TEST_P(ValueEncoding, encodesToTheBytesAndDecodesBack)
{
    ValueProbe oProbe;
    GetParam().fnSet(oProbe);
    const Bytes vecExpected = hex(GetParam().pszBytes);
    EXPECT_EQ(toHex(encode(oProbe)), toHex(vecExpected));
    // Decoding is judged by encoding the result again: a set field that the decoder dropped would
    // be missing from the bytes.
    EXPECT_EQ(toHex(encode(decode<ValueProbe>(vecExpected))), toHex(vecExpected));
}

INSTANTIATE_TEST_SUITE_P(EveryType, ValueEncoding, ::testing::ValuesIn(kCases),
                         [](const auto &info) {
                             std::string str = info.param.pszName;
                             // GoogleTest takes only letters, digits and underscores in these
                             // names. The cast below is needed because isalnum is undefined for a
                             // negative char.
                             for (char &c : str)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return str;
                         });

TEST(ValueEncoding, decodedValuesAreTheOnesWritten)
{
    ValueProbe oProbe;
    oProbe.I64 = -1234567890123LL;
    oProbe.WideText = u"\u00E6\u00F8\u00E5";
    // Doubles travel as their raw eight bytes, so exact equality holds even for 0.1, which has no
    // exact binary form.
    oProbe.Doubles = {0.1, -0.0, 1e300};
    oProbe.Props = {{"k", "v"}};
    oProbe.MaybeColor = red();
    const ValueProbe oBack = decode<ValueProbe>(encode(oProbe));
    EXPECT_EQ(oBack.I64, oProbe.I64);
    EXPECT_EQ(oBack.WideText, oProbe.WideText);
    EXPECT_EQ(oBack.Doubles, oProbe.Doubles);
    EXPECT_EQ(oBack.Props, oProbe.Props);
    ASSERT_TRUE(oBack.MaybeColor.has_value());
    EXPECT_EQ(oBack.MaybeColor->R, 1.0f);
    // G was left at its default and wrote no bytes, so the decoded Color must supply the 0.5
    // itself.
    EXPECT_EQ(oBack.MaybeColor->G, 0.5f);
}

TEST(ValueEncoding, largeDoubleListRoundTrips)
{
    const auto oMessage = makePointAppend(10000);
    // 30000 lies between 2^14 and 2^21, hence three count bytes; 4242 fits in two. The sum below
    // is 240011.
    const Bytes vec = encode(oMessage);
    // Message end, id field (header + 2-byte varint), base end, list field header, element
    // type, 3-byte count, the raw doubles, struct end.
    EXPECT_EQ(vec.size(), 1u + 3 + 1 + 1 + 1 + 3 + 30000 * 8 + 1);
    const auto oBack
        = decode<Vantrel::Vorn::Orvid::Extensions::Quarn::AddToPointBufferMessage>(vec);
    EXPECT_EQ(oBack.Id, 4242u);
    EXPECT_EQ(oBack.Positions, oMessage.Positions);
}
