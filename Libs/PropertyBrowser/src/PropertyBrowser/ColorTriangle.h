#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QWidget>

// Picks a colour on a hue ring and a saturation/value triangle inside it. The triangle turns
// with the hue: one corner is the pure hue, one white, one black. The hue is kept apart from
// the colour so that dragging through grey or black does not lose it.
//
// Mouse: press or drag on the ring sets the hue, in the triangle saturation and value (a point
// outside the triangle takes the nearest point on it). Keys: Left/Right turn the hue by one
// degree, Up/Down change the value and Page Up/Page Down the saturation by one percent.
class CColorTriangle : public QWidget
{
    Q_OBJECT
public:
    explicit CColorTriangle(QWidget *poParent = nullptr);

    QColor color() const;
    double hue() const { return m_dHue; }
    double saturation() const { return m_dSaturation; }
    double value() const { return m_dValue; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Where the current colour sits in the triangle, and the widget point of the hue on the
    // ring, in widget coordinates.
    QPointF selectorPosition() const;
    QPointF huePosition(double dHue) const;

public Q_SLOTS:
    // An invalid colour is ignored; a grey keeps the current hue. The alpha is carried along.
    void setColor(const QColor &oColor);

Q_SIGNALS:
    void colorChanged(const QColor &oColor);

protected:
    void paintEvent(QPaintEvent *poEvent) override;
    void mousePressEvent(QMouseEvent *poEvent) override;
    void mouseMoveEvent(QMouseEvent *poEvent) override;
    void mouseReleaseEvent(QMouseEvent *poEvent) override;
    void keyPressEvent(QKeyEvent *poEvent) override;

private:
    enum class EDrag { None, Ring, Triangle };
    struct SGeometry {
        QPointF oCenter;
        double dOuter;
        double dInner;    // inner edge of the ring
        double dTriangle; // distance of the triangle's corners from the centre
    };
    SGeometry geometry() const;
    void corners(QPointF &rHue, QPointF &rWhite, QPointF &rBlack) const;
    void setHsv(double dHue, double dSaturation, double dValue);
    void pickHue(const QPointF &oPoint);
    void pickSaturationValue(const QPointF &oPoint);
    const QImage &triangleImage();

    double m_dHue = 0.0;
    double m_dSaturation = 1.0;
    double m_dValue = 1.0;
    int m_nAlpha = 255;
    EDrag m_eDrag = EDrag::None;
    QImage m_oTriangleCache;
    double m_dCachedHue = -1.0;
};
