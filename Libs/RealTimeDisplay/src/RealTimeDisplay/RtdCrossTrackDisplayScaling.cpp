// The scaling of the depth and across axes from the newest ping and the dock's settings.

#include "RealTimeDisplay/RtdCrossTrackDisplay.h"

#include "Graphics/GclAxisStyle.h"
#include "RealTimeDisplay/RtdCrossTrackData.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"

#include <cmath>

namespace {

// Feeds the scaling object and applies its results to the graph. The setters store settings and
// raise flags that wait there for the next scaling; the two scale methods collect the ping's
// ranges and the current axis state, ask for a new range and set it only if both ends are finite,
// which this helper tests. In metres the depth scaling reads the across axis, so the across axis
// should be scaled first.
bool finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

} // namespace

void CRtdCrossTrackDisplay::setScalingMode(int nAxis, int nMode)
{
    if (nAxis == 0) {
        m_oScaling.m_nDepthMode = nMode;
        // A new depth mode asks for a rescale as well as reporting a changed range; nothing is
        // redrawn here.
        m_oScaling.m_bDepthRescale = true;
        m_oScaling.m_bDepthRangeChanged = true;
    } else if (nAxis == 1) {
        m_oScaling.m_nAcrossMode = nMode;
        m_oScaling.m_bAcrossRangeChanged = true;
    }
}

void CRtdCrossTrackDisplay::setScaleRange(int nAxis, float fMin, float fMax)
{
    if (nAxis == 0) {
        m_oScaling.m_oDepthFixed = {fMin, fMax};
        m_oScaling.m_bDepthRangeChanged = true;
    } else if (nAxis == 1) {
        m_oScaling.m_oAcrossFixed = {fMin, fMax};
        m_oScaling.m_bAcrossRangeChanged = true;
    }
}

void CRtdCrossTrackDisplay::setScaleLimits(int nAxis, float fMin, float fMax)
{
    if (nAxis == 0) {
        m_oScaling.m_oDepthLimits = {fMin, fMax};
        m_oScaling.m_bDepthRangeChanged = true;
    } else if (nAxis == 1) {
        m_oScaling.m_oAcrossLimits = {fMin, fMax};
        m_oScaling.m_bAcrossRangeChanged = true;
    }
}

void CRtdCrossTrackDisplay::getScaleRange(int nAxis, float &fMin, float &fMax) const
{
    // For another axis number the caller's variables keep their values.
    if (nAxis == 0 || nAxis == 1) {
        const auto &r = nAxis == 0 ? m_oScaling.m_oDepthFixed : m_oScaling.m_oAcrossFixed;
        fMin = r.fMin;
        fMax = r.fMax;
    }
}

void CRtdCrossTrackDisplay::getScaleLimits(int nAxis, float &fMin, float &fMax) const
{
    if (nAxis == 0 || nAxis == 1) {
        const auto &r = nAxis == 0 ? m_oScaling.m_oDepthLimits : m_oScaling.m_oAcrossLimits;
        fMin = r.fMin;
        fMax = r.fMax;
    }
}

void CRtdCrossTrackDisplay::setScalingFactor(float fFactor, bool bRedraw)
{
    m_oScaling.m_fFactor = fFactor;
    redraw(bRedraw, true);
}

void CRtdCrossTrackDisplay::setScalingFine(int nFine, bool bRedraw)
{
    m_oScaling.m_nScalingRange = nFine;
    // Only depth mode 0 needs the forced rescale, and the flag must be up before the redraw that
    // uses it.
    if (bRedraw && m_oScaling.m_nDepthMode == 0)
        m_oScaling.m_bDepthRescale = true;
    redraw(bRedraw, false);
}

void CRtdCrossTrackDisplay::setCompress(bool bCompress, bool bRedraw)
{
    m_oScaling.m_bCompress = bCompress;
    if (bRedraw && m_oScaling.m_nDepthMode == 0)
        m_oScaling.m_bDepthRescale = true;
    redraw(bRedraw, false);
}

void CRtdCrossTrackDisplay::setAcrossSymmetric(bool bSymmetric, bool bRedraw)
{
    m_oScaling.m_bAcrossSymmetric = bSymmetric;
    // Without a redraw the setting is stored but no rescale is requested.
    if (bRedraw)
        m_oScaling.m_bAcrossRescale = true;
    redraw(bRedraw, false);
}

