/*
 * Turns pointer positions and key presses into hue, saturation and value, and paints the ring and
 * triangle that show them. Painting and picking share one geometry computed from the widget size,
 * and the triangle uses the same corner weights in both directions, so a picked point and the
 * drawn selector agree. Pointer and key input ends in setHsv, which normalises the values,
 * schedules a repaint and announces the change; setColor is the separate entry for whole colours.
 * A press fixes which part the following moves control, until release.
 */
#include "PropertyBrowser/ColorTriangle.h"

#include <QConicalGradient>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const double g_dPi = 3.14159265358979323846;

// Angles run counter-clockwise from the right; y is subtracted because widget y grows downwards.
// 90 degrees therefore lies above the centre.
QPointF cornerAt(const QPointF &oCenter, double dRadius, double dDegrees)
{
    const double dRad = dDegrees * g_dPi / 180.0;
    return QPointF(oCenter.x() + dRadius * std::cos(dRad), oCenter.y() - dRadius * std::sin(dRad));
}

// Weights of the three corners for a point (they sum to one; a negative one means outside).
void barycentric(const QPointF &oP, const QPointF &oA, const QPointF &oB, const QPointF &oC,
                 double &rA, double &rB, double &rC)
{
    const double dDet
        = (oB.y() - oC.y()) * (oA.x() - oC.x()) + (oC.x() - oB.x()) * (oA.y() - oC.y());
    // The determinant is zero when the corners lie on one line; giving all weight to the first
    // corner avoids dividing by it.
    if (std::abs(dDet) < 1e-12) {
        rA = 1.0;
        rB = rC = 0.0;
        return;
    }
    rA = ((oB.y() - oC.y()) * (oP.x() - oC.x()) + (oC.x() - oB.x()) * (oP.y() - oC.y())) / dDet;
    rB = ((oC.y() - oA.y()) * (oP.x() - oC.x()) + (oA.x() - oC.x()) * (oP.y() - oC.y())) / dDet;
    rC = 1.0 - rA - rB;
}

// Projects the point onto the line and clamps the fraction to the segment. For A (0,0), B (10,0)
// and P (13,4) the fraction 130/100 becomes 1, giving B. A zero-length segment gives A.
QPointF closestOnSegment(const QPointF &oP, const QPointF &oA, const QPointF &oB)
{
    const QPointF oAB = oB - oA;
    const double dLength = QPointF::dotProduct(oAB, oAB);
    const double dT
        = dLength > 0 ? qBound(0.0, QPointF::dotProduct(oP - oA, oAB) / dLength, 1.0) : 0.0;
    return oA + dT * oAB;
}

double distanceSquared(const QPointF &oA, const QPointF &oB)
{
    const QPointF oD = oA - oB;
    return QPointF::dotProduct(oD, oD);
}

} // namespace

