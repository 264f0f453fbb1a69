/*
 * Draws one integer flag line off-screen through a viewer whose world units are pixels, and reads
 * single pixels back. The kit subtracts its origin from the points, so the picture depends on
 * small offsets only.
 */
#include "GfxGLRenderFixture.h"

#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShIntLine.h"
#include "Graphics/GfxVwViewer.h"

#include <QColor>

#include <gtest/gtest.h>

#include <cstdlib>

// Far-off integer points drawn about their origin land on the pixels of their offsets,
// coloured by flag like the float lines.
TEST(GfxIntLineRender, PointsLandOnTheirOffsetsFromTheOrigin)
{
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        GTEST_SKIP() << "no DISPLAY: the gl tests need an X server (run them under Xvfb)";
    initGfxLibrary(false);
    const int nSize = 256;
    CGfxGLRenderFixture oFixture;
    QString sError;
    ASSERT_TRUE(oFixture.start(nSize, nSize, sError)) << sError.toStdString();
    CGfxVwViewer oViewer;
    oViewer.setWindowRegion(0, 0, nSize, nSize);
    oViewer.setCameraHeight(1, float(nSize));
    oViewer.setCameraPosition(1, 0.0f, 0.0f, 5.0f);

    // Floats near these values are 32 apart, so offsets such as 60 or -50 would be lost if the
    // points became floats before the origin was taken off.
    const std::int32_t nX0 = 400000000, nY0 = -300000000;
    const SGfxSbFlagPoint2i aPoints[] = {{nX0 - 80, nY0 + 40, 1}, {nX0 + 60, nY0 - 50, 0}};
    // Only flag 1 is listed; the point with flag 0 falls back to the green material colour.
    const SGfxSoFlagColor aTable[] = {{1, 0xFF0000FFu, 1}};
    auto *poKit = new CGfxShFlagLine2i;
    poKit->ref();
    poKit->setColorRGB(0, 1, 0);
    poKit->setPointSize(5);
    poKit->setDrawMode(2);
    poKit->setOrigin(nX0, nY0);
    CGfxSoFlagLine2i *poNode = poKit->getShapeNode();
    poNode->setPoints(aPoints, 2);
    poNode->m_pFlagColors = aTable;
    poNode->m_clNumFlags = 1;
    poNode->m_clShowFlags = TRUE;
    oViewer.addNode(poKit);
    const QImage oImage = oFixture.render(oViewer);
    oViewer.removeNode(poKit);
    poKit->unref();
    oFixture.release(oViewer);
    ASSERT_FALSE(oImage.isNull());
    // Rows count down from the top: offset (-80, 40) is column 48, row 87.
    auto pixel = [&](int nX, int nY) { return oImage.pixel(nSize / 2 + nX, nSize / 2 - 1 - nY); };
    EXPECT_EQ(QColor(Qt::red).rgb(), pixel(-80, 40));
    EXPECT_EQ(QColor(Qt::green).rgb(), pixel(60, -50));
    EXPECT_EQ(QColor(Qt::black).rgb(), pixel(0, 0));
}
