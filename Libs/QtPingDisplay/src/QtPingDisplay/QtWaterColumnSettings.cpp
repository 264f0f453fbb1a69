/*
 * Defines the water-column dock's settings and converts saved values into what the display
 * accepts. settingsTable() describes each row: its id, storage key, type, default, place on the
 * page, label and allowed values. When settings are applied, rangeValue() turns the text of a
 * range row into metres and overlapMode() turns a list position into a display mode. Choice rows
 * are stored as positions, so the order of their texts is tied to the code that reads them.
 */
#include "QtPingDisplay/QtWaterColumnSettings.h"

#include "Platform/CLocale.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace watercolumn {

const char *const kGroup = "WaterColumn";

namespace {
// Looks texts up under the dock class's translation context, because these are free functions
// without a tr() of their own. Changing the context name would detach the existing translations.
QString tr(const char *szText)
{
    return QCoreApplication::translate("CQtWaterColumnDisplay", szText);
}
} // namespace

// Builds a new table on each call, so labels come out in the language installed at that moment. A
// dependent row names its parent by the parent's label: DivisionsY carries the same strYGrid that
// labels YAxisGridLines. Both sides use one shared string, so a reworded label keeps them linked.
std::vector<SPingDispSettingDef> settingsTable()
{
    using S = SDisplaySetting;
    constexpr int Bool = S::kBool, Integer = S::kInt, Choice = S::kEnum, Colour = S::kColor,
                  Text = S::kText;
    const QString strShow = tr("Show/Hide");
    const QString strColours = tr("Display Colours");
    const QString strYGrid = tr("Y Axis Grid Lines"), strXGrid = tr("X Axis Grid Lines");
    const QString strHead1 = tr("Head 1:"), strHead2 = tr("Head 2:");
    const QString strStartY = tr("Depth Start Range Mode"), strStopY = tr("Depth Stop Range Mode");
    const QString strStartX = tr("Across Start Range Mode"),
                  strStopX = tr("Across Stop Range Mode");
    const QString strGridLines = tr("Number of Grid Lines:"), strRange = tr("Range (m):");
    const QString strPort = tr("Max Angle Port:"), strStbd = tr("Max Angle Stbd:");
    // The positions 0, 1 and 2 are written to the display as axis modes, so these entries must not
    // be reordered or translated into a different sequence.
    const QString strModes = QStringLiteral("Auto;Auto Once;Fixed");
    // Lowest and highest value of the integer rows. Grid lines from 1 to 19 become 2 to 20 axis
    // divisions when the dock applies them.
    const QVariantList lstDivisions{1, 19}, lstAngle{1, 110};
    return {
        {eAxes, "Axes", Bool, true, {}, strShow, {}, tr("Axes"), {}},
        {eYAxisGridLines, "YAxisGridLines", Bool, false, {}, strShow, {}, strYGrid, {}},
        {eDivisionsY, "DivisionsY", Integer, 3, {}, strShow, strYGrid, strGridLines, lstDivisions},
        {eXAxisGridLines, "XAxisGridLines", Bool, false, {}, strShow, {}, strXGrid, {}},
        {eDivisionsX, "DivisionsX", Integer, 3, {}, strShow, strXGrid, strGridLines, lstDivisions},
        {eColorScaleLegend,
         "ColorScaleLegend",
         Bool,
         true,
         {},
         strShow,
         {},
         tr("Color Scale Legend"),
         {}},
        {eDepthCurve, "DepthCurve", Bool, true, {}, strShow, {}, tr("Detected Depth Curve"), {}},
        {eEDPointSize,
         "EDPointSize",
         Integer,
         5,
         {},
         strShow,
         {},
         tr("ED Point Size"),
         QVariantList{1, 10}},
        {eStretchData,
         "StretchData",
         Bool,
         false,
         {},
         strShow,
         {},
         tr("Stretch Data to Fill View"),
         {}},
        {eShowHead1, "ShowHead1", Bool, true, {}, strShow, {}, strHead1, {}},
        {eMaxAngPort1, "MaxAngPort1", Integer, 110, {}, strShow, strHead1, strPort, lstAngle},
        {eMaxAngStbd1, "MaxAngStbd1", Integer, 110, {}, strShow, strHead1, strStbd, lstAngle},
        {eShowHead2, "ShowHead2", Bool, true, {}, strShow, {}, strHead2, {}},
        {eMaxAngPort2, "MaxAngPort2", Integer, 110, {}, strShow, strHead2, strPort, lstAngle},
        {eMaxAngStbd2, "MaxAngStbd2", Integer, 110, {}, strShow, strHead2, strStbd, lstAngle},
        {eOverlapMode,
         "OverlapMode",
         Choice,
         1,
         0,
         strShow,
         {},
         tr("Overlap Mapping Mode"),
         QStringLiteral("Cut;Blend;Head 1 On Top;Head 2 On Top")},
        {eStartRangeY, "StartRangeY", Choice, 0, {}, strShow, {}, strStartY, strModes},
        {eStartRngYVal,
         "StartRngYVal",
         Text,
         0.0,
         QStringLiteral("0.0"),
         strShow,
         strStartY,
         strRange,
         {}},
        {eStopRangeY, "StopRangeY", Choice, 0, {}, strShow, {}, strStopY, strModes},
        {eStopRngYVal,
         "StopRngYVal",
         Text,
         50.0,
         QStringLiteral("50.0"),
         strShow,
         strStopY,
         strRange,
         {}},
        {eStartRangeX, "StartRangeX", Choice, 0, {}, strShow, {}, strStartX, strModes},
        {eStartRngXVal,
         "StartRngXVal",
         Text,
         -50.0,
         QStringLiteral("-50.0"),
         strShow,
         strStartX,
         strRange,
         {}},
        {eStopRangeX, "StopRangeX", Choice, 0, {}, strShow, {}, strStopX, strModes},
        {eStopRngXVal,
         "StopRngXVal",
         Text,
         50.0,
         QStringLiteral("50.0"),
         strShow,
         strStopX,
         strRange,
         {}},
        {eColorMapMode,
         "ColorMapMode",
         Choice,
         0,
         {},
         strShow,
         {},
         tr("Color Map Mode"),
         QStringLiteral("Color;Grayscale")},
        {eEnableForceDepth,
         "EnableForceDepth",
         Bool,
         false,
         {},
         strShow,
         {},
         tr("Enable Force Depth"),
         {}},
        {eEnableScopeBeam,
         "EnableScopeBeam",
         Bool,
         false,
         {},
         strShow,
         {},
         tr("Enable Scope Beam"),
         {}},
        {eEnableFLS, "EnableFLS", Bool, false, {}, strShow, {}, tr("Enable Fwd Looking Sonar"), {}},
        {eForegroundAC,
         "ForegroundAC",
         Colour,
         0xFFD8D8D8u,
         {},
         strColours,
         {},
         tr("Foreground"),
         {}},
        {eBackgroundAC,
         "BackgroundAC",
         Colour,
         0,
         0xFF000000u,
         strColours,
         {},
         tr("Background"),
         {}},
        {eDepthCurveAC,
         "DepthCurveAC",
         Colour,
         0xFFF5F5F5u,
         {},
         strColours,
         {},
         tr("Detected Depth Curve"),
         {}},
        {eExtraDetectAC,
         "ExtraDetectAC",
         Colour,
         0xFFFF7F00u,
         {},
         strColours,
         {},
         tr("Extra Detections"),
         {}},
    };
}

