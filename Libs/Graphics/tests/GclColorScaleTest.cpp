/*
 * Checks a colour scale laid out in a 500 x 300 pixel overlay: its label texts, bar size, bar
 * colours and title. The fixture gives each test a fresh scale, which the test changes through
 * setters or plain fields. A setter's last argument decides when the change shows: false leaves it
 * pending, and a later call with true, or updateNow, applies what has gathered. The tests then
 * read the results back from the scene nodes (scale, position, material) and from the label
 * strings.
 */
#include "Graphics/GclColorScale.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxSbHSVColorMap.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxVwPixelOverlay.h"

#include <Inventor/nodes/SoMaterial.h>

#include <gtest/gtest.h>

#include <limits>

namespace {
class GclColorScaleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { initGfxLibrary(false); }
    void SetUp() override
    {
        m_oOverlay.setWindowRegion(0, 0, 500, 300);
        m_poScale = new CGclColorScale(0, &m_oOverlay);
        m_poScale->ref();
    }
    // Runs before the fixture's members are destroyed, so the scale gives up its reference while
    // the overlay it points to still exists.
    void TearDown() override { m_poScale->unref(); }

    SbVec3f labelPosition(int i) const
    {
        float x = 0, y = 0, z = 0;
        m_poScale->getLabel(i)->getPosition(x, y, z);
        return SbVec3f(x, y, z);
    }
    SoMaterial *barMaterial() const
    {
        // TRUE makes the kit create the part if it is missing. The cast is unchecked and relies on
        // the part being an SoMaterial.
        return static_cast<SoMaterial *>(m_poScale->getBar()->getPart("material", TRUE));
    }

    CGfxVwPixelOverlay m_oOverlay;
    CGclColorScale *m_poScale = nullptr;
};

TEST_F(GclColorScaleTest, LabelTexts)
{
    struct SCase {
        const char *szName;
        float fMin;
        float fMax;
        float fFactor;
        int nDecimals;
        const char *szMin;
        const char *szMax;
    };
    const float fInf = std::numeric_limits<float>::infinity();
    // The factor divides: 5000 / 100 gives "50.0". Whole numbers are cut toward zero, so -250 /
    // 100 = -2.5 gives "-2" and 5099 / 100 = 50.99 gives "50". Results beyond the int range stop
    // at its limits, including those from a factor of 0.
    const SCase aCases[] = {
        {"one decimal, factor 100", 0, 5000, 100, 1, "0.0", "50.0"},
        {"decimals 9 fall back to two", 0, 5000, 100, 9, "0.00", "50.00"},
        {"negative decimals fall back to two", 0, 5000, 100, -1, "0.00", "50.00"},
        {"whole numbers truncate", -250, 5099, 100, 0, "-2", "50"},
        {"whole numbers clamp", -1e30f, fInf, 1, 0, "-2147483648", "2147483647"},
        {"factor 0 clamps", -1, 1, 0, 0, "-2147483648", "2147483647"},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        m_poScale->m_fScaleFactor = c.fFactor;
        m_poScale->m_nDecimals = c.nDecimals;
        // The two fields above are written directly, so this forced call is what rebuilds the
        // texts from them.
        m_poScale->setValueRange(c.fMin, c.fMax, true);
        EXPECT_STREQ(c.szMin, m_poScale->getLabelText(0));
        EXPECT_STREQ(c.szMax, m_poScale->getLabelText(1));
    }
    // A value cut to a small buffer stays terminated inside it.
    char szBuffer[8];
    // Eight bytes leave room for seven digits and the terminator.
    CGclColorScale::formatValue(szBuffer, sizeof szBuffer, 3e38f, 7);
    EXPECT_STREQ("3000000", szBuffer);
}

