/*
 * Copies saved cross-track settings into a display, translating the stored choice numbers into the
 * display's own codes. applySettings is the entry point and runs the detail steps in a fixed
 * order: general options, across scaling, depth scaling, scaling factor, then depth text, alarms
 * and colours. Several steps first read the display's present value and skip the setter when
 * nothing differs. No state is kept here; everything comes from the settings and the display
 * passed in.
 */
#pragma once

#include "QtPingDisplay/PingDockDisplay.h"
#include "QtPingDisplay/QtCrossTrackSettings.h"

#include <cstdint>

// The cross-track dock's apply step: the saved-settings map onto a cross-track display, in
// the dock's order, calling a setter only where the table says it changes something. A
// template so that the dock and its tests share one body; `TDisplay` has the cross-track
// display's setters and getters.
namespace crosstrack {

namespace detail {

// Axis 1 is the across axis. Choice 0 becomes display mode 0 and choice 1 becomes mode 2; another
// choice leaves the mode alone, but the range below is still applied.
template <class TDisplay>
void applyAcrossScaling(const CPingDispSettings &oSet, TDisplay &oDisplay)
{
    const int nMode = oSet.saved(eScalingModeAcross).toInt();
    if (nMode == 0 || nMode == 1)
        oDisplay.setScalingMode(1, nMode == 0 ? 0 : 2);
    // Narrowed to float before comparing, because the display returns floats: 0.1 as a double
    // differs from 0.1f, so an unnarrowed comparison would call the setter on every apply.
    const float fMin = static_cast<float>(oSet.saved(eScaleMinAcross).toDouble());
    const float fMax = static_cast<float>(oSet.saved(eScaleMaxAcross).toDouble());
    float fCurMin = 0.0f, fCurMax = 0.0f;
    oDisplay.getScaleRange(1, fCurMin, fCurMax);
    if (fCurMin != fMin || fCurMax != fMax)
        oDisplay.setScaleRange(1, fMin, fMax);
}

// Axis 0 is the depth axis. Unlike the across step, an unknown mode ends the whole step and leaves
// the range as it was.
template <class TDisplay>
void applyDepthScaling(const CPingDispSettings &oSet, TDisplay &oDisplay)
{
    const int nMode = oSet.saved(eScalingModeDepth).toInt();
    if (nMode < 0 || nMode > 2)
        return;
    // Indexed by the saved choice, which the check above holds to 0..2: choice 1 gives display
    // mode 2 and choice 2 gives mode 3.
    static const int kModes[] = {0, 2, 3};
    oDisplay.setScalingMode(0, kModes[nMode]);
    const float fMin = static_cast<float>(oSet.saved(eScaleMinDepth).toDouble());
    const float fMax = static_cast<float>(oSet.saved(eScaleMaxDepth).toDouble());
    float fCurMin = 0.0f, fCurMax = 0.0f;
    // The same two saved numbers have two targets. With choice 2 they go in as scale limits, with
    // 0 or 1 as the scale range; the getter must match the setter, or the comparison would be
    // against the wrong pair.
    if (nMode == 2) {
        oDisplay.getScaleLimits(0, fCurMin, fCurMax);
        if (fCurMin != fMin || fCurMax != fMax)
            oDisplay.setScaleLimits(0, fMin, fMax);
    } else {
        oDisplay.getScaleRange(0, fCurMin, fCurMax);
        if (fCurMin != fMin || fCurMax != fMax)
            oDisplay.setScaleRange(0, fMin, fMax);
    }
}

template <class TDisplay>
void applyScalingFactor(const CPingDispSettings &oSet, TDisplay &oDisplay)
{
    float fFactor = 0.0f;
    int nFine = 0;
    // A saved choice that scalingFactor does not accept leaves the display's factor untouched.
    if (!scalingFactor(oSet.saved(eScalingFactor).toInt(), fFactor, nFine))
        return;
    // Factor and fine value are compared as a pair, and on a difference both are set.
    if (sameScalingFactor(oDisplay.getScalingFactor(), oDisplay.getScalingFine(), fFactor, nFine))
        return;
    oDisplay.setScalingFine(nFine, false);
    oDisplay.setScalingFactor(fFactor, true);
}

// Choices other than 0 and 1 are skipped, so the display keeps what it has. A saved value that
// cannot be converted gives 0 from toInt and so counts as the first choice.
template <class TDisplay>
void applyGeneral(const CPingDispSettings &oSet, TDisplay &oDisplay)
{
    oDisplay.setAxesVisible(oSet.saved(eAxes).toBool());
    oDisplay.setGridVisible(oSet.saved(eGridLines).toBool());
    oDisplay.setLegendVisible(oSet.saved(eLegend).toBool(), true);
    oDisplay.setAcrossSymmetric(oSet.saved(eAcrossSymmetric).toBool(), true);
    const int nUnits = oSet.saved(eAcrossUnits).toInt();
    if ((nUnits == 0 || nUnits == 1) && nUnits != oDisplay.getAcrossUnits())
        oDisplay.setAcrossUnits(nUnits, true);
    const int nStyle = oSet.saved(eAcrossStyle).toInt();
    // The display takes a flag here, not a number: choice 0 passes true and choice 1 passes false.
    if (nStyle == 0 || nStyle == 1)
        oDisplay.setAcrossStyle(nStyle == 0);
    const int nCoding = oSet.saved(eColorCoding).toInt();
    if (nCoding == 0 || nCoding == 1)
        oDisplay.setColorCoding(nCoding, false);
    const int nDepthValue = oSet.saved(eDepthValue).toInt();
    if (nDepthValue == 0 || nDepthValue == 1)
        oDisplay.setDepthValueMode(nDepthValue, false);
    // Checked for a change but not for a range; the saved number is passed on as it is.
    const int nPointSize = oSet.saved(ePointSize).toInt();
    if (nPointSize != oDisplay.getPointSize())
        oDisplay.setPointSize(nPointSize);
}

template <class TDisplay>
void applyColours(const CPingDispSettings &oSet, TDisplay &oDisplay)
{
    oDisplay.setForeground(pingDispColour(oSet.saved(eForegroundAC)));
    oDisplay.setBackground(pingDispColour(oSet.saved(eBackgroundAC)));
    oDisplay.setMarginColor(pingDispColour(oSet.saved(eMarginAC)));
    oDisplay.setGridColor(pingDispColour(oSet.saved(eGridLineAC)));
    // The settings number the amplitude and phase pairs from 1, the display from 0: eAmplitude1AC
    // goes to index 0 and eAmplitude2AC to index 1.
    oDisplay.setAmplitudeColor(0, pingDispColour(oSet.saved(eAmplitude1AC)));
    oDisplay.setPhaseColor(0, pingDispColour(oSet.saved(ePhase1AC)));
    oDisplay.setAmplitudeColor(1, pingDispColour(oSet.saved(eAmplitude2AC)));
    oDisplay.setPhaseColor(1, pingDispColour(oSet.saved(ePhase2AC)));
    oDisplay.setDepthTextColor(pingDispColour(oSet.saved(eDepthText)));
    oDisplay.setExtraDetectColor(pingDispColour(oSet.saved(eExtraAC)));
}
} // namespace detail

template <class TDisplay>
void applySettings(const CPingDispSettings &oSet, TDisplay &oDisplay)
{
    detail::applyGeneral(oSet, oDisplay);
    detail::applyAcrossScaling(oSet, oDisplay);
    // Must stay after applyGeneral and the across step to keep the dock's order; each step reads
    // the display as the earlier ones left it.
    detail::applyDepthScaling(oSet, oDisplay);
    detail::applyScalingFactor(oSet, oDisplay);
    oDisplay.setCompress(oSet.saved(eCompress).toBool(), true);
    oDisplay.setDepthTextVisible(oSet.saved(eDepthTxt).toBool());
    // The alarm switch and its three limits go in with one call, so the limits are passed on even
    // while the alarms are off.
    oDisplay.setDepthAlarms(oSet.saved(eDepthAlarms).toBool(), oSet.saved(eMinDepthKeel).toInt(),
                            oSet.saved(eMaxDepthKeel).toInt(), oSet.saved(eMinDepthSwath).toInt());
    detail::applyColours(oSet, oDisplay);
}

} // namespace crosstrack
