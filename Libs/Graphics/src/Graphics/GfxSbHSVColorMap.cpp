/*
 * Turns values into colours along an arc of the hue circle, with a rainbow and a grey scheme
 * beside the table. Changes of range, hue or direction rebuild a table whose entries lie 60
 * degrees of hue apart; its values and its colours come from two separate steps, which must agree
 * on the hue of the first entry. The getColor overloads share one lookup: enabled ranges first,
 * then the value is brought into min..max, the scheme picks a colour, and the saturation and value
 * factors are applied last.
 */
#include "Graphics/GfxSbHSVColorMap.h"

#include "Graphics/GfxSbColor.h"

#include <Inventor/SbColor.h>

#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A channel of 0..1 into 0..1; a value that is no number counts as 0.
double unit(double d) { return d > 0.0 ? std::min(d, 1.0) : 0.0; }

// Truncates rather than rounds: 0.5 gives 127. The result never exceeds 255, so shifted channels
// cannot run into each other.
unsigned int packedChannel(float f) { return static_cast<unsigned int>(unit(f) * 255.0); }

// The whole-number part, held to the int range; a value that is no number counts as 0.
int wholePart(float f)
{
    if (!(f == f))
        return 0;
    // Clamped before the cast, because converting a float outside the int range is undefined.
    return static_cast<int>(std::clamp<double>(f, INT32_MIN, INT32_MAX));
}

// Row k is the colour at hue k x 60; after the last row the circle returns to row 0.
const float kDefaultBase[CGfxSbHSVColorMap::kNumBaseColors][3]
    = {{1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.5f},
       {0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.0f}};

bool isHue(float fHue) { return fHue >= 0.0f && fHue < 360.0f; }
bool isHueArgument(float fHue) { return fHue >= 0.0f && fHue <= 360.0f; }
// Arguments may say 360, but stored hues stay below it, as isHue demands; 360 and 0 are the same
// place on the circle.
float storedHue(float fHue) { return fHue == 360.0f ? 0.0f : fHue; }

// Qt colours keep 16 bits a channel; the rainbow and grey colours go through one.
void throughQColor(double dRed, double dGreen, double dBlue, float &fRed, float &fGreen,
                   float &fBlue)
{
    const QColor oColor = QColor::fromRgbF(unit(dRed), unit(dGreen), unit(dBlue));
    fRed = static_cast<float>(oColor.redF());
    fGreen = static_cast<float>(oColor.greenF());
    fBlue = static_cast<float>(oColor.blueF());
}

} // namespace

CGfxSbHSVColorMap::CGfxSbHSVColorMap()
{
    std::copy(&kDefaultBase[0][0], &kDefaultBase[0][0] + kNumBaseColors * 3, &m_afBase[0][0]);
    // Sized before the first recompute, because the table steps write entries by index and do not
    // grow the vector.
    m_oEntries.resize(kNumEntries);
    m_fMin = 0.0f;
    m_fMax = 1000.0f;
    recompute();
}

void CGfxSbHSVColorMap::setRange(float fMin, float fMax)
{
    // Written as a negation so that a NaN limit is refused along with equal or reversed ones; the
    // old range then stays.
    if (!(fMin < fMax))
        return;
    CGfxSbColorMap::setRange(fMin, fMax);
    recompute();
}

void CGfxSbHSVColorMap::setDirection(int nDirection)
{
    if (nDirection != 0 && nDirection != 1)
        return;
    m_nDirection = nDirection;
    recompute();
}

void CGfxSbHSVColorMap::setHueRange(float fStart, float fEnd)
{
    if (!isHueArgument(fStart) || !isHueArgument(fEnd))
        return;
    m_fStartHue = storedHue(fStart);
    m_fEndHue = storedHue(fEnd);
    recompute();
}

void CGfxSbHSVColorMap::setStartHue(float fStart)
{
    if (!isHueArgument(fStart))
        return;
    m_fStartHue = storedHue(fStart);
    recompute();
}

void CGfxSbHSVColorMap::setStopHue(float fEnd)
{
    if (!isHueArgument(fEnd))
        return;
    m_fEndHue = storedHue(fEnd);
    recompute();
}

