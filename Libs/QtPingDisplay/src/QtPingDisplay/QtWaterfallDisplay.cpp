/*
 * Feeds a docked 3-D waterfall from three sides: the saved settings, the mouse and the pings a
 * generator decodes. The constructor gives the base class the settings table, connects the
 * generator's signal and then takes the display from the interface; without one, m_poDisplay stays
 * null and the handlers do without it. updateGfx passes the decoder on to the display, and
 * applySettings maps saved values to the display's own codes. The mouse handlers share two drag
 * flags, set on press and cleared on release, and convert dock positions to display positions
 * first.
 */
#include "QtPingDisplay/QtWaterfallDisplay.h"

#include "QtPingDisplay/PingDispGenerator.h"
#include "QtPingDisplay/PingDockDisplay.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "RealTimeDisplay/RtdWaterfallBridge.h"
#include "RealTimeDisplay/RtdWaterfallDecoder.h"
#include "RealTimeDisplay/RtdWaterfallDisplay.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdint>
#include <mutex>

namespace waterfall {

const char *const kGroup = "Waterfall";

namespace {
QString tr(const char *szText)
{
    return QCoreApplication::translate("CQtWaterfallDisplay", szText);
}
} // namespace

// A choice is saved as its index in the semicolon list, so "AcrossUnits" with default 1 starts as
// "Meters". applySettings repeats the list lengths as its upper bounds: reordering a list changes
// what saved numbers mean, and an added last entry is ignored until the bound there grows.
std::vector<SPingDispSettingDef> settingsTable()
{
    using S = SDisplaySetting;
    constexpr int Bool = S::kBool, Choice = S::kEnum, Colour = S::kColor;
    const QString strShow = tr("Show/Hide");
    const QString strColours = tr("Display Colours");
    const QString strPositions = QStringLiteral(
        "Front Upper Left;Front Upper Center;Front Upper Right;Front Middle Center");
    const QString strLights = QStringLiteral(
        "Front Upper Left;Front Upper Center;Front Upper Right;Back Middle Center");
    return {
        {ePaused, "Paused", Bool, false, {}, {}, {}, {}, {}},
        {eLighting, "Lighting", Bool, true, {}, strShow, {}, tr("Lighting"), {}},
        {eColorScale, "ColorScale", Bool, false, {}, strShow, {}, tr("Color Scale Legend"), {}},
        {eShowAll, "ShowAll", Bool, true, {}, strShow, {}, tr("Show All Pings"), {}},
        {eGrayScale, "GrayScale", Bool, false, {}, strShow, {}, tr("Use Gray Scale Coloring"), {}},
        {eAcrossUnits,
         "AcrossUnits",
         Choice,
         1,
         {},
         strShow,
         {},
         tr("Across Track Units"),
         QStringLiteral("Beams;Meters")},
        {eScaleFact,
         "ScaleFact",
         Choice,
         0,
         {},
         strShow,
         {},
         tr("Depth Scale Factor"),
         QStringLiteral("x 1;x 2;x 5;x 10")},
        {eViewPoint, "ViewPoint", Choice, 1, {}, strShow, {}, tr("View Point"), strPositions},
        {eLightPosition,
         "LightPosition",
         Choice,
         0,
         {},
         strShow,
         {},
         tr("Light Position"),
         strLights},
        {eWaterStyle,
         "WaterStyle",
         Choice,
         2,
         {},
         strShow,
         {},
         tr("Waterfall Style"),
         QStringLiteral("Filled;Lines;Points")},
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
    };
}

} // namespace waterfall

namespace {
constexpr int kWaterfallKind = 8;
constexpr float kWheelStep = 5.0f;

// Built by a free function because the base constructor needs it before any member of the dock
// exists.
CPingDisplayDock::SFamily waterfallFamily()
{
    CPingDisplayDock::SFamily oFamily;
    oFamily.nDisplayId = waterfall::kDisplayId;
    oFamily.strGroup = QString::fromLatin1(waterfall::kGroup);
    oFamily.strPageTitle = QCoreApplication::translate("CQtWaterfallDisplay", "Waterfall Settings");
    oFamily.strPageObjectName = QStringLiteral("m_DockWaterfall");
    oFamily.vecTable = waterfall::settingsTable();
    return oFamily;
}
} // namespace

