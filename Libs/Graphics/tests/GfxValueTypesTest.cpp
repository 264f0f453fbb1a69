/*
 * Checks the small value types that viewers and viewports hand around, such as packed colours,
 * growing arrays and regions, and then the once-per-process library set-up. The value tests work
 * on local objects and share no state, so their order does not matter. The last test reads global
 * state instead: it expects that no earlier call in the same process asked for a default font.
 */
#include "Graphics/GclCoords.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxSbArray.h"
#include "Graphics/GfxSbCameraSettings.h"
#include "Graphics/GfxSbColor.h"
#include "Graphics/GfxSbColorMap.h"
#include "Graphics/GfxSbFont.h"
#include "Graphics/GfxSbRegion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

// Red sits in the top byte and opacity in the lowest, so transparency is 1 - low / 255. For
// 0x11223344 red is 17 / 255 = 0.067 and transparency 1 - 68 / 255 = 0.733.
TEST(GfxSbColor, PackedValuesCarryTheTransparency)
{
    struct SCase {
        const char *szName;
        unsigned int nPacked;
        float r, g, b, fTransparency;
    };
    const SCase aCases[] = {
        {"mixed bytes", 0x11223344u, 0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f,
         1.0f - 0x44 / 255.0f},
        {"opaque red", 0xFF0000FFu, 1, 0, 0, 0},
        {"clear white", 0xFFFFFF00u, 1, 1, 1, 1},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CGfxSbColor oColor(c.nPacked);
        EXPECT_NEAR(c.r, oColor.getRed(), 1e-6f);
        EXPECT_NEAR(c.g, oColor.getGreen(), 1e-6f);
        EXPECT_NEAR(c.b, oColor.getBlue(), 1e-6f);
        EXPECT_NEAR(c.fTransparency, oColor.getTransparency(), 1e-6f);
        unsigned int nBack = 0;
        oColor.getPackedValue(nBack);
        // The comparison is exact: every float channel has to round back to the byte it came from.
        EXPECT_EQ(c.nPacked, nBack);
        CGfxSbColor oCopy(oColor);
        CGfxSbColor oAssigned;
        oAssigned = oColor;
        // Transparency is compared beside a colour channel because a copy that carried over only
        // red, green and blue would lose it.
        for (const CGfxSbColor *p : {&oCopy, &oAssigned}) {
            EXPECT_EQ(oColor.getRed(), p->getRed());
            EXPECT_EQ(oColor.getTransparency(), p->getTransparency());
        }
    }
    CGfxSbColor oBlack;
    EXPECT_EQ(0.0f, oBlack.getRed());
    EXPECT_EQ(0.0f, oBlack.getTransparency());
    oBlack.setHSV(0.0f, 1.0f, 1.0f);
    EXPECT_NEAR(1.0f, oBlack.getRed(), 1e-6f);
    float h, s, v;
    oBlack.getHSV(h, s, v);
    EXPECT_NEAR(1.0f, s, 1e-6f);
}

TEST(GfxSbColorMapRange, TakesItsColourFromThePackedBytes)
{
    CGfxSbColorMapRange oRange(1, 2, 0x80FF00EEu, 3, true);
    EXPECT_NEAR(0x80 / 255.0f, oRange.m_fRed, 1e-6f);
    EXPECT_EQ(1.0f, oRange.m_fGreen);
    EXPECT_EQ(0.0f, oRange.m_fBlue);
    EXPECT_FALSE(oRange.m_bEnabled);
    EXPECT_TRUE(oRange.m_sName.empty());
    // Starts opaque and stays so: the range's low byte 0xEE, which read as opacity would give a
    // transparency of 0.067, does not reach the colour.
    CGfxSbColor oColor(0x000000FFu);
    oRange.getColor(oColor);
    EXPECT_NEAR(0x80 / 255.0f, oColor.getRed(), 1e-6f);
    EXPECT_EQ(0.0f, oColor.getTransparency());
}

