/*
 * Turns a number into a colour, and keeps the settings for that as a block of bytes. eval()
 * decides in steps: a fixed colour, then listed ranges, then a blend in HSV between the start and
 * stop colours over a lower and upper limit. render() paints a strip by calling eval() once per
 * column. save() and load() must agree on the order and types of the fields, and copy() is one
 * followed by the other.
 */
#include "OrvidViewer/ColorMap.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// Variant type ids of the palette block (the toolkit's stream form of a variant: 32-bit type
// id, 8-bit null flag, then the value).
namespace vt {
constexpr quint32 kBool = 1;
constexpr quint32 kInt = 2;
constexpr quint32 kUInt = 3;
constexpr quint32 kLongLong = 4;
constexpr quint32 kULongLong = 5;
constexpr quint32 kDouble = 6;
constexpr quint32 kList = 9;
constexpr quint32 kString = 10;
constexpr quint32 kColor = 67;
constexpr quint32 kFloat = 38;
// Four bytes of type id and one of null flag.
constexpr qint64 kHeaderBytes = 5;
// One kind byte and five 16-bit components: 1 + 5 * 2.
constexpr qint64 kColorBytes = 11;
} // namespace vt

const QColor kTransparent(0, 0, 0, 0);

// Reads the values of a palette block without trusting it: every count and length is checked
// against the bytes left before anything is made of it.
class CBlockReader
{
public:
    // The data is set before the buffer is opened, since QBuffer does not take new data while
    // open. The stream version must equal the one save() writes with.
    explicit CBlockReader(const QByteArray &baBlock) : m_oBuffer(), m_oStream()
    {
        m_oBuffer.setData(baBlock);
        m_oBuffer.open(QIODevice::ReadOnly);
        m_oStream.setDevice(&m_oBuffer);
        m_oStream.setVersion(QDataStream::Qt_5_15);
    }

    // Takes one variant, provided its type is among lstTypes. A refusal does not move the position
    // back, so the block cannot be read further after it.
    bool read(QVariant &vValue, std::initializer_list<quint32> lstTypes)
    {
        if (left() < vt::kHeaderBytes)
            return false;
        quint32 nType = 0;
        quint8 nNull = 0;
        m_oStream >> nType >> nNull;
        if (std::find(lstTypes.begin(), lstTypes.end(), nType) == lstTypes.end())
            return false;
        return value(nType, vValue) && m_oStream.status() == QDataStream::Ok;
    }

    bool atEnd() const { return m_oBuffer.atEnd() && m_oStream.status() == QDataStream::Ok; }

private:
    qint64 left() const { return m_oBuffer.bytesAvailable(); }

    // nBytes is the value's size in the stream, which can differ from sizeof(T), as it does for
    // float.
    template <typename T>
    bool scalar(QVariant &vValue, qint64 nBytes)
    {
        if (left() < nBytes)
            return false;
        T value{};
        m_oStream >> value;
        vValue = QVariant::fromValue(value);
        return true;
    }

    bool value(quint32 nType, QVariant &vValue)
    {
        switch (nType) {
        case vt::kBool:
            return scalar<bool>(vValue, 1);
        case vt::kInt:
            return scalar<qint32>(vValue, 4);
        case vt::kUInt:
            return scalar<quint32>(vValue, 4);
        case vt::kLongLong:
            return scalar<qint64>(vValue, 8);
        case vt::kULongLong:
            return scalar<quint64>(vValue, 8);
        case vt::kDouble:
            return scalar<double>(vValue, 8);
        case vt::kFloat:
            // A float value goes out at the stream's double precision (8 bytes), as every
            // block this map saves writes it; reading 4 made such a block unreadable.
            return scalar<float>(vValue, 8);
        case vt::kColor: {
            if (left() < vt::kColorBytes)
                return false;
            // The stream takes the colour's kind byte as it comes; an unknown one is no colour.
            char cSpec = 0;
            // Peeking leaves the byte in place for the colour's own operator below, which reads it
            // again.
            if (!m_oStream.device() || m_oStream.device()->peek(&cSpec, 1) != 1 || cSpec < 0
                || cSpec > QColor::ExtendedRgb)
                return false;
            QColor oColor;
            m_oStream >> oColor;
            vValue = QVariant(oColor);
            return true;
        }
        case vt::kString:
            return string(vValue);
        default:
            return false;
        }
    }

