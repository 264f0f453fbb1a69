/*
 * Feeds pings, settings and mouse input to one across-track display. The constructor looks up the
 * shared ping interface, takes a display from it, loads and applies the saved settings, and only
 * then activates the display and makes it the viewport. After that the generator's signal drives
 * updateGfx, while settings reach the display through applySettings and are checked by the two
 * refusal methods. A plain left press starts a drag that ends at the release; a Shift press can
 * arm a pick that the release sends. The display pointer may be null, so it is tested before use.
 */
#include "QtPingDisplay/QtCrossTrackDisplay.h"

#include "PropertyBrowser/Property.h"
#include "QtPingDisplay/PingDispGenerator.h"
#include "QtPingDisplay/PingDockDisplay.h"
#include "QtPingDisplay/QtCrossTrackApply.h"
#include "QtPingDisplay/QtCrossTrackSettings.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "RealTimeDisplay/RtdCrossTrackBridge.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackDisplay.h"
#include "RealTimeDisplay/RtdPipeTracker.h"
#include "VTUtils/GetToken.h"

#include <QMenu>
#include <QMouseEvent>

int g_nCtDepthTextRef = 0;

namespace {
constexpr int kCrossTrackKind = 2;

// Evaluated as an argument for the base constructor, before the dock exists, so it works only from
// its parameter and the crosstrack constants.
CPingDisplayDock::SFamily crossTrackFamily(int nDepthTextRef)
{
    CPingDisplayDock::SFamily oFamily;
    oFamily.nDisplayId = crosstrack::kDisplayId;
    oFamily.strGroup = QString::fromLatin1(crosstrack::kGroup);
    oFamily.strPageTitle = QStringLiteral("Cross Track Settings");
    oFamily.vecTable = crosstrack::settingsTable(nDepthTextRef);
    return oFamily;
}

// Runs ahead of the constructor body, so the global already holds the token when the body passes
// it to setDepthTextRef.
int readDepthTextRef()
{
    g_nCtDepthTextRef = g_oGetToken.getTokValueInt("CTD_DEPTH_TEXT_RE");
    return g_nCtDepthTextRef;
}
} // namespace

CQtCrossTrackDisplay::CQtCrossTrackDisplay(const QString &strTitle, QWidget *poParent,
                                           Qt::WindowFlags eFlags, Qt::DockWidgetAreas eAreas)
    : CPingDisplayDock(strTitle, poParent, eFlags, eAreas, crossTrackFamily(readDepthTextRef()))
{
    CQtPingDisplayManager *poManager = CQtPingDisplayManager::instance();
    // Without a manager the interface stays null, createDisplay makes nothing and the constructor
    // stops at the display test.
    m_poInterface = poManager ? poManager->getInterface() : nullptr;
    if (m_poInterface && m_poInterface->generator()) {
        // Direct: the generator re-emits on this thread, and its next depth job starts on this
        // thread too, so the decoder's record data is read here before anything rewrites it.
        connect(m_poInterface->generator(), &CPingDispGenerator::signalCrossImg, this,
                &CQtCrossTrackDisplay::updateGfx, Qt::DirectConnection);
    }
    createDisplay();
    if (!m_poDisplay)
        return;
    // applySettings hands settings() to the display, so the saved values have to be loaded before
    // it runs.
    loadSettings();
    createSettingsPage();
    applySettings();
    // The page's label was made from the same value: the figure is what the label says.
    m_poDisplay->setDepthTextRef(crosstrack::depthTextReference(g_nCtDepthTextRef), false);
    // Only a token above 0 turns the extra detections on.
    m_poDisplay->setExtraDetectDisplay(
        g_oGetToken.getTokValueInt("RUNT_PARAM_PU_EXT_DET_DISPLAY_ENABLE") > 0);
    m_poDisplay->setActive();
    setViewport(m_poDisplay);
}

// Takes the display out of the viewport while the dock is still whole, before its members and base
// class are destroyed.
CQtCrossTrackDisplay::~CQtCrossTrackDisplay() { setViewport(nullptr); }

void CQtCrossTrackDisplay::createDisplay()
{
    if (m_poInterface)
        takeDockDisplay<CRtdCrossTrackBridge>(*this, kCrossTrackKind, m_poDisplay);
}

void CQtCrossTrackDisplay::applySettings()
{
    if (m_poDisplay)
        crosstrack::applySettings(settings(), *m_poDisplay);
}

QString CQtCrossTrackDisplay::applyRefusal()
{
    const TSettingEditorMap &mapEditors = settings().settingEditors();
    // Prefers the value now in the page's editor and falls back to the saved one where a setting
    // has no editor. A typed minimum of 50 over a maximum of 40 in mode 1 is therefore caught
    // before it is saved.
    const auto edited = [&](int nId) {
        const SDisplaySetting oEditor
            = mapEditors.value(SDisplaySettingKey{crosstrack::kDisplayId, nId});
        return oEditor.poProperty ? oEditor.poProperty->value() : settings().saved(nId);
    };
    return crosstrack::depthRangeRefusal(edited(crosstrack::eScalingModeDepth).toInt(),
                                         edited(crosstrack::eScaleMinDepth).toDouble(),
                                         edited(crosstrack::eScaleMaxDepth).toDouble());
}

