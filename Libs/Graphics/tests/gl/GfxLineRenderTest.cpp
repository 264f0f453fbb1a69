/*
 * Renders line kits and the viewer's drag overlays off-screen and judges the images twice: first
 * by probing chosen pixels, then against a stored golden image. The probes say what is wrong,
 * while the golden image catches changes elsewhere in the picture. The fixture owns the OpenGL
 * side, and each viewer it rendered is released from it before that viewer is destroyed. Without a
 * display the tests are skipped.
 */
#include "GfxGLRenderFixture.h"

#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShLine.h"
#include "Graphics/GfxVwFullViewer.h"
#include "Graphics/GfxVwViewer.h"

#include <QColor>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {
const int kSize = 256;

// A 256 x 256 viewer whose world units are pixels, centred on the image.
class GfxLineRender : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { initGfxLibrary(false); }

    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY: the gl tests need an X server (run them under Xvfb)";
        QString sError;
        ASSERT_TRUE(m_oFixture.start(kSize, kSize, sError)) << sError.toStdString();
        m_poViewer = std::make_unique<CGfxVwViewer>();
        m_poViewer->setWindowRegion(0, 0, kSize, kSize);
        // A height of 256 units on 256 pixels makes one world unit one pixel, which row() and
        // col() rely on.
        m_poViewer->setCameraHeight(1, float(kSize));
        m_poViewer->setCameraPosition(1, 0.0f, 0.0f, 5.0f);
    }

    void TearDown() override
    {
        // Also runs after a skip or a failed start in SetUp, when there is no viewer yet.
        if (m_poViewer)
            m_oFixture.release(*m_poViewer);
        m_poViewer.reset();
    }

    // Image row of a world y (world y grows up, image rows down).
    static int row(float fY) { return kSize / 2 - 1 - int(fY); }
    // The centre is column 128, row 127, so world (-100, 60) is column 28, row 67.
    static int col(float fX) { return kSize / 2 + int(fX); }

    CGfxGLRenderFixture m_oFixture;
    std::unique_ptr<CGfxVwViewer> m_poViewer;
};

// A point is drawn 7 pixels wide: 3 pixels off the end of the line it lies on.
bool hasPointAt(const QImage &oImage, int x, int y)
{
    // Both probes must be lit, one below the point and one to its right. The thin line cannot
    // light them by itself: from the first point it climbs 1.2 rows per column, so 3 columns on it
    // is already 3.6 rows higher.
    return QColor(oImage.pixel(x, y + 3)).value() > 100
           && QColor(oImage.pixel(x + 3, y)).value() > 100;
}

bool hasLineAt(const QImage &oImage, int x, int y)
{
    return QColor(oImage.pixel(x, y)).value() > 100;
}
} // namespace

TEST_F(GfxLineRender, DrawModes)
{
    static const SGfxSbFlagPoint2f aPoints[] = {{-100, -60, 0}, {0, 60, 0}, {100, -60, 0}};
    struct SCase {
        // Serves as the name of the golden image as well, so renaming a case means renaming its
        // image.
        const char *szName;
        int nMode;
        bool bLine, bFirst, bMiddle, bLast;
    };
    // Mode 0 draws the line with all points, 1 the line alone, 2 the points alone. Modes 3, 4 and
    // 5 draw the line with its first point, its last point, or both ends.
    const SCase aCases[] = {
        {"line_mode0", 0, true, true, true, true},   {"line_mode1", 1, true, false, false, false},
        {"line_mode2", 2, false, true, true, true},  {"line_mode3", 3, true, true, false, false},
        {"line_mode4", 4, true, false, false, true}, {"line_mode5", 5, true, true, false, true},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        auto *poKit = new CGfxShFlagLine2f;
        // The test's own reference keeps the kit alive after removeNode drops the viewer's.
        poKit->ref();
        poKit->setColorRGB(1, 1, 1);
        poKit->setLineWidth(1);
        poKit->setPointSize(7);
        poKit->getShapeNode()->setPoints(aPoints, 3);
        poKit->setDrawMode(c.nMode);
        m_poViewer->addNode(poKit);
        const QImage oImage = m_oFixture.render(*m_poViewer);
        m_poViewer->removeNode(poKit);
        poKit->unref();
        // Checked only after the kit is removed and released, because a failed ASSERT leaves the
        // function at once.
        ASSERT_FALSE(oImage.isNull());
        // Halfway along the first segment, off any point.
        EXPECT_EQ(c.bLine, hasLineAt(oImage, col(-50), row(0)));
        EXPECT_EQ(c.bFirst, hasPointAt(oImage, col(-100), row(-60)));
        EXPECT_EQ(c.bMiddle, hasPointAt(oImage, col(0), row(60)));
        EXPECT_EQ(c.bLast, hasPointAt(oImage, col(100), row(-60)));
        QString sMessage;
        EXPECT_TRUE(gfxMatchesGolden(oImage, QString::fromLatin1(c.szName), kGfxGoldenMaxOffPixels,
                                     sMessage))
            << sMessage.toStdString();
    }
}

