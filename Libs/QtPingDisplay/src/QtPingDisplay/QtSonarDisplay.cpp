/*
 * Shows the seabed image in a dock: it draws the display object owned by the chain, copies the
 * saved settings into it and has the interface send the configure sentence. Resizes pass through a
 * single-shot timer. The amplitude window is moved by the menu entries or by the automatic step,
 * both ending in setWindow(), which brings display, settings and processing unit into line. The
 * display pointer is borrowed and is cleared when the manager is destroyed.
 */
#include "QtPingDisplay/QtSonarDisplay.h"

#include "QtPingDisplay/PingOpt2Dlg.h"
#include "QtPingDisplay/QtSnrImgDispIntrfac.h"
#include "QtPingDisplay/QtSnrImgDisplayManager.h"
#include "RealTimeDisplay/RtdSonarImageDecoder.h"
#include "RealTimeDisplay/RtdSonarImageDisplay.h"

#include <QCoreApplication>
#include <QMenu>
#include <QResizeEvent>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using SonarDock = CQtSonarDisplay;
constexpr int kWindowSpan = 20;
constexpr int kLowestDb = -60;

QString trSonar(const char *szText)
{
    return QCoreApplication::translate("CQtSonarDisplay", szText);
}

CPingDisplayDock::SFamily sonarFamily()
{
    using S = SDisplaySetting;
    constexpr int Bool = S::kBool, Text = S::kText, Choice = S::kEnum;
    const QString strShow = trSonar("Show/Hide");
    const QString strSwath = trSonar("Swath Width");
    const QString strRange = trSonar("Dynamic Range");
    CPingDisplayDock::SFamily oFamily;
    oFamily.nDisplayId = SonarDock::kDisplayId;
    oFamily.strGroup = QStringLiteral("Sonar");
    oFamily.strPageTitle = trSonar("Seabed Image Display Settings");
    oFamily.strPageObjectName = QStringLiteral("m_DockSonar");
    // The order within each choice list matters: applySettings() passes the colour and shade index
    // on as the code, and cell-size index 0 becomes 1 pixel.
    oFamily.vecTable = {
        {SonarDock::ePaused, "Paused", Bool, false, {}, strShow, {}, trSonar("Paused"), {}},
        {SonarDock::eTimeMarkers,
         "TimeMarkers",
         Bool,
         true,
         {},
         strShow,
         {},
         trSonar("Time Markers"),
         {}},
        {SonarDock::eColorCode,
         "ColorCode",
         Choice,
         1,
         {},
         strShow,
         {},
         trSonar("Color Code"),
         QStringLiteral("High Intensity Is Dark;High Intensity Is Light")},
        {SonarDock::eShadeModel,
         "ShadeModel",
         Choice,
         0,
         {},
         strShow,
         {},
         trSonar("Shade Model"),
         QStringLiteral("Flat;Smooth")},
        {SonarDock::eCellSize,
         "CellSize",
         Choice,
         0,
         {},
         strShow,
         {},
         trSonar("CellSize"),
         QStringLiteral("1 Pixel;2 Pixel;3 Pixel;4 Pixel")},
        {SonarDock::eAutoAmpScale,
         "AutoAmpScale",
         Bool,
         true,
         {},
         strShow,
         {},
         trSonar("Automatic amplitude scaling"),
         {}},
        {SonarDock::eAcrossMax,
         "AcrossMax",
         Text,
         1.0,
         QStringLiteral("1"),
         strSwath,
         {},
         trSonar("Across Max (m):"),
         {}},
        {SonarDock::eAcrossMin,
         "AcrossMin",
         Text,
         -1.0,
         QStringLiteral("-1"),
         strSwath,
         {},
         trSonar("Across Min (m):"),
         {}},
        {SonarDock::eAmplMax,
         "AmplMax",
         Text,
         -12,
         QStringLiteral("-12.0"),
         strRange,
         {},
         trSonar("Amplit. Max (dB):"),
         {}},
        {SonarDock::eAmplMin,
         "AmplMin",
         Text,
         -47,
         QStringLiteral("-47.0"),
         strRange,
         {},
         trSonar("Amplit. Min (dB):"),
         {}},
    };
    return oFamily;
}

CQtSnrImgDispIntrfac *sonarInterface()
{
    // Asks existing() and not instance(), so a late timer or resize after the chain was deleted
    // does not create a new one.
    CQtSnrImgDisplayManager *poManager = CQtSnrImgDisplayManager::existing();
    return poManager ? poManager->getInterface() : nullptr;
}

