/*
 * Checks how CGclAutoRange::adjust turns an axis range and a data extent into a new axis range.
 * Each case passes the axis ends by reference, then compares the return value and the two ends.
 * The object carries state between calls (mode, hysteresis count, last range), so tests of a
 * single decision use a fresh object, while the hysteresis and fit-once tests reuse one on
 * purpose.
 */
#include "Graphics/GclAutoRange.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {
struct SRange {
    float fMin;
    float fMax;
};

// Follow mode with the defaults (fill 0.5, tolerance 0.25, limit 5) on the axis [0, 100].
TEST(GclAutoRange, FollowModeCases)
{
    struct SCase {
        const char *szName;
        int nStartCount;
        SRange oData;
        bool bChanged;
        SRange oResult;
    };
    // A rebuilt range is the data extent divided by the fill, laid around the data's centre. For
    // [90, 130] that is 40 / 0.5 = 80 around 110, so [70, 150]; for [-30, 20] it is 100 around -5,
    // so [-55, 45].
    const SCase aCases[] = {
        {"in band, centre inside", 0, {10, 60}, false, {0, 100}},
        {"new range rebuilds at once", 5, {10, 20}, true, {5, 25}},
        {"data above the maximum recentres", 0, {90, 130}, true, {70, 150}},
        {"data below the minimum recentres", 0, {-30, 20}, true, {-55, 45}},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CGclAutoRange oRange;
        // A start count of 5 already stands at the limit, so the narrow extent [10, 20] moves the
        // axis on the first call.
        oRange.m_nHysteresisCount = c.nStartCount;
        float fMin = 0, fMax = 100;
        EXPECT_EQ(c.bChanged, oRange.adjust(fMin, fMax, c.oData.fMin, c.oData.fMax));
        EXPECT_FLOAT_EQ(c.oResult.fMin, fMin);
        EXPECT_FLOAT_EQ(c.oResult.fMax, fMax);
    }
}

// After an in-band call, a narrow extent moves the axis only on the fifth call in a row.
TEST(GclAutoRange, HysteresisWaitsForTheLimit)
{
    CGclAutoRange oRange;
    float fMin = 0, fMax = 100;
    // The extent 50 fills exactly half of the axis, so this call leaves the axis alone.
    EXPECT_FALSE(oRange.adjust(fMin, fMax, 10, 60));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(oRange.adjust(fMin, fMax, 10, 20));
        EXPECT_FLOAT_EQ(0.0f, fMin);
        EXPECT_FLOAT_EQ(100.0f, fMax);
    }
    // The extent 10 at fill 0.5 needs a span of 20 around 15, hence [5, 25]. The count must return
    // to 0, or the next narrow extent would not get its full wait.
    EXPECT_TRUE(oRange.adjust(fMin, fMax, 10, 20));
    EXPECT_FLOAT_EQ(5.0f, fMin);
    EXPECT_FLOAT_EQ(25.0f, fMax);
    EXPECT_EQ(0, oRange.m_nHysteresisCount);
    EXPECT_FLOAT_EQ(5.0f, oRange.m_fLastMin);
    EXPECT_FLOAT_EQ(25.0f, oRange.m_fLastMax);
}

TEST(GclAutoRange, ModesOtherThanFollow)
{
    CGclAutoRange oFixed;
    oFixed.m_nMode = CGclAutoRange::kFixed;
    float fMin = 0, fMax = 100;
    // The fixed range comes back although the data lies wholly outside it.
    EXPECT_TRUE(oFixed.adjust(fMin, fMax, 1000, 2000));
    EXPECT_FLOAT_EQ(-5.0f, fMin);
    EXPECT_FLOAT_EQ(5.0f, fMax);

    CGclAutoRange oOnce;
    oOnce.m_nMode = CGclAutoRange::kFitOnce;
    fMin = 0, fMax = 100;
    // 20 / 0.5 = 40 around the centre 50 gives [30, 70]. The fit then switches the mode to hold,
    // so the next call no longer looks at the data.
    EXPECT_TRUE(oOnce.adjust(fMin, fMax, 40, 60));
    EXPECT_FLOAT_EQ(30.0f, fMin);
    EXPECT_FLOAT_EQ(70.0f, fMax);
    EXPECT_EQ(CGclAutoRange::kHold, oOnce.m_nMode);
    // Held: the last range comes back whatever the data.
    fMin = 0, fMax = 1;
    EXPECT_TRUE(oOnce.adjust(fMin, fMax, 500, 900));
    EXPECT_FLOAT_EQ(30.0f, fMin);
    EXPECT_FLOAT_EQ(70.0f, fMax);

    CGclAutoRange oInvalid;
    oInvalid.m_nMode = 17;
    fMin = 3, fMax = 4;
    // An unknown mode is no refusal: the call returns true and sets [0, 10] in place of both the
    // axis and the data.
    EXPECT_TRUE(oInvalid.adjust(fMin, fMax, 1, 2));
    EXPECT_FLOAT_EQ(0.0f, fMin);
    EXPECT_FLOAT_EQ(10.0f, fMax);
}

