/*
 * Pins down how CVtdsxDatagram splits a sentence into comma-separated fields and converts them.
 * The getters return true on failure, so EXPECT_FALSE marks a successful read throughout. A table
 * of sentences runs through one parameterised test for validity and field lookup, in the plain
 * mode and in the NMEA mode chosen by the second constructor argument. Separate tests cover
 * checksums, length, appending, number conversion and the size limit of the numeric getters.
 */
#include "VTUtils/VtdsxDatagram.h"

#include "SentenceTestUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// What a lookup gives: the field text, or nullptr when the getter fails.
struct SFieldCase {
    const char *szName;
    // An owned string, since some rows build their sentence with withChecksum() at start-up.
    std::string strSentence;
    bool bNmea;
    bool bValid;
    int nField;
    const char *szExpected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SFieldCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const SFieldCase &c, std::ostream *pOs) { *pOs << c.szName; }

class VtdsxFieldTest : public ::testing::TestWithParam<SFieldCase>
{};

// Must stay above the table: objects in one source file are initialised in order, and the last row
// keeps a pointer into this string.
const std::string k256(256, '7');

// Field 0 is the text before the first comma and is never delivered. Empty fields count but fail:
// in "$VTDSX,1,,5" field 2 fails and field 3 is "5". Counting starts at the beginning of the
// sentence even when the talker comes later, so in "$GUI,$VTDSX,7" the 7 is field 2. Plain
// sentences must end in LF CR, which is why the usual CR LF makes them invalid.
const SFieldCase g_aFieldCases[] = {
    {"MessageNumber", "$VTDSX,470,1,AB\n\r", false, true, 1, "470"},
    {"LastField", "$VTDSX,470,1,AB\n\r", false, true, 3, "AB"},
    {"PastLastField", "$VTDSX,470,1,AB\n\r", false, true, 4, nullptr},
    {"TalkerNeverDelivered", "$VTDSX,470,1,AB\n\r", false, true, 0, nullptr},
    {"NegativeField", "$VTDSX,470,1,AB\n\r", false, true, -1, nullptr},
    {"EmptyMiddleField", "$VTDSX,1,,5\n\r", false, true, 2, nullptr},
    {"FieldAfterEmpty", "$VTDSX,1,,5\n\r", false, true, 3, "5"},
    {"EmptyLastField", "$VTDSX,1,2,\n\r", false, true, 3, nullptr},
    {"TalkerAnywhere", "$GUI,$VTDSX,7\n\r", false, true, 2, "7"},
    {"TextAfterLineEndIgnored", "$VTDSX,1,2\n\r,3", false, true, 3, nullptr},
    {"CrLfInvalid", "$VTDSX,1,2\r\n", false, false, 1, nullptr},
    {"NoLineEndInvalid", "$VTDSX,1,2", false, false, 1, nullptr},
    {"OnlyCrInvalid", "$VTDSX,1,2\r", false, false, 1, nullptr},
    {"OtherTalkerInvalid", "$VTXYZ,1,2\n\r", false, false, 1, nullptr},
    {"NoDollarInvalid", "VTDSX,1,2\n\r", false, false, 1, nullptr},
    {"EmptyInvalid", "", false, false, 1, nullptr},
    {"ShortInvalid", "$\r", false, false, 1, nullptr},
    {"ChecksumField", withChecksum("$VTDSX,1,2") + "\n\r", false, true, 2, "2"},
    {"WrongChecksumStillDelivers", withChecksum("$VTDSX,1,2", "00") + "\n\r", false, true, 2, "2"},
    {"NmeaChecksumEndsFields", withChecksum("$GPGGA,123519,4807.038,N") + "\r\n", true, true, 3,
     "N"},
    {"NmeaNoFieldAfterChecksum", withChecksum("$GPGGA,123519,4807.038,N") + "\r\n", true, true, 4,
     nullptr},
    {"NmeaAnyTalker", "$ABCDE,1,2\r\n", true, true, 2, "2"},
    {"NmeaStopsAtFirstLf", "$ABCDE,1\r\n,2\r\n", true, true, 2, nullptr},
    {"NmeaNoDollarInvalid", "GPGGA,1\r\n", true, false, 1, nullptr},
    {"LongFieldWhole", "$VTDSX,1," + k256 + "\n\r", false, true, 2, k256.c_str()},
};

} // namespace