    // The length counts bytes of UTF-16, so it must be even: 6 means three characters. 0xFFFFFFFF
    // marks a null string, with no characters following.
    bool string(QVariant &vValue)
    {
        const qint64 nStart = m_oBuffer.pos();
        if (left() < 4)
            return false;
        quint32 nLength = 0;
        m_oStream >> nLength;
        if (nLength != 0xFFFFFFFFu && (nLength % 2 != 0 || qint64(nLength) > left()))
            return false;
        // Goes back to the length, because QString's operator reads it itself.
        m_oBuffer.seek(nStart);
        QString str;
        m_oStream >> str;
        vValue = QVariant(str);
        return true;
    }

public:
    // A list of count values of the given types; the count must fit the bytes left.
    bool list(QVariantList &lstValues, std::initializer_list<quint32> lstTypes)
    {
        if (left() < vt::kHeaderBytes + 4)
            return false;
        quint32 nType = 0;
        quint8 nNull = 0;
        quint32 nCount = 0;
        m_oStream >> nType >> nNull >> nCount;
        // Each entry takes at least its header, so with 20 bytes left a count above 4 is refused
        // before the loop. The product is made in 64 bits, as a large count would wrap in 32.
        if (nType != vt::kList || qint64(nCount) * vt::kHeaderBytes > left())
            return false;
        lstValues.clear();
        for (quint32 i = 0; i < nCount; ++i) {
            QVariant vValue;
            if (!read(vValue, lstTypes))
                return false;
            lstValues.append(vValue);
        }
        return true;
    }

private:
    QBuffer m_oBuffer;
    QDataStream m_oStream;
};

// Folds t into the range by whole widths: below it into [lo, hi), above it into (lo, hi].
double wrap(double t, double lo, double hi)
{
    // Needs hi above lo; eval() has returned already when that does not hold.
    const double dWidth = hi - lo;
    if (t < lo) {
        // fmod keeps the sign of its first argument. For 0 to 10, -3 leaves -3 and becomes 7,
        // while -10 leaves zero and becomes lo.
        const double dRest = std::fmod(t - lo, dWidth);
        return dRest < 0 ? lo + dRest + dWidth : lo + dRest;
    }
    const double dRest = std::fmod(t - hi, dWidth);
    // For 0 to 10, 23 leaves 3 and becomes 3, while 20 leaves 0 and becomes hi.
    return dRest == 0 ? hi : lo + dRest;
}

} // namespace

ColorMap::ColorMap(QObject *poParent) : QObject(poParent)
{
    setStartColor(QColor(255, 0, 0, 255));
    setStopColor(QColor(0, 0, 255, 255));
}

// Qt gives a colour without hue, such as a grey, the hue -1; eval() brings it back into range
// after blending.
ColorMap::SHsva ColorMap::components(const QColor &oColor)
{
    SHsva o;
    oColor.getHsvF(&o.h, &o.s, &o.v, &o.a);
    return o;
}

void ColorMap::setStartColor(QColor color)
{
    // The colour and its components must change together: eval() returns the one as it is and
    // blends from the other.
    m_oStart = color;
    m_oStartHsva = components(color);
}

void ColorMap::setStopColor(QColor color)
{
    m_oStop = color;
    m_oStopHsva = components(color);
}

// The shortest of the three lists bounds the walk: an entry without its two ends or its
// colour is no range.
bool ColorMap::staticRange(double t, QColor &oColor) const
{
    const int nCount = std::min({m_lstStart.size(), m_lstStop.size(), m_lstColor.size()});
    for (int i = 0; i < nCount; ++i) {
        // The stop value is outside the range, so with ranges 0 to 5 and 5 to 10 the value 5 falls
        // into the second. Where ranges overlap, the earlier entry wins.
        if (m_lstStart.at(i).toDouble() <= t && t < m_lstStop.at(i).toDouble()) {
            oColor = m_lstColor.at(i).value<QColor>();
            return true;
        }
    }
    return false;
}

QColor ColorMap::eval(double t, double dataMin, double dataMax) const
{
    // Comes before the test of t, so a static map gives its start colour even for NaN.
    if (m_bStatic)
        return m_oStart;
    // No number is no value: nothing to colour, and no fold ends for it.
    if (!std::isfinite(t))
        return kTransparent;
    QColor oStatic;
    // Listed ranges come before the limits, so they also colour values outside them or when the
    // limits are unusable.
    if (staticRange(t, oStatic))
        return oStatic;
    const double lo = m_bAutoMin ? dataMin : m_dMin;
    const double hi = m_bAutoMax ? dataMax : m_dMax;
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return kTransparent;
    // An empty span has no blend. At 0 it is transparent, elsewhere it takes the start colour if a
    // limit is automatic; with both limits fixed it falls to the next test and is transparent too.
    if (lo == hi) {
        if (lo == 0.0)
            return kTransparent;
        if (m_bAutoMin || m_bAutoMax)
            return m_oStart;
    }
    if (lo >= hi)
        return kTransparent;
    // With limits 0 and 10, 12 becomes 10 under CLAMP and 2 under WRAP, and is transparent
    // otherwise. After this block t lies within the limits, so f below lies between 0 and 1.
    if (t < lo || t > hi) {
        if (m_eEndMode == CLAMP)
            t = t < lo ? lo : hi;
        else if (m_eEndMode == WRAP)
            t = wrap(t, lo, hi);
        else
            return kTransparent;
    }
    const double f = (t - lo) / (hi - lo);
    double h0 = m_oStartHsva.h;
    double h1 = m_oStopHsva.h;
    // Hue is a circle of length 1, so one end is moved a turn up to make CW rise and CCW fall.
    // From red (0) to blue (2/3), halfway is 1/3, green, under CW; under CCW red counts as 1 and
    // halfway is 5/6, magenta.
    if (m_eDirection == CW && h0 > h1)
        h1 += 1.0;
    else if (m_eDirection == CCW && h1 > h0)
        h0 += 1.0;
    double h = h0 + f * (h1 - h0);
    // Brings the hue back onto the circle, as fromHsvF() takes no hue above 1.
    while (h > 1.0)
        h -= 1.0;
    while (h < 0.0)
        h += 1.0;
    const auto blend = [f](double a, double b) { return (1.0 - f) * a + f * b; };
    return QColor::fromHsvF(h, blend(m_oStartHsva.s, m_oStopHsva.s),
                            blend(m_oStartHsva.v, m_oStopHsva.v),
                            blend(m_oStartHsva.a, m_oStopHsva.a));
}

