/*
 * Checks how the hue based colour map places its entries on a value range and turns a value into a
 * colour. The hue range, direction and value range decide where the entries lie; a lookup then
 * interpolates between neighbouring entries, unless an enabled range with a colour of its own
 * holds the value. Values outside the map's range are wrapped, clamped or refused according to the
 * below and above modes. Lookups return true on failure, so a good lookup is asserted with
 * ASSERT_FALSE. Most of the tests are tables of cases run in a loop, with SCOPED_TRACE naming the
 * case that failed.
 */
#include "Graphics/GfxSbColor.h"
#include "Graphics/GfxSbHSVColorMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

struct SRgb {
    float r, g, b;
};

// The default tolerance absorbs float rounding in the interpolation; the scheme lookups pass a
// wider one.
void expectRgb(const SRgb &oExpected, float r, float g, float b, float fTol = 1e-4f)
{
    EXPECT_NEAR(oExpected.r, r, fTol);
    EXPECT_NEAR(oExpected.g, g, fTol);
    EXPECT_NEAR(oExpected.b, b, fTol);
}

} // namespace

TEST(GfxHSVColorMap, FreshMapHasEightEntriesOnTheHueSteps)
{
    CGfxSbHSVColorMap oMap;
    float fMin = -1.0f;
    float fMax = -1.0f;
    oMap.getRange(fMin, fMax);
    EXPECT_EQ(0.0f, fMin);
    EXPECT_EQ(1000.0f, fMax);
    ASSERT_EQ(8, oMap.getNumEntries());
    // One entry for every 60 degrees of hue, from 0 to 420. Six steps cover the range, so entry 6
    // falls on the maximum of 1000 and entry 7 beyond it at about 1166.7, repeating the colours of
    // entries 0 and 1.
    const SRgb aColors[8] = {{1, 0, 0}, {1, 1, 0},    {0.5f, 1, 0.5f}, {0, 1, 1},
                             {0, 0, 1}, {0.5f, 0, 0}, {1, 0, 0},       {1, 1, 0}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const CGfxSbColorMapEntry &e = oMap.getEntry(i);
        EXPECT_NEAR(i * 1000.0f / 6.0f, e.m_fValue, 1e-3f);
        expectRgb(aColors[i], e.m_fRed, e.m_fGreen, e.m_fBlue);
    }
}

TEST(GfxHSVColorMap, LookupsOfAFreshMap)
{
    struct SCase {
        const char *szName;
        float fValue;
        bool bFails;
        SRgb oColor;
    };
    // 250 lies midway between entry 1 at 166.7, yellow, and entry 2 at 333.3, light green, so each
    // component is the mean of the two: (1 + 0.5) / 2 = 0.75 for red, 1 for green and (0 + 0.5) /
    // 2 = 0.25 for blue.
    const SCase aCases[] = {
        {"cyan on an entry", 500.0f, false, {0, 1, 1}},
        {"halfway between yellow and light green", 250.0f, false, {0.75f, 1, 0.25f}},
        {"min is red", 0.0f, false, {1, 0, 0}},
        {"max is red again", 1000.0f, false, {1, 0, 0}},
        {"below min clamps to red", -50.0f, false, {1, 0, 0}},
        {"above max clamps to max", 5000.0f, false, {1, 0, 0}},
    };
    CGfxSbHSVColorMap oMap;
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        float r = -1, g = -1, b = -1;
        // Both overloads are run on the same case, so the three floats and the colour object have
        // to give the same answer.
        EXPECT_EQ(c.bFails, oMap.getColor(c.fValue, r, g, b, false));
        expectRgb(c.oColor, r, g, b);
        CGfxSbColor oColor;
        EXPECT_EQ(c.bFails, oMap.getColor(c.fValue, oColor));
        expectRgb(c.oColor, oColor.getRed(), oColor.getGreen(), oColor.getBlue());
    }
}

