// Bringing the runtime link up on its own thread and wiring it to the window and the docks.

#include "QtPingDisplay/PingDisplayDock.h"
#include "VDSXMainApp/MainWindow.h"
#include "VDSXMainApp/RuntimeTailSink.h"
#include "OrvidViewer/CalLinesDlg.h"
#include "OrvidViewer/OrvidViewer.h"
#include "VDSXMainApp/StationGlobals.h"
#include "VDSXMainApp/StatusInformationWidget.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/SafeSave.h"
#include "QtAppFramework/AppDockWidget.h"
#include "Graphics/GfxSbHSVColorMap.h"
#include "MapView/MapView2D.h"
#include "MapView/RaRevAzidManager.h"
#include "QtPingDisplay/QtCmndConfigure.h"
#include "QtPingDisplay/QtPingDisplayFsm.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtWaterColumnDisplay.h"
#include "QtPingDisplay/QtWaterColumnAltDisplay.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtScopeDisplay.h"
#include "QtPingDisplay/QtSonarDisplay.h"
#include "QtPingDisplay/QtStaveDisplay.h"
#include "RealTimeDisplay/RtdPipeTracker.h"
#include "VDSXRuntime/MsgWidget.h"
#include "VDSXRuntime/PuMsgModel.h"
#include "VDSXRuntime/RuntimeLink.h"
#include "VTUtils/GetToken.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QSettings>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

log4cplus::Logger runtimeStartLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
}

// The signal id of installation datagrams in the ping-display input.
constexpr int kInstallationSignalId = 52020;

// The step texts are progress marks: the last one in the log tells how far a start came that hangs
// or dies.
void logStep(const char *pszStep) { LOG4CPLUS_INFO(runtimeStartLogger(), pszStep); }