// A setting in whole units that an int holds: a number beyond it would convert undefined.
int clampedInt(double d)
{
    // An infinite or NaN value becomes 0. The conversion below cuts towards zero: -47.9 becomes
    // -47.
    if (!std::isfinite(d))
        return 0;
    return int(std::clamp(d, double(INT_MIN), double(INT_MAX)));
}

} // namespace

bool CQtSonarDisplay::autoWindow(float fLow, float fHigh, int &nMin, int &nMax)
{
    // On a reversed or non-finite range nMin and nMax are left untouched.
    if (!std::isfinite(fLow) || !std::isfinite(fHigh) || fLow > fHigh)
        return false;
    float fLo = fLow;
    float fHi = fHigh;
    if (fHi - fLo < float(kWindowSpan)) {
        // A span under 20 dB grows equally at both ends: -30 to -20 becomes -35 to -15.
        const float fGrow = (float(kWindowSpan) - (fHi - fLo)) * 0.5f;
        fHi += fGrow;
        fLo -= fGrow;
        if (fHi > 0.0f) {
            // A top above 0 is brought back to 0 and the bottom moves down by the same amount,
            // which keeps the span: -12 to -4 first grows to -18 to 2 and ends as -20 to 0.
            fLo -= fHi;
            fHi = 0.0f;
        }
    }
    // As the conversion cuts towards zero, taking off 0.5 rounds values at or below zero to the
    // nearest whole number: -35.4 gives -35 and -35.6 gives -36.
    nMin = clampedInt(double(fLo - 0.5f));
    nMax = clampedInt(double(fHi - 0.5f));
    return true;
}

CQtSonarDisplay::CQtSonarDisplay(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,
                                 Qt::DockWidgetAreas eAreas)
    : CPingDisplayDock(strTitle, poParent, eFlags, eAreas, sonarFamily())
{
    if (CQtSnrImgDispIntrfac *poInterface = CQtSnrImgDisplayManager::instance()->getInterface())
        m_poDisplay = poInterface->getDisplay(true);
    if (!m_poDisplay)
        return;
    // The chain owns the display: when it goes, the dock goes empty rather than dangle.
    connect(CQtSnrImgDisplayManager::instance(), &QObject::destroyed, this, [this] {
        // The signal comes from the QObject base destructor, after the manager has deleted the
        // interface and the display with it, so this handler may only let go of the pointer, not
        // use the display.
        m_oAutoTimer.stop();
        stopRefreshTimer();
        m_poDisplay = nullptr;
        setViewport(nullptr);
    });
    connect(&m_oAutoTimer, &QTimer::timeout, this, &CQtSonarDisplay::onDRAuto);
    startShowing(*m_poDisplay, true);
    m_poResizeTimer = new QTimer(this);
    m_poResizeTimer->setSingleShot(true);
    m_poResizeTimer->setInterval(kResizeMs);
    connect(m_poResizeTimer, &QTimer::timeout, this, &CQtSonarDisplay::SonarDisplayResize);
}

CQtSonarDisplay::~CQtSonarDisplay()
{
    stopRefreshTimer();
    setViewport(nullptr);
}

void CQtSonarDisplay::setTimerIntervals(int nResizeMs, int nAutoScaleMs)
{
    if (m_poResizeTimer)
        m_poResizeTimer->setInterval(nResizeMs);
    m_nAutoScaleMs = nAutoScaleMs;
    // A running timer takes the new interval at once; a stopped one stays stopped.
    if (m_oAutoTimer.isActive())
        startAutoTimer();
}

// Every row keeps the window it was drawn in: until the first automatic window is found, the
// rows of the first pings would be drawn in the saved one, a band of other brightness at the
// bottom of the picture after every start. So the step is tried often until it finds one.
void CQtSonarDisplay::startAutoTimer()
{
    // The minimum keeps the search from being slower than the normal step when a shorter interval
    // has been set.
    m_oAutoTimer.start(m_bAutoWindowFound ? m_nAutoScaleMs
                                          : std::min(kFirstAutoScaleMs, m_nAutoScaleMs));
}

// Gate for the dynamic-range slots: behind it, setWindow() and onDRAuto() use the display and the
// interface without further checks.
bool CQtSonarDisplay::ready() const
{
    return m_poDisplay && CQtSnrImgDisplayManager::existing()
           && CQtSnrImgDisplayManager::existing()->getInterface();
}

