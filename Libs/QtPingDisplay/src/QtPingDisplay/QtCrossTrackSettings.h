#pragma once

#include "QtPingDisplay/PingDispSettings.h"

#include <vector>

// The cross-track dock's settings: display id 2, group "CrossTrack".
namespace crosstrack {

constexpr int kDisplayId = 2;
extern const char *const kGroup;

enum ESettingId : int {
    eAxes = 1,
    eGridLines = 2,
    eLegend = 3,
    eDepthTxt = 4,
    eDepthAlarms = 5,
    eAcrossUnits = 8,
    eAcrossStyle = 9,
    ePointSize = 10,
    eAcrossSymmetric = 11,
    eScalingModeDepth = 12,
    eScaleMinDepth = 13,
    eScaleMaxDepth = 14,
    eScalingModeAcross = 15,
    eScaleMinAcross = 16,
    eScaleMaxAcross = 17,
    eScalingFactor = 18,
    eCompress = 19,
    eColorCoding = 20,
    eDepthValue = 21,
    eMinDepthKeel = 25,
    eMaxDepthKeel = 26,
    eMinDepthSwath = 27,
    eForegroundAC = 28,
    eBackgroundAC = 29,
    eMarginAC = 30,
    eGridLineAC = 31,
    eAmplitude1AC = 32,
    ePhase1AC = 33,
    eAmplitude2AC = 34,
    ePhase2AC = 35,
    eDepthText = 36,
    eExtraAC = 37,
};

// The display's depth-text reference for a "CTD_DEPTH_TEXT_RE" value: 1 (below the
// transducer) for 2, else 0 (below the water line), the display's own start value.
int depthTextReference(int nToken);

// The table in page order; the depth-text label names the reference that
// depthTextReference gives the display for the "CTD_DEPTH_TEXT_RE" value nDepthTextRef.
std::vector<SPingDispSettingDef> settingsTable(int nDepthTextRef);

// Why a depth range cannot be applied in a "ScalingModeDepth" choice, or an empty text: a
// fixed range or a window whose minimum is not below its maximum is no range at all.
QString depthRangeRefusal(int nMode, double fMin, double fMax);

// The order in which the settings reach the display.
const std::vector<int> &applyOrder();

// The factor and fine-range flag of a "ScalingFactor" choice; false outside 0..11.
bool scalingFactor(int nIndex, float &rFactor, int &rFine);
// Whether the display's factor and flag already match the choice, compared as the factor
// times 1000 truncated.
bool sameScalingFactor(float fCurrent, int nCurrentFine, float fNew, int nNewFine);

} // namespace crosstrack
