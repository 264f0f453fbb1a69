// Bringing back a viewer that stopped answering: a new process on the same pipe, a new
// connection and window, and the scene the station had built in the old one.
#include "OrvidViewer/OrvidViewer.h"

#include "OrvidViewer/ObjectIds.h"
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidObjs.h"
#include "OrvidViewer/PlanningLib.h"
#include "OrvidViewer/ShipModel.h"
#include "OrvidViewer/ViewerShared.h"

#include "OrvidClient/OrvidHostWindow.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"

#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <chrono>

using namespace Vantrel::Vorn::Orvid;

bool COrvidViewer::restartViewer()
{
    LOG4CPLUS_WARN(orvidviewer::viewerLogger(), "COrvidViewer::restartViewer");
    if (m_bDetached)
        return false;
    if (isRestarting())
        return true;
    for (QTimer *poTimer : {m_poCameraTimer, m_poGridColourTimer, m_poLivenessTimer})
        if (poTimer)
            poTimer->stop();
    // Ending one process and starting another takes seconds: the 3D view's cursor tells it,
    // while the rest of the window and its displays go on. Not the application's cursor: that
    // one is set on every window there is, the old viewer's too, which may have gone already.
    m_poBusyWidget = m_poHostWidget;
    if (m_poBusyWidget)
        m_poBusyWidget->setCursor(Qt::BusyCursor);
    // The old process goes first: writes to a pipe nobody reads then fail at once, and the
    // old connection ends without waiting out its write bounds. A killed viewer's pipes stay
    // behind; the new viewer's are the ones that replace them.
    const std::array<std::string, 2> aStale = viewerPipeStamps();
    m_bStopRestart = false;
    m_strRestartWhy.clear();
    m_ptrRestartClient.reset();
    m_oRestartThread = std::thread([this, aStale] { restartProcess(aStale); });
    return true;
}

void COrvidViewer::restartProcess(const std::array<std::string, 2> &aStale)
{
    m_strRestartWhy = m_oParts.fnRestartViewerProcess();
    // Without a new process there is nothing to connect to: what there was stays. Past the
    // wait's bound the pipes' own open attempts still get their chance, as at the start.
    if (m_strRestartWhy.isEmpty()) {
        // The old process has ended, and its window with it: the window lets it go now, not
        // once the new viewer is there.
        QMetaObject::invokeMethod(this, &COrvidViewer::letGoViewerWindow, Qt::QueuedConnection);
        waitForViewerPipes(aStale);
        if (!m_bStopRestart)
            m_ptrRestartClient = openClient();
    }
    if (!m_bStopRestart)
        QMetaObject::invokeMethod(this, &COrvidViewer::finishRestart, Qt::QueuedConnection);
}

void COrvidViewer::stopRestart()
{
    if (!isRestarting())
        return;
    m_bStopRestart = true;
    m_oRestartThread.join();
    m_ptrRestartClient.reset();
    showRestartDone();
}

void COrvidViewer::showRestartDone()
{
    if (m_poBusyWidget)
        m_poBusyWidget->unsetCursor();
    m_poBusyWidget = nullptr;
}

void COrvidViewer::letGoViewerWindow()
{
    if (m_poHostWindow)
        m_poHostWindow->letGoViewerWindow();
}

void COrvidViewer::finishRestart()
{
    if (!isRestarting())
        return;
    m_oRestartThread.join();
    QString strWhy = m_strRestartWhy;
    if (strWhy.isEmpty()) {
        dropConnection();
        adoptClient(std::move(m_ptrRestartClient));
        if (!m_ptrClient || !m_ptrClient->writer()->isOpen() || !m_ptrClient->dispatcher())
            strWhy = tr("the new viewer's pipes could not be opened");
        else if (!requestViewer(m_mapConfig, m_poHostWidget, m_poHostLayout))
            strWhy = tr("the new viewer did not make its window");
    }
    if (!strWhy.isEmpty()) {
        failRestart(strWhy);
        return;
    }
    // A viewer may take its time to confirm: the window's thread goes on meanwhile.
    m_oRestartThread
        = std::thread([this, poWindow = m_poHostWindow.data()] { awaitNewViewer(poWindow); });
}

// The host window stays while this runs: only the window's thread ends it, once the wait is
// over (finishNewViewer, stopRestart).
void COrvidViewer::awaitNewViewer(QtClient::OrvidHostWindow *poWindow)
{
    const auto deadline = std::chrono::steady_clock::now() + poWindow->createTimeout();
    // In short waits: a close meanwhile ends it within one.
    bool bCreated = false;
    while (!bCreated && !m_bStopRestart && std::chrono::steady_clock::now() < deadline)
        bCreated = poWindow->waitForViewer(std::chrono::milliseconds(20));
    if (!m_bStopRestart)
        QMetaObject::invokeMethod(this, &COrvidViewer::finishNewViewer, Qt::QueuedConnection);
}

void COrvidViewer::finishNewViewer()
{
    if (!isRestarting())
        return;
    m_oRestartThread.join();
    embedViewer();
    if (!m_poHostWindow) {
        failRestart(tr("the new viewer did not make its window"));
        return;
    }
    showRestartDone();
    rebuildScene();
    LOG4CPLUS_INFO(orvidviewer::viewerLogger(), "COrvidViewer::restartViewer done");
}