// Reads the leading number of the text in the C locale, so the decimal separator is a point
// whatever the user's language. Trailing text is ignored: "12.5 m" gives 12.5, while "abc" and an
// empty text give 0.
float rangeValue(const QVariant &vText)
{
    // The byte array needs a name of its own, because sz and pEnd point into its buffer until the
    // parse has been checked.
    const QByteArray oText = vText.toString().toLocal8Bit();
    const char *sz = oText.constData();
    char *pEnd = nullptr;
    const double d = strtod_l(sz, &pEnd, platform::cLocale());
    if (pEnd == sz)
        return 0.0f;
    // Tested before the cast, since converting a double beyond float's range is undefined. "1e39"
    // is a valid double but too large for a float, so it gives 0, as do "inf" and "nan".
    const bool bFits = std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max();
    return bFits ? static_cast<float>(d) : 0.0f;
}

// Maps the position in the OverlapMode list to the display's mode number, which skips 1: Cut is 0,
// Blend 2, Head 1 On Top 3 and Head 2 On Top 4. The default position 1 therefore selects mode 2.
// Any other position gives -1, which the dock takes as no change. A new list entry needs a new
// element here and a higher bound.
int overlapMode(int nChoice)
{
    static const int kModes[] = {0, 2, 3, 4};
    return nChoice >= 0 && nChoice < 4 ? kModes[nChoice] : -1;
}

} // namespace watercolumn
