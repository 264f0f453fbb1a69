/*
 * Shows amplitude, filtered amplitude and phase curves in a dock, and controls their visibility,
 * colours, axes, pausing and range scaling. Saved settings flow from the table in scopeFamily()
 * through applySettings() to the chart. The menu actions change the chart directly and save
 * nothing, so a range mode chosen there lasts until settings with a valid range choice are next
 * applied. Both routes to the range modes reset the zoom, write the modes and then refresh the
 * view.
 */
#include "QtPingDisplay/QtScopeDisplay.h"

#include "RealTimeDisplay/RtdScopeDecoder.h"

#include <QCoreApplication>
#include <QMenu>

#include <algorithm>

namespace {
using D = CQtScopeDisplay;

// Serves scopeFamily() only: inside the member functions below, the class's own tr() is found
// first.
QString tr(const char *szText) { return QCoreApplication::translate("CQtScopeDisplay", szText); }

CPingDisplayDock::SFamily scopeFamily()
{
    using S = SDisplaySetting;
    const QString strShow = tr("Show/Hide");
    const QString strAxisSetup = tr("Axis Setup");
    const QString strStart = tr("Start Range");
    const QString strStop = tr("Stop Range");
    const QString strColours = tr("Display Colours");
    // These limits are repeated as the clamp bounds in applySettings(), so the two places have to
    // change together.
    const QVariantList lstDivisions{1, 20};
    // The order matters: applyRangeEnd() takes saved value 0 as automatic and 1 as fixed, and
    // ignores other values. Reordering or inserting entries would change what saved settings
    // select.
    const QString strModes = QStringLiteral("Auto;Fixed");
    CPingDisplayDock::SFamily oFamily;
    oFamily.nDisplayId = D::kDisplayId;
    oFamily.strGroup = QStringLiteral("Scope");
    oFamily.strPageTitle = tr("Scope Display Settings");
    oFamily.strPageObjectName = QStringLiteral("m_DockScope");
    // Each id here is what applySettings() uses to read the value back. The two range values are
    // stored as text and go through pingDispFloat() when applied.
    oFamily.vecTable = {
        pingShowRow(D::eAxes, "Axes", true, strShow, tr("Axes")),
        pingShowRow(D::eGrid, "Grid", true, strShow, tr("Grid Lines")),
        pingShowRow(D::eLegend, "Legend", false, strShow, tr("Legend")),
        pingShowRow(D::eAnnotation, "Annotation", false, strShow, tr("Annotation")),
        pingShowRow(D::eDataAsPoints, "DataAsPoints", false, strShow, tr("Data As Points")),
        pingShowRow(D::eAmplitude, "Amplitude", true, strShow, tr("Amplitude")),
        pingShowRow(D::eFiltAmplitude, "FiltAmplitude", true, strShow, tr("Filtered Amplitude")),
        pingShowRow(D::ePhase, "Phase", true, strShow, tr("Phase")),
        {D::eYDivisions,
         "YDivisions",
         S::kInt,
         8,
         {},
         strShow,
         strAxisSetup,
         tr("Y Divisions:"),
         lstDivisions},
        {D::eXDivisions,
         "XDivisions",
         S::kInt,
         10,
         {},
         strShow,
         strAxisSetup,
         tr("X Divisions:"),
         lstDivisions},
        {D::eStartRange, "StartRange", S::kEnum, 0, {}, strShow, {}, strStart, strModes},
        {D::eStartRngVal,
         "StartRngVal",
         S::kText,
         0.0,
         QStringLiteral("0.0"),
         strShow,
         strStart,
         tr("Range (s):"),
         {}},
        {D::eStopRange, "StopRange", S::kEnum, 0, {}, strShow, {}, strStop, strModes},
        {D::eStopRngVal,
         "StopRngVal",
         S::kText,
         0.0,
         QStringLiteral("0.0"),
         strShow,
         strStop,
         tr("Range (s):"),
         {}},
        pingColourRow(D::eForegroundAC, "ForegroundAC", 0xFFD8D8D8u, strColours, tr("Foreground")),
        pingColourRow(D::eBackgroundAC, "BackgroundAC", 0u, strColours, tr("Background"),
                      0xFF000000u),
        pingColourRow(D::eMarginAC, "MarginAC", 0u, strColours, tr("Margin")),
        pingColourRow(D::eGridAC, "GridAC", 0xFFF0F0F0u, strColours, tr("Grid Lines")),
        pingColourRow(D::eAmplitudeAC, "AmplitudeAC", 0xFF0000FFu, strColours, tr("Amplitude")),
        pingColourRow(D::eFiltAmplAC, "FiltAmplAC", 0xFF00FFFFu, strColours,
                      tr("Filtered Amplitude")),
        pingColourRow(D::ePhaseAC, "PhaseAC", 0xFFFF0000u, strColours, tr("Phase")),
    };
    return oFamily;
}
} // namespace

