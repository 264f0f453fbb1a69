/*
 * Checks the base of the displays: the packed colours chosen by a scheme code and scaled by a
 * brightness, and the banner shown while a display is inactive. The display remembers its
 * brightness, and a later call can scale the current colours by the ratio of new to old, so
 * results depend on the calls before. The banner tests follow its visibility through activity
 * changes and then check where its frame and text lie in the window region.
 */
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxVwPixelOverlay.h"
#include "RealTimeDisplay/RtdDisplay.h"
#include "RealTimeDisplay/RtdInactiveOverlay.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RtdLogCapture.h"
#include "RtdSceneTestUtil.h"

#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoText2.h>

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

class RtdDisplayBase : public ::testing::Test
{
protected:
    // Runs once before the first test, because the node classes must be initialised before a
    // display builds its scene.
    static void SetUpTestSuite()
    {
        initGfxLibrary(true);
        rtdInitClasses();
    }
};

// Colours are compared as text so that a failure shows them in hexadecimal. Ten characters and the
// terminator fit in the 16 bytes.
std::string hex(std::uint32_t n)
{
    char sz[16];
    std::snprintf(sz, sizeof sz, "0x%08" PRIX32, n);
    return sz;
}

struct SColors {
    std::uint32_t f, b, m, g;
};

SColors colorsOf(const CRtdDisplay &d)
{
    SColors c{};
    d.getColors(c.f, c.b, c.m, c.g);
    return c;
}

} // namespace

TEST_F(RtdDisplayBase, SchemeRowsAndRefusedCodes)
{
    CRtdDisplay d(nullptr);
    EXPECT_EQ(1, d.getScheme());
    SColors c = colorsOf(d);
    EXPECT_EQ(hex(0xD8D8D800u), hex(c.f));
    EXPECT_EQ(hex(0xF0F0F000u), hex(c.g));
    d.setScheme(2);
    c = colorsOf(d);
    EXPECT_EQ(2, d.getScheme());
    EXPECT_EQ(hex(0x17171700u), hex(c.f));
    EXPECT_EQ(hex(0xFFFFFF00u), hex(c.b));
    EXPECT_EQ(hex(0xFFFFFF00u), hex(c.m));
    EXPECT_EQ(hex(0x7F7F7F00u), hex(c.g));
    d.setScheme(7);
    EXPECT_EQ(2, d.getScheme()) << "an unknown code changes nothing, not even the code";
    EXPECT_EQ(hex(0x17171700u), hex(d.getForeground()));
    d.setScheme(1);
    EXPECT_EQ(hex(0x00000000u), hex(d.getBackground()));
    // Setting the colours directly replaces the scheme, and the code then reads 5.
    d.setColors(0x11223300u, 0x44556600u, 0x77889900u, 0xAABBCC00u);
    EXPECT_EQ(5, d.getScheme());
    c = colorsOf(d);
    EXPECT_EQ(hex(0x11223300u), hex(c.f));
    EXPECT_EQ(hex(0x44556600u), hex(c.b));
    EXPECT_EQ(hex(0x77889900u), hex(c.m));
    EXPECT_EQ(hex(0xAABBCC00u), hex(c.g));
}