// A dock that was not built counts as hidden. Qt also says not visible for a dock whose window is
// not shown yet, so the flag depends on when it is asked for.
QString visibleFlag(const QWidget *poDock)
{
    return poDock && poDock->isVisible() ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// Runs once the window exists: it builds the docks, settles vessel and mode, then makes the link,
// wires it and starts its thread. The order matters, as each part uses what the earlier ones left
// in the members. The result is the FirstRun flag as read at the start; a gui.ini without the key
// counts as a first run.
bool CMainWindow::initRunTime()
{
    logStep("initRunTime");
    setWindowState(windowState() | Qt::WindowActive);
    const std::unique_ptr<const QSettings> poIni = platform::openGuiIni();
    const bool bFirstRun = poIni->value(QStringLiteral("RUNTIME/FirstRun"), true).toBool();
    QString strPingFile
        = poIni->value(QStringLiteral("RUNTIME/PingDispFile"), QStringLiteral("default_ping.ini"))
              .toString();
    // The empty name needs its own test: the path would then be the configuration folder itself,
    // which exists, and the empty name would pass.
    if (strPingFile.isEmpty()
        || !QFileInfo::exists(m_strConfigDir + QLatin1Char('/') + strPingFile))
        strPingFile = QStringLiteral("default_ping.ini");
    CGfxDockWidget::setDisplaySettingsFileName(strPingFile);
    // A status field stays hidden unless its own key, such as RUNTIME/StatusField_3, is true.
    for (int n = 1; n <= 5; ++n)
        m_poStatusInfo->setStatusItemVisible(
            n, poIni->value(QStringLiteral("RUNTIME/StatusField_%1").arg(n), false).toBool());

    logStep("initRunTime1");
    m_poMsgDock = new CMsgWidget(QStringLiteral("Messages"), nullptr, {}, Qt::AllDockWidgetAreas);
    // QMainWindow::saveState() and restoreState() know a dock by its object name, so a changed
    // name loses the dock's place in a stored layout.
    m_poMsgDock->setObjectName(QStringLiteral("Messages"));
    addDockWidget(Qt::BottomDockWidgetArea, m_poMsgDock);
    // The Lines dock is built at lite level 0 only, so other code has to test m_poLinesDock before
    // use.
    if (g_nLiteLevel == 0) {
        m_poLinesDock = new CAppDockWidget(tr("Lines"), this);
        m_poLinesDock->setObjectName(QStringLiteral("Lines"));
        m_poLinesDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea
                                       | Qt::BottomDockWidgetArea);
        // Made without a parent, so that the dock takes it in as a widget, not a window.
        auto *poLines = new CCalLinesDlg();
        m_poLinesDock->setWidget(poLines);
        addDockWidget(Qt::RightDockWidgetArea, m_poLinesDock);
        // Without a viewer of this name the dialog still sits in its dock, just not tied to a
        // viewer.
        if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
            poViewer->setCalLinesDlg(poLines);
        m_poLinesDock->hide();
    }
    constrDockWIndowsPing();
    logStep("initRunTime2");
    g_oGetToken.setToken(
        "DISK_SWAP_MANAGEMENT",
        poIni->value(QStringLiteral("RUNTIME/MultiDiskSupport"), false).toBool() ? 1 : 0);
    // Has to come before the mode is used below: settleRemoteVessel() sets m_nMode to 0 when the
    // edge connector's settings cannot be read. A start in mode 1 then skips the real-time
    // displays and asks for a link of mode 0. It also chooses m_strVessel, which the link is given
    // near the end.
    settleRemoteVessel();
    if (m_nMode == 1)
        startRealTimeDispays(QStringLiteral("Ostrea_666"));
    // Every stored installation datagram makes the window reconfigure its ping displays.
    m_poConfigureCommand = new CQtCmndConfigure;
    // The window owns the command from here on, while the ping interface is handed only the
    // pointer.
    m_poConfigureCommand->setParent(this);
    connect(m_poConfigureCommand, &CQtCmndConfigure::sendConfigurePingDisp, this,
            &CMainWindow::pingDisplayConfigure);
    logStep("initRunTime3");
    CQtPingDisplayInterface *poPing = CQtPingDisplayManager::instance()->getInterface();
    poPing->registerCommand(m_poConfigureCommand, kInstallationSignalId);
    m_poCrossTrackColorMap = std::make_unique<CGfxSbHSVColorMap>();
    m_poCrossTrackColorMap->setHueRange(0.0f, 240.0f);
    m_poCrossTrackColorMap->setDirection(1);
    m_poCrossTrackColorMap->setBelowRangeMode(CGfxSbColorMap::kClamp);
    m_poCrossTrackColorMap->setAboveRangeMode(CGfxSbColorMap::kClamp);
    // The interface gets a bare pointer and m_poCrossTrackColorMap keeps the ownership, so the map
    // must not be reset while the ping displays may still draw with it.
    poPing->crossTrackColorMap() = m_poCrossTrackColorMap.get();
    logStep("initRunTime3.1");

    // Both an unset service and one that returns null leave the window without a link. The start
    // still goes on to its end, so each later use of m_poRuntime has to test it.
    m_poRuntime = m_oServices.makeRuntimeLink ? m_oServices.makeRuntimeLink(m_nMode) : nullptr;
    logStep("initRunTime3.2");
    if (m_poRuntime) {
        connect(m_poMsgDock, &CMsgWidget::messsagesDismissed, this, &CMainWindow::onResetTriangle);
        logStep("initRunTime3.3");
        if (CPuMsgModel *poModel = m_poRuntime->msgModel()) {
            // The two lock calls belong together: a return added between them would leave the
            // model locked.
            poModel->lock(true);
            m_poMsgDock->setModel(poModel);
            poModel->lock(false);
        }
        logStep("initRunTime3.4");
        m_poMsgDock->hide();
        // Qt refuses to move an object that has a parent, so the service must hand over a link
        // without one.
        m_poRuntime->moveToThread(m_poRunTimeThread.get());
        // The link ends with its thread: Qt still carries out a deleteLater() asked for by
        // finished(). Nothing may use the link after that.
        connect(m_poRunTimeThread.get(), &QThread::finished, m_poRuntime, &QObject::deleteLater);
        connectRuntimeLink();
        if (CQtPingDisplayFsm *poFsm = poPing->fsm()) {
            // The sink is given its link first, so that it is ready when poFsm gets hold of it.
            CRuntimeTailSink::instance().attach(m_poRuntime);
            poFsm->setTailSink(&CRuntimeTailSink::instance());
        }
        m_poRunTimeThread->setObjectName(QStringLiteral("RunTime"));
        // Started only after the wiring above, since a signal that the link sends before its
        // connection is made is lost.
        m_poRunTimeThread->start(QThread::InheritPriority);
        logStep("initRunTime4");
        logStep("initRunTime5");
        loadPlugins();
    }

    logStep("initRunTime6");
    // Comes after the link is made, because startWithoutDatabase() hands it the sounder and the
    // state of the docks.
    if (poIni->value(QStringLiteral("RUNTIME/NoDB"), false).toBool())
        startWithoutDatabase();

    QStringList lstNames;
    const QList<QNetworkInterface> lstInterfaces = QNetworkInterface::allInterfaces();
    qDebug() << "Network interfaces =" << lstInterfaces.size();
    for (const QNetworkInterface &oInterface : lstInterfaces) {
        qDebug() << oInterface.humanReadableName();
        lstNames << oInterface.humanReadableName();
    }
    // The list is written anew at each start; interfaces named lo and eth0 give "lo,eth0".
    platform::setGuiIniValue(QStringLiteral("RUNTIME"),
                             QStringLiteral("POSSIBLE_NETWORK_INTERFACES"),
                             lstNames.join(QLatin1Char(',')));
    logStep("initRunTime7");

    // A direct call, unlike the signals: it runs in the window's thread while the link's own
    // thread is already started.
    if (m_poRuntime)
        m_poRuntime->setCurrentVessel(m_strVessel);
    // A file that is already there is left alone, so the operator's templates survive; only a
    // missing one is filled from the copy built into the program.
    const QString strTemplates
        = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("usertemplates.json"));
    // Made writable by its owner, as every save makes a new file; a copy that fails is told
    // once.
    if (!QFileInfo::exists(strTemplates))
        CSafeSave::copyFile(QStringLiteral(":/usertemplates.json"), strTemplates, -1);
    logStep("initRunTimeDONE");
    return bFirstRun;
}

