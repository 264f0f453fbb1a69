#include "GfxGLRenderFixture.h"

#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxVwFullViewer.h"
#include "Graphics/GfxVwViewer.h"

#include <Inventor/nodes/SoFont.h>

#include <QColor>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {
const int kTextImageSize = 256;

// A 256 x 256 image whose world units are pixels, world (0, 0) at its centre.
class GfxTextRender : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { initGfxLibrary(false); }

    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY: the gl tests need an X server (run them under Xvfb)";
        QString sError;
        ASSERT_TRUE(m_oFixture.start(kTextImageSize, kTextImageSize, sError))
            << sError.toStdString();
    }

    template <typename T>
    void placeCamera(T &oViewer)
    {
        oViewer.setWindowRegion(0, 0, kTextImageSize, kTextImageSize);
        oViewer.setCameraType(1);
        oViewer.setCameraHeight(1, float(kTextImageSize));
        oViewer.setCameraPosition(1, 0.0f, 0.0f, 5.0f);
    }

    static int row(float fY) { return kTextImageSize / 2 - 1 - int(fY); }
    static int col(float fX) { return kTextImageSize / 2 + int(fX); }

    CGfxGLRenderFixture m_oFixture;
};

struct SLitBox {
    int nLeft = kTextImageSize, nTop = kTextImageSize, nRight = -1, nBottom = -1, nCount = 0;
};

SLitBox litBox(const QImage &oImage)
{
    SLitBox oBox;
    for (int y = 0; y < oImage.height(); ++y)
        for (int x = 0; x < oImage.width(); ++x)
            if (QColor(oImage.pixel(x, y)).value() > 100) {
                oBox.nLeft = std::min(oBox.nLeft, x);
                oBox.nRight = std::max(oBox.nRight, x);
                oBox.nTop = std::min(oBox.nTop, y);
                oBox.nBottom = std::max(oBox.nBottom, y);
                ++oBox.nCount;
            }
    return oBox;
}
} // namespace

// Screen-aligned text in the built-in bitmap font (the same on every machine) starts at
// its position, sits on it as on a baseline, and is about as wide as the kit measures it.
TEST_F(GfxTextRender, AlignedTextSitsOnItsPosition)
{
    CGfxVwViewer oViewer;
    placeCamera(oViewer);
    auto *poFont = new SoFont;
    poFont->ref();
    poFont->name = "defaultFont";
    poFont->size = 11;
    auto *poText = new CGfxShTextAligned;
    poText->ref();
    poText->setFont(poFont);
    poText->setText("Depth 1234 m");
    poText->setLightModel(0);
    poText->setColorRGB(1, 1, 1);
    poText->setPosition(-60.0f, 20.0f, 0.0f);
    oViewer.addNode(poText);
    const QImage oImage = m_oFixture.render(oViewer);
    float fWidth = 0, fHeight = 0;
    CGfxShTextAligned::getSizeInPixels(poText, &oViewer, fWidth, fHeight, kTextImageSize / 2.0f,
                                       kTextImageSize / 2.0f);
    oViewer.removeNode(poText);
    poText->unref();
    poFont->unref();
    ASSERT_FALSE(oImage.isNull());
    const SLitBox oLit = litBox(oImage);
    ASSERT_GT(oLit.nCount, 50);
    EXPECT_NEAR(col(-60), oLit.nLeft, 2);
    // Digits and capitals stand on the baseline; nothing hangs far below it.
    EXPECT_LE(oLit.nBottom, row(20) + 3);
    EXPECT_GE(oLit.nBottom, row(20) - 1);
    EXPECT_GT(oLit.nBottom - oLit.nTop, 5);
    EXPECT_LT(oLit.nBottom - oLit.nTop, 20);
    // The kit measures the glyphs' advance, a little more than their ink.
    const float fInk = float(oLit.nRight - oLit.nLeft + 1);
    EXPECT_GE(fWidth, fInk);
    EXPECT_LE(fWidth, fInk * 1.4f);
    QString sMessage;
    EXPECT_TRUE(
        gfxMatchesGolden(oImage, QStringLiteral("aligned_text"), kGfxGoldenMaxOffPixels, sMessage))
        << sMessage.toStdString();
    m_oFixture.release(oViewer);
}