void COrvidViewer::failRestart(const QString &strWhy)
{
    showRestartDone();
    tellRestartFailed(strWhy);
    // Kept (or not replaced), the viewer is watched on: if it stays silent, or falls silent
    // later, the operator is asked again.
    requestLiveness();
}

void COrvidViewer::dropConnection()
{
    if (m_ptrClient && m_ptrClient->reader()) {
        m_ptrClient->reader()->removeMessageReceiver(this);
        m_ptrClient->reader()->removeErrorReceiver(this);
    }
    delete m_poHostWindow;
    m_poHostWindow = nullptr;
    m_ptrClient.reset();
}

// The same steps as at start, then what the operator had added since: the parts that write
// to the viewer take the new connection, the objects they made are made again, and the
// operator's settings and view follow. The plan is the one in memory, edits not saved yet and
// the running line included: a saved job read again would put an older plan in their place.
void COrvidViewer::rebuildScene()
{
    const CameraStateData oView = m_oCameraState;
    sendLayers();
    if (const std::shared_ptr<CPlanningLib> ptrLib = planningLib())
        ptrLib->setDispatcher(getDispatcher());
    if (m_ptrUserObjects)
        m_ptrUserObjects->setDispatcher(getDispatcher());
    if (m_poShipModel)
        m_poShipModel->reconnect(getDispatcher());
    // Ids of objects the old viewer had: the new one knows none of them.
    m_nGraticuleId = 0;
    m_nGridLinesId = 0;
    m_nTailLegendId = 0;
    m_bTailLegendCreated = false;
    m_bCogVectorBuilt = false;
    initViewer(m_nProcessingMode);
    if (m_nLoggingLabelId != 0) {
        placeLoggingLabel(true);
        setObjectVisible(m_nLoggingLabelId, m_bLoggingLabelVisible);
    }
    if (m_nModeLabelId != 0) {
        const bool bShow = m_bModeLabelLastShow;
        const int nKind = m_nModeLabelLastType;
        m_nModeLabelId = 0;
        m_bModeLabelLastShow = !bShow;
        setModeLabel(bShow, nKind);
    }
    reopenSurveys();
    resendTiffOverlays();
    sendMapTerrain();
    applyViewSettings();
    restoreView(oView);
}

void COrvidViewer::reopenSurveys()
{
    if (!m_poDataManager)
        return;
    const QString strActive = m_poDataManager->activeSurveyId();
    const QString strRealTime = m_poDataManager->realTimeSurveyPath();
    for (const QString &strSurvey : m_poDataManager->getSurveys()) {
        m_poDataManager->closeSurvey(strSurvey);
        m_poDataManager->openSurvey(strSurvey, false, strSurvey == strRealTime, true);
    }
    if (!strActive.isEmpty())
        m_poDataManager->setActiveSurvey(strActive);
}

// The settings groups that speak to the viewer write their values again, as the first
// start's set-up had them all write theirs: background, light, layers, graticule, vessel,
// tail, plan colours and the grids' settings. Only these groups: another group's values
// would start over what runs on (logging among them).
void COrvidViewer::applyViewSettings()
{
    CSettingsManager *poSettings = CSettingsManager::instance();
    for (const int nGroup : {int(CSettingsGroup::MapViewer), int(CSettingsGroup::Survey)})
        if (CSettingsGroup *poGroup = poSettings ? poSettings->getGroup(nGroup) : nullptr)
            poGroup->applyAll(true);
}

// The new viewer starts with the scene set-up's camera; the operator's view comes back: the
// vessel when the view follows it, else the camera as the old viewer last reported it.
void COrvidViewer::restoreView(const CameraStateData &oView)
{
    if (m_bView3D) {
        toggle3D(true);
    } else {
        // The first camera poll sends the 2D projection and dolly, as at the first start.
        m_bFirstPollDone = false;
    }
    if (m_bFollowVessel) {
        moveToVessel(true, 0);
        return;
    }
    if (!(oView.ViewportHeight > 0.0))
        return;
    SetNavigationPresetMessage oPreset;
    oPreset.TransitionTime = 0.0;
    CameraData oCamera;
    oCamera.CameraPosition = oView.Position;
    oCamera.Orientation = oView.Orientation;
    oCamera.FocalDistance = oView.FocalDistance;
    oCamera.ViewportHeight = oView.ViewportHeight;
    oPreset.CameraData = oCamera;
    sendToViewer(oPreset);
}

void COrvidViewer::tellRestartFailed(const QString &strWhy)
{
    LOG4CPLUS_ERROR(orvidviewer::viewerLogger(),
                    "The 3D viewer could not be restarted: " << strWhy.toStdString());
    QMessageBox oBox(QMessageBox::Critical, tr("DSX Message"),
                     tr("Geographical view could not be restarted: %1.\nRestart DSX to get it "
                        "back.")
                         .arg(strWhy),
                     QMessageBox::Ok);
    runBox(oBox);
}
