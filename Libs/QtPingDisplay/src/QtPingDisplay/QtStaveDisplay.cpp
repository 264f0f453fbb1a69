/*
 * Binds the saved "Stave" settings to the stave display that the dock shows. The constructor gives
 * the base class a table of settings, takes the display through the bridge and starts showing it.
 * From then on applySettings is the one-way path from saved values to the display: it reads each
 * value by its id and writes it into the display's setters and fields. The two range modes and the
 * logging flag are compared with the display's own state first, because a change there has side
 * effects that an unchanged value must not repeat.
 */
#include "QtPingDisplay/QtStaveDisplay.h"

#include "QtPingDisplay/PingDockDisplay.h"
#include "RealTimeDisplay/RtdStaveBridge.h"
#include "RealTimeDisplay/RtdStaveDisplay.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr int kStaveKind = 4;
using StaveDock = CQtStaveDisplay;

QString trStave(const char *szText)
{
    return QCoreApplication::translate("CQtStaveDisplay", szText);
}

// Evaluated as an argument of the base-class constructor, so it runs before any member of the dock
// exists and must not depend on dock state.
CPingDisplayDock::SFamily staveFamily()
{
    using S = SDisplaySetting;
    constexpr int Bool = S::kBool, Choice = S::kEnum, Text = S::kText, Colour = S::kColor;
    const QString strShow = trStave("Show/Hide");
    const QString strColours = trStave("Display Colours");
    const QString strAxis = trStave("Axis");
    const QString strStart = trStave("Start Range Mode");
    const QString strStop = trStave("Stop Range Mode");
    CPingDisplayDock::SFamily oFamily;
    oFamily.nDisplayId = StaveDock::kDisplayId;
    oFamily.strGroup = QStringLiteral("Stave");
    oFamily.strPageTitle = trStave("Stave Display Settings");
    oFamily.strPageObjectName = QStringLiteral("m_DockStave");
    // Each row ties an id of ESettingId to its key, type and default. For a choice the saved value
    // is a position in the semicolon list, so reordering a list changes the meaning of values
    // already saved, and for the start range also has to be matched in kStartModes.
    oFamily.vecTable = {
        {StaveDock::eLogging, "Logging", Bool, false, {}, strShow, {}, trStave("Logging"), {}},
        {StaveDock::eAxis, "Axis", Bool, true, {}, strShow, {}, strAxis, {}},
        {StaveDock::eAxisY1, "AxisY1", Bool, true, {}, strShow, strAxis, trStave("Axis Y1"), {}},
        {StaveDock::eAxisY2, "AxisY2", Bool, false, {}, strShow, strAxis, trStave("Axis Y2"), {}},
        {StaveDock::eTvgCurve, "TVGCurve", Bool, false, {}, strShow, {}, trStave("TVG Curve"), {}},
        {StaveDock::eColorScaleLegend,
         "ColorScaleLegend",
         Bool,
         true,
         {},
         strShow,
         {},
         trStave("Color Scale Legend"),
         {}},
        {StaveDock::eStartRngMode,
         "StartRngMode",
         Choice,
         0,
         {},
         strShow,
         {},
         strStart,
         QStringLiteral("Auto;Auto 90;Auto Once;Fixed")},
        {StaveDock::eStartRng,
         "StartRng",
         Text,
         0,
         QStringLiteral("0"),
         strShow,
         strStart,
         trStave("Range (samples):"),
         {}},
        {StaveDock::eStopRngMode,
         "StopRngMode",
         Choice,
         0,
         {},
         strShow,
         {},
         strStop,
         QStringLiteral("Auto;Auto Once;Fixed")},
        {StaveDock::eStopRng,
         "StopRng",
         Text,
         9000,
         QStringLiteral("9000"),
         strShow,
         strStop,
         trStave("Range (samples):"),
         {}},
        {StaveDock::eForegroundAC,
         "ForegroundAC",
         Colour,
         0xFFD8D8D8u,
         {},
         strColours,
         {},
         trStave("Foreground"),
         {}},
        {StaveDock::eBackgroundAC,
         "BackgroundAC",
         Colour,
         0,
         0xFF000000u,
         strColours,
         {},
         trStave("Background"),
         {}},
        {StaveDock::eMarginAC,
         "MarginAC",
         Colour,
         0,
         0xFF000000u,
         strColours,
         {},
         trStave("Margin"),
         {}},
        {StaveDock::eTvgAC,
         "TvgAC",
         Colour,
         0xFFFF00FFu,
         {},
         strColours,
         {},
         trStave("TVG Curve"),
         {}},
    };
    return oFamily;
}