CQtScopeDisplay::CQtScopeDisplay(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,
                                 Qt::DockWidgetAreas eAreas)
    : CPingDragDock(strTitle, poParent, eFlags, eAreas, scopeFamily())
{
    startShowing(true);
}

// Applies one end of the range axis from its pair of settings, the mode choice and the limit. The
// caller must have checked m_poDisplay, which is used here without a test.
void CQtScopeDisplay::applyRangeEnd(int nChoiceId, int nValueId, bool bStart)
{
    const int nChoice = settings().saved(nChoiceId).toInt();
    // An unknown choice, such as 2 from an edited file, leaves this end's mode, its limit and the
    // zoom untouched.
    if (nChoice != 0 && nChoice != 1)
        return;
    // The zoom is reset before the new mode and limit are written, and refreshView() follows once
    // both are in place.
    m_poDisplay->resetZoom(false);
    const int nMode = nChoice == 0 ? CRtdScopeDisplay::kAutoMode : CRtdScopeDisplay::kFixedMode;
    // The limit is stored in automatic mode too. For example, choice 1 with "2.5" for the start
    // sets fixed mode and m_fMin1 = 2.5; the stop end would set m_fMax1 instead.
    const float fValue = pingDispFloat(settings().saved(nValueId));
    if (bStart) {
        m_poDisplay->m_nStartRangeMode = nMode;
        m_poDisplay->m_oRange.m_fMin1 = fValue;
    } else {
        m_poDisplay->m_nStopRangeMode = nMode;
        m_poDisplay->m_oRange.m_fMax1 = fValue;
    }
    m_poDisplay->refreshView();
}

void CQtScopeDisplay::applySettings()
{
    if (!m_poDisplay)
        return;
    const CPingDispSettings &oSet = settings();
    CRtdScopeDisplay &d = *m_poDisplay;
    d.setAxesVisible(oSet.saved(eAxes).toBool(), false);
    d.setGridVisible(oSet.saved(eGrid).toBool());
    // The qualified calls select the CGclGraph version explicitly. The last argument picks the
    // item: 0 for the legend, 1 for the annotation.
    d.CGclGraph::setLegendVisible(oSet.saved(eLegend).toBool(), 0);
    d.CGclGraph::setLegendVisible(oSet.saved(eAnnotation).toBool(), 1);
    d.setDataAsPoints(oSet.saved(eDataAsPoints).toBool() ? 1 : 0);
    d.setAmplitudeVisible(oSet.saved(eAmplitude).toBool());
    d.setFiltAmplitudeVisible(oSet.saved(eFiltAmplitude).toBool());
    d.setPhaseVisible(oSet.saved(ePhase).toBool());
    // The page offers 1 to 20; an edited file could ask for billions of ticks.
    const int nY = std::clamp(oSet.saved(eYDivisions).toInt(), 1, 20);
    // Axes 2 and 3 share the Y setting and are set together, so comparing axis 2 stands for both.
    // A saved 0 becomes 1 and a saved 50 becomes 20 before the comparison; an unchanged count
    // skips both calls.
    if (nY != d.getAxisDivisions(2)) {
        d.setAxisDivisions(2, nY, false);
        d.setAxisDivisions(3, nY, true);
    }
    const int nX = std::clamp(oSet.saved(eXDivisions).toInt(), 1, 20);
    if (nX != d.getAxisDivisions(0))
        d.setAxisDivisions(0, nX, true);
    // Each call resets the zoom when its choice is valid, so applying any setting, even a colour,
    // also ends a zoom made by dragging.
    applyRangeEnd(eStartRange, eStartRngVal, true);
    applyRangeEnd(eStopRange, eStopRngVal, false);
    d.setForeground(pingDispColour(oSet.saved(eForegroundAC)));
    d.setBackground(pingDispColour(oSet.saved(eBackgroundAC)));
    d.setMarginColor(pingDispColour(oSet.saved(eMarginAC)));
    d.setGridColor(pingDispColour(oSet.saved(eGridAC)));
    d.setAmplitudeColor(pingDispColour(oSet.saved(eAmplitudeAC)));
    d.setFiltAmplitudeColor(pingDispColour(oSet.saved(eFiltAmplAC)));
    d.setPhaseColor(pingDispColour(oSet.saved(ePhaseAC)));
}

