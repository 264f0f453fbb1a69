/*
 * Cuts a datagram into its beam blocks and supplies the colours and lines for drawing.
 * readRxInfo() locates the receive block, getBeamDataArea() skips past it, and getRxDataList()
 * splits what follows into one block per beam. The three beam searches repeat that whole split on
 * each call. Lengths that do not fit the datagram give an empty or shortened result, not an error.
 */
#include "QtPingDisplay/PingDispCommon.h"

#include "QtPingDisplay/PingImageLog.h"
#include "RealTimeDisplay/RtdByteReader.h"

#include <QImage>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

log4cplus::Logger &pingImageLogger()
{
    static log4cplus::Logger oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CPingDispGenerator"));
    return oLogger;
}

namespace {

int channel(float f)
{
    const float v = f * 255.0f + 0.5f;
    return v <= 0.0f ? 0 : v >= 255.0f ? 255 : int(v);
}

QRgb rgbF(float r, float g, float b) { return qRgb(channel(r), channel(g), channel(b)); }

// A range of 0 means no detection; one beyond the sample count would point outside the beam's
// samples.
bool isDetected(const SMwcBeamHeader &h)
{
    return h.nDetectedRange != 0 && h.nDetectedRange <= h.nNumSamples;
}

} // namespace

// Sums the variable parts ahead of the receive block to find its start; 3 sectors of 16 bytes add
// 48. Callers test bValid before they use the other fields.
SMwcRxInfo CPingDispCommon::readRxInfo(const QByteArray &oDgm)
{
    SMwcRxInfo o;
    const CRtdByteReader r = readerOf(oDgm);
    if (!r.has(mwc::kBytesPerTxSector, 2))
        return o;
    // 16-bit lengths and counts: the sum cannot overflow a 64-bit size.
    const size_t nRx = mwc::kCommonLength + r.u16(mwc::kCommonLength) + r.u16(mwc::kTxLength)
                       + size_t(r.u16(mwc::kNumTxSectors)) * r.u16(mwc::kBytesPerTxSector);
    if (!r.has(nRx, mwc::kRxFieldsSize))
        return o;
    o.bValid = true;
    o.nOffset = nRx;
    o.nLength = r.u16(nRx + mwc::kRxLength);
    o.nNumBeams = r.u16(nRx + mwc::kRxNumBeams);
    o.nHeaderBytes = r.u8(nRx + mwc::kRxBeamHeaderBytes);
    o.nPhaseFlag = r.u8(nRx + mwc::kRxPhaseFlag);
    o.nGainOffset = r.i8(nRx + mwc::kRxGainOffset);
    o.fSampleFreq = r.f32(nRx + mwc::kRxSampleFreq);
    o.fSoundVelocity = r.f32(nRx + mwc::kRxSoundVelocity);
    return o;
}

QByteArray CPingDispCommon::getRxInfo(const QByteArray &oDgm)
{
    const SMwcRxInfo o = readRxInfo(oDgm);
    return o.bValid ? oDgm.mid(int(o.nOffset), int(mwc::kRxFieldsSize)) : QByteArray();
}

QByteArray CPingDispCommon::getBeamDataArea(const QByteArray &oDgm)
{
    const SMwcRxInfo o = readRxInfo(oDgm);
    const size_t nAt = o.nOffset + o.nLength;
    if (!o.bValid || nAt >= size_t(oDgm.size()))
        return QByteArray();
    return oDgm.mid(int(nAt));
}

// With a 16-byte header, 100 samples and phase flag 1 the block is 16 + 100 * 2 = 216 bytes. Flags
// above 2 answer 0, which getRxDataList() rules out before it steps by this length.
std::size_t CPingDispCommon::blockLength(uint8_t nHeaderBytes, uint16_t nNumSamples,
                                         uint8_t nPhaseFlag)
{
    if (nPhaseFlag > 2)
        return 0;
    // The amplitude byte and, per sample, as many phase bytes as the flag says.
    return size_t(nHeaderBytes) + size_t(nNumSamples) * (1u + nPhaseFlag);
}

