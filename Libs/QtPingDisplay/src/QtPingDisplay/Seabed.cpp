/*
 * Turns a batch of datagrams into grey rows on an image that may be carried over from an earlier
 * job. process takes the datagrams in order and lets updateScales settle the scales before drawRow
 * colours the row, because columnOf places soundings with those scales. Width, height, row offset
 * and scales are shared members and must be set before process runs. The datagram list is emptied
 * on the way, so a second run has nothing left to draw.
 */
#include "QtPingDisplay/Seabed.h"

#include "QtPingDisplay/PingDispCommon.h"
#include "QtPingDisplay/PingDispMrz.h"
#include "QtPingDisplay/PingImageLog.h"
#include "RealTimeDisplay/RtdByteReader.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QVector>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>

namespace {

// The ends of the grey scale are in the samples' own raw units, since drawRow passes values on
// unconverted.
constexpr int kGreyStart = -400;
constexpr int kGreyEnd = -40;
constexpr int kOutside = 9999;
constexpr uint8_t kMrzAmplitudeDetection = 1;

// Averages from nFrom up to but not including nTo, cut toward zero: -10 and -15 give -12. An empty
// range would divide by zero, so callers first check that it holds a sample.
int meanOf(const QVector<int> &a, int nFrom, int nTo)
{
    long long nSum = 0;
    for (int k = nFrom; k < nTo; ++k)
        nSum += a[k];
    return int(nSum / (nTo - nFrom));
}

// Whether v lies within 0.8 to 1.2 times the wanted scale.
bool closeTo(int v, int nWanted) { return v >= 0.8 * nWanted && v <= 1.2 * nWanted; }

} // namespace

CSeabed::CSeabed(QList<QByteArray> aDatagrams, QImage oImage, QObject *poParent)
    : QObject(poParent), m_aDatagrams(std::move(aDatagrams)), m_oImage(std::move(oImage))
{}

void CSeabed::process()
{
    QElapsedTimer oTimer;
    oTimer.start();
    if (m_nHeight <= 0 || m_nWidth <= 0) {
        LOG4CPLUS_DEBUG(pingImageLogger(), "CSeabed::process error");
        Q_EMIT finished();
        return;
    }
    // A carried-over image keeps its earlier rows and its own size, whatever width and height are
    // set here; only a null one starts blue.
    if (m_oImage.isNull()) {
        m_oImage = QImage(m_nWidth, m_nHeight, QImage::Format_RGB32);
        m_oImage.fill(Qt::blue);
    }
    int nRow = m_nHeight - m_nRowOffset;
    QStringList aPings;
    while (!m_aDatagrams.isEmpty()) {
        const QByteArray oDgm = m_aDatagrams.takeFirst();
        // The type follows four leading bytes. A datagram too short to hold it gives a shorter
        // slice, which does not match.
        if (oDgm.mid(4, 4) == "#MRZ") {
            updateScales(oDgm);
            drawRow(oDgm, nRow);
            aPings.append(QString::number(getPingCounter(oDgm)));
        }
        // A datagram of another type uses up a row too, and leaves it as the image had it.
        --nRow;
    }
    LOG4CPLUS_DEBUG(pingImageLogger(), "CSeabed::process - elapsed "
                                           << oTimer.elapsed() << "msec scale(port:starb) "
                                           << m_nPortScale << " " << m_nStbdScale << " "
                                           << aPings.join(QLatin1Char(',')).toStdString());
    Q_EMIT signalSeabedImage(m_oImage);
    Q_EMIT finished();
}

// Fits each side's coverage into 80 percent of half the width: 1000 pixels and a coverage of 100
// give 500 / 100 * 0.8 = 4. A scale still close to the wanted one is kept, so small changes in
// coverage do not rescale one row against the next.
void CSeabed::updateScales(const QByteArray &oDgm)
{
    const CRtdByteReader r = readerOf(oDgm);
    const int cp = r.i16(mrz::kPortCoverage), cs = r.i16(mrz::kStbdCoverage);
    if (cp == 0 || cs == 0)
        return;
    const int h = m_nWidth / 2;
    const int nPort = int((h / cp) * 0.8), nStbd = int((h / cs) * 0.8);
    if (!closeTo(m_nPortScale, nPort))
        m_nPortScale = nPort;
    if (!closeTo(m_nStbdScale, nStbd))
        m_nStbdScale = nStbd;
}

