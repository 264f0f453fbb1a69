/*
 * Computes an axis range from a data extent in one call, adjust(), which works on the caller's
 * current range in place. Bad input is turned away first, then the fixed and hold modes answer
 * from stored values, and only the follow and fit-once modes calculate. Those resize around the
 * old centre, recentre if data would fall outside, snap to round steps if asked, and store the
 * result for later hold calls.
 */
#include "Graphics/GclAutoRange.h"

#include <cmath>

namespace {
bool finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }
} // namespace

void CGclAutoRange::setTolerance(int nCode)
{
    static const float afTolerance[] = {0.5f, 0.25f, 0.125f, 0.0f};
    // The code is kept even when it is outside the table; only the fraction then stays as it was.
    m_nToleranceCode = nCode;
    if (nCode >= 0 && nCode < 4)
        m_fTolerance = afTolerance[nCode];
}

void CGclAutoRange::setFill(int nCode)
{
    static const float afFill[] = {1.0f, 0.9f, 0.75f, 0.67f, 0.5f, 0.33f, 0.25f, 0.1f};
    m_nFillCode = nCode;
    if (nCode >= 0 && nCode < 8)
        m_fFill = afFill[nCode];
}

int CGclAutoRange::stepCount(float fFill)
{
    if (fFill >= 1.0f)
        return 21;
    if (fFill >= 0.9f)
        return 11;
    if (fFill >= 0.75f)
        return 9;
    if (fFill >= 0.67f)
        return 7;
    if (fFill >= 0.5f)
        return 5;
    if (fFill >= 0.33f)
        return 3;
    if (fFill >= 0.25f)
        return 5;
    return 11;
}

double CGclAutoRange::roundNumber(double x, bool bCeil)
{
    // x must be positive for the logarithm. For 34 the scale is 10 and m is 3.4: rounding up gives
    // 40, nearest gives 30.
    const double p = std::floor(std::log10(x));
    const double fScale = std::pow(10.0, p);
    const double m = x / fScale;
    for (int k = 1; k < 10; ++k) {
        if (bCeil ? m <= k : m < k + 0.5)
            return fScale * k;
    }
    return fScale * 10.0;
}

bool CGclAutoRange::roundToSteps(float &fMin, float &fMax) const
{
    const double r = double(fMax) - double(fMin);
    if (!(r > 0.0)) {
        fMin = 0.0f;
        fMax = 0.0f;
        return true;
    }
    // stepCount() counts the marks, so the intervals are one fewer. For 3..40 at fill 0.5, the
    // width 37 rounds up to 40, 40 / 4 gives a step of 10, and the range widens to 0..40.
    const double u = roundNumber(roundNumber(r, true) / (stepCount(m_fFill) - 1), false);
    fMin = float(std::floor(fMin / u) * u);
    fMax = float(std::ceil(fMax / u) * u);
    return true;
}

bool CGclAutoRange::adjust(float &fMin, float &fMax, float fDataMin, float fDataMax)
{
    // A NaN or infinite extent would turn the rounding's step into an undefined conversion
    // and poison the stored range for every later call.
    if (!finite(fDataMin, fDataMax) || !finite(fMin, fMax))
        return false;
    if (!(fDataMax > fDataMin) || !(fMax > fMin))
        return false;
    // Two finite ends can still lie so far apart that their difference overflows a float.
    if (!std::isfinite(fDataMax - fDataMin) || !(m_fFill > 0.0f))
        return false;
    if (m_nMode == kFixed) {
        fMin = m_fFixedMin;
        fMax = m_fFixedMax;
        return true;
    }
    if (m_nMode != kFollow && m_nMode != kFitOnce) {
        fMin = m_fLastMin;
        fMax = m_fLastMax;
        return true;
    }
    const float fInMin = fMin;
    const float fInMax = fMax;
    const float fSpan = fDataMax - fDataMin;
    // Half the axis width at which the data takes up the fill fraction: a span of 4 at fill 0.5
    // gives 4, an axis 8 wide.
    const float fHalf = fSpan / m_fFill / 2.0f;
    bool bChanged = false;
    if (m_nMode == kFitOnce) {
        m_nMode = kHold;
        m_nHysteresisCount = 0;
        const float m = (fMin + fMax) / 2.0f;
        fMin = m - fHalf;
        fMax = m + fHalf;
        bChanged = true;
    } else {
        // The span that would fill the axis as wanted. On 0..10 with fill 0.5 and tolerance 0.25
        // it is 5, so spans from 3.75 to 6.25 leave the width alone.
        const float e = (fMax - fMin) * m_fFill;
        if (fSpan < (1.0f - m_fTolerance) * e || fSpan > (1.0f + m_fTolerance) * e) {
            ++m_nHysteresisCount;
            // The count starts at its default limit, so the first misfit resizes at once; after a
            // reset it takes a full run of consecutive misfits.
            if (unsigned(m_nHysteresisCount) >= unsigned(m_nHysteresisLimit)) {
                m_nHysteresisCount = 0;
                const float m = (fMin + fMax) / 2.0f;
                fMin = m - fHalf;
                fMax = m + fHalf;
                bChanged = true;
            }
        } else {
            m_nHysteresisCount = 0;
        }
    }
    const float d = (fDataMin + fDataMax) / 2.0f;
    // Data outside the range moves the axis immediately, without waiting for the hysteresis count.
    if (d > fMax || d < fMin || fDataMin < fMin || fDataMax > fMax || m_bAlwaysRecenter) {
        fMin = d - fHalf;
        fMax = d + fHalf;
        bChanged = true;
    }
    if (m_bRoundToSteps)
        bChanged = roundToSteps(fMin, fMax);
    if (!finite(fMin, fMax)) {
        // A fill fraction the owner set to 0, or an extent near the float limit.
        fMin = fInMin;
        fMax = fInMax;
        return false;
    }
    m_fLastMin = fMin;
    m_fLastMax = fMax;
    return bChanged;
}