TEST_F(RtdDisplayBase, BrightnessSequences)
{
    struct SStep {
        int nType;
        float fBrightness;
        std::uint32_t nForeground;
        std::uint32_t nGrid;
    };
    struct SCase {
        const char *szName;
        int nStartSet;
        std::vector<SStep> aSteps;
    };
    // Codes 0, 3 and 4 multiply the current colours by new / stored brightness: after 0.5, a
    // brightness of 1.0 doubles them, 0x6C to 0xD8. Fractions are cut and not recovered, so 0x17 =
    // 23 becomes 11 and then 22 = 0x16.
    const SCase aCases[] = {
        {"set 1 halved and restored",
         1,
         {{3, 0.5f, 0x6C6C6C00u, 0x78787800u}, {0, 1.0f, 0xD8D8D800u, 0xF0F0F000u}}},
        {"set 2 truncates",
         2,
         {{3, 0.5f, 0x0B0B0B00u, 0x3F3F3F00u}, {0, 1.0f, 0x16161600u, 0x7E7E7E00u}}},
        // The set is taken unscaled but 0.5 is stored, so the next call doubles: a byte
        // above 127 saturates instead of keeping its low 8 bits (0xD8 would become 0xB0).
        {"set 1 at half brightness, then doubled",
         1,
         {{1, 0.5f, 0xD8D8D800u, 0xF0F0F000u}, {0, 1.0f, 0xFFFFFF00u, 0xFFFFFF00u}}},
        {"other codes take set 1 scaled", 2, {{9, 0.5f, 0x6C6C6C00u, 0x78787800u}}},
        {"negative codes too", 2, {{-1, 0.5f, 0x6C6C6C00u, 0x78787800u}}},
        {"code 4 scales the current colours", 2, {{4, 2.0f, 0x2E2E2E00u, 0xFEFEFE00u}}},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CRtdDisplay d(nullptr);
        d.setScheme(c.nStartSet);
        // The steps share one display, so each starts from the colours and brightness the step
        // before left.
        for (const SStep &s : c.aSteps) {
            d.setScheme(s.nType, s.fBrightness);
            EXPECT_EQ(s.nType, d.getScheme());
            EXPECT_EQ(hex(s.nForeground), hex(d.getForeground()));
            EXPECT_EQ(hex(s.nGrid), hex(d.getGridColor()));
            EXPECT_EQ(s.fBrightness, d.getBrightness());
        }
    }
}

TEST_F(RtdDisplayBase, BrightnessThatIsNotPositiveIsRefusedWithAWarning)
{
    // A test for f <= 0 would catch neither of the last two: comparisons with NaN are false, and
    // infinity is positive.
    const float afBad[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()};
    for (float f : afBad) {
        SCOPED_TRACE(f);
        // A new capture for each value makes the count of 1 belong to that value alone.
        rtdtest::CRtdLogCapture oLog("RTDPINGDISP");
        CRtdDisplay d(nullptr);
        d.setScheme(3, 0.5f);
        d.setScheme(4, f);
        EXPECT_EQ(3, d.getScheme());
        EXPECT_EQ(0.5f, d.getBrightness());
        EXPECT_EQ(hex(0x6C6C6C00u), hex(d.getForeground()));
        EXPECT_EQ(1, oLog.count("WARN", "brightness"));
        // The next call still divides by the good brightness.
        d.setScheme(0, 1.0f);
        // 0x6C * 1.0 / 0.5 = 0xD8; a stored 0 or NaN would spoil this division.
        EXPECT_EQ(hex(0xD8D8D800u), hex(d.getForeground()));
    }
}

TEST_F(RtdDisplayBase, ScaleColorSaturatesAndDropsAlpha)
{
    // Each colour byte is scaled by itself: 0x80, 0x40 and 0x20 times 1.5 give 0xC0, 0x60 and
    // 0x30. 0xD8 * 2 = 432 is held at 0xFF, and the lowest byte always comes out as 0. A factor of
    // 0 is allowed here, though setScheme() refuses it as a brightness.
    struct SCase {
        std::uint32_t nIn;
        float fFactor;
        std::uint32_t nOut;
    } const aCases[] = {
        {0xD8D8D8FFu, 2.0f, 0xFFFFFF00u}, {0x80402000u, 1.5f, 0xC0603000u},
        {0x17171700u, 0.5f, 0x0B0B0B00u}, {0x01020300u, 0.0f, 0x00000000u},
        {0xFF7F0100u, 1.0f, 0xFF7F0100u},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(hex(c.nIn) + " x " + std::to_string(c.fFactor));
        EXPECT_EQ(hex(c.nOut), hex(CRtdDisplay::scaleColor(c.nIn, c.fFactor)));
    }
}

