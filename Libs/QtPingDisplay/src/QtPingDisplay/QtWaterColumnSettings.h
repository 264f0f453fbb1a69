#pragma once

#include "QtPingDisplay/PingDispSettings.h"

#include <vector>

// The water-column dock's settings: display id 5, group "WaterColumn".
namespace watercolumn {

constexpr int kDisplayId = 5;
extern const char *const kGroup;

enum ESettingId : int {
    eAxes = 2,
    eYAxisGridLines = 3,
    eDivisionsY = 4,
    eXAxisGridLines = 5,
    eDivisionsX = 6,
    eColorScaleLegend = 7,
    eDepthCurve = 8,
    eEDPointSize = 9,
    eStretchData = 11,
    eShowHead1 = 12,
    eMaxAngPort1 = 13,
    eMaxAngStbd1 = 14,
    eShowHead2 = 15,
    eMaxAngPort2 = 16,
    eMaxAngStbd2 = 17,
    eOverlapMode = 18,
    eStartRangeY = 19,
    eStartRngYVal = 20,
    eStopRangeY = 21,
    eStopRngYVal = 22,
    eStartRangeX = 23,
    eStartRngXVal = 24,
    eStopRangeX = 25,
    eStopRngXVal = 26,
    eColorMapMode = 27,
    eEnableForceDepth = 28,
    eEnableScopeBeam = 29,
    eEnableFLS = 30,
    eForegroundAC = 32,
    eBackgroundAC = 33,
    eDepthCurveAC = 35,
    eExtraDetectAC = 36,
};

// The table in page order.
std::vector<SPingDispSettingDef> settingsTable();

// A range text as a number: read from its start in the C locale, leading blanks skipped,
// up to the first character that cannot go on; text without a leading number, and numbers
// that are not finite floats ("nan", "inf", "1e300"), give 0.
float rangeValue(const QVariant &vText);

// The overlap mode of an "OverlapMode" choice (0 cut, 2, 3, 4); -1 outside the list.
int overlapMode(int nChoice);

} // namespace watercolumn
