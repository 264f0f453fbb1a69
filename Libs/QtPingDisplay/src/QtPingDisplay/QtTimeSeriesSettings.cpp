/*
 * Defines the time-series settings and carries saved values into the display, its decoder and the
 * attitude buffer. settingsTable builds the rows the dock registers, and applySettings later reads
 * the same ids back, one group of settings per helper. The curve colour table serves both
 * directions: it supplies rows for the settings and maps a colour id back to its layer and curve.
 * Numbers entered as text pass through small converters that replace unusable input with a
 * fallback, so a bad entry does not stop the rest from being applied.
 */
#include "QtPingDisplay/QtTimeSeriesSettings.h"

#include "QtPingDisplay/PingDispLoggers.h"

#include "Graphics/GclLineStyle.h"
#include "Platform/PrintableText.h"
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdTimeSeriesDecoder.h"
#include "RealTimeDisplay/RtdTimeSeriesDisplay.h"

#include <QCoreApplication>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace timeseries {

const char *const kGroup = "TimeSeries";

namespace {
QString tr(const char *szText)
{
    return QCoreApplication::translate("CQtTimeSeriesDisplay", szText);
}

// In seconds. It is both the default of the window row and the fallback in timeWindowOf, whose
// warning spells out 60, so the two must be changed together.
constexpr int kDefaultWindow = 60;

// The colour rows from id 76 on: layer and curve.
struct SCurveColour {
    int nId;
    const char *szKey;
    unsigned nDefault;
    const char *szLabel;
    // 0 is the Y1 layer and 1 the Y2 layer.
    int nLayer;
    int nCurve;
};
// The order here is the order of the rows in the settings table. It need not follow the ids, since
// curveOfColour searches by id: 82 stands after 96 and belongs to curve 24 on layer 0.
const SCurveColour kCurveColours[] = {
    {76, "AC_DEPTH_BEAM1", 0xFFFF00FFu, "Depth Beam 1", 0, 0},
    {77, "AC_DEPTH_BEAM2", 0xFF00CFFFu, "Depth Beam 2", 0, 1},
    {78, "AC_DEPTH_BEAM3", 0xFF009FFFu, "Depth Beam 3", 0, 2},
    {79, "AC_DEPTH_BEAM4", 0xFF006FFFu, "Depth Beam 4", 0, 3},
    {80, "AC_DEPTH_BELOW_KEEL", 0xFF1E90FFu, "Depth Below Keel", 0, 4},
    {81, "AC_DEPTH_CENTER_BEAM", 0xFF1E90FFu, "Depth Center Beam", 0, 5},
    {83, "AC_DEPTH_SX", 0xFF00FFFFu, "Depth SX", 0, 6},
    {84, "AC_DEPTH_MX", 0xFF009FFFu, "Depth MX", 0, 7},
    {85, "AC_HEAVE_ACTIVE", 0xFFFFFF00u, "Heave (Active)", 0, 8},
    {86, "AC_HEAVE_INACTIVE", 0xFFBFBF00u, "Heave (Inactive)", 0, 9},
    {87, "AC_ACROSS_BEAM1", 0xFFFF0000u, "Across Beam 1", 1, 10},
    {88, "AC_ACROSS_BEAM2", 0xFFFF7F00u, "Across Beam 2", 1, 11},
    {89, "AC_ACROSS_BEAM3", 0xFFFFFF00u, "Across Beam 3", 1, 12},
    {90, "AC_ACROSS_BEAM4", 0xFF7FFF00u, "Across Beam 4", 1, 13},
    {91, "AC_BKSCAT_BEAM1", 0xFFBF00FFu, "Bkscat Beam 1", 1, 14},
    {92, "AC_BKSCAT_BEAM2", 0xFFFF00FFu, "Bkscat Beam 2", 1, 15},
    {93, "AC_BKSCAT_BEAM3", 0xFFFF00BFu, "Bkscat Beam 3", 1, 16},
    {94, "AC_BKSCAT_BEAM4", 0xFFBF00BFu, "Bkscat Beam 4", 1, 17},
    {95, "AC_BKSCAT_CENTER_BEAM", 0xFFFF00FFu, "Bkscat Center Beam", 1, 18},
    {96, "AC_HEIGHT", 0x00FF7F00u, "Height", 1, 19},
    {82, "AC_SVATR", 0x00FF7F00u, "Sv at Tr", 0, 24},
    {97, "AC_PITCH_ACTIVE", 0xFFFF0000u, "Pitch (Active", 1, 20},
    {98, "AC_PITCH_INACTIVE", 0xFFBF0000u, "Pitch (Inactive", 1, 21},
    {99, "AC_ROLL_ACTIVE", 0xFF00FF00u, "Roll (Active", 1, 22},
    {100, "AC_ROLL_INACTIVE", 0xFF00BF00u, "Roll (Inactive", 1, 23},
};

// The position in this list is what is saved and what setYAxisDataType receives, so inserting or
// moving an entry would change the meaning of saved settings.
const char *const kDataTypes
    = "Depth (4 Beams);Depth (Below Keel);Depth (Center Beam);Depth (MX and SX); Heave "
      "(Active);Heave (Inactive);Across (4 Beams);Backscatter (4 Beams);Backscatter (Center "
      "Beam);Height;Pitch/Roll (Active);Pitch/Roll (Inactive);Sv at Tr";

// A colour whose default has alpha 0 loads as int, the others as unsigned.
QVariant colourDefault(unsigned nValue)
{
    // With the top byte 0 the value always fits a positive int: 0x00FF7F00, the default of
    // AC_HEIGHT, becomes 16744192.
    return (nValue >> 24) == 0 ? QVariant(int(nValue)) : QVariant(nValue);
}

void applyYRange(const CPingDispSettings &oSet, CRtdTimeSeriesDisplay &oDisplay, int nLayer,
                 int nModeId, int nMinId, int nMaxId)
{
    // Limits and mode are kept per layer and data type, so the data type must already be set for
    // this layer; otherwise they would land in the slot of the previous type.
    const int nType = oDisplay.getYAxisDataType(nLayer);
    const int nMode = oSet.saved(nModeId).toInt();
    float *pfRange = oDisplay.m_aaafStoredRange[nLayer][nType];
    // The limits are stored in automatic mode too, without touching the axis.
    pfRange[0] = pingDispFloat(oSet.saved(nMinId));
    pfRange[1] = pingDispFloat(oSet.saved(nMaxId));
    // "Fixed" holds the limits entered: the display's held mode, with the axis set now.
    // Its fit-once mode would replace them with the data's extent at the next update.
    if (nMode == 0) {
        // A mode other than 0, 1 or 2 falls through both branches and leaves the stored mode and
        // the axis alone.
        oDisplay.m_aanYRangeMode[nLayer][nType] = CRtdTimeSeriesDisplay::kAuto;
    } else if (nMode == 1 || nMode == 2) {
        oDisplay.m_aanYRangeMode[nLayer][nType] = CRtdTimeSeriesDisplay::kFixed;
        oDisplay.setAxisRange(nLayer == 0 ? CRtdTimeSeriesDisplay::kY1Axis
                                          : CRtdTimeSeriesDisplay::kY2Axis,
                              pfRange[0], pfRange[1], false);
    }
}

// Gives the four chosen beam numbers to the decoder and to the matching curves of the display.
// Without a decoder neither side is changed, which keeps the two in step.
void applyBeams(const CPingDispSettings &oSet, CRtdTimeSeriesDisplay &oDisplay)
{
    CRtdTimeSeriesDecoder *poDecoder = oDisplay.getDecoder();
    if (!poDecoder)
        return;
    for (int k = 0; k < 4; ++k) {
        // Relies on the four beam ids being consecutive from eBeam1.
        const int nBeam = textToInt(oSet.saved(eBeam1 + k));
        // Decoder series and display curves are numbered differently. For k = 1, with the default
        // beam 50, the decoder gets series 1, 5 and 10, while the display gets curves 1, 11 and
        // 15: the second depth, across and backscatter beam of the colour table.
        poDecoder->setSeriesParameter(unsigned(k), nBeam);
        poDecoder->setSeriesParameter(unsigned(k + 4), nBeam);
        poDecoder->setSeriesParameter(unsigned(k + 9), nBeam);
        for (int nLayer = 0; nLayer < 2; ++nLayer) {
            oDisplay.setSeriesBeam(nLayer, k, nBeam);
            oDisplay.setSeriesBeam(nLayer, 10 + k, nBeam);
            oDisplay.setSeriesBeam(nLayer, 14 + k, nBeam);
        }
    }
}

void applyLineStyle(const CPingDispSettings &oSet, CRtdTimeSeriesDisplay &oDisplay)
{
    const int nStyle = oSet.saved(eLineDrawStyle).toInt();
    // An unknown style leaves the width unapplied as well.
    if (nStyle != 0 && nStyle != 1)
        return;
    // Converted once before the loops, so an unusable width is logged once per call and not once
    // per curve.
    const int nWidth = lineWidthOf(oSet.saved(eLineWidth));
    for (int nLayer = 0; nLayer < 2; ++nLayer)
        for (int c = 0; c < CRtdTimeSeriesDisplay::kNumCurves; ++c) {
            CGclLineStyle oStyle;
            // The current style is read first and only three fields are replaced, so its other
            // attributes survive.
            oDisplay.getSeriesStyle(nLayer, c, oStyle);
            // The saved position is not the fill mode itself: 0 ("Line") becomes 1 and 1
            // ("Points") becomes 2.
            oStyle.m_nFillMode = nStyle == 0 ? 1 : 2;
            oStyle.m_nLineWidth = nWidth;
            oStyle.m_nPointSize = nWidth;
            oDisplay.setSeriesStyle(nLayer, c, oStyle);
        }
}

void applyAttitudeStep(const CPingDispSettings &oSet, CRtdAttitudeBuffer *poAttitude)
{
    // The cast to unsigned cannot wrap, because attitudeStepOf returns at least 1. Without a
    // buffer the text is not even converted, so no warning is logged.
    if (poAttitude)
        poAttitude->setSampleStep(unsigned(attitudeStepOf(oSet.saved(eAttitudeStep))));
}

void applyColours(const CPingDispSettings &oSet, CRtdTimeSeriesDisplay &oDisplay)
{
    oDisplay.setForeground(pingDispColour(oSet.saved(eForegroundAC)));
    oDisplay.setBackground(pingDispColour(oSet.saved(eBackgroundAC)));
    oDisplay.setMarginColor(pingDispColour(oSet.saved(eMarginAC)));
    oDisplay.setGridColor(pingDispColour(oSet.saved(eGridLineAC)));
    // Walks the whole id range and skips an id that has no row in kCurveColours. Each colour is
    // set only on the layer named in its row.
    for (int nId = eFirstCurveAC; nId <= eLastCurveAC; ++nId) {
        int nLayer = 0, nCurve = 0;
        if (curveOfColour(nId, nLayer, nCurve))
            oDisplay.setSeriesColor(nLayer, nCurve, pingDispColour(oSet.saved(nId)));
    }
}
} // namespace

