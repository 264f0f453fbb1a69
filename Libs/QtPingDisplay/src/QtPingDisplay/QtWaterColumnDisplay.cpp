/*
 * Hosts the real-time water-column display in a dock and connects it to saved settings, decoded
 * pictures, the menu and the mouse. The constructor takes the display from the interface, loads
 * and applies the settings, builds the two colour maps and makes the display the viewport. Each
 * decoder the generator signals is handed to the display, which is repainted when its update
 * reports a change. A left press starts a zoom drag or arms a pick, and the release completes it.
 * Code that reads record images holds the decoder's record mutex, and most entry points return
 * early when there is no display.
 */
#include "QtPingDisplay/QtWaterColumnDisplay.h"

#include "Graphics/GfxSbPickedShape.h"
#include "Graphics/GfxShShape.h"
#include "OrvidViewer/ColorMap.h"
#include "OrvidViewer/ColorMapDialog.h"
#include "Platform/GuiIni.h"
#include "QtPingDisplay/PingDispGenerator.h"
#include "QtPingDisplay/PingDockDisplay.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtWaterColumnSettings.h"
#include "RealTimeDisplay/RtdWaterColBridge.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdWaterColDisplay.h"
#include "VTUtils/GetToken.h"

#include <QDebug>
#include <QMenu>
#include <QMouseEvent>
#include <QSettings>

#include <cmath>
#include <mutex>

namespace wc = watercolumn;

namespace {

constexpr int kWaterColumnKind = 7;

// One runner is shared by all docks of the process. As a function-local static it is constructed
// on first use, so it can be set before a dock exists.
CQtWaterColumnDisplay::TColorMapRunner &colorMapRunner()
{
    static CQtWaterColumnDisplay::TColorMapRunner s_fnRunner;
    return s_fnRunner;
}

CPingDisplayDock::SFamily waterColumnFamily()
{
    CPingDisplayDock::SFamily oFamily;
    oFamily.nDisplayId = wc::kDisplayId;
    oFamily.strGroup = QString::fromLatin1(wc::kGroup);
    oFamily.strPageTitle = QStringLiteral("Water Column Settings");
    oFamily.strPageObjectName = QStringLiteral("m_DockWaterColumn");
    oFamily.vecTable = wc::settingsTable();
    return oFamily;
}

// "WcolMin"/"WcolMax" of gui.ini: a value that is no finite number takes its default.
float guiIniFloat(const QSettings &oIni, const char *szKey, float fDefault)
{
    bool bOk = false;
    const float f = oIni.value(QString::fromLatin1(szKey), fDefault).toFloat(&bOk);
    // The finite test is needed besides bOk, because Qt parses text such as "nan" or "inf"
    // successfully. For WcolMin, "-40" gives -40, while "abc" and "nan" both give -50.
    return bOk && std::isfinite(f) ? f : fDefault;
}

// Held while the record path's images may be read: the worker of the next picture
// rewrites them.
struct SRecordLock {
    // The mutex is recursive, so a thread already inside one locked step can enter another without
    // blocking itself.
    std::lock_guard<std::recursive_mutex> oLock{CRtdWaterColDecoder::recordDataMutex()};
};

} // namespace

void CQtWaterColumnDisplay::setColorMapRunner(TColorMapRunner fnRunner)
{
    colorMapRunner() = std::move(fnRunner);
}