TEST_P(VtdsxFieldTest, DeliversFieldOrFails)
{
    const SFieldCase &c = GetParam();
    const CVtdsxDatagram datagram(c.strSentence.c_str(), c.bNmea);
    EXPECT_EQ(datagram.isValid(), c.bValid);
    std::string strField;
    const bool bFailed = datagram.getField(c.nField, strField);
    EXPECT_EQ(bFailed, c.szExpected == nullptr);
    // The string started empty, so this also shows that a failed lookup adds nothing to it.
    EXPECT_EQ(strField, c.szExpected ? c.szExpected : "");
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// szName must keep to that.
INSTANTIATE_TEST_SUITE_P(Sentences, VtdsxFieldTest, ::testing::ValuesIn(g_aFieldCases),
                         [](const auto &info) { return std::string(info.param.szName); });

TEST(VtdsxDatagramTest, ChecksumFlags)
{
    const CVtdsxDatagram good((withChecksum("$VTDSX,1,2") + "\n\r").c_str());
    EXPECT_TRUE(good.hasChecksum());
    EXPECT_TRUE(good.checksumOk());
    // A wrong checksum does not make the sentence invalid, so a caller that cares has to ask
    // checksumOk().
    const CVtdsxDatagram bad((withChecksum("$VTDSX,1,2", "00") + "\n\r").c_str());
    EXPECT_TRUE(bad.isValid());
    EXPECT_TRUE(bad.hasChecksum());
    EXPECT_FALSE(bad.checksumOk());
    const CVtdsxDatagram none("$VTDSX,1,2\n\r");
    EXPECT_FALSE(none.hasChecksum());
    // False here too, so only hasChecksum() tells a missing checksum from a wrong one.
    EXPECT_FALSE(none.checksumOk());
    // A '*' not at its place is field text.
    std::string strField;
    EXPECT_FALSE(CVtdsxDatagram("$VTDSX,1,a*b\n\r").getField(2, strField));
    EXPECT_EQ(strField, "a*b");
}

TEST(VtdsxDatagramTest, InvalidSentencesFailEveryGetter)
{
    for (const char *szSentence : {"$VTDSX,1,2\r\n", "$VTDSX,1,2", "$XXDSX,1,2\n\r", ""}) {
        SCOPED_TRACE(szSentence);
        const CVtdsxDatagram datagram(szSentence);
        // Starting from 7 shows that a failing numeric getter writes zero and does not leave the
        // old value.
        int nValue = 7;
        float fValue = 7.0f;
        std::string strField;
        EXPECT_TRUE(datagram.getInt(1, &nValue)) << szSentence;
        EXPECT_EQ(nValue, 0);
        EXPECT_TRUE(datagram.getFloat(1, &fValue));
        EXPECT_EQ(fValue, 0.0f);
        EXPECT_TRUE(datagram.getField(1, strField));
        EXPECT_TRUE(strField.empty());
    }
    const CVtdsxDatagram null(nullptr);
    EXPECT_FALSE(null.isValid());
    EXPECT_EQ(null.length(), 0);
    int nValue = 7;
    EXPECT_TRUE(null.getInt(1, &nValue));
    // On this failure path a null target must be tolerated, not written to.
    EXPECT_TRUE(null.getInt(1, nullptr));
}

TEST(VtdsxDatagramTest, LengthCountsTheEndingCharacter)
{
    // "$VTDSX,1" has 8 characters; LF and CR make 10, and the text behind them is not counted.
    EXPECT_EQ(CVtdsxDatagram("$VTDSX,1\n\rmore").length(), 10);
    EXPECT_EQ(CVtdsxDatagram("$VTDSX,1").length(), 9); // the NUL counts
    EXPECT_EQ(CVtdsxDatagram("$GPGGA,1\r\nmore", true).length(), 10);
}

TEST(VtdsxDatagramTest, GetFieldAppends)
{
    // Whoever reuses a string for several fields has to clear it in between.
    std::string strField = "x";
    EXPECT_FALSE(CVtdsxDatagram("$VTDSX,470,1,AB\n\r").getField(3, strField));
    EXPECT_EQ(strField, "xAB");
}

namespace {
struct SIntCase {
    const char *szField;
    int nExpected;
};
} // namespace

TEST(VtdsxDatagramTest, IntegerConversion)
{
    // Conversion reads the leading number and ignores the rest; text without one succeeds with 0,
    // so the return value does not tell "abc" from "0". Values out of range stop at the limits of
    // int.
    const SIntCase aCases[] = {
        {"470", 470},
        {"12abc", 12},
        {"abc", 0},
        {"-42", -42},
        {"+7", 7},
        {" 15", 15},
        {"1.9", 1},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const SIntCase &c : aCases) {
        const std::string strSentence = std::string("$VTDSX,") + c.szField + "\n\r";
        // No row expects -1, so a getter that left the target untouched would be noticed.
        int nValue = -1;
        EXPECT_FALSE(CVtdsxDatagram(strSentence.c_str()).getInt(1, &nValue)) << c.szField;
        EXPECT_EQ(nValue, c.nExpected) << c.szField;
    }
}

TEST(VtdsxDatagramTest, FloatConversion)
{
    // A unit stuck to the number is skipped, as in "3.5m", and a bare "m" reads as 0 without a
    // failure.
    const struct {
        const char *szField;
        float fExpected;
    } aCases[]
        = {{"1.5", 1.5f}, {"-0.25", -0.25f}, {"1.5e3", 1500.0f}, {"3.5m", 3.5f}, {"m", 0.0f}};
    for (const auto &c : aCases) {
        const std::string strSentence = std::string("$VTDSX,") + c.szField + "\n\r";
        float fValue = -1.0f;
        EXPECT_FALSE(CVtdsxDatagram(strSentence.c_str()).getFloat(1, &fValue)) << c.szField;
        EXPECT_FLOAT_EQ(fValue, c.fExpected) << c.szField;
    }
    // Beyond the float range: an infinity of the right sign.
    float fValue = 0.0f;
    // 1e300 fits a double but not a float, whose largest value is about 3.4e38. The getter still
    // reports success, so callers must be ready for an infinity.
    EXPECT_FALSE(CVtdsxDatagram("$VTDSX,1e300,-1e300\n\r").getFloat(1, &fValue));
    EXPECT_TRUE(std::isinf(fValue) && fValue > 0);
    EXPECT_FALSE(CVtdsxDatagram("$VTDSX,1e300,-1e300\n\r").getFloat(2, &fValue));
    EXPECT_TRUE(std::isinf(fValue) && fValue < 0);
}

TEST(VtdsxDatagramTest, NumericGettersRefuseLongFields)
{
    // 255 characters are the most a numeric getter takes; one more fails and zeroes the target.
    // getField() has no such limit, as the LongFieldWhole row shows.
    const std::string k255(255, '7');
    const std::string k256(256, '7');
    const CVtdsxDatagram datagram(("$VTDSX," + k255 + "," + k256 + "\n\r").c_str());
    float fValue = 1.0f;
    int nValue = 1;
    EXPECT_FALSE(datagram.getFloat(1, &fValue));
    EXPECT_TRUE(datagram.getInt(2, &nValue));
    EXPECT_EQ(nValue, 0);
    EXPECT_TRUE(datagram.getFloat(2, &fValue));
    EXPECT_EQ(fValue, 0.0f);
}