// A range text as a sample number: no number gives 0, and a number beyond 16 bits is held
// at the last sample rather than wrapped round to a small one.
std::uint16_t sampleOf(const QVariant &vText)
{
    bool bOk = false;
    // Parsed as 64 bits and clamped before the cast: "70000" becomes 65535, where the cast alone
    // would give 4464, and "-5" becomes 0.
    const qlonglong n = vText.toString().trimmed().toLongLong(&bOk);
    return bOk ? std::uint16_t(std::clamp<qlonglong>(n, 0, 0xFFFF)) : 0;
}

} // namespace

CQtStaveDisplay::CQtStaveDisplay(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,
                                 Qt::DockWidgetAreas eAreas)
    : CPingDisplayDock(strTitle, poParent, eFlags, eAreas, staveFamily())
{
    // The display comes back through m_poDisplay, while the return value is the interface, held in
    // a QPointer that turns null when that object is destroyed.
    m_poInterface = takeDockDisplay<CRtdStaveBridge>(*this, kStaveKind, m_poDisplay);
    // Without a display nothing is started, and applySettings returns at once for the same reason.
    if (!m_poDisplay)
        return;
    startShowing(*m_poDisplay, true);
}

// Runs while the base part is still whole, so the timer can be stopped and the viewport detached
// before the base class is torn down.
CQtStaveDisplay::~CQtStaveDisplay()
{
    stopRefreshTimer();
    setViewport(nullptr);
}

void CQtStaveDisplay::applySettings()
{
    if (!m_poDisplay)
        return;
    const CPingDispSettings &oSet = settings();
    CRtdStaveDisplay &d = *m_poDisplay;
    const bool bLogging = oSet.saved(eLogging).toBool();
    // The display's own flag is the reference, so applying the same settings twice emits nothing.
    // The flag is updated before the signal, so a slot that leads back here finds no change and
    // cannot cause a second announcement.
    if (bLogging != d.m_bLogging) {
        d.setLegendVisible(!bLogging, 1);
        d.m_bLogging = bLogging;
        Q_EMIT toggleStaveLogging(bLogging);
    }
    d.setAxesVisible(oSet.saved(eAxis).toBool());
    d.setAxisY1Visible(oSet.saved(eAxisY1).toBool());
    d.setAxisY2Visible(oSet.saved(eAxisY2).toBool());
    d.setTvgCurveVisible(oSet.saved(eTvgCurve).toBool());
    d.setColorScaleLegendVisible(oSet.saved(eColorScaleLegend).toBool());
    // Translates the position in the start list to the display's mode number. The two differ in
    // the middle: "Auto 90" is position 1 but mode 2, and "Auto Once" is position 2 but mode 1.
    static constexpr int kStartModes[4] = {0, 2, 1, 3};
    const int nStart = oSet.saved(eStartRngMode).toInt();
    // A position outside the list keeps the current mode. The pending range is applied while the
    // old mode is still set, and only when the mode really changes.
    if (nStart >= 0 && nStart < 4 && kStartModes[nStart] != d.m_nSampleMinMode) {
        d.applyPendingRange(false);
        d.m_nSampleMinMode = kStartModes[nStart];
    }
    // Stored in every mode, so the number is already in place when "Fixed" is chosen later.
    d.m_nFixedSampleMin = sampleOf(oSet.saved(eStartRng));
    const int nStop = oSet.saved(eStopRngMode).toInt();
    // The stop list needs no translation: its position is the display's mode. By now the new start
    // mode and fixed start sample are set, so a stop change applies the pending range with those,
    // but still with the old stop values.
    if (nStop >= 0 && nStop < 3 && nStop != d.m_nSampleMaxMode) {
        d.applyPendingRange(false);
        d.m_nSampleMaxMode = nStop;
    }
    d.m_nFixedSampleMax = sampleOf(oSet.saved(eStopRng));
    d.setForeground(pingDispColour(oSet.saved(eForegroundAC)));
    d.setBackground(pingDispColour(oSet.saved(eBackgroundAC)));
    d.setMarginColor(pingDispColour(oSet.saved(eMarginAC)));
    d.setTvgColor(pingDispColour(oSet.saved(eTvgAC)));
}