TEST_F(RtdDisplayBase, BannerFollowsActivityAndRegion)
{
    CRtdDisplay d(nullptr);
    CRtdInactiveOverlay *poOverlay = d.getOverlay();
    ASSERT_NE(nullptr, poOverlay);
    EXPECT_FALSE(d.isActive());
    EXPECT_EQ(4.0f, poOverlay->getDepth());
    // The display is not active to begin with, yet this call must still bring up the banner.
    d.setInactive();
    EXPECT_TRUE(visible(poOverlay));
    d.setActive();
    EXPECT_TRUE(d.isActive());
    EXPECT_FALSE(visible(poOverlay));
    d.setInactive();
    EXPECT_FALSE(d.isActive());
    EXPECT_TRUE(visible(poOverlay));

    // The frame runs one pixel outside the region on the left and bottom, 10 - 1 = 9 and 20 - 1 =
    // 19, and reaches 10 + 400 = 410 and 20 + 300 = 320. The fifth point repeats the first to
    // close the outline. Its depth is 0.02 below that of the overlay.
    d.setWindowRegion(10, 20, 400, 300);
    auto *poCoords
        = static_cast<SoCoordinate3 *>(poOverlay->getRectangle()->getPart("coordinate3", TRUE));
    ASSERT_EQ(5, poCoords->point.getNum());
    EXPECT_EQ(SbVec3f(9, 19, 3.98f), poCoords->point[0]);
    EXPECT_EQ(SbVec3f(410, 19, 3.98f), poCoords->point[1]);
    EXPECT_EQ(SbVec3f(410, 320, 3.98f), poCoords->point[2]);
    EXPECT_EQ(SbVec3f(9, 320, 3.98f), poCoords->point[3]);
    EXPECT_EQ(SbVec3f(9, 19, 3.98f), poCoords->point[4]);
    EXPECT_FALSE(visible(poOverlay->getText())) << "no viewport: the text stays hidden";
    std::uint32_t nYellow = 0;
    poOverlay->getText()->getColorPacked(nYellow);
    // The mask leaves out the lowest byte, so only the colour itself is compared.
    EXPECT_EQ(hex(0xFFFF0000u), hex(nYellow & 0xFFFFFF00u));
    EXPECT_EQ(std::string("INACTIVE"), poOverlay->getText()->getShapeNode()->string[0].getString());
}

TEST_F(RtdDisplayBase, BannerTextIsCentredInItsViewport)
{
    CGfxVwPixelOverlay oViewport;
    oViewport.setWindowRegion(0, 0, 400, 300);
    CRtdDisplay d(nullptr);
    CRtdInactiveOverlay *poOverlay = d.getOverlay();
    // Without a viewport the text stays hidden, so it is connected before the region is set.
    poOverlay->setViewport(&oViewport);
    d.setWindowRegion(0, 0, 400, 300);
    EXPECT_TRUE(visible(poOverlay->getText()));
    float fWidth = 0, fHeight = 0;
    // The size of the text depends on the font, so the expected position is worked out from the
    // measured size.
    CGfxShTextAligned::getSizeInPixels(poOverlay->getText(), &oViewport, fWidth, fHeight, 200.0f,
                                       150.0f);
    ASSERT_GT(fWidth, 0.0f);
    float x = 0, y = 0, z = 0;
    poOverlay->getText()->getPosition(x, y, z);
    // The frame runs from -1 to 400, a width of 401, so its middle is -1 + 200.5 = 199.5, and the
    // text starts half its width to the left. The height works the same way around 149.5.
    EXPECT_FLOAT_EQ(-1.0f + 401.0f / 2.0f - fWidth / 2.0f, x);
    EXPECT_FLOAT_EQ(-1.0f + 301.0f / 2.0f - fHeight / 2.0f, y);
    // The text lies between the frame at 3.98 and the overlay's own depth of 4.
    EXPECT_FLOAT_EQ(3.99f, z);
}