CQtWaterfallDisplay::CQtWaterfallDisplay(const QString &strTitle, QWidget *poParent,
                                         Qt::WindowFlags eFlags, Qt::DockWidgetAreas eAreas)
    : CPingDisplayDock(strTitle, poParent, eFlags, eAreas, waterfallFamily())
{
    // The manager or its interface may be missing; both cases leave m_poInterface null, and
    // createDisplay then takes no display.
    CQtPingDisplayManager *poManager = CQtPingDisplayManager::instance();
    m_poInterface = poManager ? poManager->getInterface() : nullptr;
    // Connected before the display exists; updateGfx ignores a ping until m_poDisplay is set.
    if (m_poInterface && m_poInterface->generator())
        connect(m_poInterface->generator(), &CPingDispGenerator::signalWaterfallImg, this,
                &CQtWaterfallDisplay::updateGfx);
    createDisplay();
    if (!m_poDisplay)
        return;
    startShowing(*m_poDisplay, false);
}

CQtWaterfallDisplay::~CQtWaterfallDisplay() { setViewport(nullptr); }

void CQtWaterfallDisplay::createDisplay()
{
    if (m_poInterface)
        takeDockDisplay<CRtdWaterfallBridge>(*this, kWaterfallKind, m_poDisplay);
}

// Sends the saved settings to the display. A choice outside its list is skipped, so the display
// keeps what it had; text that is no number becomes 0 through toInt and picks the first entry.
void CQtWaterfallDisplay::applySettings()
{
    if (!m_poDisplay)
        return;
    using namespace waterfall;
    const CPingDispSettings &s = settings();
    auto value = [&s](int nId) { return s.saved(nId).toInt(); };
    CRtdWaterfallDisplay &d = *m_poDisplay;
    d.setPaused(s.saved(ePaused).toBool());
    // The display's value runs the other way round: gray scale on sends 0, off sends 1.
    d.setGrayScale(s.saved(eGrayScale).toBool() ? 0 : 1);
    d.setLighting(s.saved(eLighting).toBool());
    const int nLight = value(eLightPosition);
    if (nLight >= 0 && nLight <= 3)
        d.setLightPosition(nLight);
    // After a nonzero return the current units count as 0, so a wanted 1 is sent and a wanted 0 is
    // not.
    int nUnits = 0;
    if (d.getAcrossUnits(nUnits))
        nUnits = 0;
    const int nWantedUnits = value(eAcrossUnits);
    if ((nWantedUnits == 1 || nWantedUnits == 0) && nUnits != nWantedUnits)
        d.setAcrossUnits(nWantedUnits);
    const int nFactor = value(eScaleFact);
    if (nFactor >= 0 && nFactor <= 3 && nFactor != d.getScaleFactorCode())
        d.setScaleFactor(nFactor);
    const int nStyle = value(eWaterStyle);
    if (nStyle >= 0 && nStyle <= 2)
        d.setWaterStyle(2 - nStyle);
    // onResetView sends the current view point again to bring the view back, so an unchanged one
    // is not sent here; otherwise applying some other setting could undo the user's rotation.
    const int nView = value(eViewPoint);
    if (nView >= 0 && nView <= 3 && nView != d.getViewPoint())
        d.setViewPoint(nView);
    d.setColorScaleVisible(s.saved(eColorScale).toBool());
    // Showing all pings is a flag of the decoder, not of the display, so it is set only while the
    // display has a decoder.
    if (CRtdWaterfallDecoder *poDecoder = d.getDecoder())
        poDecoder->m_bDecodeAll = s.saved(eShowAll).toBool() ? 1 : 0;
    d.setForeground(pingDispColour(s.saved(eForegroundAC)));
    d.setBackground(pingDispColour(s.saved(eBackgroundAC)));
}

