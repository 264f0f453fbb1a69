/*
 * Draws one water column datagram as a fan of coloured beams spreading from the middle of the top
 * row, then emits the image and can save it. process runs draw, fillHoles and writeFile in that
 * order: draw leaves the image, the outermost sample columns of each row and the detection pixels
 * in members, and fillHoles needs all three. The image is mirrored at the end of fillHoles, so
 * coordinates kept from draw no longer fit it afterwards. finished is emitted on failure too, but
 * the image signal is sent only after a successful draw.
 */
#include "QtPingDisplay/WaterColumn.h"

#include "QtPingDisplay/FileWriter.h"
#include "QtPingDisplay/PingAngles.h"
#include "QtPingDisplay/PingDispCommon.h"
#include "QtPingDisplay/PingImageLog.h"
#include "QtAppFramework/ImageSave.h"
#include "VTUtils/NmeaUtils.h"

#include <QElapsedTimer>
#include <QVector>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMinUsableSamples = 13;
constexpr int kMaxHoleReach = 6;
constexpr float kImageHeightFactor = 1.2f;
constexpr double kHalfPi = 1.5707963267948966;
constexpr qint64 kSlowDrawMs = 1000;
// Well below the largest int, so a pixel coordinate under this bound can be converted and have the
// centre column added without overflow.
constexpr float kFarOffPixels = 1.0e9f;
// The room left beside each outer beam's tip, a hundredth of the width (2 pixels at least):
// a fan fitted to the full width drew its tips on the image's edges, where the dock's
// frame covered them.
constexpr int kTipMarginDivisor = 100;
constexpr int kMinTipMargin = 2;
const QRgb kWhite = qRgb(255, 255, 255);

struct SDetection {
    int j, x, y;
};

} // namespace

CWaterColumn::CWaterColumn(QByteArray oDatagram, QObject *poParent)
    : QObject(poParent), m_oDatagram(std::move(oDatagram))
{}

// Joins folder and base name as they are, so the folder must end in its separator. The time is
// padded to 16 digits, which makes names of one base sort by time: "/wc/", "ping" and
// 1700000000123 give "/wc/ping_0001700000000123.png".
QString CWaterColumn::fileName(const QString &strFolder, const QString &strBase, qint64 nTimeMs,
                               const char *szSuffix)
{
    return QStringLiteral("%1%2_%3.%4")
        .arg(strFolder, strBase)
        .arg(nTimeMs, 16, 10, QLatin1Char('0'))
        .arg(QLatin1String(szSuffix));
}

void CWaterColumn::process()
{
    QElapsedTimer oTotal;
    oTotal.start();
    if (m_oDatagram.mid(4, 4) != "#MWC") {
        LOG4CPLUS_DEBUG(pingImageLogger(),
                        "CWaterColumn::process - WARNING - datagram is not #MWC");
        Q_EMIT finished();
        return;
    }
    // draw can fail before it touches the image, so the image is cleared here to keep one from an
    // earlier run from passing as this datagram's.
    if (!draw()) {
        m_oImage = QImage();
        Q_EMIT finished();
        return;
    }
    const qint64 nDrawMs = oTotal.elapsed();
    QElapsedTimer oFill;
    oFill.start();
    fillHoles();
    const qint64 nFillMs = oFill.elapsed();
    if (nDrawMs > kSlowDrawMs)
        LOG4CPLUS_DEBUG(pingImageLogger(), "calculation took to long");
    LOG4CPLUS_DEBUG(pingImageLogger(), "CWaterColumn::process - make image "
                                           << nDrawMs << " msec filling tok " << nFillMs
                                           << " msec");
    writeFile(getDatagramTimeMs(m_oDatagram));
    LOG4CPLUS_DEBUG(pingImageLogger(),
                    "CWaterColumn::process - total elapsed " << oTotal.elapsed() << " msec");
    Q_EMIT signalWaterColumnImage(m_oImage);
    Q_EMIT finished();
}