// The measured width is that of the glyphs, whatever the text's length: labels right-aligned
// or centred by it stand where they are meant to and are not cut at the edge of a chart.
TEST_F(GfxTextRender, MeasuredWidthIsTheGlyphs)
{
    struct SCase {
        const char *szName;
        const char *szText;
    };
    const SCase aCases[] = {{"one digit", "1"},
                            {"axis number", "-180"},
                            {"title", "Active Sensor"},
                            {"long label", "12:34:56.789 1234567"}};
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        CGfxVwViewer oViewer;
        placeCamera(oViewer);
        auto *poText = new CGfxShTextAligned;
        poText->ref();
        poText->setText(oCase.szText);
        poText->setLightModel(0);
        poText->setColorRGB(1, 1, 1);
        poText->setPosition(-120.0f, 0.0f, 0.0f);
        oViewer.addNode(poText);
        const QImage oImage = m_oFixture.render(oViewer);
        float fWidth = 0, fHeight = 0;
        CGfxShTextAligned::getSizeInPixels(poText, &oViewer, fWidth, fHeight, kTextImageSize / 2.0f,
                                           kTextImageSize / 2.0f);
        oViewer.removeNode(poText);
        poText->unref();
        ASSERT_FALSE(oImage.isNull());
        const SLitBox oLit = litBox(oImage);
        ASSERT_GT(oLit.nCount, 5);
        // The advance holds the ink and a pixel or two of bearing on either side.
        const float fInk = float(oLit.nRight - oLit.nLeft + 1);
        EXPECT_GE(fWidth, fInk);
        EXPECT_LE(fWidth, fInk + 3.0f);
        EXPECT_LE(oLit.nRight, col(-120.0f + fWidth));
        m_oFixture.release(oViewer);
    }
}

// The colour highlight draws the selected shape again in the highlight colour.
TEST_F(GfxTextRender, ColourHighlightRepaintsTheSelection)
{
    CGfxVwFullViewer oViewer;
    placeCamera(oViewer);
    oViewer.setLightModel(0);
    auto *poSquare = new CGfxShPolygon;
    poSquare->ref();
    const float aCorners[4][3] = {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}};
    poSquare->setPoints(aCorners, 4);
    poSquare->setLightModel(0);
    poSquare->setColorRGB(0, 0, 1);
    auto *poOther = new CGfxShPolygon;
    poOther->ref();
    const float aOther[4][3] = {{70, 70, 0}, {120, 70, 0}, {120, 120, 0}, {70, 120, 0}};
    poOther->setPoints(aOther, 4);
    poOther->setLightModel(0);
    poOther->setColorRGB(0, 0, 1);
    oViewer.addNode(poSquare);
    oViewer.addNode(poOther);
    oViewer.setSelectionMode(1);
    oViewer.selectNode(poSquare);
    ASSERT_TRUE(oViewer.isSelected(poSquare));

    const QColor oBlue(0, 0, 255);
    QImage oImage = m_oFixture.render(oViewer);
    EXPECT_EQ(oBlue.rgb(), oImage.pixel(col(0), row(0)));

    EXPECT_FALSE(oViewer.setHighlightColor(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(oViewer.setRenderActionType(3));
    oImage = m_oFixture.render(oViewer);
    EXPECT_EQ(QColor(Qt::red).rgb(), oImage.pixel(col(0), row(0)));
    EXPECT_EQ(oBlue.rgb(), oImage.pixel(col(95), row(95)));

    oViewer.deselectAll();
    oImage = m_oFixture.render(oViewer);
    EXPECT_EQ(oBlue.rgb(), oImage.pixel(col(0), row(0)));
    oViewer.removeAllNodes();
    poSquare->unref();
    poOther->unref();
    m_oFixture.release(oViewer);
}