QPixmap ColorMap::render(QSize size, double tmin, double tmax) const
{
    if (size.width() <= 0 || size.height() <= 0)
        return QPixmap();
    // The colour depends on the column alone, so one row is computed and then stretched to the
    // full height.
    QImage oRow(size.width(), 1, QImage::Format_ARGB32);
    auto *pPixels = reinterpret_cast<QRgb *>(oRow.scanLine(0));
    // Samples the left edge of each column: width 4 over 0 to 100 gives 0, 25, 50 and 75, and tmax
    // itself is not reached. The two ends also serve as the data range for automatic limits.
    for (int i = 0; i < size.width(); ++i)
        pPixels[i] = eval(tmin + i * (tmax - tmin) / size.width(), tmin, tmax).rgba();
    return QPixmap::fromImage(oRow).scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QByteArray ColorMap::save() const
{
    QByteArray baBlock;
    QDataStream oStream(&baBlock, QIODevice::WriteOnly);
    oStream.setVersion(QDataStream::Qt_5_15);
    // The enums go out as plain int, the type load() asks for. A field added or moved here needs
    // the same change in load().
    oStream << QVariant(objectName()) << QVariant(m_oStart) << QVariant(m_oStop) << QVariant(m_dMin)
            << QVariant(m_dMax) << QVariant(m_bAutoMin) << QVariant(m_bAutoMax)
            << QVariant(int(m_eEndMode)) << QVariant(int(m_eDirection)) << QVariant(m_lstStart)
            << QVariant(m_lstStop) << QVariant(m_lstColor) << QVariant(m_bStatic);
    return baBlock;
}

bool ColorMap::load(QByteArray b)
{
    const std::initializer_list<quint32> lstNumbers
        = {vt::kDouble, vt::kInt, vt::kUInt, vt::kLongLong, vt::kULongLong, vt::kFloat};
    CBlockReader oReader(b);
    QVariant vName, vStart, vStop, vMin, vMax, vAutoMin, vAutoMax, vEnd, vDirection, vStatic;
    QVariantList lstStart, lstStop, lstColor;
    // Stops at the first field that does not fit. atEnd() at the close also refuses a block with
    // bytes left over.
    const bool bRead = oReader.read(vName, {vt::kString}) && oReader.read(vStart, {vt::kColor})
                       && oReader.read(vStop, {vt::kColor}) && oReader.read(vMin, {vt::kDouble})
                       && oReader.read(vMax, {vt::kDouble}) && oReader.read(vAutoMin, {vt::kBool})
                       && oReader.read(vAutoMax, {vt::kBool}) && oReader.read(vEnd, {vt::kInt})
                       && oReader.read(vDirection, {vt::kInt}) && oReader.list(lstStart, lstNumbers)
                       && oReader.list(lstStop, lstNumbers) && oReader.list(lstColor, {vt::kColor})
                       && oReader.read(vStatic, {vt::kBool}) && oReader.atEnd();
    const int nEnd = vEnd.toInt();
    const int nDirection = vDirection.toInt();
    // The enum numbers are checked before they are cast. After a failed read they may be just the
    // 0 of an unset variant, which bRead rules out.
    if (!bRead || nEnd < CLAMP || nEnd > CUT || nDirection < CW || nDirection > CCW)
        return false;
    // Nothing is set before this point, so a refused block leaves the map as it was.
    setObjectName(vName.toString());
    setStartColor(vStart.value<QColor>());
    setStopColor(vStop.value<QColor>());
    setMin(vMin.toDouble());
    setMax(vMax.toDouble());
    setAutoMin(vAutoMin.toBool());
    setAutoMax(vAutoMax.toBool());
    setEndMode(EndMode(nEnd));
    setDirection(Direction(nDirection));
    setStartList(lstStart);
    setStopList(lstStop);
    setColorList(lstColor);
    setStatic(vStatic.toBool());
    return true;
}

ColorMap *ColorMap::copy() const
{
    // Made without a parent, so the caller owns it. It carries what save() writes, the object name
    // included.
    auto *poCopy = new ColorMap;
    poCopy->load(save());
    return poCopy;
}