CQtWaterColumnDisplay::CQtWaterColumnDisplay(const QString &strTitle, QWidget *poParent,
                                             Qt::WindowFlags eFlags, Qt::DockWidgetAreas eAreas)
    : CPingDisplayDock(strTitle, poParent, eFlags, eAreas, waterColumnFamily())
{
    CQtPingDisplayManager *poManager = CQtPingDisplayManager::instance();
    m_poInterface = poManager ? poManager->getInterface() : nullptr;
    if (m_poInterface && m_poInterface->generator())
        connect(m_poInterface->generator(), &CPingDispGenerator::signalWaterColumnImageLeg, this,
                &CQtWaterColumnDisplay::updateGfx);
    if (m_poInterface)
        takeDockDisplay<CRtdWaterColBridge>(*this, kWaterColumnKind, m_poDisplay);
    // Without a display the constructor stops here: no settings page, colour maps or editor dialog
    // are created. Methods reachable from the menu or the mouse therefore have to test for null
    // themselves.
    if (!m_poDisplay)
        return;
    // The saved values must be loaded before applySettings() reads them.
    reloadSettings();
    createSettingsPage();
    applySettings();
    buildColorMaps();
    m_poDisplay->setColorMap(&m_oColorMap);
    m_poDisplay->setExtraDetectDisplay(
        g_oGetToken.getTokValueInt("RUNT_PARAM_PU_EXT_DET_DISPLAY_ENABLE") > 0);
    m_poDisplay->setActive();
    setViewport(m_poDisplay);
    m_poColorMapDialog = std::make_unique<ColorMapDialog>();
}

CQtWaterColumnDisplay::~CQtWaterColumnDisplay()
{
    stopRefreshTimer();
    // The viewport is detached while the dock's members still exist; the display was given the
    // addresses of the colour maps, which are destroyed after this body.
    setViewport(nullptr);
}

// Fills both maps in place, so pointers already given to the display stay valid. The two maps get
// the same fixed range, steps and flags, and differ in hues, base colours and runtime range.
void CQtWaterColumnDisplay::buildColorMaps()
{
    const std::unique_ptr<const QSettings> poIni = platform::openGuiIni();
    const float fMin = guiIniFloat(*poIni, "RUNTIME/WcolMin", -50.0f);
    const float fMax = guiIniFloat(*poIni, "RUNTIME/WcolMax", 0.0f);
    m_oColorMap = CDynClrEntry(QStringLiteral("WC Color"), 0, 270.0f, 310.0f, 0, 0, 0, -1200000.0f,
                               0.0f, 0);
    m_oGreyMap
        = CDynClrEntry(QStringLiteral("WC GreyS"), 1, 0.0f, 180.0f, 1, 0, 0, -1200000.0f, 0.0f, 0);
    // The gui.ini range applies to the colour map only; the greyscale map always starts from -50
    // to 0.
    const float afRuntime[2][2] = {{fMin, fMax}, {-50.0f, 0.0f}};
    CDynClrEntry *apMaps[2] = {&m_oColorMap, &m_oGreyMap};
    for (int i = 0; i < 2; ++i) {
        apMaps[i]->setFixedRange(-50.0f, 0.0f);
        apMaps[i]->setRuntimeRange(afRuntime[i][0], afRuntime[i][1]);
        apMaps[i]->setRangeSource(1);
        apMaps[i]->setOutOfRangeMode(0);
        apMaps[i]->setSteps(17);
        apMaps[i]->setChanged(true);
    }
    // Each row is one red, green, blue triple from 0 to 1. The rows are passed as a flat array, so
    // the count of 6 given below must match the number of rows.
    const float afColour[6][3]
        = {{1, 0, 0}, {1, 1, 0}, {0.5f, 1, 0.5f}, {0, 1, 1}, {0, 0, 1}, {0.5f, 0, 0}};
    const float afGrey[6][3] = {{0, 0, 0}, {0.33f, 0.33f, 0.33f}, {0.66f, 0.66f, 0.66f},
                                {1, 1, 1}, {0.66f, 0.66f, 0.66f}, {0.33f, 0.33f, 0.33f}};
    m_oColorMap.setBaseColors(&afColour[0][0], 6);
    m_oGreyMap.setBaseColors(&afGrey[0][0], 6);
    for (CDynClrEntry *po : apMaps)
        po->addRange(CGfxSbColorMapRange(-128.0f, -25.0f, 0u, 0, true));
}

// ---- settings