TEST(GfxHSVColorMap, SettersOutOfTheirDomainChangeNothing)
{
    struct SCase {
        const char *szName;
        // The lambdas below capture nothing, which is what lets them convert to this plain
        // function pointer.
        void (*pfApply)(CGfxSbHSVColorMap &);
    };
    const SCase aCases[] = {
        {"empty range", [](CGfxSbHSVColorMap &m) { m.setRange(5, 5); }},
        {"inverted range", [](CGfxSbHSVColorMap &m) { m.setRange(10, 5); }},
        {"direction 2", [](CGfxSbHSVColorMap &m) { m.setDirection(2); }},
        {"hue above 360", [](CGfxSbHSVColorMap &m) { m.setHueRange(400, 90); }},
        {"negative hue", [](CGfxSbHSVColorMap &m) { m.setStartHue(-1); }},
        {"no base colours", [](CGfxSbHSVColorMap &m) { m.setBaseColors(nullptr, 3); }},
    };
    // An untouched map is the reference, so the expected entries need not be written out again.
    const CGfxSbHSVColorMap oFresh;
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        // A new map for each case, so that a setter which did change something cannot affect the
        // next one.
        CGfxSbHSVColorMap oMap;
        c.pfApply(oMap);
        float fMin = 0, fMax = 0;
        oMap.getRange(fMin, fMax);
        EXPECT_EQ(0.0f, fMin);
        EXPECT_EQ(1000.0f, fMax);
        EXPECT_EQ(1, oMap.getDirection());
        EXPECT_EQ(0.0f, oMap.getStartHue());
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(oFresh.getEntry(i).m_fValue, oMap.getEntry(i).m_fValue);
            EXPECT_EQ(oFresh.getEntry(i).m_fRed, oMap.getEntry(i).m_fRed);
        }
    }
}

TEST(GfxHSVColorMap, HueSettersKeep360AsZeroAndPlaceTheHuesOnTheRange)
{
    CGfxSbHSVColorMap oMap;
    // 360 and 0 are the same hue, and the map stores it as 0.
    oMap.setHueRange(360, 90);
    EXPECT_EQ(0.0f, oMap.getStartHue());
    EXPECT_EQ(90.0f, oMap.getStopHue());

    // Start hue 120 on min, end hue 240 on max: 120 degrees span 0..2.
    oMap.setHueRange(120, 240);
    oMap.setRange(0, 2);
    float r, g, b;
    // Each 60 degrees covers one unit here: hue 120 is at 0, 180 at 1 and 240 at 2. The ends
    // therefore fall on entries and show the light green and blue of those hues without mixing.
    ASSERT_FALSE(oMap.getColor(0.0f, r, g, b, false));
    expectRgb({0.5f, 1, 0.5f}, r, g, b);
    ASSERT_FALSE(oMap.getColor(2.0f, r, g, b, false));
    expectRgb({0, 0, 1}, r, g, b);

    // Walking down from 270 to 310: entry 0 sits on 300 with its sector's base colour.
    CGfxSbHSVColorMap oDown;
    oDown.setHueRange(270, 310);
    oDown.setDirection(0);
    oDown.setRange(-60, 10);
    // Down from 270 through 0 to 310 is 270 + 50 = 320 degrees, spread over 70 units. Hue 300
    // comes 30 degrees before the start, so its entry lies below the minimum, at -60 - 6.5625 =
    // -66.5625. Entry 1 is the next step down, hue 240, which is blue.
    EXPECT_NEAR(-60.0f - 30.0f / 320.0f * 70.0f, oDown.getEntry(0).m_fValue, 1e-3f);
    expectRgb({0.5f, 0, 0}, oDown.getEntry(0).m_fRed, oDown.getEntry(0).m_fGreen,
              oDown.getEntry(0).m_fBlue);
    expectRgb({0, 0, 1}, oDown.getEntry(1).m_fRed, oDown.getEntry(1).m_fGreen,
              oDown.getEntry(1).m_fBlue);
}

TEST(GfxHSVColorMap, ReverseSwapsTheHuesAndTheDirection)
{
    CGfxSbHSVColorMap oMap;
    oMap.setHueRange(120, 240);
    oMap.reverse();
    // Swapping the hues alone would take the other way round the colour circle; changing the
    // direction from 1 to 0 as well keeps the same hues and walks them backwards.
    EXPECT_EQ(240.0f, oMap.getStartHue());
    EXPECT_EQ(120.0f, oMap.getStopHue());
    EXPECT_EQ(0, oMap.getDirection());
}

TEST(GfxHSVColorMap, RangeModesWrapClampOrFail)
{
    struct SCase {
        const char *szName;
        int nBelow, nAbove;
        float fValue;
        bool bFails;
        float fSameAs; // the value whose colour it must have
    };
    // Mode 1 wraps by whole spans, -30 + 100 = 70 and 130 - 100 = 30; mode 0 clamps to the nearer
    // end, and the other modes tried here refuse the value. The modes matter only outside the
    // range, as the last case shows.
    const SCase aCases[] = {
        {"below wraps", 1, 0, -30.0f, false, 70.0f},
        {"above wraps", 0, 1, 130.0f, false, 30.0f},
        {"twice the span wraps to min", 0, 1, 200.0f, false, 0.0f},
        {"below clamps", 0, 0, -30.0f, false, 0.0f},
        {"above clamps", 0, 0, 130.0f, false, 100.0f},
        {"below mode 2 fails", 2, 0, -0.5f, true, 0.0f},
        {"above mode 7 fails", 0, 7, 100.5f, true, 0.0f},
        {"mode 2 inside the range", 2, 2, 40.0f, false, 40.0f},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CGfxSbHSVColorMap oMap;
        oMap.setRange(0, 100);
        oMap.setBelowRangeMode(c.nBelow);
        oMap.setAboveRangeMode(c.nAbove);
        // No colour component is negative, so -1 shows whether the lookup wrote anything.
        float r = -1, g = -1, b = -1;
        EXPECT_EQ(c.bFails, oMap.getColor(c.fValue, r, g, b, false));
        if (c.bFails) {
            EXPECT_EQ(-1.0f, r) << "a refused value writes nothing";
            // fSameAs has no meaning for a refused value, so the comparison is skipped.
            continue;
        }
        float er, eg, eb;
        ASSERT_FALSE(oMap.getColor(c.fSameAs, er, eg, eb, false));
        expectRgb({er, eg, eb}, r, g, b);
    }
}

