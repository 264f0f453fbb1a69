/*
 * Defines the cross-track settings as data, together with the small rules that turn stored choices
 * into display values. settingsTable describes the rows of the page, and applyOrder lists the same
 * ids in the order meant for the display, so a setting added to one belongs in the other too. The
 * scaling-factor choice is an index into kFactors, which ties that table to the text of its row.
 * Apart from constant tables no state is kept, so the functions can be called in any order.
 */
#include "QtPingDisplay/QtCrossTrackSettings.h"

#include <QCoreApplication>

#include <array>

namespace crosstrack {

// A const pointer at namespace scope would be local to this file; the extern declaration in the
// header gives it external linkage.
const char *const kGroup = "CrossTrack";

namespace {
// Uses the dock class's name as translation context, so these texts are looked up beside the
// dock's own. Changing the string would cut them off from their existing translations.
QString tr(const char *szText)
{
    return QCoreApplication::translate("CQtCrossTrackDisplay", szText);
}

// The flag is part of the choice, not an extra: 0.25 with flag 0 is "x .25", while 0.25 with flag
// 1 is "25%".
struct SFactor {
    float fFactor;
    int nFine;
};
// The position in this table is the stored choice, so the order must match the "x .25;x .5;..."
// text of the ScalingFactor row. Index 2, the default there, is 1.0 with flag 0 and reads "x 1";
// index 7 is 0.1 with flag 1 and reads "10%". Reordering would change the meaning of settings
// already saved.
constexpr std::array<SFactor, 12> kFactors = {{{0.25f, 0},
                                               {0.5f, 0},
                                               {1.0f, 0},
                                               {2.0f, 0},
                                               {4.0f, 0},
                                               {8.0f, 0},
                                               {0.05f, 1},
                                               {0.1f, 1},
                                               {0.25f, 1},
                                               {0.5f, 1},
                                               {0.75f, 1},
                                               {1.0f, 1}}};
} // namespace

// The token's numbers are not the display's numbers: token 1 gives 0 and token 2 gives 1, so the
// raw token must not be handed to the display.
int depthTextReference(int nToken) { return nToken == 2 ? 1 : 0; }

QString depthRangeRefusal(int nMode, double fMin, double fMax)
{
    // Mode 0, "Auto", does not use the typed range and is never refused. In modes 1 and 2 equal
    // bounds are refused as well: 100 and 100 fail the strict comparison, and so does a bound that
    // is not a number.
    if ((nMode != 1 && nMode != 2) || fMin < fMax)
        return QString();
    return tr("Scaling, Depth: Min (m) must be less than Max (m). Nothing was applied.");
}

// Built anew on each call, because the labels are translated and one of them depends on the
// argument. The rows are initialised by position, so a new row has to give its nine values in the
// same order as the others.
std::vector<SPingDispSettingDef> settingsTable(int nDepthTextRef)
{
    using S = SDisplaySetting;
    constexpr int Bool = S::kBool, Integer = S::kInt, Double = S::kDouble, Choice = S::kEnum,
                  Colour = S::kColor;
    const QString strShow = tr("Show/Hide");
    const QString strGeneral = tr("General");
    const QString strScaling = tr("Scaling");
    const QString strDepth = tr("Depth");
    const QString strAcross = tr("Across");
    const QString strColours = tr("Display Colours");
    const QString strDepthTextLabel = depthTextReference(nDepthTextRef) == 1
                                          ? tr("Depth Text Re Transducer")
                                          : tr("Depth Text Re Waterline");
    // Both depth bounds share this range, so the editors alone would accept a minimum of 500 with
    // a maximum of 100. Catching that pair is left to depthRangeRefusal.
    const QVariantList lstMaxDepth{0.0, 12000.0};
    // For the choice rows the value is the zero-based position in the semicolon list: AcrossUnits
    // starts at 1, "Meters". Inserting an entry before others shifts saved choices. The modes 1
    // and 2 tested in depthRangeRefusal are "Fixed" and "Fixed Delta" in the ScalingModeDepth
    // list.
    return {
        {eAxes, "Axes", Bool, true, {}, strShow, {}, tr("Axes"), {}},
        {eGridLines, "GridLines", Bool, true, {}, strShow, {}, tr("Grid Lines"), {}},
        {eLegend, "Legend", Bool, false, {}, strShow, {}, tr("Legend"), {}},
        {eDepthTxt, "DepthTxt", Bool, true, false, strShow, {}, strDepthTextLabel, {}},
        {eDepthAlarms, "DepthAlarms", Bool, false, {}, strShow, {}, tr("Depth Alarms Enabled"), {}},
        {eAcrossUnits,
         "AcrossUnits",
         Choice,
         1,
         {},
         strGeneral,
         {},
         tr("Across Track Units"),
         QStringLiteral("Beams;Meters")},
        {eColorCoding,
         "ColorCoding",
         Choice,
         0,
         {},
         strGeneral,
         {},
         tr("Color Coding"),
         QStringLiteral("Beam Detection;Depth Value")},
        {eDepthValue,
         "DepthValue",
         Choice,
         0,
         {},
         strGeneral,
         {},
         tr("Depth Value"),
         QStringLiteral("Z;Zt")},
        {eAcrossStyle,
         "AcrossStyle",
         Choice,
         0,
         {},
         strGeneral,
         {},
         tr("Across Track Style"),
         QStringLiteral("Line;Points")},
        {ePointSize,
         "PointSize",
         Integer,
         3,
         {},
         strGeneral,
         {},
         tr("Point Size"),
         QVariantList{1, 10}},
        {eMinDepthKeel,
         "MinDepthKeel",
         Integer,
         0,
         {},
         strGeneral,
         {},
         tr("Min Depth Below Keel"),
         QVariantList{0, 500}},
        {eMaxDepthKeel,
         "MaxDepthKeel",
         Integer,
         1000,
         0,
         strGeneral,
         {},
         tr("Max Depth Below Keel"),
         QVariantList{0, 12000}},
        // Loaded as 0, as the page shows it: 1000 lies outside the page's range and would
        // make nearly every ping alarm as soon as the alarms are on.
        {eMinDepthSwath,
         "MinDepthSwath",
         Integer,
         0,
         0,
         strGeneral,
         {},
         tr("Min Depth Below Keel Within Swath"),
         QVariantList{0, 500}},
        {eScalingModeDepth,
         "ScalingModeDepth",
         Choice,
         0,
         {},
         strScaling,
         strDepth,
         tr("Scaling Mode"),
         QStringLiteral("Auto;Fixed;Fixed Delta")},
        {eScaleMinDepth,
         "ScaleMinDepth",
         Double,
         0.0,
         {},
         strScaling,
         strDepth,
         tr("Min (m)"),
         lstMaxDepth},
        {eScaleMaxDepth,
         "ScaleMaxDepth",
         Double,
         12000.0,
         {},
         strScaling,
         strDepth,
         tr("Max (m)"),
         lstMaxDepth},
        {eScalingFactor,
         "ScalingFactor",
         Choice,
         2,
         {},
         strScaling,
         strDepth,
         tr("Scaling Factor"),
         QStringLiteral("x .25;x .5;x 1;x 2;x 4;x 8;5%;10%;25%;50%;75%;100%")},
        {eCompress,
         "Compress",
         Bool,
         true,
         {},
         strScaling,
         strDepth,
         tr("Compress Depth To Fit View"),
         {}},
        {eScalingModeAcross,
         "ScalingModeAcross",
         Choice,
         0,
         {},
         strScaling,
         strAcross,
         tr("Scaling Mode"),
         QStringLiteral("Auto;Fixed")},
        {eScaleMinAcross,
         "ScaleMinAcross",
         Double,
         -100.0,
         {},
         strScaling,
         strAcross,
         tr("Min (m)"),
         QVariantList{-100.0, 0.0}},
        {eScaleMaxAcross,
         "ScaleMaxAcross",
         Double,
         100.0,
         {},
         strScaling,
         strAcross,
         tr("Max (m)"),
         QVariantList{0.0, 100.0}},
        {eAcrossSymmetric,
         "AcrossSymmetric",
         Bool,
         false,
         {},
         strScaling,
         strAcross,
         tr("Keep Across Axis Symmetric"),
         {}},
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
         0u,
         0xFF000000u,
         strColours,
         {},
         tr("Background"),
         {}},
        {eMarginAC, "MarginAC", Colour, 0u, 0xFF000000u, strColours, {}, tr("Margin"), {}},
        {eGridLineAC,
         "GridLineAC",
         Colour,
         0xFFF0F0F0u,
         0xFFFFFFFFu,
         strColours,
         {},
         tr("Grid Lines"),
         {}},
        {eAmplitude1AC,
         "Amplitude1AC",
         Colour,
         0x00BFFFu,
         {},
         strColours,
         {},
         tr("Amplitude Detected Head 1"),
         {}},
        {ePhase1AC,
         "Phase1AC",
         Colour,
         0xFF0000u,
         {},
         strColours,
         {},
         tr("Phase Detected Head 1"),
         {}},
        {eAmplitude2AC,
         "Amplitude2AC",
         Colour,
         0x00BFFFu,
         {},
         strColours,
         {},
         tr("Amplitude Detected Head 2"),
         {}},
        {ePhase2AC,
         "Phase2AC",
         Colour,
         0xFF0000u,
         {},
         strColours,
         {},
         tr("Phase Detected Head 2"),
         {}},
        {eDepthText,
         "DepthText",
         Colour,
         0x808080u,
         {},
         strColours,
         {},
         tr("Depth Re Water Line"),
         {}},
        {eExtraAC, "ExtraAC", Colour, 0xFF7F00u, {}, strColours, {}, tr("Extra Detections"), {}},
    };
}