void CQtSonarDisplay::createSettingsPage()
{
    CPingDisplayDock::createSettingsPage();
    // This dock's Apply also writes the file.
    if (CPingOpt2Dlg *poPage = settingsPage()) {
        // The base class's handler is taken off first; left connected, one click would run both.
        disconnect(poPage, &CPingOpt2Dlg::applyClicked, this, &CPingDisplayDock::onApply);
        connect(poPage, &CPingOpt2Dlg::applyClicked, this, &CQtSonarDisplay::onApply);
    }
}

void CQtSonarDisplay::onApply()
{
    // Saving comes first because applySettings() reads the saved values.
    saveSettings(group(), false);
    saveSettings(group(), true);
    applySettings();
    requestRepaint();
}

void CQtSonarDisplay::applySettings()
{
    if (!m_poDisplay)
        return;
    const CPingDispSettings &oSet = settings();
    CRtdSonarImageDisplay &d = *m_poDisplay;
    d.m_bPaused = oSet.saved(ePaused).toBool();
    d.setTimeMarksVisible(oSet.saved(eTimeMarkers).toBool());
    // Metres become whole centimetres: 1 gives 100 and -1 gives -100, the numbers buildConfigure()
    // puts into the sentence.
    d.m_nAcrossMin = clampedInt(double(pingDispFloat(oSet.saved(eAcrossMin))) * 100.0);
    d.m_nAcrossMax = clampedInt(double(pingDispFloat(oSet.saved(eAcrossMax))) * 100.0);
    const int nMin = clampedInt(double(pingDispFloat(oSet.saved(eAmplMin))));
    const int nMax = clampedInt(double(pingDispFloat(oSet.saved(eAmplMax))));
    int nOldMin = 0;
    int nOldMax = 0;
    // A zero return from the getter counts as a value read; the setter is then called only for a
    // real change.
    if (!d.getAmplMin(nOldMin) && nOldMin != nMin)
        d.setAmplMin(nMin);
    if (!d.getAmplMax(nOldMax) && nOldMax != nMax)
        d.setAmplMax(nMax);
    const int nCode = oSet.saved(eColorCode).toInt();
    // A saved choice outside the list leaves the display as it was; shade model and cell size
    // follow the same rule.
    if (nCode == 0 || nCode == 1)
        d.setColorCode(nCode);
    const int nShade = oSet.saved(eShadeModel).toInt();
    if (nShade == 0 || nShade == 1)
        d.setShadeModel(nShade);
    const int nCell = oSet.saved(eCellSize).toInt();
    if (nCell >= 0 && nCell <= 3)
        d.setCellSize(std::uint32_t(nCell + 1));
    // Settings applied again say what was said already, most of the time: the unit hears
    // only of a change.
    if (CQtSnrImgDispIntrfac *poInterface = sonarInterface())
        poInterface->sendConfigureIfChanged(0);
    // The saved window has just been put back into the display, so the search starts again at the
    // quick interval if automatic scaling is on.
    m_bAutoWindowFound = false;
    if (oSet.saved(eAutoAmpScale).toBool())
        startAutoTimer();
    else
        m_oAutoTimer.stop();
}

void CQtSonarDisplay::addContextMenuEntries(QMenu *poMenu)
{
    CPingDisplayDock::addContextMenuEntries(poMenu);
    addRefreshRateMenu(poMenu);
    connect(poMenu->addAction(tr("Toggle Pause")), &QAction::triggered, this,
            &CQtSonarDisplay::onPause);
    poMenu->addSeparator();
    // Runs a single step, also while automatic scaling is off.
    connect(poMenu->addAction(tr("Auto Scale Dynamic Range")), &QAction::triggered, this,
            &CQtSonarDisplay::onDRAuto);
    connect(poMenu->addAction(tr("Move DR Window Up")), &QAction::triggered, this,
            &CQtSonarDisplay::onDRUp);
    connect(poMenu->addAction(tr("Move DR Window Down")), &QAction::triggered, this,
            &CQtSonarDisplay::onDRDown);
    connect(poMenu->addAction(tr("Narrow DR Window")), &QAction::triggered, this,
            &CQtSonarDisplay::onDRNarrow);
    connect(poMenu->addAction(tr("Widen DR Window")), &QAction::triggered, this,
            &CQtSonarDisplay::onDRWiden);
}

void CQtSonarDisplay::onConfigureSIP(uint nDelayMs)
{
    if (CQtSnrImgDispIntrfac *poInterface = sonarInterface())
        poInterface->sendConfigure(int(std::min<uint>(nDelayMs, uint(INT_MAX))));
}

