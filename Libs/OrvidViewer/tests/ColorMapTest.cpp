/*
 * Tests the colour map's three jobs: turning a value into a colour, drawing a gradient, and saving
 * to and loading from a binary block. Evaluation and the refusal of bad blocks run from tables of
 * named cases, each on a fresh map. The format is checked against a block assembled by hand, so
 * that an error made alike in save and load cannot cancel itself out. The same block, with single
 * fields overwritten, supplies most of the damaged input.
 */
#include "OrvidViewer/ColorMap.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

// Fully transparent black, expected wherever the map has no colour to give.
const QColor kClear(0, 0, 0, 0);

// Colours compared by their 8-bit channels, which is what reaches a pixel.
std::string rgba(const QColor &o)
{
    // An invalid QColor reports the channels of opaque black, so without this test it would pass
    // for a real black.
    return o.isValid() ? QStringLiteral("%1,%2,%3,%4")
                             .arg(o.red())
                             .arg(o.green())
                             .arg(o.blue())
                             .arg(o.alpha())
                             .toStdString()
                       : std::string("invalid");
}

// The palette block written by hand from the format: 32-bit type id, null flag, value.
QByteArray handBlock()
{
    QByteArray ba;
    QDataStream s(&ba, QIODevice::WriteOnly);
    // Fixes the stream's encoding, whichever Qt version runs the test.
    s.setVersion(QDataStream::Qt_5_15);
    const auto color = [&s](int r, int g, int b, int a) {
        // One colour variant: header, a byte for the colour model, then 16-bit alpha, red, green,
        // blue and padding, 16 bytes in all. Multiplying by 257 repeats the byte in both halves,
        // so 128 becomes 0x8080 and 255 becomes 0xffff.
        s << quint32(67) << quint8(0) << qint8(1) << quint16(a * 257) << quint16(r * 257)
          << quint16(g * 257) << quint16(b * 257) << quint16(0);
    };
    // The first 10 is the type id, the second the text's length in bytes: five UTF-16 units of two
    // bytes.
    s << quint32(10) << quint8(0) << quint32(10) << quint16('d') << quint16('e') << quint16('p')
      << quint16('t') << quint16('h');
    color(255, 0, 0, 255);
    color(0, 0, 255, 128);
    s << quint32(6) << quint8(0) << -5.0;
    s << quint32(6) << quint8(0) << 20.0;
    // The order of the fields carries the meaning, as the block has no names: automatic minimum
    // on, automatic maximum off, then end mode and direction, both 1.
    s << quint32(1) << quint8(0) << quint8(1);
    s << quint32(1) << quint8(0) << quint8(0);
    s << quint32(2) << quint8(0) << qint32(1);
    s << quint32(2) << quint8(0) << qint32(1);
    // A list is a header, a count and then its elements, each a variant with a header of its own.
    s << quint32(9) << quint8(0) << quint32(1) << quint32(6) << quint8(0) << 0.2;
    s << quint32(9) << quint8(0) << quint32(1) << quint32(6) << quint8(0) << 0.4;
    s << quint32(9) << quint8(0) << quint32(1);
    color(0, 255, 0, 255);
    s << quint32(1) << quint8(0) << quint8(0);
    return ba;
}

} // namespace