TEST(GfxSbArray, ReadingCountsAndPastTheCapacityGivesTheDefault)
{
    // Indexing raises the count to index + 1, even for a plain read, as long as the index is below
    // the capacity. Index 2 of 4 gives a count of 3, while index 9 changes nothing.
    CGfxSbArray<uint16_t> oArray;
    EXPECT_EQ(4u, oArray.getCapacity());
    EXPECT_EQ(0u, oArray.getCount());
    (void)oArray[2];
    EXPECT_EQ(3u, oArray.getCount());
    oArray[9] = 77;
    EXPECT_EQ(3u, oArray.getCount());
    EXPECT_EQ(0, oArray[9]) << "writes past the capacity are lost";

    oArray[0] = 5;
    // False means success here. Asking for 0 still grows the array from 4 to 8, while asking for
    // 3, less than it has, leaves it at 8.
    EXPECT_FALSE(oArray.reserve(0));
    EXPECT_EQ(8u, oArray.getCapacity());
    EXPECT_EQ(5, oArray[0]) << "growing keeps the counted elements";
    EXPECT_FALSE(oArray.reserve(3));
    EXPECT_EQ(8u, oArray.getCapacity());
    oArray[7] = 1;
    EXPECT_EQ(8u, oArray.getCount());
    oArray.setCount(0);
    EXPECT_EQ(0u, oArray.getCount());

    CGfxSbArray<SGfxSbPoint3f> oSized(10);
    EXPECT_EQ(10u, oSized.getCapacity());
    EXPECT_EQ(0u, oSized.getCount());
}

TEST(GclCoordsS2F, RangesScanOnlyTheCountedPoints)
{
    CGclCoordsS2F oCoords(8);
    float fMin = -7.0f;
    float fMax = 7.0f;
    // With no counted points both outputs keep the values they came in with.
    oCoords.getXRange(fMin, fMax);
    EXPECT_EQ(-7.0f, fMin);
    EXPECT_EQ(7.0f, fMax);
    oCoords[0] = {3.0f, -1.0f};
    oCoords[1] = {-2.0f, 4.0f};
    // The old -7 and 7 lie outside the result, so a range replaces the outputs and does not widen
    // them.
    oCoords.getXRange(fMin, fMax);
    EXPECT_EQ(-2.0f, fMin);
    EXPECT_EQ(3.0f, fMax);
    oCoords.getYRange(fMin, fMax);
    EXPECT_EQ(-1.0f, fMin);
    EXPECT_EQ(4.0f, fMax);
    EXPECT_EQ(2u, oCoords.getCount());
}

TEST(GfxSbRegion, WidthHeightAndEquality)
{
    // The corners are given in falling order, and the sizes still come out as 10 - 4 = 6 and 20 -
    // 5 = 15, where a plain unsigned subtraction of the first from the second would wrap.
    CGfxSbPixelRegion oPixels(10, 20, 4, 5);
    EXPECT_EQ(6u, oPixels.getWidth());
    EXPECT_EQ(15u, oPixels.getHeight());
    CGfxSbNormRegion oNorm(0.1f, 0.2f, 0.5f, 0.9f);
    EXPECT_NEAR(0.4f, oNorm.getWidth(), 1e-6f);
    // The lower edge stays and the upper one moves: 0.2 + 0.3 = 0.5.
    oNorm.setHeight(0.3f);
    EXPECT_NEAR(0.5f, oNorm.m_y1, 1e-6f);
    CGfxSbNormRegion oOther;
    EXPECT_TRUE(oOther != oNorm);
    oOther.assign(oNorm);
    EXPECT_TRUE(oOther == oNorm);
    CGfxSbCameraSettings oCamera;
    EXPECT_EQ(5.5f, oCamera.m_fFocalDistance);
    EXPECT_EQ(1.0f, oCamera.m_fPosition[2]);
}

// The set-up runs once per process, so the first call decides about the default font.
TEST(GfxLibrary, FirstSetUpDecidesAboutTheDefaultFont)
{
    EXPECT_EQ(12, getDefaultFontSize());
    initGfxLibrary(false);
    EXPECT_EQ(nullptr, getDefaultFont());
    initGfxLibrary(true);
    EXPECT_EQ(nullptr, getDefaultFont());
    EXPECT_EQ(12, getDefaultFontSize());

    int nCount = 0;
    const SGfxClassInit *pInits = gfxClassInits(nCount);
    // Fatal on a mismatch, since the lookups below index the table by fixed positions and by
    // nCount - 1.
    ASSERT_EQ(49, nCount);
    EXPECT_STREQ("CGfxSoFlagLine", pInits[0].szName);
    EXPECT_STREQ("CGfxShShape", pInits[15].szName);
    EXPECT_STREQ("CGfxColorHighlightRenderAction", pInits[nCount - 1].szName);

    // Coin is up: a font node can be made and sized.
    auto *poFont = new CGfxSbFont;
    // Coin nodes start with a reference count of 0 and are destroyed by the unref that brings it
    // back there, never by delete.
    poFont->ref();
    poFont->setSize(11);
    EXPECT_EQ(11, poFont->getSize());
    poFont->unref();
}
