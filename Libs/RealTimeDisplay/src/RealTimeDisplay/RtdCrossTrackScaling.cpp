/*
 * Chooses the ranges of the across and depth axes from each ping and turns a mouse drag into a
 * depth zoom. scaleAcross() has to run before scaleDepth(), which reads m_bAcrossRescaled from it.
 * In both, mode 1 scales to one usable ping and then becomes mode 2, which hands out a stored
 * range once per change. press() saves the depth state, release() replaces it with the dragged
 * range, and beginResetZoom() followed by endResetZoom() brings it back.
 */
#include "RealTimeDisplay/RtdCrossTrackScaling.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A data range that can reach an axis: finite and not inverted (a ping whose soundings
// are all unusable leaves the empty range 100000 .. -100000).
bool usable(const CRtdCrossTrackScaling::SRange &r)
{
    return std::isfinite(r.fMin) && std::isfinite(r.fMax) && r.fMin <= r.fMax;
}

// Counters are compared with "greater than", so the sixth count triggers a change; a few stray
// pings do not move an axis.
constexpr int kHysteresis = 5;

} // namespace

CRtdCrossTrackScaling::SAcrossResult CRtdCrossTrackScaling::scaleAcross(const SAcrossInput &oIn)
{
    SAcrossResult oOut;
    m_bAcrossRescaled = false;
    if (m_nAcrossMode == 2) {
        if (m_bAcrossRangeChanged) {
            oOut.bApply = true;
            oOut.oRange = m_oAcrossFixed;
            m_bAcrossRangeChanged = false;
            oOut.bClearNewData = true;
        }
        return oOut;
    }
    // Leaving here keeps a requested rescale and the counters pending until a ping with usable
    // data arrives.
    if (oIn.nDetections == 0 || !usable(oIn.oData))
        return oOut;
    const bool bRescale = m_bAcrossRescale || oIn.bNewData;
    const float a = oIn.fAxisMax;
    const float dmin = oIn.oData.fMin;
    const float dmax = oIn.oData.fMax;
    // The counters note data too small or too large for the axis on either side. With an axis
    // maximum of 100, a largest value under 90 or over 100 counts, and so does a smallest above
    // -90 or below -100; data from -95 to 95 counts nowhere.
    m_anAcrossCount[0] += 0.9f * a > dmax;
    m_anAcrossCount[1] += dmax > a;
    m_anAcrossCount[2] += dmin > -0.9f * a;
    m_anAcrossCount[3] += -a > dmin;
    const bool bCounted = *std::max_element(m_anAcrossCount, m_anAcrossCount + 4) > kHysteresis;
    SRange oRange = oIn.oData;
    if (bRescale || bCounted) {
        if (m_bAcrossSymmetric) {
            // The larger side sets both limits and gets 5 percent of room: data from -76 to 95
            // gives -100 to 100.
            oRange.fMax = std::max(std::fabs(dmax), std::fabs(dmin)) / 0.95f;
            oRange.fMin = -oRange.fMax;
        } else {
            oRange.fMin = dmin / 0.95f;
            oRange.fMax = dmax / 0.95f;
        }
        oOut.bApply = true;
        oOut.oRange = oRange;
        m_oAcrossSaved = oRange;
        m_bAcrossRescaled = true;
        std::fill(m_anAcrossCount, m_anAcrossCount + 4, 0);
    }
    if (m_nAcrossMode == 1) {
        // The range is frozen and flagged as changed, so the next call reports it through the mode
        // 2 branch.
        m_nAcrossMode = 2;
        m_oAcrossFixed = oRange;
        m_bAcrossRangeChanged = true;
    }
    m_bAcrossRescale = false;
    oOut.bClearNewData = true;
    return oOut;
}