void CGfxSbHSVColorMap::reverse()
{
    // Swapping the hues and flipping the direction walks the same arc backwards: 0 to 240 upwards
    // becomes 240 to 0 downwards, both 240 degrees long.
    if (isHueArgument(m_fStartHue) && isHueArgument(m_fEndHue)) {
        const float fOldStart = m_fStartHue;
        m_fStartHue = storedHue(m_fEndHue);
        m_fEndHue = storedHue(fOldStart);
        recompute();
    }
    m_nDirection = m_nDirection == 0 ? 1 : 0;
    recompute();
}

void CGfxSbHSVColorMap::setValueScale(float fScale)
{
    m_fValueFactor = std::clamp(fScale, 0.0f, 1.0f);
    // Both factors are tested, so a value scale of 1 does not switch off a saturation factor still
    // in use.
    m_bAdjust = m_fValueFactor != 1.0f || m_fSatFactor != 1.0f;
}

void CGfxSbHSVColorMap::setBaseColors(const float *pRgb, int nColors)
{
    if (!pRgb || nColors <= 0)
        return;
    // Fewer colours than the table holds replace only its first rows; pRgb must supply three
    // floats for each colour used.
    const int n = std::min(nColors, kNumBaseColors);
    std::copy(pRgb, pRgb + n * 3, &m_afBase[0][0]);
    recomputeColors();
}

void CGfxSbHSVColorMap::recomputeValues()
{
    if (!isHue(m_fStartHue) || !isHue(m_fEndHue))
        return;
    // Length of the arc from start to end hue in the direction of travel, brought into 0
    // (excluded) to 360 (included). Equal hues therefore mean a full turn, and the division below
    // never meets zero.
    double dArc = static_cast<double>(m_fEndHue) - m_fStartHue;
    if (m_nDirection == 1) {
        while (dArc <= 0.0)
            dArc += 360.0;
    } else {
        dArc = 360.0 - dArc;
        while (dArc > 360.0)
            dArc -= 360.0;
    }
    // The share of the value range that 60 degrees of hue cover: for 0..1000 over an arc of 240
    // degrees it is 250.
    const double dStep = (static_cast<double>(m_fMax) - m_fMin) / dArc * 60.0;
    double dOffset = m_fStartHue;
    while (dOffset >= 60.0)
        dOffset -= 60.0;
    // Downwards, the entry before the start is the next higher multiple of 60, so the offset is
    // measured from there: start 100 gives 40 upwards but 20 downwards.
    if (m_nDirection == 0 && dOffset != 0.0)
        dOffset = 60.0 - dOffset;
    // The first entry lies at or before min, so min falls inside the table even when the start hue
    // is no multiple of 60. With start 90, upwards, it sits half a step below min.
    const double dFirst = m_fMin - dOffset / 60.0 * dStep;
    for (int i = 0; i < kNumEntries; ++i)
        m_oEntries[static_cast<size_t>(i)].m_fValue = static_cast<float>(dFirst + i * dStep);
}

void CGfxSbHSVColorMap::recomputeColors()
{
    if (!isHue(m_fStartHue) || (m_nDirection != 0 && m_nDirection != 1))
        return;
    int k = 0;
    if (m_nDirection == 1) {
        k = static_cast<int>(m_fStartHue / 60.0f);
    } else if (m_fStartHue > 0.0f && m_fStartHue <= 300.0f) {
        // Rounds up to match the offset in recomputeValues: start 90 begins at row 2, hue 120.
        // Above 300 the next multiple is 360, which is row 0, the value k already has.
        k = static_cast<int>(std::ceil(m_fStartHue / 60.0f));
    }
    for (int i = 0; i < kNumEntries; ++i) {
        const int nStep = m_nDirection == 1 ? k + i : k - i;
        // The C++ remainder keeps the sign of its dividend, so the count is added and the
        // remainder taken again: with six rows, step -1 becomes row 5.
        const int nBase = ((nStep % kNumBaseColors) + kNumBaseColors) % kNumBaseColors;
        CGfxSbColorMapEntry &e = m_oEntries[static_cast<size_t>(i)];
        e.m_fRed = m_afBase[nBase][0];
        e.m_fGreen = m_afBase[nBase][1];
        e.m_fBlue = m_afBase[nBase][2];
    }
}