TEST(GclAutoRange, RoundToSteps)
{
    // Data [12.5, 31.5] on a far axis: rebuilt and recentred to [3, 41], then rounded with
    // fill 0.5 (5 steps): ceil(38) = 40, round(40 / 4) = 10 -> [0, 50].
    CGclAutoRange oRange;
    oRange.m_bRoundToSteps = true;
    float fMin = 100, fMax = 200;
    EXPECT_TRUE(oRange.adjust(fMin, fMax, 12.5f, 31.5f));
    EXPECT_FLOAT_EQ(0.0f, fMin);
    EXPECT_FLOAT_EQ(50.0f, fMax);

    // With true the result does not fall below the input here: 0.149 gives 0.2, although 0.1 is
    // nearer.
    EXPECT_DOUBLE_EQ(40.0, CGclAutoRange::roundNumber(38.0, true));
    EXPECT_DOUBLE_EQ(10.0, CGclAutoRange::roundNumber(10.0, false));
    EXPECT_DOUBLE_EQ(0.2, CGclAutoRange::roundNumber(0.149, true));
    EXPECT_DOUBLE_EQ(1000.0, CGclAutoRange::roundNumber(951.0, false));
}

TEST(GclAutoRange, StepCountsAndCodes)
{
    // The index is the fill code given to setFill. The step count does not simply follow the fill:
    // it drops from 21 to 3 at 0.33, then rises again to 11 at 0.1.
    const float afFill[] = {1.0f, 0.9f, 0.75f, 0.67f, 0.5f, 0.33f, 0.25f, 0.1f};
    const int anSteps[] = {21, 11, 9, 7, 5, 3, 5, 11};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        CGclAutoRange oRange;
        oRange.setFill(i);
        EXPECT_FLOAT_EQ(afFill[i], oRange.m_fFill);
        EXPECT_EQ(anSteps[i], CGclAutoRange::stepCount(oRange.m_fFill));
    }
    CGclAutoRange oRange;
    // Code 8 is one past the table: the code is stored as given, while the fill becomes 0.5.
    oRange.setFill(8);
    EXPECT_EQ(8, oRange.m_nFillCode);
    EXPECT_FLOAT_EQ(0.5f, oRange.m_fFill);
    oRange.setTolerance(3);
    EXPECT_FLOAT_EQ(0.0f, oRange.m_fTolerance);
    // The code is stored here too, with a tolerance of 0.
    oRange.setTolerance(-1);
    EXPECT_EQ(-1, oRange.m_nToleranceCode);
    EXPECT_FLOAT_EQ(0.0f, oRange.m_fTolerance);
}

// Empty, reversed and non-finite extents or ranges change nothing in any mode.
TEST(GclAutoRange, BadInputChangesNothing)
{
    const float fInf = std::numeric_limits<float>::infinity();
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct SCase {
        const char *szName;
        SRange oAxis;
        SRange oData;
    };
    const SCase aCases[] = {
        {"empty extent", {0, 100}, {20, 20}},
        {"reversed extent", {0, 100}, {30, 20}},
        {"empty axis", {5, 5}, {1, 2}},
        {"NaN data", {0, 100}, {fNaN, 20}},
        {"infinite data", {0, 100}, {-fInf, fInf}},
        {"infinite maximum", {0, 100}, {1, fInf}},
        {"NaN axis", {fNaN, 100}, {1, 2}},
        {"infinite axis", {0, fInf}, {1, 2}},
    };
    for (int nMode = 0; nMode < 4; ++nMode) {
        for (const SCase &c : aCases) {
            SCOPED_TRACE(testing::Message() << c.szName << ", mode " << nMode);
            CGclAutoRange oRange;
            oRange.m_nMode = nMode;
            // Rounding is switched on so that a refused call is also shown not to round the axis.
            oRange.m_bRoundToSteps = true;
            float fMin = c.oAxis.fMin, fMax = c.oAxis.fMax;
            EXPECT_FALSE(oRange.adjust(fMin, fMax, c.oData.fMin, c.oData.fMax));
            // Bytes are compared because a NaN axis end is unequal even to itself.
            EXPECT_EQ(0, std::memcmp(&fMin, &c.oAxis.fMin, sizeof fMin));
            EXPECT_EQ(0, std::memcmp(&fMax, &c.oAxis.fMax, sizeof fMax));
            // A refused extent must not use up a fit-once mode, which a successful call turns into
            // hold.
            EXPECT_EQ(nMode, oRange.m_nMode);
            EXPECT_FLOAT_EQ(10.0f, oRange.m_fLastMax);
        }
    }
    // A data extent whose half-span overflows a float is refused the same way.
    CGclAutoRange oRange;
    float fMin = 0, fMax = 100;
    // Both ends fit a float, whose largest value is about 3.4e38, but their difference of 6e38
    // does not.
    EXPECT_FALSE(oRange.adjust(fMin, fMax, -3e38f, 3e38f));
    EXPECT_FLOAT_EQ(100.0f, fMax);
}
} // namespace
