/*
 * Checks the colour builders: plain channels, bytes scaled to floats, and hue, saturation and
 * value converted to red, green and blue.
 */
#include "OrvidClient/ColorBuilders.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorn::Orvid::QtClient;
using Vantrel::Vorn::Orvid::Color;

namespace {

// One conversion row: hue in degrees, the other inputs from 0 to 1, then the expected channels.
struct SHsvCase {
    double dHue, dSaturation, dValue;
    float fAlpha;
    float fR, fG, fB;
};

} // namespace

TEST(ColorBuilders, makeColorCopiesTheChannels)
{
    const Color o = makeColor(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(o.R, 0.1f);
    EXPECT_EQ(o.G, 0.2f);
    EXPECT_EQ(o.B, 0.3f);
    EXPECT_EQ(o.A, 0.4f);
}

TEST(ColorBuilders, bytesAreDividedBy255WithoutClamping)
{
    const Color o = makeColorFromBytes(255, 0, 128, 255);
    EXPECT_EQ(o.R, 1.0f);
    EXPECT_EQ(o.G, 0.0f);
    EXPECT_EQ(o.B, 128.0f / 255.0f);
    EXPECT_EQ(o.A, 1.0f);
    // Out-of-range bytes go straight through the division: 510 / 255 is 2 and -255 / 255 is -1.
    EXPECT_EQ(makeColorFromBytes(510, -255, 0, 0).R, 2.0f);
    EXPECT_EQ(makeColorFromBytes(510, -255, 0, 0).G, -1.0f);
}

TEST(ColorBuilders, hsvSextants)
{
    const SHsvCase kCases[] = {
        {0, 1, 1, 1.0f, 1, 0, 0},
        {120, 1, 1, 0.5f, 0, 1, 0},
        {360, 1, 1, 1.0f, 1, 0, 0},
        {60, 1, 1, 1.0f, 1, 1, 0},
        {180, 1, 1, 1.0f, 0, 1, 1},
        {240, 1, 1, 1.0f, 0, 0, 1},
        {300, 1, 1, 1.0f, 1, 0, 1},
        {30, 1, 1, 1.0f, 1, 0.5f, 0},
        {0, 0, 0.5, 1.0f, 0.5f, 0.5f, 0.5f},
        {-60, 1, 1, 1.0f, 1, 0, 1}, // sextant -1 takes the last case: (V, P, Q), f = 0
        {0.8, 1, 1, 1.0f, 1, 0.8f / 60.0f, 0},
    };
    for (const SHsvCase &c : kCases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - kCases));
        const Color o = makeColorFromHsv(c.dHue, c.dSaturation, c.dValue, c.fAlpha);
        // The colour channels come out of arithmetic, so they get a tolerance; alpha is passed
        // through and must match exactly.
        EXPECT_NEAR(o.R, c.fR, 1e-6) << c.dHue;
        EXPECT_NEAR(o.G, c.fG, 1e-6) << c.dHue;
        EXPECT_NEAR(o.B, c.fB, 1e-6) << c.dHue;
        EXPECT_EQ(o.A, c.fAlpha);
    }
}

// A hue of 1e300 gives a sextant number far beyond any integer type, where a plain cast would be
// undefined behaviour. For NaN only the alpha is pinned down.
TEST(ColorBuilders, hsvOfAbsurdHuesStaysDefined)
{
    EXPECT_TRUE(std::isfinite(makeColorFromHsv(1e300, 1, 1, 1.0f).R));
    EXPECT_TRUE(std::isfinite(makeColorFromHsv(-1e300, 1, 1, 1.0f).R));
    EXPECT_EQ(makeColorFromHsv(std::nan(""), 1, 1, 1.0f).A, 1.0f);
}