// The default map runs from red to blue over 0 to 1, through hues 0 to 2/3, so an expected hue is
// t * 2 / 3: 0.5 gives 1/3, green. Counter-clockwise the middle lies on the other side of the
// circle, at 5/6, magenta. Wrapping keeps the fractional part: 1.25 counts as 0.25 and -0.25 as
// 0.75.
TEST(ColorMap, Evaluation)
{
    const auto defaults = [](ColorMap &) {};
    const struct {
        const char *pszName;
        std::function<void(ColorMap &)> fnSetUp;
        // The value looked up, then the data's own range, which matters to maps with an automatic
        // minimum or maximum.
        double t, dMin, dMax;
        QColor oExpected;
    } kCases[] = {
        {"default low end", defaults, 0.0, 0, 0, QColor(255, 0, 0)},
        {"default middle is green", defaults, 0.5, 0, 0, QColor::fromHsvF(1.0 / 3, 1, 1)},
        {"default high end", defaults, 1.0, 0, 0, QColor(0, 0, 255)},
        {"cut below", defaults, -0.1, 0, 0, kClear},
        {"cut above", defaults, 1.1, 0, 0, kClear},
        {"ccw middle is magenta", [](ColorMap &o) { o.setDirection(ColorMap::CCW); }, 0.5, 0, 0,
         QColor::fromHsvF(5.0 / 6, 1, 1)},
        {"wrap above", [](ColorMap &o) { o.setEndMode(ColorMap::WRAP); }, 1.25, 0, 0,
         QColor::fromHsvF(0.25 * 2 / 3, 1, 1)},
        {"wrap below", [](ColorMap &o) { o.setEndMode(ColorMap::WRAP); }, -0.25, 0, 0,
         QColor::fromHsvF(0.75 * 2 / 3, 1, 1)},
        {"wrap far away", [](ColorMap &o) { o.setEndMode(ColorMap::WRAP); }, 1e300 + 0.5e284, 0, 0,
         QColor(0, 0, 255)},
        {"clamp", [](ColorMap &o) { o.setEndMode(ColorMap::CLAMP); }, 2.0, 0, 0, QColor(0, 0, 255)},
        {"nan is clear", [](ColorMap &o) { o.setEndMode(ColorMap::CLAMP); },
         std::numeric_limits<double>::quiet_NaN(), 0, 0, kClear},
        {"infinity is clear", [](ColorMap &o) { o.setEndMode(ColorMap::WRAP); },
         std::numeric_limits<double>::infinity(), 0, 0, kClear},
        {"static range start",
         [](ColorMap &o) {
             // A static range includes its start and excludes its stop: 0.2 is yellow here, while
             // 0.4 in a later case already takes the blend.
             o.setStartList({0.2});
             o.setStopList({0.4});
             o.setColorList({QColor(Qt::yellow)});
         },
         0.2, 0, 0, QColor(Qt::yellow)},
        {"static range inside",
         [](ColorMap &o) {
             o.setStartList({0.2});
             o.setStopList({0.4});
             o.setColorList({QColor(Qt::yellow)});
         },
         0.39, 0, 0, QColor(Qt::yellow)},
        {"static range stop is the blend",
         [](ColorMap &o) {
             o.setStartList({0.2});
             o.setStopList({0.4});
             o.setColorList({QColor(Qt::yellow)});
         },
         0.4, 0, 0, QColor::fromHsvF(0.4 * 2 / 3, 1, 1)},
        {"static range on an unusable range",
         [](ColorMap &o) {
             // Minimum and maximum coincide, so no blend is possible, yet the static range still
             // answers: it takes precedence over the blend.
             o.setMin(5);
             o.setMax(5);
             o.setStartList({0.2});
             o.setStopList({0.4});
             o.setColorList({QColor(Qt::yellow)});
         },
         0.3, 0, 0, QColor(Qt::yellow)},
        {"colours without ends are no ranges",
         [](ColorMap &o) {
             // A range needs a start, a stop and a colour. Without any stop the two colours count
             // for nothing and 0.3 gets the blend.
             o.setStartList({0.2});
             o.setColorList({QColor(Qt::yellow), QColor(Qt::cyan)});
         },
         0.3, 0, 0, QColor::fromHsvF(0.3 * 2 / 3, 1, 1)},
        {"static switch", [](ColorMap &o) { o.setStatic(true); }, 7.0, 0, 0, QColor(255, 0, 0)},
        {"auto 0..0",
         [](ColorMap &o) {
             // A data range of 0 to 0 counts as no data, hence clear. The next case differs: 3 to
             // 3 is data with a single value and gets the start colour.
             o.setAutoMin(true);
             o.setAutoMax(true);
         },
         0.0, 0, 0, kClear},
        {"auto 3..3",
         [](ColorMap &o) {
             o.setAutoMin(true);
             o.setAutoMax(true);
         },
         3.0, 3, 3, QColor(255, 0, 0)},
        {"fixed 3..3",
         [](ColorMap &o) {
             // The same empty span as in the case before, but fixed by hand rather than taken from
             // the data, gives clear.
             o.setMin(3);
             o.setMax(3);
         },
         3.0, 0, 0, kClear},
        {"auto both, no data range",
         [](ColorMap &o) {
             o.setAutoMin(true);
             o.setAutoMax(true);
         },
         0.5, 0, 0, kClear},
        {"alpha blends",
         [](ColorMap &o) {
             // Alpha is interpolated like the colour: halfway between 255 and 55 is 155.
             o.setStartColor(QColor(255, 0, 0, 255));
             o.setStopColor(QColor(255, 0, 0, 55));
         },
         0.5, 0, 0, QColor(255, 0, 0, 155)},
    };
    for (const auto &c : kCases) {
        ColorMap o;
        c.fnSetUp(o);
        EXPECT_EQ(rgba(o.eval(c.t, c.dMin, c.dMax)), rgba(c.oExpected)) << c.pszName;
    }
}

