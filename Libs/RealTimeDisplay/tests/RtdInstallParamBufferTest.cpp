/*
 * Stores built installation datagrams into a CRtdInstallParamBuffer and reads them back through
 * the record that getInstallParam finds by model and serial. The fixture supplies a fresh tagged
 * buffer and a capturing logger, and its storeText helper combines the store with the lookup.
 * storeCopy passes on the buffer's answer about ownership: false means that the buffer took the
 * bytes, true that they stay with the caller. The tests cover replacement, key, group and version
 * lookups, number parsing under another locale, receiver states, refusals and the legacy form.
 */
#include "RealTimeDisplay/RtdInstallParamBuffer.h"
#include "RtdCapturingLogger.h"
#include "RtdDgmBuilder.h"
#include "RtdTestUtil.h"
#include "TestLocale.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace rtdtest;

namespace {

// The default model 2040 is the one the lookups ask for. The same struct feeds both buildIip and
// buildIpu, so an installation and a receiver state can name the same sounder.
SInstallNdf iip(uint8_t nSystemId, const std::string &strText, uint16_t nModel = 2040)
{
    SInstallNdf a;
    a.h.nSystemId = nSystemId;
    a.h.nModel = nModel;
    a.strText = strText;
    return a;
}

struct InstallBuffer : ::testing::Test {
    CRtdCapturingLogger oLog;
    // The logger is declared before the buffer that holds its address, so it is destroyed after
    // it; keep that order.
    CRtdInstallParamBuffer oBuf{10, "PD0_IP__BUF", &oLog, 0x10, 1};

    // The returned record belongs to the buffer. The store's own answer is dropped, so in a fresh
    // fixture a refused datagram shows up as a null pointer.
    CRtdInstallParamRecord *storeText(const std::string &strText)
    {
        storeCopy(oBuf, buildIip(iip(1, strText)));
        return oBuf.getInstallParam(2040, 1);
    }
};

} // namespace

TEST_F(InstallBuffer, SameSounderReplacesItsRecordAndTheRecordOwnsTheBytes)
{
    EXPECT_FALSE(storeCopy(oBuf, buildIip(iip(1, "FX1=1,"))));
    EXPECT_FALSE(storeCopy(oBuf, buildIip(iip(1, "FX1=2,"))));
    // Both datagrams carry model 2040 and system id 1, so the second takes the first one's place:
    // one record, but two counted stores.
    EXPECT_EQ(oBuf.getCount(), 1u);
    EXPECT_EQ(oBuf.getStoreCount(), 2u);
    unsigned n = 0;
    ASSERT_NE(oBuf.getInstallParam(2040, 1), nullptr);
    EXPECT_TRUE(oBuf.getInstallParam(2040, 1)->getIntParam("FX1", &n));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(oBuf.getInstallParam(2040, 2), nullptr);
}

TEST_F(InstallBuffer, EleventhSounderReplacesTheOldest)
{
    // Ten records fit. The eleventh store pushes out system id 1, so the count stays at 10 and id
    // 11 is the newest.
    for (uint8_t i = 1; i <= 11; ++i)
        storeCopy(oBuf, buildIip(iip(i, "FX1=1,")));
    EXPECT_EQ(oBuf.getCount(), 10u);
    EXPECT_EQ(oBuf.getInstallParam(2040, 1), nullptr);
    EXPECT_NE(oBuf.getInstallParam(2040, 11), nullptr);
    EXPECT_EQ(oBuf.getNewest()->getSerial(), 11);
}