// Builds the rows anew on each call, so the labels are translated at that moment. The fixed rows
// come first, then the beams, line and attitude rows, the general colours and last the curve
// colours.
std::vector<SPingDispSettingDef> settingsTable()
{
    using S = SDisplaySetting;
    constexpr int Bool = S::kBool, Choice = S::kEnum, Text = S::kText, Colour = S::kColor;
    const QString strShow = tr("Show/Hide");
    const QString strColours = tr("Display Colours");
    const QString strXMode = tr("X Axis Range Mode");
    const QString strY1Mode = tr("Y1 Axis Range Mode");
    const QString strY2Mode = tr("Y2 Axis Range Mode");
    const QString strBeams = tr("User Selected Beams");
    const QString strTypes = QString::fromLatin1(kDataTypes);
    const QString strAutoFixed = QStringLiteral("Auto;Fixed");
    // Defaults of choices are list positions: 4 for Y1 is "Heave (Active)", 10 for Y2 is
    // "Pitch/Roll (Active)", and 2 for the X axis mode is "Fixed".
    std::vector<SPingDispSettingDef> v = {
        {eAxesY1, "AxesY1", Bool, true, {}, strShow, {}, tr("Axes Y1"), {}},
        {eAxesY2, "AxesY2", Bool, true, {}, strShow, {}, tr("Axes Y2"), {}},
        {eGridLines, "GridLines", Bool, true, {}, strShow, {}, tr("Grid Lines"), {}},
        {eY1DataType, "Y1DataType", Choice, 4, {}, strShow, {}, tr("Y1 Data Type"), strTypes},
        {eY2DataType, "Y2DataType", Choice, 10, {}, strShow, {}, tr("Y2 Data Type"), strTypes},
        {eXAxisRngMode,
         "XAxisRngMode",
         Choice,
         2,
         {},
         strShow,
         {},
         strXMode,
         QStringLiteral("Auto;Sync;Fixed")},
        {eXAxisRngModeWindow,
         "XAxisRngModeWindow",
         Text,
         kDefaultWindow,
         {},
         strShow,
         strXMode,
         tr("Window:"),
         {}},
        {eY1AxisRngMode, "Y1AxisRngMode", Choice, 0, {}, strShow, {}, strY1Mode, strAutoFixed},
        {eY1Max, "Y1Max", Text, 2.0, {}, strShow, strY1Mode, tr("Fixed Max:"), {}},
        {eY1Min, "Y1Min", Text, -2.0, {}, strShow, strY1Mode, tr("Fixed Min:"), {}},
        {eY2AxisRngMode, "Y2AxisRngMode", Choice, 0, {}, strShow, {}, strY2Mode, strAutoFixed},
        {eY2Max, "Y2Max", Text, 10.0, {}, strShow, strY2Mode, tr("Fixed Max:"), {}},
        {eY2Min, "Y2Min", Text, -10.0, {}, strShow, strY2Mode, tr("Fixed Min:"), {}},
    };
    // Gives keys Beam1 to Beam4 with the defaults 25, 50, 75 and 100.
    for (int k = 0; k < 4; ++k)
        v.push_back({eBeam1 + k,
                     QStringLiteral("Beam%1").arg(k + 1),
                     Text,
                     25 * (k + 1),
                     {},
                     strShow,
                     strBeams,
                     tr("Beam:"),
                     {}});
    v.push_back({eLineDrawStyle,
                 "LineDrawStyle",
                 Choice,
                 0,
                 {},
                 strShow,
                 {},
                 tr("Line Draw Style"),
                 QStringLiteral("Line;Points")});
    v.push_back({eLineWidth, "LineWidth", Text, 2, {}, strShow, {}, tr("Line Width:"), {}});
    v.push_back(
        {eAttitudeStep, "AttitudeStep", Text, 1, {}, strShow, {}, tr("Attitude Step:"), {}});
    v.push_back({eForegroundAC,
                 "ForegroundAC",
                 Colour,
                 0xFFD8D8D8u,
                 {},
                 strColours,
                 {},
                 tr("Foreground"),
                 {}});
    v.push_back(
        {eBackgroundAC, "BackgroundAC", Colour, 0, {}, strColours, {}, tr("Background"), {}});
    v.push_back({eMarginAC, "MarginAC", Colour, 0, {}, strColours, {}, tr("Margin"), {}});
    v.push_back(
        {eGridLineAC, "GridLineAC", Colour, 0xFFF0F0F0u, {}, strColours, {}, tr("Grid Lines"), {}});
    // Key and label stay plain text in the table; only the label is translated, as the key must be
    // the same in every language.
    for (const SCurveColour &c : kCurveColours)
        v.push_back({c.nId,
                     QString::fromLatin1(c.szKey),
                     Colour,
                     colourDefault(c.nDefault),
                     {},
                     strColours,
                     {},
                     tr(c.szLabel),
                     {}});
    return v;
}