// Judges the stored values, not the editors, and names them by their table names. A minimum of 50
// over a maximum of 40 passes in mode 0, where the range is not checked.
QString CQtCrossTrackDisplay::loadRefusal()
{
    const CPingDispSettings &oSet = settings();
    const QVariant vMode = oSet.saved(crosstrack::eScalingModeDepth);
    const QVariant vMin = oSet.saved(crosstrack::eScaleMinDepth);
    const QVariant vMax = oSet.saved(crosstrack::eScaleMaxDepth);
    if (crosstrack::depthRangeRefusal(vMode.toInt(), vMin.toDouble(), vMax.toDouble()).isEmpty())
        return QString();
    return QStringLiteral("ScaleMinDepth=%1 is not below ScaleMaxDepth=%2, as ScalingModeDepth=%3 "
                          "needs; the page's Apply is refused until one of them changes")
        .arg(vMin.toString(), vMax.toString(), vMode.toString());
}

void CQtCrossTrackDisplay::addContextMenuEntries(QMenu *poMenu)
{
    CPingDisplayDock::addContextMenuEntries(poMenu);
    connect(poMenu->addAction(tr("Reset Zoom")), &QAction::triggered, this,
            &CQtCrossTrackDisplay::onResetZoom);
}

void CQtCrossTrackDisplay::refreshRateChanged(int nIntervalMs)
{
    // The interface is held by a QPointer, which turns null if the interface is destroyed first;
    // the rate change is then skipped.
    if (m_poInterface)
        m_poInterface->setDepthInterval(nIntervalMs);
}

void CQtCrossTrackDisplay::updateGfx(void *pDecoder)
{
    if (!m_poDisplay)
        return;
    // The signal must carry a CRtdCrossTrackDecoder, as the cast does not check it. The decoder is
    // set before update so that the update works from the new ping.
    m_poDisplay->setDecoder(static_cast<CRtdCrossTrackDecoder *>(pDecoder));
    m_poDisplay->update(true);
    requestRepaint();
}

void CQtCrossTrackDisplay::onExtraDetectDisplay(bool bShow)
{
    if (m_poDisplay)
        m_poDisplay->setExtraDetectDisplay(bShow);
}

// Affects later presses only: a pick that is already armed is still sent at its release.
void CQtCrossTrackDisplay::onPipeTrackerMode(bool bOn) { m_bPipeTrackerMode = bOn; }

void CQtCrossTrackDisplay::onResetZoom()
{
    if (!m_poDisplay)
        return;
    m_poDisplay->resetZoom(true);
    requestRepaint();
}

void CQtCrossTrackDisplay::applyScheme(int nCode, float fBrightness)
{
    if (m_poDisplay)
        m_poDisplay->setScheme(nCode, fBrightness);
}

void CQtCrossTrackDisplay::mousePressEvent(QMouseEvent *poEvent)
{
    if (poEvent->button() != Qt::LeftButton)
        return;
    const QPoint oPos = dockToDisplayPos(poEvent->pos());
    // Shift never starts a drag. Outside pipe-tracker mode such a press only records its position.
    if (poEvent->modifiers() & Qt::ShiftModifier) {
        if (m_bPipeTrackerMode)
            m_bPickArmed = true;
    } else {
        if (!m_poDisplay)
            return;
        m_poDisplay->mousePressed(oPos.x(), oPos.y());
        m_bDragging = true;
    }
    // Kept for the release, which compares both positions to tell a click from a drag.
    m_nPressX = oPos.x();
    m_nPressY = oPos.y();
}

void CQtCrossTrackDisplay::mouseMoveEvent(QMouseEvent *poEvent)
{
    if (!m_bDragging || !m_poDisplay)
        return;
    const QPoint oPos = dockToDisplayPos(poEvent->pos());
    m_poDisplay->mouseMove(oPos.x(), oPos.y());
    requestRepaint();
}

void CQtCrossTrackDisplay::mouseReleaseEvent(QMouseEvent *poEvent)
{
    if (poEvent->button() != Qt::LeftButton)
        return;
    const QPoint oPos = dockToDisplayPos(poEvent->pos());
    // A drag is finished first and returns, so one release cannot both end a drag and send a pick.
    if (m_bDragging && m_poDisplay) {
        m_bDragging = false;
        const bool bClick = isDockClick(QPoint(m_nPressX, m_nPressY), oPos);
        m_poDisplay->mouseReleased(oPos.x(), oPos.y(), false, bClick);
        requestRepaint();
        return;
    }
    // The flag is cleared before sending, so one press gives at most one pick. Shift is not tested
    // again, and the pick uses the release position.
    if (m_bPickArmed) {
        m_bPickArmed = false;
        sendPick(oPos.x(), oPos.y());
    }
}

void CQtCrossTrackDisplay::sendPick(int x, int y)
{
    float fDepth = 0.0f, fAcross = 0.0f, fTxDepth = 0.0f;
    if (!m_poDisplay || !m_poDisplay->pixelToValue(x, y, fDepth, fAcross, fTxDepth))
        return;
    // A depth of 30 with the transducer at 5 gives 25, and both calls below receive that value.
    const float fBelowTx = fDepth - fTxDepth;
    m_poDisplay->getPipeTracker().sendPick(fBelowTx, fAcross);
    // The depth is already below the transducer: taking the transducer off again would
    // send it too shallow.
    m_poDisplay->sendPBAR(fBelowTx, fAcross, false);
}