// Every row is an automatic connection: the link lives in the runtime thread, so each is
// delivered queued into the receiver's thread. A dock or action that was not built skips
// its rows.
void CMainWindow::connectRuntimeLink()
{
    // Not tested for null: initRunTime() comes here only when a link was made.
    CRuntimeLink *poLink = m_poRuntime;
    connect(poLink, &CRuntimeLink::relayToMapView, this, &CMainWindow::onHandleMxMsg);
    connect(poLink, &CRuntimeLink::sigUpdateTiqon, this, &CMainWindow::onUpdateTiqon);
    if (CQtWaterColumnDisplay *poDock = m_poWcolDock) {
        // With poLink as the context the lambda runs in the link's thread, and the connection goes
        // when the link does. Without it the call would run in the window's thread.
        connect(poDock, &QDockWidget::visibilityChanged, poLink,
                [poLink](bool bVisible) { poLink->wcolVisible(bVisible ? 1 : 0); });
        connect(poDock, &CQtWaterColumnDisplay::wcdClosed, poLink, &CRuntimeLink::wcolVisible);
        connect(poLink, &CRuntimeLink::configureWCDisp, poDock,
                &CQtWaterColumnDisplay::onSetIsLogging);
        connect(poDock, &CQtWaterColumnDisplay::depthPicked, poLink,
                &CRuntimeLink::onWcolDepthPicked);
        connect(poDock, &CQtWaterColumnDisplay::beamPicked, poLink,
                &CRuntimeLink::onWcolBeamPicked);
    }
    if (CQtWaterColumnAltDisplay *poDock = m_poWcolAltDock) {
        // Both water-column docks report to the same slot, and the 1 or 0 does not say which of
        // them changed.
        connect(poDock, &QDockWidget::visibilityChanged, poLink,
                [poLink](bool bVisible) { poLink->wcolVisible(bVisible ? 1 : 0); });
        connect(poDock, &CQtWaterColumnAltDisplay::wcdClosed, poLink, &CRuntimeLink::wcolVisible);
        connect(poDock, &CQtWaterColumnAltDisplay::signalUserSetCoverage, poLink,
                &CRuntimeLink::userSetCoverage);
        connect(poDock, &CQtWaterColumnAltDisplay::requestDefaultCoverage, poLink,
                &CRuntimeLink::requestDefaultCoverage);
        // Coverage travels both ways: the dock sends what the user set or asks for the default,
        // and the link sends back the port and starboard values.
        connect(poLink, &CRuntimeLink::signalSetPortCoverage, poDock,
                &CQtWaterColumnAltDisplay::setPortCoverage);
        connect(poLink, &CRuntimeLink::signalSetStarbCoverage, poDock,
                &CQtWaterColumnAltDisplay::setStarbCoverage);
    }
    if (m_poStaveDock) {
        connect(m_poStaveDock, &QDockWidget::visibilityChanged, poLink,
                &CRuntimeLink::staveVisible);
        connect(m_poStaveDock, &CQtStaveDisplay::toggleStaveLogging, poLink,
                &CRuntimeLink::onStaveLogging);
    }
    if (m_poScopeDock)
        connect(m_poScopeDock, &QDockWidget::visibilityChanged, poLink,
                &CRuntimeLink::scopeVisible);
    // The action is found by this exact text. If its key in the map changes, value() gives null
    // and the connection is left out without a word.
    if (QAction *poDrop = m_mapActions.value(QStringLiteral("Drop Current Sounder")))
        connect(poDrop, &QAction::triggered, poLink, &CRuntimeLink::onDropSounder);
    if (m_poSonarDock)
        connect(poLink, &CRuntimeLink::configureSonarDisp, m_poSonarDock,
                &CQtSonarDisplay::onConfigureSIP);
    // The shutdown is queued, so emitting stopMxRT returns before the link is down. The runtime
    // thread's event loop must still run then, or the slot is never reached.
    connect(this, &CMainWindow::stopMxRT, poLink, &CRuntimeLink::shutdown);
    // The window as the context brings the call into the window's thread. The view is looked up at
    // each signal, as there may be none at that moment.
    connect(poLink, &CRuntimeLink::sigToggleFollowShip, this, [] {
        if (CMapView2D *poView = CRaRevAzidManager::instance()->getMapView())
            poView->toggleFollowShip(true);
    });
}