// Id 76 gives layer 0 and curve 0. For an id without a row the result is false and both outputs
// keep the caller's values.
bool curveOfColour(int nId, int &rLayer, int &rCurve)
{
    for (const SCurveColour &c : kCurveColours)
        if (c.nId == nId) {
            rLayer = c.nLayer;
            rCurve = c.nCurve;
            return true;
        }
    return false;
}

// Strict decimal reading after trimming: " 25 " gives 25, while an empty text, "25.5" or a number
// too large for int gives 0. Callers that need at least 1 can therefore treat unreadable text and
// a real 0 alike.
int textToInt(const QVariant &vValue)
{
    bool bOk = false;
    const int n = vValue.toString().trimmed().toInt(&bOk, 10);
    return bOk ? n : 0;
}

int attitudeStepOf(const QVariant &vValue)
{
    const int n = textToInt(vValue);
    if (n >= 1)
        return n;
    LOG4CPLUS_WARN(pingSettingsLogger(),
                   "AttitudeStep \"" << platform::printableText(vValue.toString()).toStdString()
                                     << "\" is no step of at least 1; 1 is used");
    return 1;
}

float timeWindowOf(const QVariant &vValue)
{
    const float f = pingDispFloat(vValue);
    // Written as a positive test so that a NaN, which fails every comparison, also ends in the
    // fallback.
    if (f > 0.0f)
        return f;
    LOG4CPLUS_WARN(pingSettingsLogger(),
                   "XAxisRngModeWindow \""
                       << platform::printableText(vValue.toString()).toStdString()
                       << "\" is no positive number of seconds; 60 is used");
    return float(kDefaultWindow);
}