// A map whose range has no span (the base map stores any range) has nothing to wrap into:
// wrapping clamps instead of dividing by zero.
TEST(GfxHSVColorMap, WrapOnAnEmptySpanClamps)
{
    struct SEmptySpanMap : CGfxSbHSVColorMap {
        // The hue map's own setRange refuses an empty range, so the base version is called by its
        // qualified name to get the minimum and maximum both to 50.
        void collapse() { CGfxSbColorMap::setRange(50, 50); }
    };
    SEmptySpanMap oMap;
    oMap.collapse();
    oMap.setBelowRangeMode(1);
    oMap.setAboveRangeMode(1);
    for (float fValue : {-10.0f, 500.0f}) {
        SCOPED_TRACE(fValue);
        float r = -1, g = -1, b = -1;
        oMap.getColor(fValue, r, g, b, false);
        // Seeded differently from r, g and b, so that two lookups that both wrote nothing would
        // not compare as equal.
        float er = -2, eg = -2, eb = -2;
        oMap.getColor(50.0f, er, eg, eb, false);
        EXPECT_FALSE(std::isnan(r) || std::isnan(g) || std::isnan(b));
        expectRgb({er, eg, eb}, r, g, b);
        ASSERT_FALSE(oMap.getColor(fValue, r, g, b, true));
        EXPECT_FALSE(std::isnan(r) || std::isnan(g) || std::isnan(b));
        // Scheme 2 is the grey ramp, whose shade depends on where the value lies within the range;
        // without a span it must still come out as a number.
        ASSERT_FALSE(oMap.lookupColor(fValue, r, g, b, 2));
        EXPECT_FALSE(std::isnan(r));
    }
}

TEST(GfxHSVColorMap, OpenAndClosedRangesOverrideTheTable)
{
    struct SCase {
        const char *szName;
        bool bClosed, bEnabled, bUseRanges;
        float fValue;
        bool bCaught;
    };
    const SCase aCases[] = {
        {"open range misses its end", false, true, true, 10.0f, false},
        {"closed range holds its end", true, true, true, 10.0f, true},
        {"closed range holds its top", true, true, true, 20.0f, true},
        {"open range holds its inside", false, true, true, 15.0f, true},
        {"disabled range", true, false, true, 15.0f, false},
        {"ranges switched off", true, true, false, 15.0f, false},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CGfxSbHSVColorMap oMap;
        // The packed colour holds red in the top byte, then green, then blue: 0x33, 0x66 and 0x99
        // are 0.2, 0.4 and 0.6.
        CGfxSbColorMapRange oRange(10, 20, 0x336699FFu, 7, c.bClosed);
        oRange.m_bEnabled = c.bEnabled;
        oMap.addRange(oRange);
        oMap.setUseRanges(c.bUseRanges);
        float r, g, b;
        // A value that no range holds still succeeds, with the colour from the table.
        ASSERT_FALSE(oMap.getColor(c.fValue, r, g, b, false));
        // The colour tells who answered: between 10 and 20 the table is almost pure red, with red
        // at 1, so it cannot be mistaken for the range's red of 0.2.
        const bool bCaught = std::fabs(r - 0x33 / 255.0f) < 1e-6f
                             && std::fabs(g - 0x66 / 255.0f) < 1e-6f
                             && std::fabs(b - 0x99 / 255.0f) < 1e-6f;
        EXPECT_EQ(c.bCaught, bCaught);
    }
    CGfxSbHSVColorMap oMap;
    oMap.addRange(CGfxSbColorMapRange(0, 1, 0, 0, true));
    EXPECT_NE(nullptr, oMap.getRangeAt(0));
    // An index outside the list gives null, at both ends.
    EXPECT_EQ(nullptr, oMap.getRangeAt(1));
    EXPECT_EQ(nullptr, oMap.getRangeAt(-1));
}

