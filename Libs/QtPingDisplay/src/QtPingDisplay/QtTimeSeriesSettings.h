#pragma once

#include "QtPingDisplay/PingDispSettings.h"

#include <vector>

class CRtdAttitudeBuffer;
class CRtdTimeSeriesDisplay;

// The time-series dock's settings: display id 4, group "TimeSeries".
namespace timeseries {

constexpr int kDisplayId = 4;
extern const char *const kGroup;

enum ESettingId : int {
    eAxesY1 = 2,
    eAxesY2 = 4,
    eGridLines = 6,
    eY1DataType = 7,
    eY2DataType = 14,
    eXAxisRngMode = 21,
    eXAxisRngModeWindow = 25,
    eBeam1 = 27,
    eLineDrawStyle = 31,
    eLineWidth = 34,
    eAttitudeStep = 35,
    eY1AxisRngMode = 61,
    eY1Min = 64,
    eY1Max = 65,
    eY2AxisRngMode = 66,
    eY2Min = 69,
    eY2Max = 70,
    eForegroundAC = 72,
    eBackgroundAC = 73,
    eMarginAC = 74,
    eGridLineAC = 75,
    eFirstCurveAC = 76,
    eLastCurveAC = 100,
};

// The table in page order.
std::vector<SPingDispSettingDef> settingsTable();

// The layer and curve a curve-colour id (76 to 100) recolours; false for other ids.
bool curveOfColour(int nId, int &rLayer, int &rCurve);

// The text of a text row as a whole number: no number gives 0.
int textToInt(const QVariant &vValue);

// Corrections of values that would stop the display or the input (each logged at WARN):
// an attitude step below 1 becomes 1, a time window that is not positive 60 seconds and a
// line width below 1 one pixel.
int attitudeStepOf(const QVariant &vValue);
float timeWindowOf(const QVariant &vValue);
int lineWidthOf(const QVariant &vValue);

// The saved settings onto the display, in the dock's order; the sample step goes to the
// attitude buffer when there is one.
void applySettings(const CPingDispSettings &oSet, CRtdTimeSeriesDisplay &oDisplay,
                   CRtdAttitudeBuffer *poAttitude);

} // namespace timeseries