QList<QByteArray> CPingDispCommon::getRxDataList(const QByteArray &oDgm)
{
    QList<QByteArray> aBlocks;
    const SMwcRxInfo o = readRxInfo(oDgm);
    if (!o.bValid)
        return aBlocks;
    if (o.nPhaseFlag > 2) {
        LOG4CPLUS_DEBUG(pingImageLogger(),
                        "CPingDispCommon::getRxDataList - size calculation is off");
        return aBlocks;
    }
    const QByteArray oArea = getBeamDataArea(oDgm);
    const CRtdByteReader r = readerOf(oArea);
    size_t nAt = 0;
    const size_t nHeader = std::max<size_t>(o.nHeaderBytes, 1);
    while (nAt < r.size()) {
        if (r.size() - nAt < nHeader)
            break;
        // Besides catching surplus data, this ends the loop when a header size of 0 and no samples
        // give a block of length 0, which leaves nAt where it is.
        if (aBlocks.size() >= o.nNumBeams) {
            LOG4CPLUS_DEBUG(pingImageLogger(), "wrong number of beams");
            break;
        }
        const size_t nLen
            = std::min(blockLength(o.nHeaderBytes, r.u16(nAt + mwc::kBeamNumSamples), o.nPhaseFlag),
                       r.size() - nAt);
        aBlocks.append(oArea.mid(int(nAt), int(nLen)));
        nAt += nLen;
    }
    return aBlocks;
}

SMwcBeamHeader CPingDispCommon::readBeamHeader(const QByteArray &oBeam)
{
    const CRtdByteReader r = readerOf(oBeam);
    SMwcBeamHeader h;
    h.fAngle = r.f32(mwc::kBeamAngle);
    h.nStartRange = r.u16(mwc::kBeamStartRange);
    h.nDetectedRange = r.u16(mwc::kBeamDetectedRange);
    h.nTxSector = r.u16(mwc::kBeamTxSector);
    h.nNumSamples = r.u16(mwc::kBeamNumSamples);
    return h;
}

bool CPingDispCommon::sample(const QByteArray &oBeam, uint8_t nHeaderBytes, int i, int8_t &nValue)
{
    const size_t nAt = size_t(nHeaderBytes) + size_t(i);
    // The bound is the block's end, not its sample count: where phase bytes are present, an i at
    // or past nNumSamples still succeeds and reads a byte beyond the first nNumSamples.
    if (i < 0 || nAt >= size_t(oBeam.size())) {
        nValue = 0;
        return false;
    }
    nValue = static_cast<int8_t>(oBeam.at(int(nAt)));
    return true;
}

QByteArray CPingDispCommon::getFirstDetectedBeam(const QByteArray &oDgm)
{
    for (const QByteArray &b : getRxDataList(oDgm))
        if (isDetected(readBeamHeader(b)))
            return b;
    return QByteArray();
}

QByteArray CPingDispCommon::getLastDetectedBeam(const QByteArray &oDgm)
{
    const QList<QByteArray> aBlocks = getRxDataList(oDgm);
    for (auto it = aBlocks.crbegin(); it != aBlocks.crend(); ++it)
        if (isDetected(readBeamHeader(*it)))
            return *it;
    return QByteArray();
}

QByteArray CPingDispCommon::getBeamNearestAngle(const QByteArray &oDgm, float fAngle)
{
    QByteArray oBest;
    // A beam wins only when it is nearer to fAngle than 100 is: for fAngle 30 the distance must be
    // below 70. At equal distance the earlier beam stays.
    float fBest = 100.0f;
    for (const QByteArray &b : getRxDataList(oDgm)) {
        const SMwcBeamHeader h = readBeamHeader(b);
        if (h.nDetectedRange == 0)
            continue;
        const float fDist = std::fabs(h.fAngle - fAngle);
        if (fDist < std::fabs(fBest - fAngle)) {
            fBest = h.fAngle;
            oBest = b;
        }
    }
    return oBest;
}