// Gives the largest vertical reach of the beams, in the unit of m, and never less than fAtLeast. A
// beam's reach is its sample count times m times the cosine of its angle.
double CWaterColumn::fanDepth(const QList<QByteArray> &aBeams, double m, double fAtLeast)
{
    double fDepth = fAtLeast;
    for (const QByteArray &oBeam : aBeams) {
        const SMwcBeamHeader h = CPingDispCommon::readBeamHeader(oBeam);
        const double b = double(h.fAngle) * double(float(kDegToRad));
        // Beams of garbled angles are not drawn; they do not size the fan either.
        if (std::isfinite(b) && std::fabs(b) < kHalfPi)
            fDepth = std::max(fDepth, double(h.nNumSamples) * m * std::cos(b));
    }
    return fDepth;
}

bool CWaterColumn::draw()
{
    const SMwcRxInfo oRx = CPingDispCommon::readRxInfo(m_oDatagram);
    // Distance covered per sample; the 2 accounts for the way out and back. A sound velocity of
    // 1500 and a sample frequency of 15000 give 0.05. A frequency of 0 is caught below, where m
    // must be finite.
    const double m = double(oRx.fSoundVelocity) / (2.0 * double(oRx.fSampleFreq));
    const QList<QByteArray> aBeams = CPingDispCommon::getRxDataList(m_oDatagram);
    const QByteArray oFirst = CPingDispCommon::getFirstDetectedBeam(m_oDatagram);
    const QByteArray oLast = CPingDispCommon::getLastDetectedBeam(m_oDatagram);
    if (oFirst.isEmpty() || oLast.isEmpty()) {
        LOG4CPLUS_DEBUG(pingImageLogger(), "CWaterColumn::process - WARNING - beamData is empty");
        return false;
    }
    const SMwcBeamHeader hFirst = CPingDispCommon::readBeamHeader(oFirst);
    const SMwcBeamHeader hLast = CPingDispCommon::readBeamHeader(oLast);
    if (hFirst.nNumSamples < kMinUsableSamples || hLast.nNumSamples < kMinUsableSamples
        || hFirst.nDetectedRange < kMinUsableSamples || hLast.nDetectedRange < kMinUsableSamples) {
        LOG4CPLUS_DEBUG(pingImageLogger(), "CWaterColumn::process - WARNING - failed a test");
        return false;
    }
    // Of the two outer detected beams, the one with more samples sets the width, as both sides
    // share one scale.
    const SMwcBeamHeader &hScale = hFirst.nNumSamples > hLast.nNumSamples ? hFirst : hLast;
    const double a = std::fabs(double(hScale.fAngle) * double(float(kDegToRad)));
    const double r = double(hScale.nNumSamples) * m;
    // The outer beam sets the fan's width; its depth is that of the deepest beam, which
    // is not the outer one when the beams near the vertical hold as many samples: fitted to
    // the outer beam's depth alone, such a fan ran past the bottom of the image and was cut
    // flat there.
    const int nTipMargin = std::max(kMinTipMargin, m_oSize.width() / kTipMarginDivisor);
    // The tighter of the two fits wins. At width 1000 the margins leave 980 pixels; an outer beam
    // of 60 degrees and range 100 spans 173.2, giving 5.66 per unit. If the height is 500 and the
    // deepest beam reaches 100, the height allows only 5.0, and that is used. An outer beam
    // pointing straight down has no width to fit, so the height decides.
    const double fScale = std::min((m_oSize.width() - 2 * nTipMargin) / (std::sin(a) * r * 2.0),
                                   m_oSize.height() / fanDepth(aBeams, m, std::cos(a) * r));
    // A sample frequency or sound velocity of 0 (or a fan the size cannot hold) leaves no
    // scale to draw with.
    if (!std::isfinite(m) || !(m > 0.0) || !std::isfinite(fScale) || !(fScale > 0.0)
        || m_oSize.width() <= 0 || m_oSize.height() <= 0) {
        LOG4CPLUS_DEBUG(pingImageLogger(), "CWaterColumn::process - WARNING - no usable scale");
        return false;
    }

    const int W = m_oSize.width();
    // The scale was fitted to the plain height, so the added fifth stays below the fan: a height
    // of 500 gives 600 rows.
    const int H = int(float(m_oSize.height()) * kImageHeightFactor);
    m_oImage = QImage(W, H, QImage::Format_RGB32);
    m_oImage.fill(Qt::transparent);
    // -1 marks a row in which no sample was drawn; fillHoles passes over such rows.
    m_aRowLeft.fill(-1, H);
    m_aRowRight.fill(-1, H);
    const int x0 = W / 2;
    const float fM = float(m), fS = float(fScale);
    QVector<SDetection> aDetections;
    QVector<SPoint> aPrevBeam;
    bool bCalcError = false;
    for (int j = 0; j < aBeams.size(); ++j) {
        const QByteArray &oBeam = aBeams[j];
        const SMwcBeamHeader h = CPingDispCommon::readBeamHeader(oBeam);
        const float b = h.fAngle * float(kDegToRad);
        const float fCos = fS * std::cos(b), fSin = fS * std::sin(b);
        QVector<SPoint> aPoints;
        // Starting at the apex means that leading samples which still fall on the apex pixel count
        // as repeats and are not drawn.
        SPoint oPrev{x0, 0};
        for (int i = 0; i < h.nNumSamples; ++i) {
            const float fY = float(i) * fM * fCos, fX = float(i) * fM * fSin;
            // A garbled beam angle puts the sample off any image, and converting it to a
            // pixel would be undefined.
            if (!(std::fabs(fY) < kFarOffPixels) || !(std::fabs(fX) < kFarOffPixels))
                continue;
            // Cutting toward zero treats both sides of the centre column alike: -2.7 and 2.7
            // become -2 and 2.
            const int y = int(std::trunc(fY));
            const int x = x0 + int(std::trunc(fX));
            // Noted before the checks below, so a detection that shares its pixel with the
            // previous sample is not lost. It may lie outside the image, which is why fillHoles
            // paints it with the checked setter.
            if (i == h.nDetectedRange)
                aDetections.append({j, x, y});
            // A repeated pixel is still appended, because the next beam looks up its neighbour by
            // sample number. A beam is straight and does not return once it has left the image, so
            // index i in aPoints remains sample i.
            if (x == oPrev.x && y == oPrev.y) {
                aPoints.append({x, y});
                continue;
            }
            if (x < 0 || x >= W || y < 0 || y >= H)
                continue;
            m_aRowLeft[y] = m_aRowLeft[y] < 0 ? x : std::min(m_aRowLeft[y], x);
            m_aRowRight[y] = std::max(m_aRowRight[y], x);
            int8_t nSample = 0;
            // A failed read only sets the flag, so a damaged datagram costs one log line and not
            // one per sample.
            if (!CPingDispCommon::sample(oBeam, oRx.nHeaderBytes, i, nSample))
                bCalcError = true;
            // Stored samples count in halves: -100 with a gain offset of 20 gives -70, which is
            // then placed between m_fLow and m_fHigh.
            const QRgb c = CPingDispCommon::jetColour(
                float(nSample) * 0.5f - float(oRx.nGainOffset), m_fLow, m_fHigh);
            // Samples more than a pixel apart are joined by a line so that the beam has no gaps.
            // The direct write is within bounds because of the check above.
            if (std::abs(x - oPrev.x) > 1 || std::abs(y - oPrev.y) > 1)
                CPingDispCommon::drawGradientLine(m_oImage, x, y, oPrev.x, oPrev.y, c);
            else
                reinterpret_cast<QRgb *>(m_oImage.scanLine(y))[x] = c;
            if (i == int(h.nStartRange) + int(h.nDetectedRange))
                reinterpret_cast<QRgb *>(m_oImage.scanLine(y))[x] = kWhite;
            // Joining equal sample numbers of neighbouring beams closes the wedge that opens
            // between them with range. A shorter previous beam has no partner for the last
            // samples.
            if (i < aPrevBeam.size() && (aPrevBeam[i].x != x || aPrevBeam[i].y != y))
                CPingDispCommon::drawGradientLine(m_oImage, x, y, aPrevBeam[i].x, aPrevBeam[i].y,
                                                  c);
            aPoints.append({x, y});
            oPrev = {x, y};
        }
        aPrevBeam = std::move(aPoints);
    }
    if (bCalcError)
        LOG4CPLUS_DEBUG(pingImageLogger(), "---calc error in samples");
    m_aDetections.clear();
    for (const SDetection &d : aDetections)
        m_aDetections.append({d.x, d.y});
    return true;
}