void CQtWaterfallDisplay::addContextMenuEntries(QMenu *poMenu)
{
    CPingDisplayDock::addContextMenuEntries(poMenu);
    connect(poMenu->addAction(tr("Reset View")), &QAction::triggered, this,
            &CQtWaterfallDisplay::onResetView);
}

void CQtWaterfallDisplay::refreshRateChanged(int nIntervalMs)
{
    if (m_poInterface)
        m_poInterface->setDepthInterval(nIntervalMs);
}

void CQtWaterfallDisplay::updateGfx(void *pDecoder)
{
    if (!m_poDisplay || !pDecoder)
        return;
    // The signal carries an untyped pointer and the cast checks nothing: whatever is connected to
    // this slot must send a CRtdWaterfallDecoder.
    m_poDisplay->setDecoder(static_cast<CRtdWaterfallDecoder *>(pDecoder));
    m_poDisplay->update(true);
    requestRepaint();
}

void CQtWaterfallDisplay::onResetView()
{
    if (m_poDisplay) {
        // Sending the view point and light position again with their current values makes the
        // display take them up anew; the saved settings are neither read nor changed.
        m_poDisplay->resetZoom();
        m_poDisplay->setViewPoint(m_poDisplay->getViewPoint());
        m_poDisplay->setLightPosition(m_poDisplay->getLightPosition());
    }
    requestRepaint();
}

void CQtWaterfallDisplay::applyScheme(int nCode, float fBrightness)
{
    if (m_poDisplay)
        m_poDisplay->setScheme(nCode, fBrightness);
}

void CQtWaterfallDisplay::contextMenuEvent(QContextMenuEvent *poEvent)
{
    // Shift and Ctrl belong to the mouse drags.
    if (poEvent->modifiers() != Qt::NoModifier)
        return;
    CPingDisplayDock::contextMenuEvent(poEvent);
}

// Shift wins when Ctrl is held too, and Ctrl alone starts no drag. The flag set here, not the
// keys, tells the move and release handlers which drag is running.
void CQtWaterfallDisplay::mousePressEvent(QMouseEvent *poEvent)
{
    if (poEvent->button() != Qt::LeftButton || !m_poDisplay)
        return;
    const QPoint oPos = dockToDisplayPos(poEvent->pos());
    if (poEvent->modifiers() & Qt::ShiftModifier) {
        m_bRotating = true;
        m_poDisplay->startRotate(oPos.x(), oPos.y());
    } else if (!(poEvent->modifiers() & Qt::ControlModifier)) {
        m_bPanning = true;
        m_poDisplay->startPan(oPos.x(), oPos.y());
    }
}

void CQtWaterfallDisplay::mouseMoveEvent(QMouseEvent *poEvent)
{
    if (m_poDisplay) {
        const QPoint oPos = dockToDisplayPos(poEvent->pos());
        if (m_bRotating)
            m_poDisplay->rotate(oPos.x(), oPos.y());
        else if (m_bPanning)
            m_poDisplay->pan(oPos.x(), oPos.y());
    }
    requestRepaint();
}

// Modifiers are not looked at, so a rotation is ended as one even when Shift was let go before the
// button.
void CQtWaterfallDisplay::mouseReleaseEvent(QMouseEvent *poEvent)
{
    if (poEvent->button() != Qt::LeftButton)
        return;
    const QPoint oPos = dockToDisplayPos(poEvent->pos());
    if (m_bPanning && m_poDisplay) {
        m_bPanning = false;
        m_poDisplay->endPan(oPos.x(), oPos.y());
    } else if (m_bRotating && m_poDisplay) {
        m_bRotating = false;
        m_poDisplay->endRotate(oPos.x(), oPos.y());
    }
    requestRepaint();
}

void CQtWaterfallDisplay::wheelEvent(QWheelEvent *poEvent)
{
    if (m_poDisplay) {
        // Just the sign of the angle counts: a delta of 120 and one of 240 both zoom in by one
        // step.
        if (poEvent->angleDelta().y() > 0)
            m_poDisplay->zoomIn(kWheelStep);
        else
            m_poDisplay->zoomOut(kWheelStep);
    }
    requestRepaint();
}