// Returns the depth span the window should cover. Range 0 ties it to the across axis: limits of
// -50 and 50, aspect 2 and factor 1 give 2 * 50 / 2 = 50, the same scale in both directions. Range
// 1 takes the data's spread over the factor, and other values leave 100.
float CRtdCrossTrackScaling::span(const SDepthInput &oIn, float fSpread, float fAspect) const
{
    float m = 100.0f;
    if (m_nScalingRange == 0)
        m = 2.0f * std::max(std::fabs(oIn.oAcross.fMin), std::fabs(oIn.oAcross.fMax)) / fAspect
            / m_fFactor;
    else if (m_nScalingRange == 1)
        m = fSpread / m_fFactor;
    // Compression doubles the span until the data fits: 50 becomes 200 for a spread of 120. The
    // limit of ten rounds ends the loop when the span is 0 and doubling cannot help.
    for (int k = 0; m_bCompress && m < fSpread && k < 10; ++k)
        m *= 2.0f;
    return m;
}

CRtdCrossTrackScaling::SDepthResult CRtdCrossTrackScaling::scaleDepth(const SDepthInput &oIn)
{
    SDepthResult oOut;
    SRange oAxis = oIn.oAxis;
    if (m_nDepthMode == 3) {
        // A ping without a nadir keeps the window where the last nadir put it.
        oOut.bApply = oIn.bHasNadir;
        // The limits are relative to the nadir: -5 to 10 with a nadir at 40 gives 35 to 50.
        oOut.oRange
            = {m_oDepthLimits.fMin + oIn.fNadirDepth, m_oDepthLimits.fMax + oIn.fNadirDepth};
        if (!usable(oOut.oRange))
            oOut.bApply = false;
    } else if (m_nDepthMode == 2 || m_nDepthMode > 3) {
        if (m_bDepthRangeChanged) {
            oOut.bApply = true;
            oOut.oRange = m_oDepthFixed;
            m_bDepthRangeChanged = false;
        }
    } else if (oIn.nDetections > 0 && usable(oIn.oData) && std::isfinite(oIn.fOffset)
               && oIn.fPlotWidth > 0.0f && oIn.fPlotHeight > 0.0f && m_fFactor > 0.0f) {
        // The offset is added first, so that the data is compared with the axis in the depths
        // being displayed.
        const float dmin = oIn.oData.fMin + oIn.fOffset;
        const float dmax = oIn.oData.fMax + oIn.fOffset;
        const float fSpread = dmax - dmin;
        const float fAspect = oIn.fPlotWidth / oIn.fPlotHeight;
        bool bRescale = false;
        // Placement decides where the data sits in the window: 0 leaves room above the shallowest
        // sounding, 1 works from the reference depth, 2 leaves room below the deepest, 3 keeps the
        // reference at its present height on the axis.
        int nPlacement = 1;
        if (m_bDepthRescale || m_nDepthMode == 1) {
            bRescale = true;
        } else if (dmax < oAxis.fMin || dmin > oAxis.fMax) {
            bRescale = true;
        } else if (fAspect != m_fAspect || m_bAcrossRescaled) {
            m_fAspect = fAspect;
            bRescale = true;
            nPlacement = 3;
        }
        const float m = span(oIn, fSpread, fAspect);
        // A requested rescale happens anyway, so such a ping is not counted.
        if (!m_bDepthRescale) {
            m_nDepthUp += oAxis.fMin > dmin;
            m_nDepthDown += dmax > oAxis.fMax;
            if (m_nDepthUp > kHysteresis) {
                bRescale = true;
                if (m_nDepthDown > kHysteresis) {
                    nPlacement = 1;
                } else {
                    // Placing against one edge costs 0.2 of the span, so it is chosen when the
                    // spread fits in the remaining 0.8.
                    nPlacement = 0.8f * m > fSpread ? 2 : 1;
                    m_nDepthUp = m_nDepthDown = 0;
                }
            } else if (m_nDepthDown > kHysteresis) {
                nPlacement = 0.8f * m > fSpread ? 0 : 1;
                m_nDepthUp = m_nDepthDown = 0;
                bRescale = true;
            }
        }
        if (dmin < 0.0f)
            nPlacement = 0;
        if (bRescale && std::isfinite(m)) {
            // The reference is the middle depth if there is a finite one, else the centre of the
            // data.
            const float r = oIn.bMiddleValid && std::isfinite(oIn.fMiddleDepth)
                                ? oIn.fOffset + oIn.fMiddleDepth
                                : dmin + fSpread / 2.0f;
            float lo = 0.0f, hi = 0.0f;
            switch (nPlacement) {
            case 0:
                lo = dmin - 0.2f * m;
                hi = lo + m;
                break;
            case 1:
                lo = r - m / 2.0f;
                hi = dmin + m;
                // The window reaches from the reference up by half a span and down to one
                // span below the shallowest sounding; when the reference lies that deep the
                // range would be inverted and refused, freezing the axis.
                if (!(hi > lo))
                    hi = lo + m;
                break;
            case 2:
                // With the deepest sounding at 100 and a span of 100, the window is 20 to 120.
                hi = dmax + 0.2f * m;
                lo = hi - m;
                break;
            default: {
                const float fAxisSpan = oAxis.fMax - oAxis.fMin;
                // On an axis from 20 to 60 a reference at 30 lies at 0.25; a new span of 80 then
                // gives 10 to 90, with 30 still at a quarter.
                float w = fAxisSpan != 0.0f ? (r - oAxis.fMin) / fAxisSpan : 0.5f;
                // The negated test also catches a NaN, which would fail a plain comparison with
                // either bound.
                if (!(w >= 0.0f && w <= 1.0f))
                    w = 0.5f;
                lo = r - w * m;
                hi = r + (1.0f - w) * m;
                break;
            }
            }
            // Depths at or below the surface need no window above it. A shallowest sounding at 5
            // with a span of 100 would start at -15, so the window becomes 0 to 100.
            if (lo < 0.0f && dmin >= 0.0f) {
                lo = dmin - 0.2f * m;
                hi = lo + m;
                if (lo < 0.0f) {
                    lo = 0.0f;
                    hi = m;
                }
            }
            oOut.bApply = true;
            oOut.oRange = {lo, hi};
            // The local axis has to follow, because mode 1 freezes it just below, whether or not
            // this ping rescaled.
            oAxis = oOut.oRange;
        }
        if (m_nDepthMode == 1) {
            m_nDepthMode = 2;
            m_oDepthFixed = oAxis;
            m_bDepthRangeChanged = true;
        }
        m_bDepthRescale = false;
    }
    // Precision is judged by the range about to be applied, including one from mode 2 or 3.
    if (oOut.bApply)
        oAxis = oOut.oRange;
    updatePrecision(oAxis, oIn.nMajorIntervals, oOut);
    return oOut;
}