void CQtWaterColumnDisplay::applySettings()
{
    if (!m_poDisplay)
        return;
    // Held for the whole method, so the worker cannot rewrite the images between one setting and
    // the next.
    const SRecordLock oRecord;
    CPingDispSettings &s = settings();
    CRtdWaterColDisplay &d = *m_poDisplay;
    d.setAxesVisible(s.saved(wc::eAxes).toBool());
    const struct {
        int nSwitch, nDivisions, nAxis;
    } aGrids[] = {{wc::eYAxisGridLines, wc::eDivisionsY, CRtdWaterColDisplay::kDepthAxis},
                  {wc::eXAxisGridLines, wc::eDivisionsX, CRtdWaterColDisplay::kAcrossAxis}};
    for (const auto &g : aGrids) {
        const bool bOn = s.saved(g.nSwitch).toBool();
        d.setGridVisible(g.nAxis, bOn);
        // The setting counts grid lines but the axis takes divisions, one more than the lines: 3
        // lines cut the axis into 4 parts. With the grid off the axis is one undivided part.
        d.setAxisDivisions(g.nAxis, bOn ? s.saved(g.nDivisions).toInt() + 1 : 1, false);
    }
    d.setColorScaleLegendVisible(s.saved(wc::eColorScaleLegend).toBool());
    d.setDepthCurveVisible(s.saved(wc::eDepthCurve).toBool());
    d.setExtraDetectPointSize(s.saved(wc::eEDPointSize).toInt());
    applyAxisEnds();
    d.setHead1Visible(s.saved(wc::eShowHead1).toBool());
    d.m_settings.m_fPortLimit1 = float(s.saved(wc::eMaxAngPort1).toDouble());
    d.m_settings.m_fStbdLimit1 = float(s.saved(wc::eMaxAngStbd1).toDouble());
    d.setHead2Visible(s.saved(wc::eShowHead2).toBool());
    d.m_settings.m_fPortLimit2 = float(s.saved(wc::eMaxAngPort2).toDouble());
    d.m_settings.m_fStbdLimit2 = float(s.saved(wc::eMaxAngStbd2).toDouble());
    d.m_bKeepAspect = !s.saved(wc::eStretchData).toBool();
    applyColorMap();
    applyOverlap();
    setEnableForceDepth(s.saved(wc::eEnableForceDepth).toBool());
    setEnableScopeBeam(s.saved(wc::eEnableScopeBeam).toBool());
    d.setFlsEnabled(s.saved(wc::eEnableFLS).toBool());
    d.setForeground(pingDispColour(s.saved(wc::eForegroundAC)));
    d.setBackground(pingDispColour(s.saved(wc::eBackgroundAC)));
    // The margin has no setting of its own and follows the background colour.
    d.setMarginColor(pingDispColour(s.saved(wc::eBackgroundAC)));
    d.setDepthCurveColor(pingDispColour(s.saved(wc::eDepthCurveAC)));
}

// Handles the four axis ends alike, each with a mode, a fixed value and the display fields that
// receive them. The caller must have checked that there is a display.
void CQtWaterColumnDisplay::applyAxisEnds()
{
    CRtdWaterColDisplay &d = *m_poDisplay;
    CRtdRegion &r = d.m_fixedRange;
    const struct {
        int nMode, nValue;
        int *pMode;
        float *pFixed;
    } aEnds[] = {{wc::eStartRangeY, wc::eStartRngYVal, &d.m_nYMinMode, &r.m_fMin2},
                 {wc::eStopRangeY, wc::eStopRngYVal, &d.m_nYMaxMode, &r.m_fMax2},
                 {wc::eStartRangeX, wc::eStartRngXVal, &d.m_nXMinMode, &r.m_fMin1},
                 {wc::eStopRangeX, wc::eStopRngXVal, &d.m_nXMaxMode, &r.m_fMax1}};
    for (const auto &e : aEnds) {
        const int nMode = settings().saved(e.nMode).toInt();
        // Only a valid mode that differs from the current one resets the zoom, so applying
        // unrelated settings leaves the operator's zoom alone. A saved mode outside 0 to 2 keeps
        // the display's present mode, while the fixed value is still stored.
        if (nMode >= 0 && nMode <= 2 && nMode != *e.pMode) {
            d.resetZoom(false);
            *e.pMode = nMode;
        }
        *e.pFixed = wc::rangeValue(settings().saved(e.nValue));
    }
}