// Holds each id of the settings table exactly once, though not in page order. The list is built on
// the first call, and the returned reference stays valid until the process ends.
const std::vector<int> &applyOrder()
{
    // Each scaling mode stands ahead of its minimum and maximum, and the depth factor and
    // compression follow the depth range.
    static const std::vector<int> s_vecOrder = {
        eAxes,           eGridLines,      eLegend,           eAcrossSymmetric, eAcrossUnits,
        eAcrossStyle,    eColorCoding,    eDepthValue,       ePointSize,       eScalingModeAcross,
        eScaleMinAcross, eScaleMaxAcross, eScalingModeDepth, eScaleMinDepth,   eScaleMaxDepth,
        eScalingFactor,  eCompress,       eDepthTxt,         eDepthAlarms,     eMinDepthKeel,
        eMaxDepthKeel,   eMinDepthSwath,  eForegroundAC,     eBackgroundAC,    eMarginAC,
        eGridLineAC,     eAmplitude1AC,   ePhase1AC,         eAmplitude2AC,    ePhase2AC,
        eDepthText,      eExtraAC};
    return s_vecOrder;
}

// Index 0 gives 0.25 with flag 0, index 8 gives 0.25 with flag 1, and 12 is refused. On false
// neither output is written, so the caller must test the result before using them.
bool scalingFactor(int nIndex, float &rFactor, int &rFine)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(kFactors.size()))
        return false;
    rFactor = kFactors[static_cast<size_t>(nIndex)].fFactor;
    rFine = kFactors[static_cast<size_t>(nIndex)].nFine;
    return true;
}

bool sameScalingFactor(float fCurrent, int nCurrentFine, float fNew, int nNewFine)
{
    // Truncation makes 1.0004 and 1.0 equal, as both become 1000, whereas 0.999 becomes a
    // different whole number. The flag has to match too, or a change from "x .25" to "25%" would
    // look like no change.
    return static_cast<int>(fCurrent * 1000.0f) == static_cast<int>(fNew * 1000.0f)
           && nCurrentFine == nNewFine;
}

} // namespace crosstrack