// Picks 0 to 2 decimals from the step between major marks and the lower end of the axis. An axis
// from 0 to 20 with 5 intervals has a step of 4 and asks for one decimal; 0 to 40 has a step of 8
// and asks for none.
void CRtdCrossTrackScaling::updatePrecision(const SRange &oAxis, int nIntervals, SDepthResult &oOut)
{
    const float fStep = std::fabs(oAxis.fMax - oAxis.fMin) / float(std::max(nIntervals, 1));
    const float hi = oAxis.fMax;
    const int nAsked = (fStep <= 0.5f || hi < 1.0f) ? 2 : (fStep <= 5.0f || hi < 10.0f) ? 1 : 0;
    if (nAsked == m_nPrecision) {
        m_nPrecisionCount = 0;
        return;
    }
    // It takes six calls in a row that disagree with the current precision; one that agrees starts
    // the count again.
    if (++m_nPrecisionCount > kHysteresis) {
        m_nPrecision = nAsked;
        m_nPrecisionCount = 0;
        oOut.bPrecision = true;
        oOut.nPrecision = nAsked;
    }
}

void CRtdCrossTrackScaling::press(int x, int y, const SRange &oAxis)
{
    // Saved on the first zoom alone, so that zooming further still resets to the state before it.
    // What is saved depends on the mode, because mode 3 keeps limits relative to the nadir.
    if (!m_bZoomed) {
        const SRange oSaved
            = m_nDepthMode == 2 ? m_oDepthFixed : (m_nDepthMode == 3 ? m_oDepthLimits : oAxis);
        m_oSavedDepth.m_fMin2 = oSaved.fMin;
        m_oSavedDepth.m_fMax2 = oSaved.fMax;
        m_nSavedDepthMode = m_nDepthMode;
    }
    m_nPressX = x;
    m_nPressY = y;
    m_bDragging = true;
}