TEST_F(GfxLineRender, FlagColours)
{
    // Each point tries another way to a colour: 1 and 2 are in the table, -128 comes out yellow
    // without an entry, and 7 has none and takes the material's green.
    static const SGfxSbFlagPoint2f aPoints[]
        = {{-90, 0, 1}, {-30, 0, 2}, {30, 0, std::int8_t(-128)}, {90, 0, 7}};
    static const SGfxSoFlagColor aTable[] = {{1, 0xFF0000FFu, 1}, {2, 0x0000FFFFu, 1}};
    auto *poKit = new CGfxShFlagLine2f;
    poKit->ref();
    poKit->setColorRGB(0, 1, 0);
    poKit->setPointSize(9);
    CGfxSoFlagLine2f *poNode = poKit->getShapeNode();
    poNode->setPoints(aPoints, 4);
    // The node is given the table's address and its length apart, so the array has to live until
    // the render is done and m_clNumFlags has to match it.
    poNode->m_pFlagColors = aTable;
    poNode->m_clNumFlags = 2;
    poNode->m_clShowFlags = TRUE;
    // Points alone, so no line colour can run into the probed pixels at their centres.
    poKit->setDrawMode(2);
    m_poViewer->addNode(poKit);
    const QImage oImage = m_oFixture.render(*m_poViewer);
    m_poViewer->removeNode(poKit);
    poKit->unref();
    ASSERT_FALSE(oImage.isNull());
    EXPECT_EQ(QColor(Qt::red).rgb(), oImage.pixel(col(-90), row(0)));
    EXPECT_EQ(QColor(Qt::blue).rgb(), oImage.pixel(col(-30), row(0)));
    EXPECT_EQ(QColor(Qt::yellow).rgb(), oImage.pixel(col(30), row(0)));
    // An unlisted flag takes the material colour.
    EXPECT_EQ(QColor(Qt::green).rgb(), oImage.pixel(col(90), row(0)));
    QString sMessage;
    EXPECT_TRUE(
        gfxMatchesGolden(oImage, QStringLiteral("flag_colours"), kGfxGoldenMaxOffPixels, sMessage))
        << sMessage.toStdString();
}

namespace {
// Lit pixels along image row y from x0 to x1 (inclusive), or along the row beside it where
// the rasteriser put a line that lies on a pixel boundary.
int litAlongRow(const QImage &oImage, int y, int x0, int x1)
{
    int nMost = 0;
    for (int r = y - 1; r <= y + 1; ++r) {
        int nLit = 0;
        for (int x = x0; x <= x1; ++x)
            nLit += QColor(oImage.pixel(x, r)).value() > 80 ? 1 : 0;
        // Takes the best of the three rows and not their sum, so a line that spills into a second
        // row is not counted twice.
        nMost = std::max(nMost, nLit);
    }
    return nMost;
}
} // namespace

// The rubber band is drawn alone over the last frame, dashed one pixel on, one off.
TEST_F(GfxLineRender, RubberBandIsDashed)
{
    CGfxVwFullViewer oViewer;
    oViewer.setWindowRegion(0, 0, kSize, kSize);
    oViewer.setCameraType(1);
    oViewer.setCameraHeight(1, float(kSize));
    oViewer.setCameraPosition(1, 0.0f, 0.0f, 5.0f);
    // Gives the band a finished frame to be drawn over.
    m_oFixture.render(oViewer);
    ASSERT_FALSE(oViewer.beginRubberBandLineAtPixel(28, 100));
    ASSERT_FALSE(oViewer.moveRubberBandToPixel(228, 100));
    const QImage oImage = m_oFixture.render(oViewer);
    ASSERT_FALSE(oImage.isNull());
    // Drag positions count from the bottom, image rows from the top: y = 100 is row 155.
    const int nRow = kSize - 1 - 100;
    // Columns 40 to 215 are 176 pixels, well inside the band's ends at 28 and 228. One on, one off
    // lights about 88 of them; a solid line would light all 176 and break the upper limit.
    const int nLit = litAlongRow(oImage, nRow, 40, 215);
    EXPECT_GT(nLit, 60);
    EXPECT_LT(nLit, 120);
    QString sMessage;
    EXPECT_TRUE(
        gfxMatchesGolden(oImage, QStringLiteral("rubber_band"), kGfxGoldenMaxOffPixels, sMessage))
        << sMessage.toStdString();
    oViewer.endRubberBand();
    m_oFixture.release(oViewer);
}

TEST_F(GfxLineRender, ZoomBoxOutlinesTheDrag)
{
    CGfxVwFullViewer oViewer;
    oViewer.setWindowRegion(0, 0, kSize, kSize);
    oViewer.setCameraType(1);
    oViewer.setCameraHeight(1, float(kSize));
    oViewer.setCameraPosition(1, 0.0f, 0.0f, 5.0f);
    // The box runs from (50, 60) to (200, 180), so its horizontal edges lie on image rows 195 and
    // 75.
    ASSERT_FALSE(oViewer.beginZoomBox(50, 60));
    ASSERT_FALSE(oViewer.moveZoomBox(200, 180));
    const QImage oImage = m_oFixture.render(oViewer);
    ASSERT_FALSE(oImage.isNull());
    // Dashed edges at the two rows, nothing inside.
    EXPECT_GT(litAlongRow(oImage, kSize - 1 - 60, 60, 190), 40);
    EXPECT_GT(litAlongRow(oImage, kSize - 1 - 180, 60, 190), 40);
    // Halfway up, at row 135. Columns 60 to 190 keep clear of the upright edges at 50 and 200,
    // which would otherwise count as lit.
    EXPECT_EQ(0, litAlongRow(oImage, kSize - 1 - 120, 60, 190));
    QString sMessage;
    EXPECT_TRUE(
        gfxMatchesGolden(oImage, QStringLiteral("zoom_box"), kGfxGoldenMaxOffPixels, sMessage))
        << sMessage.toStdString();
    oViewer.endZoomBox();
    // The next frame draws the scene only.
    const QImage oAfter = m_oFixture.render(oViewer);
    // The scene is empty, so light left on the row of the lower edge could only come from the
    // ended box.
    EXPECT_EQ(0, litAlongRow(oAfter, kSize - 1 - 60, 60, 190));
    m_oFixture.release(oViewer);
}