// Fills background pixels between a row's outermost samples from the nearest coloured pixels on
// both sides, then paints the detections and mirrors the image. It must run once per draw, since a
// second run would mirror the image back.
void CWaterColumn::fillHoles()
{
    const int W = m_oImage.width(), H = m_oImage.height();
    // The corner's colour counts as background; a drawn pixel of exactly that colour is treated as
    // a hole.
    const QRgb bg = m_oImage.pixel(0, 0);
    for (int y = 1; y <= H - 3; ++y) {
        const int nRight = m_aRowRight.value(y, -1);
        if (nRight < 0)
            continue;
        const int nLeft = m_aRowLeft[y];
        QRgb *pRow = reinterpret_cast<QRgb *>(m_oImage.scanLine(y));
        for (int x = std::max(1, nLeft); x <= W - 3 && x <= nRight; ++x) {
            if (pRow[x] != bg)
                continue;
            int dl = 0, dr = 0;
            for (int k = 1; k <= kMaxHoleReach && x - k >= 0; ++k)
                if (pRow[x - k] != bg) {
                    dl = k;
                    break;
                }
            for (int k = 1; k <= kMaxHoleReach && x + k < W; ++k)
                if (pRow[x + k] != bg) {
                    dr = k;
                    break;
                }
            // Both neighbours must lie within kMaxHoleReach. Filling runs left to right in place,
            // so a filled pixel is the left neighbour of the next. In a hole of 7 pixels the first
            // stays empty, its right neighbour being 7 away; the second has distances 2 and 6 and
            // is filled, and so are the rest. A hole of 12 or more stays untouched.
            if (dl && dr)
                pRow[x] = CPingDispCommon::blendColour(pRow[x - dl], pRow[x + dr],
                                                       float(dl) / float(dl + dr));
        }
    }
    // Painted after the filling so that no beam or blend covers them, and before the mirroring
    // because their coordinates belong to the unmirrored image.
    for (const SPoint &p : qAsConst(m_aDetections))
        CPingDispCommon::setPixelChecked(m_oImage, p.x, p.y, kWhite);
    m_oImage = m_oImage.mirrored(true, false);
}

// Saves the mirrored image as fillHoles left it. A mode other than PNG or JPG writes nothing, and
// m_nQuality applies to JPG alone; PNG is saved with -1.
void CWaterColumn::writeFile(qint64 nTimeMs)
{
    if (m_eFileWrite == FILE_WRITE_PNG) {
        CImageSave::save(m_oImage, fileName(m_strFolder, m_strBaseName, nTimeMs, "png"), "PNG", -1,
                         nullptr, CSafeSave::EReport::FirstInFolder);
    } else if (m_eFileWrite == FILE_WRITE_JPG) {
        CFileWriter oWriter;
        oWriter.setImageQuality(m_nQuality);
        oWriter.addImage(fileName(m_strFolder, m_strBaseName, nTimeMs, "jpg"), m_oImage);
        oWriter.process();
    }
}
