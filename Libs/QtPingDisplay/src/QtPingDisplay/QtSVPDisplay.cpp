/*
 * Shows a sound speed profile in a dock and turns saved settings, a menu action and wheel steps
 * into calls on the chart. The table built by svpFamily() goes to the base class at construction;
 * applySettings() later reads the values back by the same ids. The chart may be absent, so code
 * that uses it checks m_poDisplay first.
 */
#include "QtPingDisplay/QtSVPDisplay.h"

#include "Graphics/GclLineStyle.h"
#include "RealTimeDisplay/RtdSVPDecoder.h"

#include <QCoreApplication>
#include <QMenu>
#include <QWheelEvent>

namespace {
using SvpDock = CQtSVPDisplay;

// Free functions have no tr() of their own, so the class name is passed as context to find the
// translations belonging to the dock.
QString trSvp(const char *szText) { return QCoreApplication::translate("CQtSVPDisplay", szText); }

CPingDisplayDock::SFamily svpFamily()
{
    const QString strShow = trSvp("Show/Hide");
    const QString strColours = trSvp("Display Colours");
    CPingDisplayDock::SFamily oFamily;
    oFamily.nDisplayId = SvpDock::kDisplayId;
    oFamily.strGroup = QStringLiteral("SoundSpeedProfile");
    oFamily.strPageTitle = trSvp("SVP Display Settings");
    oFamily.strPageObjectName = QStringLiteral("m_DockSoundSpeedProfile");
    // The id in each row is the key applySettings() passes to saved(), so a new row has no effect
    // on the chart until it is read there too.
    oFamily.vecTable = {
        pingShowRow(SvpDock::eAxes, "Axes", true, strShow, trSvp("Axes")),
        pingShowRow(SvpDock::eGrid, "Grid", true, strShow, trSvp("Grid Lines")),
        pingShowRow(SvpDock::eDataPoints, "DataPoints", true, strShow, trSvp("Data Points")),
        pingColourRow(SvpDock::eForegroundAC, "ForegroundAC", 0xFFD8D8D8u, strColours,
                      trSvp("Foreground")),
        pingColourRow(SvpDock::eBackgroundAC, "BackgroundAC", 0u, strColours, trSvp("Background"),
                      0xFF000000u),
        pingColourRow(SvpDock::eMarginAC, "MarginAC", 0u, strColours, trSvp("Margin"), 0xFF000000u),
        pingColourRow(SvpDock::eGridAC, "GridAC", 0xFFF0F0F0u, strColours, trSvp("Grid Lines")),
        pingColourRow(SvpDock::eSVPAC, "SVPAC", 0xFF0000FFu, strColours, trSvp("SVP")),
    };
    return oFamily;
}
} // namespace

CQtSVPDisplay::CQtSVPDisplay(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,
                             Qt::DockWidgetAreas eAreas)
    : CPingDragDock(strTitle, poParent, eFlags, eAreas, svpFamily())
{
    startShowing(true);
}

void CQtSVPDisplay::applySettings()
{
    if (!m_poDisplay)
        return;
    const CPingDispSettings &oSet = settings();
    CRtdSVPDisplay &d = *m_poDisplay;
    d.setAxesVisible(oSet.saved(eAxes).toBool());
    d.setGridVisible(oSet.saved(eGrid).toBool());
    // The style is handed out as const, so it is copied, changed in one member and set back, which
    // keeps its other members. A null result means there is nothing to change.
    if (const CGclLineStyle *poStyle = d.getSeriesStyle(0)) {
        CGclLineStyle oStyle = *poStyle;
        // Inverted sense: data points switched on gives fill mode 0, switched off gives 1.
        oStyle.m_nFillMode = oSet.saved(eDataPoints).toBool() ? 0 : 1;
        d.setSeriesStyle(0, oStyle);
    }
    d.setForeground(pingDispColour(oSet.saved(eForegroundAC)));
    d.setBackground(pingDispColour(oSet.saved(eBackgroundAC)));
    d.setMarginColor(pingDispColour(oSet.saved(eMarginAC)));
    d.setGridColor(pingDispColour(oSet.saved(eGridAC)));
    // Fetched again so that the copy includes the fill mode set above; only the colour differs
    // when it is written back.
    if (const CGclLineStyle *poStyle = d.getSeriesStyle(0)) {
        CGclLineStyle oStyle = *poStyle;
        oStyle.m_nColor = pingDispColour(oSet.saved(eSVPAC));
        d.setSeriesStyle(0, oStyle);
    }
}

void CQtSVPDisplay::addContextMenuEntries(QMenu *poMenu)
{
    CPingDisplayDock::addContextMenuEntries(poMenu);
    connect(poMenu->addAction(tr("Reset Zoom")), &QAction::triggered, this,
            &CQtSVPDisplay::onResetZoom);
}

void CQtSVPDisplay::onResetZoom()
{
    if (!m_poDisplay)
        return;
    m_poDisplay->resetZoom();
    requestRepaint();
}

void CQtSVPDisplay::wheelEvent(QWheelEvent *poEvent)
{
    if (!m_bWheelEnabled || !m_poDisplay)
        return;
    // With Alt held, X11 turns the vertical wheel into a horizontal one: the step then
    // arrives in x and y is 0.
    const QPoint oAngle = poEvent->angleDelta();
    // Only the sign counts, so a delta of 15 and one of 120 both make a single step. For example,
    // x = 120 with y = 0 is up, while y = -120 is down whatever x holds.
    const bool bUp = (oAngle.y() != 0 ? oAngle.y() : oAngle.x()) > 0;
    const Qt::KeyboardModifiers eMods = poEvent->modifiers();
    // Ctrl is tested first, so Ctrl and Alt together zoom. Without either key the view does not
    // move.
    if (eMods & Qt::ControlModifier) {
        if (bUp)
            m_poDisplay->zoomIn();
        else
            m_poDisplay->zoomOut();
    } else if (eMods & Qt::AltModifier) {
        if (bUp)
            m_poDisplay->scrollUp();
        else
            m_poDisplay->scrollDown();
    }
    requestRepaint();
}