// Brings a value outside min..max back by the range modes; false when a mode refuses it.
// A map of span 0 has nothing to wrap into, so wrapping clamps there.
bool CGfxSbHSVColorMap::mapIntoRange(float &fValue) const
{
    const float fSpan = m_fMax - m_fMin;
    // A NaN fails both comparisons and passes through unchanged.
    if (fValue < m_fMin) {
        // Wrapping up adds one span more than the whole spans missing: in 0..100, -30 becomes 70,
        // and -100 becomes 100, not 0.
        if (m_nBelowMode == kClamp || (m_nBelowMode == kWrap && !(fSpan > 0.0f)))
            fValue = m_fMin;
        else if (m_nBelowMode == kWrap)
            fValue += (std::trunc((m_fMin - fValue) / fSpan) + 1.0f) * fSpan;
        else
            return false;
    } else if (fValue > m_fMax) {
        // Wrapping down removes whole spans: in 0..100, 250 becomes 50 and 200 becomes 0.
        if (m_nAboveMode == kClamp || (m_nAboveMode == kWrap && !(fSpan > 0.0f)))
            fValue = m_fMax;
        else if (m_nAboveMode == kWrap)
            fValue -= std::trunc((fValue - m_fMin) / fSpan) * fSpan;
        else
            return false;
    }
    return true;
}

void CGfxSbHSVColorMap::rainbowColor(float fValue, float &fRed, float &fGreen, float &fBlue) const
{
    const double dMin = m_fMin;
    const double dMax = m_fMax;
    const double dSpan = dMax - dMin;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    const double dValue = std::clamp(static_cast<double>(fValue), dMin, std::max(dMin, dMax));
    const double t = dSpan > 0.0 ? (dValue - dMin) / dSpan : 0.0;
    // Each quarter of the range moves one channel while the others rest: blue, cyan, green,
    // yellow, red. At t = 0.3 green is full and blue is 1 - 4 x 0.05 = 0.8.
    if (t < 0.25)
        throughQColor(0.0, 4.0 * t, 1.0, fRed, fGreen, fBlue);
    else if (t < 0.5)
        throughQColor(0.0, 1.0, 1.0 - 4.0 * (t - 0.25), fRed, fGreen, fBlue);
    else if (t < 0.75)
        throughQColor(4.0 * (t - 0.5), 1.0, 0.0, fRed, fGreen, fBlue);
    else
        throughQColor(1.0, 1.0 - 4.0 * (t - 0.75), 0.0, fRed, fGreen, fBlue);
}

void CGfxSbHSVColorMap::greyColor(float fValue, float &fRed, float &fGreen, float &fBlue) const
{
    const int nMin = wholePart(m_fMin);
    const auto nDiff = static_cast<int16_t>(static_cast<int64_t>(wholePart(fValue)) - nMin);
    const auto nSpan = static_cast<int16_t>(static_cast<int64_t>(wholePart(m_fMax)) - nMin);
    double dGrey = 0.0;
    // Limits that share a whole part, such as 0.2 and 0.8, leave no span to divide by and give
    // black.
    if (nSpan != 0) {
        const int nClamped = std::min<int>(std::max<int>(nDiff, 0), nSpan);
        dGrey = static_cast<double>(nClamped) / nSpan;
    }
    throughQColor(dGrey, dGrey, dGrey, fRed, fGreen, fBlue);
}

void CGfxSbHSVColorMap::tableColor(float fValue, float &fRed, float &fGreen, float &fBlue,
                                   bool &bFailed) const
{
    const size_t nCount = m_oEntries.size();
    size_t i = 0;
    // Finds the first entry above the value, so the value lies between it and the entry before.
    while (i < nCount && !(m_oEntries[i].m_fValue > fValue))
        ++i;
    // A value exactly on the last entry has none above it; stepping back lets the last interval
    // answer with t = 1.
    if (i == nCount && fValue == m_oEntries[nCount - 1].m_fValue)
        i = nCount - 1;
    // Outside the table the colour is white and the lookup counts as failed.
    if (i == 0 || i >= nCount) {
        fRed = fGreen = fBlue = 1.0f;
        bFailed = true;
        return;
    }
    const CGfxSbColorMapEntry &a = m_oEntries[i - 1];
    const CGfxSbColorMapEntry &b = m_oEntries[i];
    const float fDen = b.m_fValue - a.m_fValue;
    // Between red at 0 and yellow at 250, the value 125 gives t = 0.5 and the colour (1, 0.5, 0).
    const float t = fDen != 0.0f ? (fValue - a.m_fValue) / fDen : 0.0f;
    fRed = a.m_fRed + t * (b.m_fRed - a.m_fRed);
    fGreen = a.m_fGreen + t * (b.m_fGreen - a.m_fGreen);
    fBlue = a.m_fBlue + t * (b.m_fBlue - a.m_fBlue);
    bFailed = false;
}