TEST_F(GclColorScaleTest, BarGeometryAndLabelPlaces)
{
    m_poScale->setLength(200, false);
    m_poScale->setThickness(12, true);
    EXPECT_EQ(0u, m_poScale->getDirtyFlags());
    float sx = 0, sy = 0, sz = 0;
    m_poScale->getBar()->getScale(sx, sy, sz);
    // The bar's own geometry is 500 units wide and 1 high, so a length of 200 shows up as an x
    // scale of 0.4.
    EXPECT_FLOAT_EQ(200.0f, sx * 500);
    EXPECT_FLOAT_EQ(12.0f, sy);
    float w = 0, h = 0;
    CGfxShTextAligned::getSizeInPixels(m_poScale->getLabel(1), &m_oOverlay, w, h, 250, 150);
    EXPECT_EQ(SbVec3f(0, -(h + 1), 0), labelPosition(0));
    // The last label ends flush with the bar: its left edge is the length minus its own width.
    EXPECT_EQ(SbVec3f(200 - w, -(h + 1), 0), labelPosition(1));
    EXPECT_EQ(nullptr, m_poScale->getLabel(2));

    m_poScale->setLabelCount(4);
    m_poScale->updateNow();
    m_poScale->getBar()->getScale(sx, sy, sz);
    // With four labels the bar gives up 32 of its 200 pixels; labels 2 and 3 stand 2 pixels past
    // its end, at 168 + 2 = 170.
    EXPECT_FLOAT_EQ(168.0f, sx * 500);
    m_poScale->getFrame()->getScale(sx, sy, sz);
    EXPECT_FLOAT_EQ(168.0f, sx * 500);
    EXPECT_FLOAT_EQ(170.0f, labelPosition(2)[0]);
    EXPECT_FLOAT_EQ(170.0f, labelPosition(3)[0]);
    EXPECT_FLOAT_EQ(-1.0f, labelPosition(2)[1]);
    EXPECT_STREQ("0.10", m_poScale->getLabelText(2));
    EXPECT_STREQ("1.00", m_poScale->getLabelText(3));
}

TEST_F(GclColorScaleTest, BarColours)
{
    CGfxSbHSVColorMap oMap;
    oMap.setRange(0, 500);
    m_poScale->setValueRange(0, 500, false);
    m_poScale->setColorMap(&oMap, true);
    SoMaterial *poMaterial = barMaterial();
    // Two rows of 501 samples: i and 501 + i share a colour. Over the range 0..500, sample i
    // stands for the value i.
    ASSERT_EQ(1002, poMaterial->diffuseColor.getNum());
    float r = 0, g = 0, b = 0;
    for (int i : {0, 137, 500}) {
        SCOPED_TRACE(i);
        oMap.getColor(float(i), r, g, b, false);
        EXPECT_EQ(SbColor(r, g, b), poMaterial->diffuseColor[i]);
        EXPECT_EQ(SbColor(r, g, b), poMaterial->diffuseColor[501 + i]);
    }
    // Guards against a bar of one uniform colour.
    EXPECT_NE(poMaterial->diffuseColor[0], poMaterial->diffuseColor[250]);

    // Single-colour mode paints every sample in the fixed colour.
    m_poScale->setFixedColor(0xFF000000u, false);
    m_poScale->setSingleColorMode(1, true);
    for (int i = 0; i < 1002; ++i)
        ASSERT_EQ(SbColor(1, 0, 0), poMaterial->diffuseColor[i]) << i;

    // A holder wins over the map and follows the map it points to.
    CGfxSbHSVColorMap oOther;
    oOther.setRange(1000, 2000);
    CGfxSbColorMap *poHeld = &oOther;
    m_poScale->m_ppoColorMapHolder = &poHeld;
    // Assigning the holder redraws nothing by itself; this forced call does. Sample 0 still stands
    // for the scale's minimum, 0, although the held map's range starts at 1000.
    m_poScale->setSingleColorMode(0, true);
    oOther.getColor(0, r, g, b, false);
    EXPECT_EQ(SbColor(r, g, b), poMaterial->diffuseColor[0]);
}

TEST_F(GclColorScaleTest, Title)
{
    m_poScale->setLength(200, false);
    m_poScale->setTitle("dB", true);
    ASSERT_NE(nullptr, m_poScale->getTitle());
    float x = 0, y = 0, z = 0, w = 0, h = 0;
    m_poScale->getTitle()->getPosition(x, y, z);
    CGfxShTextAligned::getSizeInPixels(m_poScale->getTitle(), &m_oOverlay, w, h, 250, 150);
    // Centred on the bar: half of 200, less half the text width.
    EXPECT_FLOAT_EQ(100 - w / 2, x);
    // An empty title keeps its node, which then measures zero wide.
    m_poScale->setTitle("", true);
    CGfxShTextAligned::getSizeInPixels(m_poScale->getTitle(), &m_oOverlay, w, h, 250, 150);
    EXPECT_EQ(0.0f, w);

    // Without a viewport: no labels, and the texts are never touched.
    auto *poBare = new CGclColorScale(1, nullptr);
    poBare->ref();
    poBare->setValueRange(1, 2, true);
    EXPECT_FALSE(poBare->areLabelsReady());
    EXPECT_EQ(nullptr, poBare->getLabel(0));
    poBare->unref();
}
} // namespace