void CRtdCrossTrackDisplay::scaleAcrossAxis(CRtdCrossTrackData &oData)
{
    CRtdCrossTrackScaling::SAcrossInput oIn;
    oIn.nDetections = oData.getNumDetections();
    oData.getRangeAcross(oIn.oData.fMin, oIn.oData.fMax);
    oIn.bNewData = oData.m_bFlag != 0;
    float fAxisMin = 0.0f;
    // Only the upper end is an input; the lower one is read because the call returns both.
    getAxisRange(kAcrossAxis, fAxisMin, oIn.fAxisMax);
    const CRtdCrossTrackScaling::SAcrossResult oOut = m_oScaling.scaleAcross(oIn);
    if (oOut.bApply && finite(oOut.oRange.fMin, oOut.oRange.fMax)) {
        setAxisRange(kAcrossAxis, oOut.oRange.fMin, oOut.oRange.fMax, true);
        // Index 1 keeps the range in metres (it starts at -50 to 50), while index 0 starts at 1 to
        // 2400 for beam numbers.
        if (m_oScaling.m_bAcrossRescaled) {
            m_afSavedAcrossMin[1] = oOut.oRange.fMin;
            m_afSavedAcrossMax[1] = oOut.oRange.fMax;
        }
    }
    // The flag lives in the data, so once cleared, a repeated scaling of the same ping no longer
    // counts as new data.
    if (oOut.bClearNewData)
        oData.m_bFlag = 0;
}

void CRtdCrossTrackDisplay::scaleDepthAxis(CRtdCrossTrackData &oData)
{
    CRtdCrossTrackScaling::SDepthInput oIn;
    oIn.nDetections = oData.getNumDetections();
    oData.getValueRange(oIn.oData.fMin, oIn.oData.fMax);
    oIn.fOffset = lineOffset();
    getAxisRange(kDepthAxis, oIn.oAxis.fMin, oIn.oAxis.fMax);
    // In metres the visible axis gives the across extent; otherwise the axis counts beams, so the
    // extent comes from the data.
    if (m_nAcrossUnits == 1)
        getAxisRange(kAcrossAxis, oIn.oAcross.fMin, oIn.oAcross.fMax);
    else
        oData.getRangeAcross(oIn.oAcross.fMin, oIn.oAcross.fMax);
    oIn.fPlotWidth = plotWidth();
    oIn.fPlotHeight = plotHeight();
    const unsigned n = oData.getNumBeams();
    // Rounds up for odd counts: 256 beams give index 128, and so do 255.
    const unsigned nMiddle = (n + 1) / 2;
    // The order matters: allocation and index are checked before the class array is read. With two
    // heads no middle beam is passed on.
    if (oData.m_nNumHeads == 1 && oData.m_bAllocated && nMiddle < oData.getNumEntries(0)
        && oData.m_aanClass[0][nMiddle] != CRtdCrossTrackData::kNone) {
        oIn.bMiddleValid = true;
        oIn.fMiddleDepth = oData.m_aafDepth[0][nMiddle];
    }
    oIn.fNadirDepth = m_poDecoder ? CRtdCrossTrackDecoder::getData()->m_fNadirDepth : 0.0f;
    // Without a decoder the nadir counts as present, with a depth of 0.
    oIn.bHasNadir = !m_poDecoder || CRtdCrossTrackDecoder::getData()->m_bHasNadir;
    CGclAxisStyle s;
    getAxisStyle(kDepthAxis, s);
    oIn.nMajorIntervals = s.m_nMajorIntervals;
    const CRtdCrossTrackScaling::SDepthResult oOut = m_oScaling.scaleDepth(oIn);
    if (oOut.bApply && finite(oOut.oRange.fMin, oOut.oRange.fMax))
        setAxisRange(kDepthAxis, oOut.oRange.fMin, oOut.oRange.fMax, true);
    if (oOut.bPrecision) {
        // Read again after the range was set, so that writing the style back changes only the
        // label format.
        getAxisStyle(kDepthAxis, s);
        s.m_nLabelFormat = oOut.nPrecision;
        setAxisStyle(kDepthAxis, s, true);
    }
}