void CQtScopeDisplay::addContextMenuEntries(QMenu *poMenu)
{
    // The base class adds its entries first, so the scope's own actions appear below them.
    CPingDisplayDock::addContextMenuEntries(poMenu);
    connect(poMenu->addAction(tr("Toggle Pause")), &QAction::triggered, this,
            &CQtScopeDisplay::onPause);
    poMenu->addSeparator();
    connect(poMenu->addAction(tr("Reset Zoom")), &QAction::triggered, this,
            &CQtScopeDisplay::onResetZoom);
    connect(poMenu->addAction(tr("Auto Scale")), &QAction::triggered, this,
            &CQtScopeDisplay::onAutoScale);
    connect(poMenu->addAction(tr("Auto Once")), &QAction::triggered, this,
            &CQtScopeDisplay::onAutoOnce);
    connect(poMenu->addAction(tr("Fixed Scale")), &QAction::triggered, this,
            &CQtScopeDisplay::onFixedScale);
}

void CQtScopeDisplay::onPause()
{
    if (!m_poDisplay)
        return;
    // The new state is worked out once and given to both label 0 and the flag, so the label is
    // visible exactly while the display is paused.
    const bool bPaused = !m_poDisplay->m_bPaused;
    m_poDisplay->setLabelVisible(0, bPaused, true);
    m_poDisplay->m_bPaused = bPaused;
    requestRepaint();
}

void CQtScopeDisplay::onResetZoom()
{
    if (!m_poDisplay)
        return;
    // Passes true, where the range-mode code passes false and calls refreshView() itself after its
    // further changes.
    m_poDisplay->resetZoom(true);
    requestRepaint();
}

// Sets both ends to the same mode, unlike applyRangeEnd(), which treats them separately. The
// limits in m_oRange are not written here, so switching to fixed scale starts from whatever they
// hold at that moment.
void CQtScopeDisplay::setRangeModes(int nMode)
{
    if (!m_poDisplay)
        return;
    m_poDisplay->resetZoom(false);
    m_poDisplay->m_nStartRangeMode = nMode;
    m_poDisplay->m_nStopRangeMode = nMode;
    m_poDisplay->refreshView();
    requestRepaint();
}

void CQtScopeDisplay::onAutoScale() { setRangeModes(CRtdScopeDisplay::kAutoMode); }

// Reachable only from the menu: the settings page offers just automatic and fixed, so this mode
// cannot be saved as a range choice.
void CQtScopeDisplay::onAutoOnce() { setRangeModes(CRtdScopeDisplay::kAutoOnceMode); }

void CQtScopeDisplay::onFixedScale() { setRangeModes(CRtdScopeDisplay::kFixedMode); }
