/*
 * Drives a shown CColorTriangle through setColor, mouse clicks, keys and a grabbed image, and
 * checks the hue, saturation, value, signals and pixels that result. Click targets come from the
 * widget's own huePosition and selectorPosition, so the tests need no copy of its geometry beyond
 * the centre. Each test gets a fresh widget, so no colour carries over.
 */
#include "PropertyBrowser/ColorTriangle.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ColorTriangleTest : public ::testing::Test
{
protected:
    ColorTriangleTest()
    {
        // The tests rely on this size: it puts the centre at (100, 100).
        m_oTriangle.resize(200, 200);
        m_oTriangle.show();
    }
    void click(const QPointF &oPoint)
    {
        // Rounds to whole pixels, which is why checks after a click allow a tolerance of a few
        // hundredths.
        QTest::mouseClick(&m_oTriangle, Qt::LeftButton, Qt::NoModifier, oPoint.toPoint());
    }
    CColorTriangle m_oTriangle;
};

TEST_F(ColorTriangleTest, SetColorSignalsOnlyARealChange)
{
    QSignalSpy oSpy(&m_oTriangle, &CColorTriangle::colorChanged);
    const QColor oViolet = QColor::fromHsvF(0.75, 1.0, 1.0, 1.0);
    m_oTriangle.setColor(oViolet);
    // Neither the same colour again nor an invalid one may signal, so the count stays at 1.
    m_oTriangle.setColor(oViolet);
    m_oTriangle.setColor(QColor());
    ASSERT_EQ(oSpy.count(), 1);
    EXPECT_EQ(oSpy.first().first().value<QColor>().rgba(), oViolet.rgba());
    EXPECT_NEAR(m_oTriangle.hue(), 0.75, 1e-3);
}

TEST_F(ColorTriangleTest, GreyKeepsTheHueAndAlphaIsCarried)
{
    m_oTriangle.setColor(QColor::fromHsvF(0.3, 1.0, 1.0));
    // A grey has no hue of its own, so the widget must hold on to 0.3 from the colour before.
    m_oTriangle.setColor(QColor(128, 128, 128, 40));
    EXPECT_NEAR(m_oTriangle.hue(), 0.3, 1e-3);
    EXPECT_EQ(m_oTriangle.color().alpha(), 40);
    EXPECT_EQ(m_oTriangle.color().red(), 128);
}

TEST_F(ColorTriangleTest, ClickingTheRingSetsTheHueAndTheTriangleTheShade)
{
    QSignalSpy oSpy(&m_oTriangle, &CColorTriangle::colorChanged);
    click(m_oTriangle.huePosition(0.5));
    EXPECT_NEAR(m_oTriangle.hue(), 0.5, 0.02);
    EXPECT_EQ(oSpy.count(), 1) << "the press moves the hue, the release at the same point does not";

    // The triangle turned with the hue: its corners are now pure cyan, white and black.
    m_oTriangle.setColor(QColor::fromHsvF(0.5, 0.5, 0.5));
    const QPointF oCenter(100.0, 100.0);
    const QPointF oSelector = m_oTriangle.selectorPosition();
    click(oSelector);
    EXPECT_NEAR(m_oTriangle.saturation(), 0.5, 0.06);
    EXPECT_NEAR(m_oTriangle.value(), 0.5, 0.06);
    // A click inside the ring but outside the triangle takes the nearest point of the triangle.
    const QPointF oOutward = oCenter + (m_oTriangle.huePosition(0.5) - oCenter) * 0.80;
    // The point lies straight beyond the hue corner, so the nearest triangle point is that corner,
    // with saturation and value 1.
    click(oOutward);
    EXPECT_NEAR(m_oTriangle.saturation(), 1.0, 0.05);
    EXPECT_NEAR(m_oTriangle.value(), 1.0, 0.05);
    EXPECT_NEAR(m_oTriangle.hue(), 0.5, 0.02);
}

TEST_F(ColorTriangleTest, KeysStepHueValueAndSaturation)
{
    m_oTriangle.setColor(QColor::fromHsvF(0.0, 0.5, 0.5));
    QTest::keyClick(&m_oTriangle, Qt::Key_Right);
    EXPECT_NEAR(m_oTriangle.hue(), 359.0 / 360.0, 1e-6) << "the hue wraps round";
    QTest::keyClick(&m_oTriangle, Qt::Key_Left);
    // Two steps of one degree: from 359 to 0, then to 1.
    QTest::keyClick(&m_oTriangle, Qt::Key_Left);
    EXPECT_NEAR(m_oTriangle.hue(), 1.0 / 360.0, 1e-6);
    QTest::keyClick(&m_oTriangle, Qt::Key_Up);
    // Up adds 0.01 to the value, Page Down takes 0.01 from the saturation.
    QTest::keyClick(&m_oTriangle, Qt::Key_PageDown);
    EXPECT_NEAR(m_oTriangle.value(), 0.51, 1e-4);
    EXPECT_NEAR(m_oTriangle.saturation(), 0.49, 1e-4);
    m_oTriangle.setColor(QColor(Qt::white));
    QTest::keyClick(&m_oTriangle, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(m_oTriangle.value(), 1.0) << "steps stop at the ends";
}

TEST_F(ColorTriangleTest, PaintsTheHueCornerInThePureHue)
{
    // Full saturation and value put the selector on the hue corner, from which the sampled point
    // is derived.
    m_oTriangle.setColor(QColor::fromHsvF(0.0, 1.0, 1.0));
    const QImage oImage = m_oTriangle.grab().toImage();
    const QPointF oCenter(100.0, 100.0);
    // Just inside the hue corner of the triangle (pointing right for hue 0).
    const QPointF oNearCorner = oCenter + (m_oTriangle.selectorPosition() - oCenter) * 0.85;
    const QColor oPixel = oImage.pixelColor(oNearCorner.toPoint());
    EXPECT_GT(oPixel.red(), 200);
    EXPECT_LT(oPixel.green(), 60);
}

} // namespace