TEST(ColorMap, Render)
{
    ColorMap o;
    // A size without area gives a null pixmap.
    EXPECT_TRUE(o.render(QSize(0, 20), 0, 100).isNull());
    const QImage oImage = o.render(QSize(200, 20), 0, 100).toImage();
    ASSERT_EQ(oImage.size(), QSize(200, 20));
    // Column x stands for the value x * 100 / 200. Columns 0 and 1 are 0 and 0.5, red and green;
    // columns 100 and 199 are 50 and 99.5, above the map's maximum of 1, and so must be
    // transparent. The first and last rows show that the colour does not vary with height.
    for (int x : {0, 1, 100, 199})
        for (int y : {0, 19})
            EXPECT_EQ(QColor::fromRgba(oImage.pixel(x, y)).rgba(), o.eval(x * 0.5, 0, 100).rgba())
                << x << "," << y;
}

TEST(ColorMap, PaletteBlockIsTheFormat)
{
    ColorMap o;
    ASSERT_TRUE(o.load(handBlock()));
    EXPECT_EQ(o.objectName(), QStringLiteral("depth"));
    EXPECT_EQ(rgba(o.stopColor()), "0,0,255,128");
    EXPECT_EQ(o.getMin(), -5.0);
    EXPECT_EQ(o.getMax(), 20.0);
    EXPECT_TRUE(o.autoMin());
    EXPECT_EQ(o.endMode(), ColorMap::WRAP);
    EXPECT_EQ(o.direction(), ColorMap::CCW);
    EXPECT_EQ(o.colorList().size(), 1);
    // Written back byte for byte.
    EXPECT_EQ(o.save().toHex().toStdString(), handBlock().toHex().toStdString());
    // The caller owns the copy. It must have no parent, which would delete it a second time.
    std::unique_ptr<ColorMap> pCopy(o.copy());
    EXPECT_EQ(pCopy->save(), o.save());
    EXPECT_EQ(pCopy->parent(), nullptr);
}

