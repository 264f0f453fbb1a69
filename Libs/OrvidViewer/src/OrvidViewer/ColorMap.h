#pragma once

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QVariantList>

// Turns a data value into a colour: a blend in HSV space from the start colour to the stop
// colour over a value range, with a hue direction, a behaviour outside the range, range ends
// that may follow the caller's data, fixed-colour value intervals that win over the blend,
// and a switch that paints everything in the start colour. The whole state is the twelve
// properties below; save() streams them (with the object name first) as a palette block
// (".pal" files hold one). GUI thread only.
class ColorMap : public QObject
{
    Q_OBJECT
public:
    enum EndMode { CLAMP = 0, WRAP = 1, CUT = 2 };
    Q_ENUM(EndMode)
    enum Direction { CW = 0, CCW = 1 };
    Q_ENUM(Direction)

    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor)
    Q_PROPERTY(QColor stopColor READ stopColor WRITE setStopColor)
    Q_PROPERTY(double min READ getMin WRITE setMin)
    Q_PROPERTY(double max READ getMax WRITE setMax)
    Q_PROPERTY(bool autoMin READ autoMin WRITE setAutoMin)
    Q_PROPERTY(bool autoMax READ autoMax WRITE setAutoMax)
    Q_PROPERTY(EndMode endMode READ endMode WRITE setEndMode)
    Q_PROPERTY(Direction direction READ direction WRITE setDirection)
    Q_PROPERTY(QVariantList startList READ startList WRITE setStartList)
    Q_PROPERTY(QVariantList stopList READ stopList WRITE setStopList)
    Q_PROPERTY(QVariantList colorList READ colorList WRITE setColorList)
    Q_PROPERTY(bool isStatic READ isStatic WRITE setStatic)

    explicit ColorMap(QObject *poParent = nullptr);

public Q_SLOTS:
    // The colour of value t; dataMin and dataMax stand for the range ends that are automatic.
    QColor eval(double t, double dataMin = 0.0, double dataMax = 0.0) const;
    // The gradient from tmin (left) to tmax (right), one column per value.
    QPixmap render(QSize size, double tmin, double tmax) const;

    void setStartColor(QColor color);
    void setStopColor(QColor color);
    void setMin(double min) { m_dMin = min; }
    void setMax(double max) { m_dMax = max; }
    void setEndMode(EndMode endMode) { m_eEndMode = endMode; }
    void setDirection(Direction direction) { m_eDirection = direction; }
    void setAutoMin(bool autoMin) { m_bAutoMin = autoMin; }
    void setAutoMax(bool autoMax) { m_bAutoMax = autoMax; }
    void setStartList(QVariantList list) { m_lstStart = list; }
    void setStopList(QVariantList list) { m_lstStop = list; }
    void setColorList(QVariantList list) { m_lstColor = list; }
    void setStatic(bool isStatic) { m_bStatic = isStatic; }

    QColor startColor() const { return m_oStart; }
    QColor stopColor() const { return m_oStop; }
    double getMin() const { return m_dMin; }
    double getMax() const { return m_dMax; }
    EndMode endMode() const { return m_eEndMode; }
    Direction direction() const { return m_eDirection; }
    bool autoMin() const { return m_bAutoMin; }
    bool autoMax() const { return m_bAutoMax; }
    QVariantList startList() const { return m_lstStart; }
    QVariantList stopList() const { return m_lstStop; }
    QVariantList colorList() const { return m_lstColor; }
    bool isStatic() const { return m_bStatic; }

    // The palette block: every property as a variant, in property order, object name first.
    QByteArray save() const;
    // Applies a whole block written by save(); false, with nothing changed, for a block that
    // is short, long, of other types or with counts its bytes cannot hold.
    bool load(QByteArray b);
    // A new parentless map with the same values; the caller owns it.
    ColorMap *copy() const;

private:
    struct SHsva {
        double h = 0, s = 0, v = 0, a = 0;
    };
    static SHsva components(const QColor &oColor);
    bool staticRange(double t, QColor &oColor) const;

    QColor m_oStart;
    QColor m_oStop;
    SHsva m_oStartHsva;
    SHsva m_oStopHsva;
    double m_dMin = 0.0;
    double m_dMax = 1.0;
    bool m_bAutoMin = false;
    bool m_bAutoMax = false;
    EndMode m_eEndMode = CUT;
    Direction m_eDirection = CW;
    QVariantList m_lstStart;
    QVariantList m_lstStop;
    QVariantList m_lstColor;
    bool m_bStatic = false;
};