// A start without the settings database takes the sounder type and serial from gui.ini and
// tells the processing unit which water-column docks want data.
void CMainWindow::startWithoutDatabase()
{
    pingDisplaySetup(m_bRuntimeUp, true);
    sideScanDisplaySetup(m_bRuntimeUp, false);
    CQtPingDisplayManager::instance()->getInterface()->updateSonarConfig();
    const std::unique_ptr<const QSettings> poIni = platform::openGuiIni();
    const int nType = poIni->value(QStringLiteral("RUNTIME/NoDBType"), 7100).toInt();
    const int nSerial = poIni->value(QStringLiteral("RUNTIME/NoDBSerial"), 888).toInt();
    // The two globals are set also when there is no link; only the messages to the link are
    // skipped then.
    g_nActiveSounderModel = nType;
    g_nActiveSounderSerial = nSerial;
    if (!m_poRuntime)
        return;
    // The sounder's name is type and serial joined by an underscore: with neither key in gui.ini
    // it is "7100_888".
    m_poRuntime->setActiveSounder(QStringLiteral("%1_%2").arg(nType).arg(nSerial));
    m_poRuntime->sendRequestToMxexec(465, visibleFlag(m_poWcolDock), false);
    m_poRuntime->sendRequestToMxexec(465, visibleFlag(m_poWcolAltDock), false);
}