void CQtWaterColumnDisplay::applyColorMap()
{
    const int nChoice = settings().saved(wc::eColorMapMode).toInt();
    // An unknown choice leaves the current map in place.
    if (nChoice != 0 && nChoice != 1)
        return;
    m_poDisplay->setColorMap(nChoice == 0 ? &m_oColorMap : &m_oGreyMap);
    // The decoder is marked dirty for this display's consumer bit, so that data already decoded is
    // not kept in the old colours.
    if (CRtdWaterColDecoder *poDecoder = m_poDisplay->getDecoder())
        poDecoder->makeDirty(m_poDisplay->getConsumerBit(), 0xFFFFFFFFu);
}

void CQtWaterColumnDisplay::applyOverlap()
{
    const int nMode = wc::overlapMode(settings().saved(wc::eOverlapMode).toInt());
    // The saved value is a list position that wc::overlapMode turns into the display's mode, -1
    // meaning invalid. An unchanged mode returns here, which spares marking the decoder dirty
    // every time settings are applied.
    if (nMode < 0 || nMode == m_poDisplay->m_settings.m_nOverlapMode)
        return;
    m_poDisplay->setOverlapMode(nMode);
    if (CRtdWaterColDecoder *poDecoder = m_poDisplay->getDecoder())
        poDecoder->makeDirty(m_poDisplay->getConsumerBit(), 0xFFFFFFFFu);
}

void CQtWaterColumnDisplay::applyScheme(int nCode, float fBrightness)
{
    if (m_poDisplay)
        m_poDisplay->setScheme(nCode, fBrightness);
}

// ---- menu and slots

void CQtWaterColumnDisplay::addContextMenuEntries(QMenu *poMenu)
{
    CPingDisplayDock::addContextMenuEntries(poMenu);
    connect(poMenu->addAction(tr("Toggle Pause")), &QAction::triggered, this,
            &CQtWaterColumnDisplay::onPause);
    poMenu->addSeparator();
    const struct {
        const char *szText;
        void (CQtWaterColumnDisplay::*pfSlot)();
    } aEntries[] = {{"Reset Zoom", &CQtWaterColumnDisplay::onResetZoom},
                    {"Auto Scale", &CQtWaterColumnDisplay::onAutoScale},
                    {"Auto Once", &CQtWaterColumnDisplay::onAutoOnce},
                    {"Fixed Scale", &CQtWaterColumnDisplay::onFixedScale},
                    {"Clear Plot", &CQtWaterColumnDisplay::onClearPlot},
                    {"Dynamic Colours", &CQtWaterColumnDisplay::onDynCol}};
    // The handlers take no arguments, so Qt drops the checked flag that triggered() carries.
    for (const auto &e : aEntries)
        connect(poMenu->addAction(tr(e.szText)), &QAction::triggered, this, e.pfSlot);
}

void CQtWaterColumnDisplay::refreshRateChanged(int nIntervalMs)
{
    if (m_poInterface)
        m_poInterface->setWcdInterval(nIntervalMs);
}

void CQtWaterColumnDisplay::updateGfx(void *pDecoder)
{
    // A picture without its decoder leaves the display on the one it has.
    if (!m_poDisplay || !pDecoder)
        return;
    // The signal carries an untyped pointer, so the cast is right only if the sender passes
    // exactly a CRtdWaterColDecoder pointer. A connection with any other type would compile and
    // fail at run time.
    m_poDisplay->setDecoder(static_cast<CRtdWaterColDecoder *>(pDecoder));
    if (m_poDisplay->update(true))
        requestRepaint();
}

void CQtWaterColumnDisplay::onPause()
{
    if (!m_poDisplay)
        return;
    // The flag is flipped first, so legend 1 follows the new state and is visible exactly while
    // paused. The dock goes on handing over decoders in updateGfx() during a pause.
    m_poDisplay->m_bPaused = !m_poDisplay->m_bPaused;
    m_poDisplay->setLegendVisible(m_poDisplay->m_bPaused, 1);
    update();
    requestRepaint();
}

