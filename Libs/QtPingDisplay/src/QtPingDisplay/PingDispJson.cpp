/*
 * Turns a depth record, an installation datagram or a status text into the JSON the web pages
 * read. The cross-track message sorts the detections of up to two heads into three series and adds
 * a depth window and the nadir depths. The installation message cuts its values out of the
 * datagram's text with valueOf and leaves them as text. Its boat outline comes from a cache shared
 * by all callers behind a mutex and is rebuilt when the hash of the SYSTEM text changes.
 */
#include "QtPingDisplay/PingDispJson.h"

#include "RealTimeDisplay/RtdDepthRecord.h"
#include "VTUtils/GetToken.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace {

constexpr int kInstallTextAt = 26;
constexpr int kDetectionAmplitude = 1;
constexpr int kDetectionPhase = 2;
constexpr float kViewAspect = 1.3333334f;
constexpr int kMaxWidenings = 10;

// The page shows what it is given: an empty text, never "nan" or "inf".
QString oneDecimal(double f) { return std::isfinite(f) ? QString::number(f, 'f', 1) : QString(); }

QString timeStamp(const SRtdDepthHead &h)
{
    // Widened to 64 bits before multiplying, since milliseconds since 1970 do not fit in 32. The
    // part below a millisecond is cut off: 12 s and 345678901 ns give 12345 ms.
    const qint64 nMs = qint64(h.nSeconds) * 1000 + h.nNanoSeconds / 1000000;
    // The page reads the "Z" as UTC, so the time is written in UTC.
    return QDateTime::fromMSecsSinceEpoch(nMs, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss.zzz'Z'"));
}

// Top and bottom of the depth window shown around the profile, over the beams of both heads;
// both 0 without a valid beam. The beams decide, not the header's count: the ranges of a ping
// without a valid beam are their start values, and a window of those would be tens of
// kilometres.
void depthWindow(CRtdDepthRecord &r, unsigned f, float &fTop, float &fBottom)
{
    fTop = fBottom = 0.0f;
    if (!r.hasValidBeam(0) && !r.hasValidBeam(1))
        return;
    float dMin = 0, dMax = 0, aMin = 0, aMax = 0;
    r.getRangeDepth(dMin, dMax);
    const float fSpan = dMax - dMin;
    r.getRangeAcross(aMin, aMax);
    // The window's height for a view centred on across 0: twice the wider side, divided by the
    // aspect. Across from -40 to 30 gives 80 / 1.33, about 60.
    float w = 2.0f * std::max(std::fabs(aMin), std::fabs(aMax)) / kViewAspect;
    // A narrow but steep profile needs more height: w 6 with a span of 40 goes 12, 24, 48. The
    // limit ends the loop when w is 0, which doubling never changes.
    for (int k = 0; k < kMaxWidenings && w < fSpan; ++k)
        w *= 2.0f;
    const unsigned nMiddle = (r.getHead(f).nNumBeams + 1) / 2;
    // With a single head the middle beam's depth is the centre, provided it has a detection;
    // otherwise it is the middle of the depth range.
    const float fCentre = r.getNumHeads() == 1 && r.getDetectionType(f, nMiddle) != 0
                              ? r.getDepth(f, nMiddle)
                              : dMin + fSpan * 0.5f;
    fTop = fCentre - w * 0.5f;
    fBottom = dMin + w;
    // Avoids showing space above the surface when all depths are below it. With dMin 20 and w 60
    // the top becomes 20 - 12 = 8 and the bottom 68; with dMin 10 the top would be -2, so the
    // window is 0 to 60. A negative dMin keeps its negative top.
    if (fTop < 0.0f && dMin >= 0.0f) {
        fTop = dMin - w * 0.2f;
        fBottom = fTop + w;
        if (fTop < 0.0f) {
            fTop = 0.0f;
            fBottom = w;
        }
    }
}

// Text after the first key up to the next end (or the text's end); empty without the key.
QString valueOf(const QString &strText, const QString &strKey, const QString &strEnd)
{
    const int nKey = strText.indexOf(strKey);
    if (nKey < 0)
        return QString();
    const int nFrom = nKey + strKey.size();
    const int nEnd = strText.indexOf(strEnd, nFrom);
    // A length of -1 makes mid take the rest, so the last field needs no end mark. From
    // "X=1.2;Y=0.5" the key "Y=" gives "0.5".
    return strText.mid(nFrom, nEnd < 0 ? -1 : nEnd - nFrom);
}

// 64-bit FNV-1a: xor first, then multiply, with the unsigned product wrapping as the hash intends.
uint64_t fnv1a(const QByteArray &o)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : o) {
        // Without the cast, bytes from 0x80 up could be sign-extended and change the upper bits of
        // the hash.
        h ^= uint8_t(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

QJsonObject colourObject(int r, int g, int b)
{
    return QJsonObject{{"r", r / 255.0}, {"g", g / 255.0}, {"b", b / 255.0}};
}

// The boat last built and the hash it belongs to; the mutex guards all the other fields. bValid is
// needed because every hash value, 0 included, can be a real one.
struct SBoatCache {
    std::mutex oMutex;
    bool bValid = false;
    uint64_t nSystemHash = 0;
    QJsonObject oBoat;
};

SBoatCache &boatCache()
{
    static SBoatCache s_oCache;
    return s_oCache;
}

} // namespace

QByteArray buildCrossTrackJson(CRtdDepthRecord *poRecord)
{
    if (!poRecord)
        return QByteArray();
    CRtdDepthRecord &r = *poRecord;
    // The first head is counted from 1, and 0 means none. In that case n is 0, so the series stay
    // empty and the depth window stays at 0.
    const unsigned nFirst = r.getFirstHead();
    const unsigned f = nFirst ? nFirst - 1 : 0;
    const unsigned n = nFirst ? r.getNumHeads() : 0;
    QJsonArray aX[3], aY[3];
    for (unsigned h = f; h < f + n && h < 2; ++h) {
        const SRtdDepthHead &oHead = r.getHead(h);
        // Extra detections follow the ordinary beams in the same arrays, so both are walked. The
        // sum is made in 64 bits so that it cannot wrap, then held to the capacity: 400 + 20 with
        // room for 512 gives 420.
        const unsigned nEnd = unsigned(std::min<uint64_t>(
            uint64_t(oHead.nNumBeams) + oHead.nNumExtraDetections, oHead.nBeamCapacity));
        for (unsigned b = 0; b < nEnd; ++b) {
            const int32_t nType = r.getDetectionType(h, b);
            if (nType == 0)
                continue;
            // Amplitude goes to series 0, phase to 1 and any other non-zero type to 2. Depth and
            // across are appended together, so entry i of y always belongs to entry i of x.
            const int k = nType == kDetectionAmplitude ? 0 : nType == kDetectionPhase ? 1 : 2;
            aY[k].append(double(r.getComputedDepth(h, b)));
            aX[k].append(double(r.getComputedAcross(h, b)));
        }
    }
    float aMin = 0, aMax = 0;
    r.getRangeAcross(aMin, aMax);
    // Without a valid beam there is no nadir: empty texts, as the page shows before a ping.
    unsigned nNadirHead = 0, nNadirBeam = 0;
    QString strNadir, strNadirBelowTx;
    if (r.getNadirBeam(nNadirHead, nNadirBeam)) {
        strNadir = oneDecimal(double(r.getComputedDepth(nNadirHead, nNadirBeam)));
        strNadirBelowTx = oneDecimal(double(r.getDepthBelowTransducer(nNadirHead, nNadirBeam)));
    }
    float fTop = 0, fBottom = 0;
    if (n)
        depthWindow(r, f, fTop, fBottom);

    QJsonObject o;
    // All three series are written even when empty, so a series' position tells its kind.
    o.insert("crosstrack", QJsonObject{{"x", QJsonArray{aX[0], aX[1], aX[2]}},
                                       {"y", QJsonArray{aY[0], aY[1], aY[2]}}});
    o.insert("timestamp", timeStamp(r.getHead(f)));
    // The nadir text is placed at the middle of the across range and of the depth window, not at
    // the nadir beam itself.
    o.insert("centertext", QJsonObject{{"text", strNadir},
                                       {"x", double((aMin + aMax) * 0.5f)},
                                       {"y", double((fTop + fBottom) * 0.5f)}});
    o.insert("minDepth", oneDecimal(double(fTop)));
    o.insert("maxDepth", oneDecimal(double(fBottom)));
    o.insert("transducerDepth", strNadirBelowTx);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray buildStationStatusJson(const QString &strNoDataSince)
{
    const QJsonObject o{{"status", QJsonObject{{"nodatasince", strNoDataSince}}}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QJsonObject buildBoatJson()
{
    struct SDistance {
        const char *szKey;
        const char *szToken;
        double fDefault;
    };
    static const std::array<SDistance, 6> s_aDistances{{
        {"ref2keel", "RERUDAZ_BOATVIEW_KEEL_DIST", 2.0},
        {"ref2deck", "RERUDAZ_BOATVIEW_DECK_DIST", 1.0},
        {"ref2bow", "RERUDAZ_BOATVIEW_FORE_DIST", 5.0},
        {"ref2stern", "RERUDAZ_BOATVIEW_AFT_DIST", 3.5},
        {"ref2port", "RERUDAZ_BOATVIEW_PORT_DIST", 1.5},
        {"ref2starb", "RERUDAZ_BOATVIEW_STBD_DIST", 1.5},
    }};
    QJsonObject o;
    for (const SDistance &d : s_aDistances) {
        // Tokens hold whole centimetres; dividing by 100.0 keeps the fraction, so 150 gives 1.5 m.
        const double f = g_oGetToken.getTokValueInt(d.szToken) / 100.0;
        o.insert(d.szKey, f <= 0.0 ? d.fDefault : f);
    }
    return o;
}

QByteArray buildInstallationJson(const QByteArray &oDatagram)
{
    static const std::array<std::array<int, 3>, 7> s_aColours{{{255, 0, 0},
                                                               {0, 255, 0},
                                                               {0, 0, 255},
                                                               {255, 255, 0},
                                                               {0, 255, 255},
                                                               {255, 0, 255},
                                                               {100, 255, 0}}};
    // A datagram that ends before the text gives an empty string: the message then has no items
    // and an empty water line, but still a boat.
    const QString strText = QString::fromLatin1(oDatagram.mid(kInstallTextAt));
    const QString strComma = QStringLiteral(",");
    const QString strSystem = valueOf(strText, QStringLiteral("SYSTEM:"), strComma);
    QJsonObject oBoat;
    {
        SBoatCache &c = boatCache();
        std::lock_guard<std::mutex> oLock(c.oMutex);
        const uint64_t nHash = fnv1a(strSystem.toUtf8());
        if (!c.bValid || nHash != c.nSystemHash) {
            c.oBoat = buildBoatJson();
            c.nSystemHash = nHash;
            c.bValid = true;
        }
        // Copied while the lock is held, so the rest of the function can work without it.
        oBoat = c.oBoat;
    }
    QStringList aKeys;
    // Only one naming of the transducers is used, and TRAI_HD1 wins if both occur. With neither,
    // only the position and attitude sensors are looked for.
    if (strText.contains(QLatin1String("TRAI_HD1")))
        aKeys << "TRAI_HD1:"
              << "TRAI_HD2:";
    else if (strText.contains(QLatin1String("TRAI_TX1")))
        aKeys << "TRAI_TX1:"
              << "TRAI_RX1:"
              << "TRAI_TX2:"
              << "TRAI_RX2:";
    aKeys << "POSI_1:"
          << "POSI_2:"
          << "POSI_3:"
          << "ATTI_1:"
          << "ATTI_2:";

    QJsonArray aItems;
    const QString strSemi = QStringLiteral(";");
    for (const QString &strKey : qAsConst(aKeys)) {
        // The key is put back in front so the name can be cut off at the colon later. A sensor
        // missing from the text leaves just "POSI_2:", which has no X, Y or Z and is skipped.
        const QString strEntry = strKey + valueOf(strText, strKey, strComma);
        const QString x = valueOf(strEntry, QStringLiteral("X="), strSemi);
        const QString y = valueOf(strEntry, QStringLiteral("Y="), strSemi);
        const QString z = valueOf(strEntry, QStringLiteral("Z="), strSemi);
        if (x.isEmpty() || y.isEmpty() || z.isEmpty())
            continue;
        // Seven colours for up to nine sensors: the list starts again.
        const auto &c = s_aColours[size_t(aItems.size()) % s_aColours.size()];
        // Missing R, P or H values become empty texts; unlike the position they do not drop the
        // sensor.
        aItems.append(QJsonObject{{"name", strEntry.left(strEntry.indexOf(QLatin1Char(':')))},
                                  {"x", x},
                                  {"y", y},
                                  {"z", z},
                                  {"r", valueOf(strEntry, QStringLiteral("R="), strSemi)},
                                  {"p", valueOf(strEntry, QStringLiteral("P="), strSemi)},
                                  {"h", valueOf(strEntry, QStringLiteral("H="), strSemi)},
                                  {"color", colourObject(c[0], c[1], c[2])}});
    }
    QJsonObject o;
    o.insert("items", aItems);
    o.insert("water", valueOf(strText, QStringLiteral("SWLZ="), strComma));
    o.insert("boat", oBoat);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}