QRgb CPingDispCommon::jetColour(float v, float fLow, float fHigh)
{
    const float d = fHigh - fLow;
    // Written as a negation so that a NaN limit leaves here too, like an empty or reversed range.
    if (!(d > 0.0f))
        return qRgb(0, 0, 255);
    v = std::min(fHigh, std::max(fLow, v));
    // From 0 to 100, 0 is blue, 25 cyan, 50 green, 75 yellow and 100 red. One channel moves per
    // quarter, so neighbouring branches meet in the same colour.
    if (v < fLow + 0.25f * d)
        return rgbF(0.0f, (v - fLow) * 4.0f / d, 1.0f);
    if (v < fLow + 0.5f * d)
        return rgbF(0.0f, 1.0f, (fLow + 0.25f * d - v) * 4.0f / d + 1.0f);
    if (v < fLow + 0.75f * d)
        return rgbF((v - fLow - 0.5f * d) * 4.0f / d, 1.0f, 0.0f);
    return rgbF(1.0f, (fLow + 0.75f * d - v) * 4.0f / d + 1.0f, 0.0f);
}

QRgb CPingDispCommon::greyColour(int nValue, int nStart, int nEnd)
{
    const int w = nEnd - nStart;
    if (w <= 0)
        return qRgb(0, 0, 0);
    // For -64 to 0, the value -32 gives x = 32 and f = 0.5, a grey of 128. The difference passes
    // through 16 bits, so it is exact only up to 32767.
    const int x = std::max<int>(0, static_cast<int16_t>(nValue - nStart));
    const float f = float(std::min(w, x)) / float(w);
    return rgbF(f, f, f);
}

QRgb CPingDispCommon::blendColour(QRgb a, QRgb b, float t)
{
    auto mix = [t](int ca, int cb) {
        const float f = float(ca) + float(cb - ca) * t + 0.5f;
        return f <= 0.0f ? 0 : f >= 255.0f ? 255 : int(f);
    };
    return qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
}

void CPingDispCommon::setPixelChecked(QImage &oImage, int x, int y, QRgb c)
{
    if (x >= 0 && y >= 0 && x < oImage.width() && y < oImage.height())
        oImage.setPixel(x, y, c);
}

void CPingDispCommon::drawGradientLine(QImage &oImage, int x0, int y0, int x1, int y1, QRgb c)
{
    if (oImage.isNull())
        return;
    // The top-left pixel stands for the background. A far end already painted in another colour
    // lends it to the gradient; otherwise the line is c throughout.
    const QRgb bg = oImage.pixel(0, 0);
    const bool bFarInside = x1 >= 0 && y1 >= 0 && x1 < oImage.width() && y1 < oImage.height();
    QRgb far = bFarInside ? oImage.pixel(x1, y1) : bg;
    if (far == bg)
        far = c;
    const bool bFlat = std::abs(y1 - y0) < std::abs(x1 - x0);
    // Stepping runs from the smaller end of the long axis to the larger one.
    const bool bNewFirst = bFlat ? x0 <= x1 : y0 <= y1;
    const int sx = bNewFirst ? x0 : x1, sy = bNewFirst ? y0 : y1;
    const int ex = bNewFirst ? x1 : x0, ey = bNewFirst ? y1 : y0;
    const QRgb cStart = bNewFirst ? c : far, cStop = bNewFirst ? far : c;
    const int nSteps = bFlat ? ex - sx : ey - sy;
    if (nSteps <= 0)
        return;
    // Integer division truncates towards zero, so the half step added for rounding takes the sign
    // of nCross. With nCross 3 and nSteps 4 the offsets are 0, 1, 2, 2; the stopping end itself is
    // not drawn.
    const int nCross = bFlat ? ey - sy : ex - sx;
    const int W = oImage.width(), H = oImage.height();
    for (int k = 0; k < nSteps; ++k) {
        // Bresenham: the cross coordinate rounded to the nearest pixel.
        const int nOff = (2 * nCross * k + (nCross >= 0 ? nSteps : -nSteps)) / (2 * nSteps);
        const int x = bFlat ? sx + k : sx + nOff;
        const int y = bFlat ? sy + nOff : sy + k;
        if (x < 0 || y < 0 || x >= W || y >= H)
            continue;
        // Along a straight line the distance to the stopping end shrinks with the steps.
        const float t = float(nSteps - k) / float(nSteps);
        // The row is addressed as 32-bit pixels, so the image must have a 32-bit format. The first
        // step has t = 1 and gets cStart unmixed.
        reinterpret_cast<QRgb *>(oImage.scanLine(y))[x] = blendColour(cStop, cStart, t);
    }
}