void CQtWaterColumnDisplay::onResetZoom()
{
    if (!m_poDisplay)
        return;
    m_poDisplay->resetZoom(true);
    requestRepaint();
}

// Gives all four axis ends the same mode: 0 auto, 1 auto once, 2 fixed. The change is made on the
// display and not in the settings, so the next applySettings() brings back the saved modes where
// they differ.
void CQtWaterColumnDisplay::setScaleModes(int nMode)
{
    if (!m_poDisplay)
        return;
    m_poDisplay->resetZoom(false);
    m_poDisplay->m_nXMinMode = m_poDisplay->m_nXMaxMode = nMode;
    m_poDisplay->m_nYMinMode = m_poDisplay->m_nYMaxMode = nMode;
    m_poDisplay->refreshView();
    update();
    requestRepaint();
}

void CQtWaterColumnDisplay::onClearPlot()
{
    if (!m_poDisplay)
        return;
    m_poDisplay->onClearTimer();
    m_poDisplay->refreshFromDecoder();
}

void CQtWaterColumnDisplay::onSetIsLogging(bool bLogging)
{
    m_bLogging = bLogging;
    if (!m_poDisplay)
        return;
    // Legend 0 is shown while not logging and hidden once logging starts.
    m_poDisplay->setLegendVisible(!bLogging, 0);
    m_poDisplay->m_bLogging = bLogging;
    update();
}

void CQtWaterColumnDisplay::onDynCol()
{
    try {
        CGfxSbHSVColorMap *poMap = m_poDisplay ? m_poDisplay->getColorMap() : nullptr;
        // The dialog is created at the end of the constructor, so it is missing whenever the dock
        // has no display.
        if (!poMap || !m_poColorMapDialog)
            return;
        float fMin = 0.0f, fMax = 0.0f;
        poMap->getRange(fMin, fMax);
        ColorMap oGradient;
        oGradient.setMin(fMin);
        oGradient.setMax(fMax);
        oGradient.setStartColor(QColor::fromHsvF(0, 1, 1, 1));
        oGradient.setStopColor(QColor::fromHsvF(0.8, 1, 1, 1));
        oGradient.setAutoMin(true);
        oGradient.setAutoMax(true);
        oGradient.setStartColor(QColor::fromHsv(int(poMap->getStartHue()), 255, 255, 255));
        oGradient.setStopColor(QColor::fromHsv(int(poMap->getStopHue()), 255, 255, 255));
        oGradient.setDirection(ColorMap::CCW);
        oGradient.setEndMode(ColorMap::CLAMP);
        // The edits are made on a local gradient, so cancelling leaves the display's map
        // untouched.
        if (runColorMapEditor(oGradient, fMin, fMax) != QDialog::Accepted)
            return;
        // A grey colour has no hue (-1): the map keeps its own.
        poMap->setStartHue(float(oGradient.startColor().hsvHue()));
        poMap->setStopHue(float(oGradient.stopColor().hsvHue()));
        poMap->setRange(float(oGradient.getMin()), float(oGradient.getMax()));
        m_poDisplay->setColorMap(poMap);
        requestRepaint();
    } catch (...) {
        qDebug() << "Exeption in CQtWaterColumnDisplay::onDynCol()";
    }
}

int CQtWaterColumnDisplay::runColorMapEditor(ColorMap &oGradient, double dMin, double dMax)
{
    // An installed runner replaces the modal dialog completely, and its result is compared with
    // QDialog::Accepted, which is 1.
    if (const TColorMapRunner &fnRun = colorMapRunner())
        return fnRun(oGradient, dMin, dMax);
    m_poColorMapDialog->setDataRange(dMin, dMax);
    m_poColorMapDialog->setGradient(&oGradient);
    const int nResult = m_poColorMapDialog->exec();
    // The gradient lives on the caller's stack: the dialog must not keep it.
    m_poColorMapDialog->setGradient(nullptr);
    return nResult;
}