// A new height, or a layout that gives the dock its old size back, leaves the columns the
// sentence carries as they were: nothing goes to the unit then.
void CQtSonarDisplay::SonarDisplayResize()
{
    if (CQtSnrImgDispIntrfac *poInterface = sonarInterface())
        poInterface->sendConfigureIfChanged(0);
}

void CQtSonarDisplay::resizeEvent(QResizeEvent *poEvent)
{
    CPingDisplayDock::resizeEvent(poEvent);
    // Restarting the single-shot timer turns a run of resize events into one call once the size
    // has rested. The constructor makes no timer when it finds no display.
    if (m_poResizeTimer)
        m_poResizeTimer->start();
}

void CQtSonarDisplay::onPause()
{
    if (!m_poDisplay)
        return;
    // Changes the display only: the saved setting is not touched, so the next applySettings()
    // brings the saved state back.
    m_poDisplay->m_bPaused = !m_poDisplay->m_bPaused;
    requestRepaint();
}

void CQtSonarDisplay::applyScheme(int nCode, float fBrightness)
{
    if (m_poDisplay)
        m_poDisplay->setScheme(nCode, fBrightness);
}

// ---- dynamic range

int CQtSonarDisplay::savedDb(int nId)
{
    return clampedInt(double(pingDispFloat(settings().saved(nId))));
}

void CQtSonarDisplay::setWindow(int nMin, int nMax)
{
    int nOldMax = 0;
    int nOldMin = 0;
    m_poDisplay->getAmplMax(nOldMax);
    m_poDisplay->getAmplMin(nOldMin);
    m_poDisplay->setAmplMax(nMax);
    m_poDisplay->setAmplMin(nMin);
    // What the display reports after the set is stored, not what was asked for. Starting from the
    // requested values covers a getter that writes nothing.
    int nReadMax = nMax;
    int nReadMin = nMin;
    m_poDisplay->getAmplMax(nReadMax);
    m_poDisplay->getAmplMin(nReadMin);
    // The automatic step lands on the same window ping after ping: then nothing is stored,
    // so a settings page being edited keeps the operator's text.
    if (nReadMax == nOldMax && nReadMin == nOldMin && nReadMax == savedDb(eAmplMax)
        && nReadMin == savedDb(eAmplMin))
        return;
    settings().setSavedSetting(eAmplMax, nReadMax);
    settings().setSavedSetting(eAmplMin, nReadMin);
    applySavedSettings();
    // The processing unit scales the seabed image by this window: it hears of the new one now,
    // not at the next resize.
    onConfigureSIP(0);
}

void CQtSonarDisplay::onDRAuto()
{
    if (!ready())
        return;
    float fLow = 0.0f;
    float fHigh = 0.0f;
    if (!sonarInterface()->getRangeComputedReflectivity(fLow, fHigh))
        return;
    int nMin = 0;
    int nMax = 0;
    // A record without valid beams gives no range: the window stays.
    if (!autoWindow(fLow, fHigh, nMin, nMax))
        return;
    setWindow(nMin, nMax);
    // After the first window found, a running timer is restarted at the normal interval.
    if (!m_bAutoWindowFound) {
        m_bAutoWindowFound = true;
        if (m_oAutoTimer.isActive())
            startAutoTimer();
    }
}

void CQtSonarDisplay::onDRWiden()
{
    const int nMin = savedDb(eAmplMin), nMax = savedDb(eAmplMax);
    // Works from the saved window: -47 to -12 becomes -48 to -11. Neither end moves once one of
    // them has reached its limit, 0 or -60.
    if (ready() && nMax < 0 && nMin > kLowestDb)
        setWindow(nMin - 1, nMax + 1);
}

void CQtSonarDisplay::onDRNarrow()
{
    const int nMin = savedDb(eAmplMin), nMax = savedDb(eAmplMax);
    // A span of 1 is refused because the ends would cross: -13 to -12 would turn into -12 to -13.
    if (ready() && nMin < nMax && nMax - nMin > 1)
        setWindow(nMin + 1, nMax - 1);
}

void CQtSonarDisplay::onDRUp()
{
    const int nMin = savedDb(eAmplMin), nMax = savedDb(eAmplMax);
    // The span stays the same, -47 to -12 becoming -46 to -11, until the top reaches 0.
    if (ready() && nMax < 0)
        setWindow(nMin + 1, nMax + 1);
}

void CQtSonarDisplay::onDRDown()
{
    const int nMin = savedDb(eAmplMin), nMax = savedDb(eAmplMax);
    // The bottom is the limit here: a window of -60 to -25 no longer moves.
    if (ready() && nMin > kLowestDb)
        setWindow(nMin - 1, nMax - 1);
}