// "3" gives 3, while "0", "-2" and "abc" each give 1 with a warning.
int lineWidthOf(const QVariant &vValue)
{
    const int n = textToInt(vValue);
    if (n >= 1)
        return n;
    LOG4CPLUS_WARN(pingSettingsLogger(),
                   "LineWidth \"" << platform::printableText(vValue.toString()).toStdString()
                                  << "\" is below 1 pixel; 1 is used");
    return 1;
}

// Applies every group in one pass. poAttitude may be null, in which case only the attitude step is
// left out.
void applySettings(const CPingDispSettings &oSet, CRtdTimeSeriesDisplay &oDisplay,
                   CRtdAttitudeBuffer *poAttitude)
{
    oDisplay.setYAxisVisible(0, oSet.saved(eAxesY1).toBool());
    oDisplay.setYAxisVisible(1, oSet.saved(eAxesY2).toBool());
    oDisplay.setGridVisible(oSet.saved(eGridLines).toBool());
    // Must come before the applyYRange calls, which ask the display for its current data type to
    // find where the limits belong.
    oDisplay.setYAxisDataType(0, oSet.saved(eY1DataType).toInt());
    oDisplay.setYAxisDataType(1, oSet.saved(eY2DataType).toInt());
    const int nXMode = oSet.saved(eXAxisRngMode).toInt();
    // A value outside the list keeps the display's present mode; the window length below is set
    // either way.
    if (nXMode >= 0 && nXMode <= 2)
        oDisplay.m_nXRangeMode = nXMode;
    oDisplay.m_fXWindow = timeWindowOf(oSet.saved(eXAxisRngModeWindow));
    applyYRange(oSet, oDisplay, 0, eY1AxisRngMode, eY1Min, eY1Max);
    applyYRange(oSet, oDisplay, 1, eY2AxisRngMode, eY2Min, eY2Max);
    applyBeams(oSet, oDisplay);
    applyLineStyle(oSet, oDisplay);
    applyAttitudeStep(oSet, poAttitude);
    applyColours(oSet, oDisplay);
}

} // namespace timeseries