void CQtWaterColumnDisplay::closeEvent(QCloseEvent *poEvent)
{
    qDebug() << "Closing WCD";
    Q_EMIT wcdClosed(2);
    CPingDisplayDock::closeEvent(poEvent);
}

// ---- mouse

void CQtWaterColumnDisplay::mousePressEvent(QMouseEvent *poEvent)
{
    if (poEvent->button() != Qt::LeftButton)
        return;
    // Both picks are disarmed first, so one armed by a press that never got its release cannot
    // fire later. Shift is tested before Ctrl, so holding both means a beam pick. A modifier whose
    // pick is disabled does nothing, and does not fall back to a drag.
    m_bDepthPickArmed = m_bBeamPickArmed = false;
    if (poEvent->modifiers() & Qt::ShiftModifier)
        m_bBeamPickArmed = m_bEnableScopeBeam;
    else if (poEvent->modifiers() & Qt::ControlModifier)
        m_bDepthPickArmed = m_bEnableForceDepth;
    else if (m_poDisplay)
        m_oDrag.press(*m_poDisplay, poEvent->pos());
}

void CQtWaterColumnDisplay::mouseMoveEvent(QMouseEvent *poEvent)
{
    if (!m_oDrag.isActive() || !m_poDisplay)
        return;
    m_oDrag.move(*m_poDisplay, poEvent->pos());
    update();
}

void CQtWaterColumnDisplay::mouseReleaseEvent(QMouseEvent *poEvent)
{
    if (poEvent->button() != Qt::LeftButton || !m_poDisplay)
        return;
    // Picks use the position converted to the display, whereas the drag gets the dock position in
    // press, move and release alike.
    const QPoint oPos = dockToDisplayPos(poEvent->pos());
    // A drag in progress consumes the release, so it can never end as a pick.
    if (m_oDrag.isActive()) {
        m_oDrag.release(*m_poDisplay, poEvent->pos());
        update();
        requestRepaint();
        return;
    }
    if (m_bDepthPickArmed) {
        m_bDepthPickArmed = false;
        float fDepth = 0.0f;
        // The lock lasts until the return, so slots connected directly to depthPicked run while it
        // is held. No signal is sent when the pixel has no value.
        const SRecordLock oRecord;
        if (m_poDisplay->pixelToValue(oPos.x(), oPos.y(), fDepth))
            Q_EMIT depthPicked(double(fDepth));
        return;
    }
    if (m_bBeamPickArmed) {
        m_bBeamPickArmed = false;
        pickBeam(oPos.x(), oPos.y());
    }
}

int CQtWaterColumnDisplay::beamOfPick(int nHead, int nIndex) const
{
    const int n = m_poDisplay ? m_poDisplay->getHeadPointCount(nHead) : 0;
    // A shape of neither head, or an image without beams, names no beam.
    if (n <= 0 || nIndex < 0)
        return 0;
    // Point indexes run on through the image row after row, so the remainder is the beam within
    // its row. With 256 beams, index 300 leaves 44, which is beam 45 on head 1 and 1045 on head 2.
    return nIndex % n + 1 + (nHead == 2 ? 1000 : 0);
}

// Requires a display, which mouseReleaseEvent() has checked.
void CQtWaterColumnDisplay::pickBeam(int x, int y)
{
    const float fRadius = m_poDisplay->isZoomed() ? 12.0f : 4.0f;
    CGfxSbPickedShape oHit;
    const SRecordLock oRecord;
    // Qt counts rows from the top and the pick from the bottom, so y is mirrored: in a height of
    // 400, row 0 becomes 399 and row 399 becomes 0.
    m_poDisplay->pick(oHit, x, contentsRect().height() - y - 1, fRadius);
    if (!oHit.m_poShape)
        return;
    // The id of the picked shape serves as the head number; a shape that belongs to no head yields
    // 0 and sends no signal.
    const int nBeam = beamOfPick(oHit.m_poShape->getId(), oHit.m_nCoordIndex);
    if (nBeam > 0)
        Q_EMIT beamPicked(nBeam);
}