TEST(GfxHSVColorMap, PackedAndSchemeLookups)
{
    CGfxSbHSVColorMap oMap;
    unsigned int nPacked = 1;
    ASSERT_FALSE(oMap.getColor(0.0f, nPacked));
    // Red and cyan in packed form: the components fill the upper three bytes and the lowest byte
    // is 0.
    EXPECT_EQ(0xFF000000u, nPacked);
    ASSERT_FALSE(oMap.getColor(500.0f, nPacked));
    EXPECT_EQ(0x00FFFF00u, nPacked);

    struct SCase {
        const char *szName;
        int nScheme;
        float fValue;
        SRgb oColor;
    };
    // Scheme 1 runs from blue at the minimum through green to red at the maximum, scheme 2 from
    // black to white, and scheme 0 gives the table colours that getColor returns.
    const SCase aCases[] = {
        {"rainbow bottom is blue", 1, 0.0f, {0, 0, 1}},
        {"rainbow middle is yellow-green", 1, 500.0f, {0, 1, 0}},
        {"rainbow top is red", 1, 1000.0f, {1, 0, 0}},
        {"grey middle", 2, 500.0f, {0.5f, 0.5f, 0.5f}},
        {"grey clamps below", 2, -5.0f, {0, 0, 0}},
        {"table", 0, 500.0f, {0, 1, 1}},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        float r, g, b;
        ASSERT_FALSE(oMap.lookupColor(c.fValue, r, g, b, c.nScheme));
        expectRgb(c.oColor, r, g, b, 1e-3f);
    }
}

TEST(GfxHSVColorMap, ValueScaleDarkensAndConcurrentLookupsAgree)
{
    CGfxSbHSVColorMap oMap;
    oMap.setValueScale(0.5f);
    float r, g, b;
    ASSERT_FALSE(oMap.getColor(500.0f, r, g, b, false));
    // The scale multiplies the colour: cyan (0, 1, 1) at 0.5 becomes (0, 0.5, 0.5).
    expectRgb({0, 0.5f, 0.5f}, r, g, b);
    oMap.setValueScale(7.0f);
    // A scale of 7 is not kept; it reads back as 1.
    EXPECT_EQ(1.0f, oMap.getValueScale());

    // The adjust step's colour belongs to each lookup: a GUI decoder and a worker looking up
    // at once each get their own answers.
    oMap.setValueScale(0.25f);
    std::vector<SRgb> oExpected;
    // The expected colours are collected on one thread first, with each value serving as its own
    // index.
    for (int i = 0; i <= 1000; ++i) {
        oMap.getColor(static_cast<float>(i), r, g, b, false);
        oExpected.push_back({r, g, b});
    }
    // Both threads read the map and oExpected through references, and nothing changes either while
    // they run. Each thread counts into its own integer, so the counters need no lock.
    auto fCheck = [&](int *pMismatches) {
        for (int n = 0; n < 20; ++n)
            for (int i = 0; i <= 1000; ++i) {
                float tr, tg, tb;
                oMap.getColor(static_cast<float>(i), tr, tg, tb, false);
                // Compared exactly, without a tolerance: the same lookup on an unchanged map must
                // give the same bits every time.
                if (tr != oExpected[i].r || tg != oExpected[i].g || tb != oExpected[i].b)
                    ++*pMismatches;
            }
    };
    int nA = 0;
    int nB = 0;
    std::thread oA(fCheck, &nA);
    std::thread oB(fCheck, &nB);
    // The counters may be read only after both joins, which also keep the captured locals alive
    // until the threads are done.
    oA.join();
    oB.join();
    EXPECT_EQ(0, nA);
    EXPECT_EQ(0, nB);
}

TEST(GfxHSVColorMap, BaseColoursReplaceTheSectorColours)
{
    CGfxSbHSVColorMap oMap;
    const float aGrey[2][3] = {{0.2f, 0.2f, 0.2f}, {0.4f, 0.4f, 0.4f}};
    // The 2 counts colours, not floats: the array is read as two consecutive triples.
    oMap.setBaseColors(&aGrey[0][0], 2);
    expectRgb({0.2f, 0.2f, 0.2f}, oMap.getEntry(0).m_fRed, oMap.getEntry(0).m_fGreen,
              oMap.getEntry(0).m_fBlue);
    expectRgb({0.4f, 0.4f, 0.4f}, oMap.getEntry(1).m_fRed, oMap.getEntry(1).m_fGreen,
              oMap.getEntry(1).m_fBlue);
    // Only the first two sectors were given a colour, so the third keeps its built-in light green.
    expectRgb({0.5f, 1, 0.5f}, oMap.getEntry(2).m_fRed, oMap.getEntry(2).m_fGreen,
              oMap.getEntry(2).m_fBlue);
}