TEST_F(InstallBuffer, KeyLookups)
{
    CRtdInstallParamRecord *r
        = storeText("XFX1=7,FX2=-3,OFF=2.25,MXXV:1.2.3,POS1_1:X=0.1;Y=2.5;Z=0.3,BAD:K=x;");
    ASSERT_NE(r, nullptr);
    struct SCase {
        const char *szKey;
        bool bFound;
        // A negative number comes back wrapped: -3 reads as 4294967293 where unsigned has 32 bits.
        unsigned nValue;
    } const aCases[] = {
        {"FX1", true, 7}, // first occurrence, even inside a longer key
        {"FX2", true, unsigned(-3)},
        {"NOPE", false, 0},
    };
    for (const SCase &c : aCases) {
        // Starting from 99 shows that a failed lookup writes 0 instead of leaving the caller's
        // variable alone.
        unsigned n = 99;
        EXPECT_EQ(r->getIntParam(c.szKey, &n), c.bFound) << c.szKey;
        EXPECT_EQ(n, c.nValue) << c.szKey;
    }
    float f = 9;
    EXPECT_TRUE(r->getFloatParam("OFF", &f));
    EXPECT_FLOAT_EQ(f, 2.25f);
    // The first argument selects the group and the second the item in it. A later item is named
    // with the separator before it, as in ;Y, while the first item of a group, such as K below, is
    // named bare.
    EXPECT_TRUE(r->getGroupFloatParam("POS1_1:", ";Y", &f));
    EXPECT_FLOAT_EQ(f, 2.5f);
    // f still holds 2.5 here, so the 0 proves that an unknown group clears the result.
    EXPECT_FALSE(r->getGroupFloatParam("POS9_9:", ";Y", &f));
    EXPECT_EQ(f, 0.0f);
    // A missing key only returns false, but a key whose value is not a number throws.
    EXPECT_THROW(r->getGroupFloatParam("BAD:", "K", &f), std::invalid_argument);
    // The version runs from behind MXXV: to the next comma, dots included.
    EXPECT_EQ(r->getVersionText(), "1.2.3");
}

TEST_F(InstallBuffer, NumbersReadTheSameUnderACommaDecimalLocale)
{
    // The locale holds as long as this object lives. A reader that follows it, as strtof does,
    // would stop at the point and take 1.75 for 1.
    vdsxtest::CScopedNumericLocale oLocale;
    if (!oLocale.active())
        GTEST_SKIP() << vdsxtest::kCommaDecimalLocale << " is not installed";
    CRtdInstallParamRecord *r = storeText(
        "OFF=1.75,NEG=-0.125,EXP=1.5e2,FX1=3,POS1_1:X=0.1;Y=2.5;Z=-3.25,BIG:K=1e99;BAD:K=,5;");
    ASSERT_NE(r, nullptr);
    struct SCase {
        const char *szName;
        const char *szGroup; // null: a plain key
        const char *szKey;
        float fValue;
    } const aCases[] = {
        {"plain key", nullptr, "OFF", 1.75f},
        {"negative", nullptr, "NEG", -0.125f},
        {"exponent", nullptr, "EXP", 150.0f},
        {"group, middle item", "POS1_1:", ";Y", 2.5f},
        {"group, last item", "POS1_1:", ";Z", -3.25f},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        float f = 9;
        EXPECT_TRUE(c.szGroup ? r->getGroupFloatParam(c.szGroup, c.szKey, &f)
                              : r->getFloatParam(c.szKey, &f));
        EXPECT_FLOAT_EQ(f, c.fValue);
    }
    unsigned n = 0;
    EXPECT_TRUE(r->getIntParam("FX1", &n));
    EXPECT_EQ(n, 3u);
    float f = 0;
    // 1e99 is well formed but far above the largest float, about 3.4e38, so it is told apart from
    // text that is no number.
    EXPECT_THROW(r->getGroupFloatParam("BIG:", "K", &f), std::out_of_range);
    EXPECT_THROW(r->getGroupFloatParam("BAD:", "K", &f), std::invalid_argument)
        << "a comma is no decimal separator here";
}

TEST_F(InstallBuffer, EqualsSignAsTheLastCharacterGivesNoValue)
{
    // The text runs up to the terminator that replaces the datagram's last byte.
    Bytes d = buildIip(iip(1, "FX1=5,LAST="));
    // The text has 11 characters, so the datagram is cut to 12 bytes from kNdfTextStart on, which
    // puts the last equals sign directly before the terminator.
    d.resize(CRtdInstallParamRecord::kNdfTextStart + std::string("FX1=5,LAST=").size() + 1);
    storeCopy(oBuf, d);
    CRtdInstallParamRecord *r = oBuf.getInstallParam(2040, 1);
    ASSERT_NE(r, nullptr);
    unsigned n = 9;
    EXPECT_FALSE(r->getIntParam("LAST", &n));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(r->getIntParam("FX1", &n));
}

TEST_F(InstallBuffer, VersionTextRunsToTheEndWithoutComma)
{
    EXPECT_EQ(storeText("FX1=1,MXXV:4.5")->getVersionText(), "4.5");
    // This store replaces the record of the line before, so no version is left over from it.
    EXPECT_EQ(storeText("FX1=1")->getVersionText(), "");
}