CColorTriangle::CColorTriangle(QWidget *poParent) : QWidget(poParent)
{
    // Key events reach only the focused widget; this policy takes focus by both click and Tab.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize CColorTriangle::sizeHint() const { return QSize(150, 150); }
QSize CColorTriangle::minimumSizeHint() const { return QSize(100, 100); }

QColor CColorTriangle::color() const
{
    return QColor::fromHsvF(m_dHue, m_dSaturation, m_dValue, m_nAlpha / 255.0);
}

void CColorTriangle::setColor(const QColor &oColor)
{
    if (!oColor.isValid())
        return;
    const QColor oHsv = oColor.toHsv();
    // Qt reports hue -1 for colours without one, such as greys, so the previous hue stays.
    const double dHue = oHsv.hsvHueF() < 0 ? m_dHue : oHsv.hsvHueF();
    const QColor oBefore = color();
    m_nAlpha = oColor.alpha();
    m_dHue = dHue;
    m_dSaturation = oHsv.hsvSaturationF();
    m_dValue = oHsv.valueF();
    update();
    // Compares at 8 bits per channel: a smaller change is stored and repainted but not announced.
    // The members are set first, so a slot reading the widget sees the new state.
    if (color().rgba() != oBefore.rgba())
        Q_EMIT colorChanged(color());
}

void CColorTriangle::setHsv(double dHue, double dSaturation, double dValue)
{
    // Drops whole turns, so callers may step past either end: 1.25 becomes 0.25 and -0.25 becomes
    // 0.75.
    dHue = dHue - std::floor(dHue);
    const QColor oBefore = color();
    const bool bHueMoved = dHue != m_dHue;
    m_dHue = dHue;
    m_dSaturation = qBound(0.0, dSaturation, 1.0);
    m_dValue = qBound(0.0, dValue, 1.0);
    update();
    // On black or grey, turning the hue leaves the RGB value as it was, so the hue is tested
    // separately to have that change announced too.
    if (color().rgba() != oBefore.rgba() || bHueMoved)
        Q_EMIT colorChanged(color());
}

// The lower bounds keep the radii positive in a tiny widget. At 150 by 150 the outer radius is 73,
// the ring about 10.4 wide, the inner radius about 62.6 and the triangle radius about 59.6.
CColorTriangle::SGeometry CColorTriangle::geometry() const
{
    const double dSide = qMin(width(), height());
    SGeometry oGeometry;
    oGeometry.oCenter = QPointF(width() / 2.0, height() / 2.0);
    // The two-pixel margin leaves room for the focus circle, drawn one pixel outside the ring.
    oGeometry.dOuter = qMax(dSide / 2.0 - 2.0, 4.0);
    const double dRing = qMax(oGeometry.dOuter / 7.0, 6.0);
    oGeometry.dInner = qMax(oGeometry.dOuter - dRing, 2.0);
    oGeometry.dTriangle = qMax(oGeometry.dInner - 3.0, 1.0);
    return oGeometry;
}

void CColorTriangle::corners(QPointF &rHue, QPointF &rWhite, QPointF &rBlack) const
{
    const SGeometry oGeometry = geometry();
    const double dDegrees = m_dHue * 360.0;
    rHue = cornerAt(oGeometry.oCenter, oGeometry.dTriangle, dDegrees);
    rWhite = cornerAt(oGeometry.oCenter, oGeometry.dTriangle, dDegrees + 120.0);
    rBlack = cornerAt(oGeometry.oCenter, oGeometry.dTriangle, dDegrees + 240.0);
}

// The inverse of pickSaturationValue: the three weights sum to one, so the point stays inside the
// triangle. Value 0.6 and saturation 0.5 give weights 0.3, 0.3 and 0.4 for hue, white and black.
QPointF CColorTriangle::selectorPosition() const
{
    QPointF oHue, oWhite, oBlack;
    corners(oHue, oWhite, oBlack);
    return oHue * (m_dValue * m_dSaturation) + oWhite * (m_dValue * (1.0 - m_dSaturation))
           + oBlack * (1.0 - m_dValue);
}

QPointF CColorTriangle::huePosition(double dHue) const
{
    const SGeometry oGeometry = geometry();
    return cornerAt(oGeometry.oCenter, (oGeometry.dOuter + oGeometry.dInner) / 2.0, dHue * 360.0);
}

void CColorTriangle::pickHue(const QPointF &oPoint)
{
    const QPointF oD = oPoint - geometry().oCenter;
    // The exact centre has no angle, so the hue is left alone.
    if (oD.isNull())
        return;
    // atan2 gives -180 to 180 degrees, and negative angles are moved up a turn. A point straight
    // above the centre gives 90 degrees, hue 0.25.
    double dDegrees = std::atan2(-oD.y(), oD.x()) * 180.0 / g_dPi;
    if (dDegrees < 0)
        dDegrees += 360.0;
    setHsv(dDegrees / 360.0, m_dSaturation, m_dValue);
}

void CColorTriangle::pickSaturationValue(const QPointF &oPoint)
{
    QPointF oHue, oWhite, oBlack;
    corners(oHue, oWhite, oBlack);
    double dA = 0, dB = 0, dC = 0;
    barycentric(oPoint, oHue, oWhite, oBlack, dA, dB, dC);
    if (dA < 0 || dB < 0 || dC < 0) {
        // Outside: the nearest point of the triangle's edges.
        const QPointF aoCandidates[3]
            = {closestOnSegment(oPoint, oHue, oWhite), closestOnSegment(oPoint, oWhite, oBlack),
               closestOnSegment(oPoint, oBlack, oHue)};
        QPointF oBest = aoCandidates[0];
        for (const QPointF &oCandidate : aoCandidates) {
            if (distanceSquared(oCandidate, oPoint) < distanceSquared(oBest, oPoint))
                oBest = oCandidate;
        }
        // The nearest point lies on an edge, where rounding can leave a weight slightly below
        // zero; hence the clamps that follow.
        barycentric(oBest, oHue, oWhite, oBlack, dA, dB, dC);
        dA = qMax(dA, 0.0);
        dB = qMax(dB, 0.0);
    }
    const double dValue = qBound(0.0, dA + dB, 1.0);
    // The hue and white weights add up to the value, and the hue's share of them is the
    // saturation: 0.3 and 0.3 give 0.6 and 0.5. At the black corner that share is undefined, so
    // the old saturation is kept.
    const double dSaturation = dValue > 1e-9 ? qBound(0.0, dA / dValue, 1.0) : m_dSaturation;
    setHsv(m_dHue, dSaturation, dValue);
}

const QImage &CColorTriangle::triangleImage()
{
    // The picture depends on hue and size alone, so moving the selector reuses it. Anything else
    // that comes to affect the pixels must join this test.
    if (m_dCachedHue == m_dHue && m_oTriangleCache.size() == size())
        return m_oTriangleCache;
    QPointF oHue, oWhite, oBlack;
    corners(oHue, oWhite, oBlack);
    m_oTriangleCache = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    m_oTriangleCache.fill(Qt::transparent);
    // Clipping to the image keeps the scan line writes below within its memory.
    const QRect oBounds = QPolygonF({oHue, oWhite, oBlack}).boundingRect().toAlignedRect()
                          & m_oTriangleCache.rect();
    for (int y = oBounds.top(); y <= oBounds.bottom(); ++y) {
        QRgb *pLine = reinterpret_cast<QRgb *>(m_oTriangleCache.scanLine(y));
        for (int x = oBounds.left(); x <= oBounds.right(); ++x) {
            double dA = 0, dB = 0, dC = 0;
            barycentric(QPointF(x + 0.5, y + 0.5), oHue, oWhite, oBlack, dA, dB, dC);
            // The small tolerance also fills pixels whose centres fall just outside an edge; the
            // bounds below bring their values back into range.
            if (dA < -0.01 || dB < -0.01 || dC < -0.01)
                continue;
            const double dValue = qBound(0.0, dA + dB, 1.0);
            const double dSaturation = dValue > 1e-9 ? qBound(0.0, dA / dValue, 1.0) : 0.0;
            // These colours are fully opaque, so they are already valid in the premultiplied
            // format.
            pLine[x] = QColor::fromHsvF(m_dHue, dSaturation, dValue).rgba();
        }
    }
    m_dCachedHue = m_dHue;
    return m_oTriangleCache;
}

void CColorTriangle::paintEvent(QPaintEvent *)
{
    QPainter oPainter(this);
    oPainter.setRenderHint(QPainter::Antialiasing);
    const SGeometry oGeometry = geometry();
    QConicalGradient oGradient(oGeometry.oCenter, 0.0);
    // Stops every 60 degrees suffice: between two of them only one RGB channel changes, and
    // linearly. The last stop repeats red to close the circle.
    for (int i = 0; i <= 6; ++i)
        oGradient.setColorAt(i / 6.0, QColor::fromHsvF(i == 6 ? 0.0 : i / 6.0, 1.0, 1.0));
    // The path's default odd-even fill leaves the inner circle empty, which makes a ring of the
    // two ellipses.
    QPainterPath oRing;
    oRing.addEllipse(oGeometry.oCenter, oGeometry.dOuter, oGeometry.dOuter);
    oRing.addEllipse(oGeometry.oCenter, oGeometry.dInner, oGeometry.dInner);
    oPainter.fillPath(oRing, oGradient);
    oPainter.drawImage(0, 0, triangleImage());

    // The hue mark across the ring and the selector ring in the triangle, in a contrasting shade.
    oPainter.setPen(QPen(Qt::black, 2.0));
    oPainter.drawLine(cornerAt(oGeometry.oCenter, oGeometry.dInner, m_dHue * 360.0),
                      cornerAt(oGeometry.oCenter, oGeometry.dOuter, m_dHue * 360.0));
    // Black shows up on bright, pale colours; dark or strongly saturated ones get white.
    oPainter.setPen(QPen(m_dValue > 0.5 && m_dSaturation < 0.5 ? Qt::black : Qt::white, 1.5));
    oPainter.setBrush(Qt::NoBrush);
    oPainter.drawEllipse(selectorPosition(), 4.0, 4.0);
    if (hasFocus()) {
        oPainter.setPen(QPen(palette().color(QPalette::Highlight), 1.0, Qt::DotLine));
        oPainter.drawEllipse(oGeometry.oCenter, oGeometry.dOuter + 1.0, oGeometry.dOuter + 1.0);
    }
}

void CColorTriangle::mousePressEvent(QMouseEvent *poEvent)
{
    if (poEvent->button() != Qt::LeftButton)
        return;
    const SGeometry oGeometry = geometry();
    const double dDistance = std::sqrt(distanceSquared(poEvent->localPos(), oGeometry.oCenter));
    if (dDistance > oGeometry.dOuter)
        return;
    // The narrow gap between ring and triangle counts as triangle. The mode chosen here holds for
    // the whole drag, even when the pointer crosses into the other part.
    if (dDistance >= oGeometry.dInner) {
        m_eDrag = EDrag::Ring;
        pickHue(poEvent->localPos());
    } else {
        m_eDrag = EDrag::Triangle;
        pickSaturationValue(poEvent->localPos());
    }
}

void CColorTriangle::mouseMoveEvent(QMouseEvent *poEvent)
{
    if (m_eDrag == EDrag::Ring)
        pickHue(poEvent->localPos());
    else if (m_eDrag == EDrag::Triangle)
        pickSaturationValue(poEvent->localPos());
}

void CColorTriangle::mouseReleaseEvent(QMouseEvent *poEvent)
{
    // Applies the final position before the mode is cleared, since a move without a mode does
    // nothing.
    mouseMoveEvent(poEvent);
    m_eDrag = EDrag::None;
}

void CColorTriangle::keyPressEvent(QKeyEvent *poEvent)
{
    const double dStep = 0.01;
    switch (poEvent->key()) {
    case Qt::Key_Left:
        setHsv(m_dHue + 1.0 / 360.0, m_dSaturation, m_dValue);
        break;
    case Qt::Key_Right:
        setHsv(m_dHue - 1.0 / 360.0 + 1.0, m_dSaturation, m_dValue);
        break;
    case Qt::Key_Up:
        setHsv(m_dHue, m_dSaturation, m_dValue + dStep);
        break;
    case Qt::Key_Down:
        setHsv(m_dHue, m_dSaturation, m_dValue - dStep);
        break;
    case Qt::Key_PageUp:
        setHsv(m_dHue, m_dSaturation + dStep, m_dValue);
        break;
    case Qt::Key_PageDown:
        setHsv(m_dHue, m_dSaturation - dStep, m_dValue);
        break;
    default:
        QWidget::keyPressEvent(poEvent);
        // Returns before accept(), leaving the base class to decide what happens to keys not
        // handled here.
        return;
    }
    poEvent->accept();
}