bool CRtdCrossTrackScaling::release(int x, int y, bool bRelative, bool bClick,
                                    const SPlotGeometry &oPlot, const SRange &oAxis, bool bHasNadir,
                                    float fNadir)
{
    m_bDragging = false;
    // Sorting the corners makes the direction of the drag irrelevant.
    const int x0 = std::min(m_nPressX, x), x1 = std::max(m_nPressX, x);
    const float yt = float(std::min(m_nPressY, y)), yb = float(std::max(m_nPressY, y));
    const float fPlotHeight = oPlot.fHeight - oPlot.fTop - oPlot.fBottom;
    if (bClick || x0 == x1 || yt == yb || fPlotHeight <= 0.0f)
        return false;
    // A rectangle wholly outside the plot area is refused; one that overlaps it goes on.
    if (yt >= oPlot.fHeight - oPlot.fBottom || yb <= oPlot.fTop
        || float(x0) >= oPlot.fWidth - oPlot.fRight || float(x1) <= oPlot.fLeft)
        return false;
    const float lo = oAxis.fMin, hi = oAxis.fMax;
    const bool bTopInside = yt > oPlot.fTop;
    const bool bBottomInside = yb < oPlot.fHeight - oPlot.fBottom;
    // Pixels become depths in proportion. With a plot 200 high starting at 10 and an axis from 0
    // to 100, a drag from 60 to 110 selects 25 to 50. An end outside the plot keeps the axis
    // limit, cut to a whole number.
    const SRange oNew{
        bTopInside ? (yt - oPlot.fTop) / fPlotHeight * (hi - lo) + lo : std::trunc(lo),
        bBottomInside ? (yb - oPlot.fTop) / fPlotHeight * (hi - lo) + lo : std::trunc(hi)};
    if (!bTopInside && !bBottomInside)
        return false;
    m_bZoomed = true;
    if (!bRelative) {
        m_nDepthMode = 2;
        m_oDepthFixed = oNew;
    } else if (bHasNadir) {
        m_nDepthMode = 3;
        // The nadir is taken off here and added again by scaleDepth(), so the window follows it:
        // 25 to 50 with a nadir at 40 is stored as -15 to 10.
        m_oDepthLimits = {oNew.fMin - fNadir, oNew.fMax - fNadir};
    }
    m_bDepthRescale = true;
    m_bDepthRangeChanged = true;
    return true;
}

// Puts the saved range back where the saved mode will look for it, but leaves the mode alone until
// endResetZoom(). Returns false when there is no zoom to undo.
bool CRtdCrossTrackScaling::beginResetZoom()
{
    if (!m_bZoomed)
        return false;
    const SRange oSaved{m_oSavedDepth.m_fMin2, m_oSavedDepth.m_fMax2};
    if (m_nSavedDepthMode != 3)
        m_oDepthFixed = oSaved;
    else
        m_oDepthLimits = oSaved;
    m_bDepthRangeChanged = true;
    return true;
}

// The change flag is set again because a scaleDepth() call since beginResetZoom() may have used it
// up. Clearing m_bZoomed lets the next press() save a new state.
void CRtdCrossTrackScaling::endResetZoom()
{
    m_nDepthMode = m_nSavedDepthMode;
    m_bDepthRescale = true;
    m_bDepthRangeChanged = true;
    m_bZoomed = false;
}