int CSeabed::columnOf(float fAcross) const
{
    const int h = m_nWidth / 2;
    const float f = fAcross < 0 ? float(h) - float(m_nPortScale) * fAcross
                                : float(h) + float(m_nStbdScale) * fAcross;
    // Far outside the image is as good as any column there; the bound keeps the int exact
    // and the fills between soundings short.
    const float fBound = float(4 * m_nWidth);
    // NaN is the one value unequal to itself; it becomes -1, which drawRow reads as no column.
    return f != f ? -1 : int(std::max(-fBound, std::min(fBound, f)));
}

void CSeabed::drawRow(const QByteArray &oDgm, int nRow)
{
    const QList<QByteArray> aSoundings = getMrzSoundings(oDgm);
    const QByteArray oSampleBytes = getMrzSeabedSamples(oDgm);
    const CRtdByteReader oSamples = readerOf(oSampleBytes);
    const size_t nSampleCount = oSamples.size() / 2;
    size_t nNext = 0;
    int nPrevCol = -1;
    const int nLast = m_oImage.width() - 1;
    for (int k = 0; k < aSoundings.size(); ++k) {
        const CRtdByteReader s = readerOf(aSoundings[k]);
        const int nCount = s.u16(mrz::kSndSeabedCount);
        if (nCount == 0)
            continue;
        // Every sounding's run follows the previous one's, drawn or not.
        QVector<int> aRun;
        for (int i = 0; i < nCount && nNext < nSampleCount; ++i, ++nNext)
            aRun.append(oSamples.i16(nNext * 2));
        // The samples of such a sounding are already consumed, so the next run starts at the right
        // place. nPrevCol stays at the last sounding drawn.
        if (s.u8(mrz::kSndDetectionType) == kMrzAmplitudeDetection)
            continue;
        const float fAcross = s.f32(mrz::kSndAcross);
        if (fAcross < 0)
            std::reverse(aRun.begin(), aRun.end());
        // The stored centre counts from 1. A stored 0 becomes -1, which lies outside the run and
        // takes the colour of kOutside.
        const int nCentre = int(s.u16(mrz::kSndSeabedCentre)) - 1;
        const int nCentreValue = nCentre >= 0 && nCentre < aRun.size() ? aRun[nCentre] : kOutside;
        const QRgb cCentre = CPingDispCommon::greyColour(nCentreValue, kGreyStart, kGreyEnd);
        // Ten samples with a stored centre of 4 give nCentre 3: the inner mean covers samples 0 to
        // 2 and the outer one 4 to 9. A side without samples takes the centre's colour.
        const int nSplit = std::min(std::max(nCentre, 0), int(aRun.size()));
        const QRgb cInner = nSplit > 0 ? CPingDispCommon::greyColour(meanOf(aRun, 0, nSplit),
                                                                     kGreyStart, kGreyEnd)
                                       : cCentre;
        const QRgb cOuter = nSplit + 1 < aRun.size() ? CPingDispCommon::greyColour(
                                meanOf(aRun, nSplit + 1, aRun.size()), kGreyStart, kGreyEnd)
                                                     : cCentre;
        const int E = columnOf(fAcross);
        const int ENext = k + 1 < aSoundings.size()
                              ? columnOf(readerOf(aSoundings[k + 1]).f32(mrz::kSndAcross))
                              : -1;
        CPingDispCommon::setPixelChecked(m_oImage, E, nRow, cCentre);
        // With columns 100, 110 and 120, the middle sounding fills 105 to 109 with its inner
        // colour (n = 5) and 111 to 115 with its outer one (c = 6). A sounding lacking a neighbour
        // column on either side gets its centre pixel alone.
        if (ENext != -1 && nPrevCol != -1) {
            const int n = int((E - nPrevCol) * 0.5 + 0.5);
            for (int x = std::max(0, nPrevCol + n); x <= std::min(nLast, nPrevCol + 2 * n - 1); ++x)
                CPingDispCommon::setPixelChecked(m_oImage, x, nRow, cInner);
            const int c = int((ENext - E) * 0.5 + 1.5);
            for (int x = std::max(0, E + 1); x <= std::min(nLast, E + c - 1); ++x)
                CPingDispCommon::setPixelChecked(m_oImage, x, nRow, cOuter);
        }
        nPrevCol = E;
    }
}