// The colour of this call only: lookups on other threads have their own.
void CGfxSbHSVColorMap::adjust(float &fRed, float &fGreen, float &fBlue) const
{
    SbColor oColor(fRed, fGreen, fBlue);
    float h = 0.0f;
    float s = 0.0f;
    float v = 0.0f;
    oColor.getHSVValue(h, s, v);
    // Scaling in HSV leaves the hue alone: a value factor of 0.5 turns (1, 0, 0) into (0.5, 0, 0).
    oColor.setHSVValue(h, s * m_fSatFactor, v * m_fValueFactor);
    fRed = oColor[0];
    fGreen = oColor[1];
    fBlue = oColor[2];
}

bool CGfxSbHSVColorMap::lookup(float fValue, float &fRed, float &fGreen, float &fBlue, int nScheme,
                               bool &bWritten) const
{
    // Tells the caller whether the channels hold a colour to pass on, which is separate from
    // success: a table miss fails but still delivers white.
    bWritten = false;
    if (!isValid())
        return true;
    bool bRanged = false;
    if (m_bUseRanges) {
        // Ranges see the value before clamping or wrapping, so one may cover values outside
        // min..max. Where ranges overlap, the one added first wins.
        for (const CGfxSbColorMapRange &r : m_oRanges) {
            if (r.m_bEnabled && r.contains(fValue)) {
                fRed = r.m_fRed;
                fGreen = r.m_fGreen;
                fBlue = r.m_fBlue;
                bRanged = true;
                break;
            }
        }
    }
    if (!bRanged) {
        if (!mapIntoRange(fValue))
            return true;
        bWritten = true;
        if (nScheme == kSchemeRainbow) {
            rainbowColor(fValue, fRed, fGreen, fBlue);
        } else if (nScheme == kSchemeGrey) {
            greyColor(fValue, fRed, fGreen, fBlue);
        } else {
            bool bFailed = false;
            tableColor(fValue, fRed, fGreen, fBlue, bFailed);
            if (bFailed)
                return true;
        }
    }
    bWritten = true;
    // Range colours are scaled too; the white of a table miss has already returned above.
    if (m_bAdjust)
        adjust(fRed, fGreen, fBlue);
    return false;
}

bool CGfxSbHSVColorMap::lookupColor(float fValue, float &fRed, float &fGreen, float &fBlue,
                                    int nScheme) const
{
    bool bWritten = false;
    return lookup(fValue, fRed, fGreen, fBlue, nScheme, bWritten);
}

bool CGfxSbHSVColorMap::getColor(float fValue, float &fRed, float &fGreen, float &fBlue,
                                 bool bRainbow)
{
    return lookupColor(fValue, fRed, fGreen, fBlue, bRainbow ? kSchemeRainbow : kSchemeTable);
}

bool CGfxSbHSVColorMap::getColor(float fValue, CGfxSbColor &oColor)
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    bool bWritten = false;
    const bool bFailed = lookup(fValue, r, g, b, kSchemeTable, bWritten);
    // An invalid map or a refused value leaves the caller's colour untouched.
    if (bWritten)
        oColor.setRGB(r, g, b);
    return bFailed;
}

bool CGfxSbHSVColorMap::getColor(float fValue, unsigned int &nPacked)
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    bool bWritten = false;
    const bool bFailed = lookup(fValue, r, g, b, kSchemeTable, bWritten);
    if (bWritten) {
        // The low byte stays 0: (1, 0.5, 0) packs to 0xFF7F0000.
        nPacked = packedChannel(r) << 24 | packedChannel(g) << 16 | packedChannel(b) << 8;
    }
    return bFailed;
}