TEST_F(InstallBuffer, ReceiverStateCountsWithoutTouchingTheInstallation)
{
    storeCopy(oBuf, buildIip(iip(1, "FX1=3,")));
    // The rows run in order against one record and expect 1, 2, 1 and 0, so each state has to set
    // the count anew rather than add to it. ON and SIMULATOR count as active, OFF does not.
    struct SCase {
        const char *szText;
        unsigned nActive;
    } const aCases[] = {
        {"RX1:Q=ON,RX2:Q=OFF,", 1},
        {"RX1:Q=SIMULATOR,RX2:Q=ON,", 2},
        {"RX1:Q=ON,", 1},
        {"RX1:Q=OFF,RX2:Q=OFF,", 0},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szText);
        EXPECT_TRUE(storeCopy(oBuf, buildIpu(iip(1, c.szText)))) << "the caller keeps the bytes";
        CRtdInstallParamRecord *r = oBuf.getInstallParam(2040, 1);
        ASSERT_NE(r, nullptr) << c.szText;
        EXPECT_EQ(r->getActiveReceivers(), c.nActive) << c.szText;
        unsigned n = 0;
        EXPECT_TRUE(r->getIntParam("FX1", &n)) << "the installation text stays";
        EXPECT_EQ(n, 3u);
    }
    EXPECT_EQ(oBuf.getCount(), 1u);
    // A receiver state of an unknown sounder adds no empty record.
    storeCopy(oBuf, buildIpu(iip(5, "RX1:Q=ON,")));
    EXPECT_EQ(oBuf.getCount(), 1u);
    storeCopy(oBuf, buildIip(iip(1, "FX1=4,")));
    EXPECT_EQ(oBuf.getInstallParam(2040, 1)->getActiveReceivers(), 0u);
}

TEST_F(InstallBuffer, TooShortForTextIsBadFormat)
{
    Bytes d = buildIip(iip(1, ""));
    d.resize(CRtdInstallParamRecord::kNdfTextStart);
    EXPECT_TRUE(storeCopy(oBuf, d));
    EXPECT_EQ(oBuf.getCount(), 0u);
    EXPECT_EQ(oLog.text(), refusalText("PD0_IP__BUF", kBadFormat));
    // One byte more is enough: it is the place of the terminator, and the text is then empty.
    d.resize(CRtdInstallParamRecord::kNdfTextStart + 1);
    EXPECT_FALSE(storeCopy(oBuf, d));
    EXPECT_EQ(oBuf.getCount(), 1u);
}

TEST(InstallBufferLegacy, LegacyRecordTerminatesTheTextOverTheChecksum)
{
    CRtdInstallParamBuffer b(10, "PD0_IP__BUF", nullptr, 0x10, 0);
    SInstallLegacy a;
    a.h.nSerial = 55;
    a.nSerial2 = 56;
    a.strText = "FX1=1,FX2=1,";
    const Bytes d = buildInstallLegacy(a);
    EXPECT_FALSE(storeCopy(b, d));
    CRtdInstallParamRecord *r = b.getInstallParam(a.h.nModel, 55);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getSerial2(), 56);
    // d is the untouched original, since the buffer got a copy. Only the last byte turns to 0; the
    // one before it must still match.
    EXPECT_EQ(r->getDatagram()[d.size() - 1], 0);
    EXPECT_EQ(r->getDatagram()[d.size() - 2], d[d.size() - 2]);
    unsigned n = 0;
    EXPECT_TRUE(r->getIntParam("FX2", &n));
    EXPECT_EQ(n, 1u);
    b.clear();
    EXPECT_EQ(b.getCount(), 0u);
    EXPECT_FALSE(b.isDirty(0));
}

TEST(InstallBufferLegacy, TaggedBufferKeepsNoLegacyInstallation)
{
    // With room for a single record, a legacy datagram that got in would push the tagged one out.
    CRtdInstallParamBuffer b(1, "PD0_IP__BUF", nullptr, 0x10, 1);
    storeCopy(b, buildIip(iip(1, "FX1=1,")));
    EXPECT_TRUE(storeCopy(b, buildInstallLegacy({SLegacyHeader{0x49}, 0, "FX1=2,"})));
    ASSERT_NE(b.getInstallParam(2040, 1), nullptr) << "the tagged sounder's record stays";
}