// Lists may hold any number type; whatever was applied must save to a block that loads
// again to the same bytes (a float written back at double precision was read as 4 bytes).
TEST(ColorMap, ListsOfEveryNumberTypeSaveAndLoadBack)
{
    const struct {
        const char *pszName;
        // Each value converts to double exactly, so the comparison below needs no tolerance. The
        // two long ones do not fit 32 bits, and the tiny float is below the normal float range.
        QVariant vValue;
    } kCases[] = {
        {"double", QVariant(0.25)},
        {"float", QVariant(0.25f)},
        {"tiny float", QVariant(1e-40f)},
        {"int", QVariant(qint32(-3))},
        {"unsigned", QVariant(quint32(7))},
        {"long long", QVariant(-(qint64(1) << 40))},
        {"unsigned long long", QVariant(quint64(1) << 50)},
    };
    for (const auto &c : kCases) {
        ColorMap oWritten;
        // The 0.5 behind the value is a tripwire: if the first element were read with the wrong
        // length, everything after it would shift and the load would fail or differ.
        oWritten.setStartList(QVariantList{c.vValue, 0.5});
        ColorMap oRead;
        ASSERT_TRUE(oRead.load(oWritten.save())) << c.pszName;
        EXPECT_EQ(oRead.startList().value(0).toDouble(), c.vValue.toDouble()) << c.pszName;
        // A second round trip shows that the saved form is stable: what was loaded once saves to
        // the same bytes from then on.
        ColorMap oAgain;
        ASSERT_TRUE(oAgain.load(oRead.save())) << c.pszName;
        EXPECT_EQ(oAgain.save().toHex().toStdString(), oRead.save().toHex().toStdString())
            << c.pszName;
    }
}

// A damaged or hostile block was applied as far as it went and could make the reader
// allocate for counts it never held: it is refused whole and the map stays as it was.
TEST(ColorMap, HostileBlocksAreRefusedUnchanged)
{
    const QByteArray baGood = handBlock();
    QByteArray baHugeCount = baGood;
    // The start list's count sits after the name, two colours, two doubles, two bools and
    // two ints, and its own header.
    const int nCountAt = (5 + 4 + 10) + 2 * (5 + 11) + 2 * (5 + 8) + 2 * (5 + 1) + 2 * (5 + 4) + 5;
    // Checks the offset before anything is overwritten, so a change in the format fails here and
    // does not silently damage some other field.
    ASSERT_EQ(baHugeCount.mid(nCountAt, 4), QByteArray::fromHex("00000001"));
    // Claims 2147483647 elements in a block of 182 bytes.
    baHugeCount.replace(nCountAt, 4, QByteArray::fromHex("7fffffff"));
    QByteArray baEndMode = baGood;
    // The first of the two ints, at 94, past its header. 7 is no known end mode, though the block
    // is otherwise well formed.
    const int nEndAt = (5 + 4 + 10) + 2 * (5 + 11) + 2 * (5 + 8) + 2 * (5 + 1) + 5;
    baEndMode.replace(nEndAt, 4, QByteArray::fromHex("00000007"));
    QByteArray baLongName = baGood;
    // Offset 5 is the name's byte length, right behind its header. The new length is even, as
    // UTF-16 needs, so only its size can be the reason for refusal.
    baLongName.replace(5, 4, QByteArray::fromHex("7ffffff0"));
    const struct {
        const char *pszName;
        QByteArray baBlock;
    } kCases[] = {
        {"empty", QByteArray()},
        {"cut short", baGood.left(baGood.size() - 1)},
        {"cut in the middle", baGood.left(60)},
        {"trailing bytes", baGood + "x"},
        {"huge list count", baHugeCount},
        {"unknown end mode", baEndMode},
        {"name longer than the block", baLongName},
        {"foreign bytes", QByteArray(200, '\xff')},
    };
    for (const auto &c : kCases) {
        ColorMap o;
        // Name and minimum differ both from a new map's and from the block's "depth" and -5, so a
        // load that applied even its first fields before failing would change the saved bytes.
        o.setObjectName(QStringLiteral("kept"));
        o.setMin(-1);
        const QByteArray baBefore = o.save();
        EXPECT_FALSE(o.load(c.baBlock)) << c.pszName;
        EXPECT_EQ(o.save(), baBefore) << c.pszName;
    }
}
