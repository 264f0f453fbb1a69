#include "VDSXMainApp/MainLog.h"
#include "VDSXMainApp/MainWindow.h"

#include "QtPingDisplay/PingDisplayDock.h"
#include "NimbaraConnector/DSXProxy.h"
#include "MapView/HandleTracks.h"
#include "MapView/MapView2D.h"
#include "MapView/QaSurveyManager.h"
#include "MapView/RaRevAzidManager.h"
#include "MapView/RaRevAzider.h"
#include "MapView/SettingsMapViewer.h"
#include "MapView/SettingsSurvey.h"
#include "MapView/RaRevAzider.h"
#include "MapView/SettingsMapViewer.h"
#include "VDSXMainApp/MessageHandler.h"
#include "VDSXMainApp/PropertiesApplication.h"
#include "VDSXMainApp/PropertiesSurvey.h"
#include "OrvidViewer/OrvidViewer.h"
#include "VDSXMainApp/RuntimeTailSink.h"
#include "VDSXMainApp/ReadArg.h"
#include "VDSXRuntime/RuntimeLink.h"
#include "VDSXRuntime/SendBacklog.h"
#include "VDSXMainApp/SettingsApplication.h"
#include "VDSXMainApp/StationGlobals.h"
#include "VDSXMainApp/StatusInformationWidget.h"

#include "NimbaraConnector/NimbaraConnector.h"
#include "Platform/ConfigFolder.h"
#include "Platform/RepeatLog.h"
#include "Platform/SafeSave.h"
#include "Platform/SettingsFile.h"
#include "Platform/SignalPipe.h"
#include "Platform/GuiIni.h"
#include "Platform/HelperPrograms.h"
#include "Platform/ThreadHandOver.h"
#include "Graphics/GfxSbHSVColorMap.h"
#include "QtAppFramework/GeneralStore.h"
#include "QtAppFramework/LoggingManager.h"
#include "QtAppFramework/SettingsLayout.h"
#include "QtAppFramework/SettingsLogging.h"
#include "QtAppFramework/SettingsManager.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtSnrImgDisplayManager.h"
#include "QtPingDisplay/QtWebSocketServer.h"
#include "VTUtils/WatchDogInterface.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <QWebSocket>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSplashScreen>
#include <QStatusBar>
#include <QTimer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <stdexcept>

log4cplus::Logger mainLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
}

void logInfo(const QString &strText) { LOG4CPLUS_INFO(mainLogger(), strText.toStdString()); }

void logInfo(const char *pszText) { LOG4CPLUS_INFO(mainLogger(), pszText); }

namespace {

bool hasOption(int nArgc, char **ppArgv, const char *pszOption)
{
    return ReadArg(nArgc, ppArgv, pszOption) == 2;
}

} // namespace

CMainWindow::CMainWindow(int nArgc, char **ppArgv, SMainWindowServices oServices)
    : QMainWindow(nullptr), m_oServices(std::move(oServices)),
      m_poRunTimeThread(std::make_unique<QThread>()),
      m_ptrBoxLog(std::make_unique<CRepeatLog>(64, m_oServices.nLogQuietMs))
{
    for (int i = 0; i < nArgc; ++i)
        m_lstArgs << QString::fromLocal8Bit(ppArgv[i]);
    // The notification-area clean-up of the processing computers has no counterpart here:
    // this desktop drops the icons of ended processes by itself.
    watchHeldLogCounts();
    m_poSplash = new QSplashScreen(QPixmap(QStringLiteral(":/images/VantrelOstrea.png")));
    m_poSplash->show();
    m_poSplash->raise();
    m_poSplash->showMessage(tr("Initializing..."), Qt::AlignLeft | Qt::AlignTop, Qt::white);

    // Told from the first save on: a failure while starting is as much the operator's concern.
    watchSaveFailures();
    m_strGuiIniPath = platform::getGuiIniPath();
    g_strGuiIniPath = m_strGuiIniPath.toStdString();
    m_bNoWeb = hasOption(nArgc, ppArgv, "-noweb");

    qDebug("Init database");
    logInfo(QStringLiteral("CMainWindow::CMainWindow starting..."));
    logInfo(QStringLiteral("Init database"));
    QString strDbWhy;
    if (!m_oServices.connectSettingsDatabase || !m_oServices.connectSettingsDatabase(&strDbWhy)) {
        // The first words stay as they always were; the accessor's reason follows them.
        QString strText = QStringLiteral("Failed to initialize settings database");
        if (!strDbWhy.isEmpty())
            strText += QStringLiteral(": ") + strDbWhy;
        QMessageBox oBox(QMessageBox::Information, QStringLiteral("Database Error"), strText,
                         QMessageBox::Ok, this);
        m_oServices.runDialog(oBox);
    }

    decideMode(nArgc, ppArgv);

    qDebug("constrInitMembers");
    constrInitMembers();
    if (hasOption(nArgc, ppArgv, "-logging"))
        qDebug("constrLogging");

    // The viewer object waits for the viewer's pipes as it is made: no longer than they take
    // to come, and no longer than its bound on a loaded machine.
    logInfo(QStringLiteral("sleep some on first to wait for Orvid init"));
    if (startCutShort("the viewer object")) {
        // Nothing of the close may make the viewer object now: its wait would hold the end.
        COrvidViewer::destroyInstance();
        return;
    }
    if (g_nLiteLevel == 0) {
        logInfo(QStringLiteral("Create COrvidViewer"));
        // The viewer object restarts its viewer itself when the operator agrees.
        COrvidViewer::instance(QStringLiteral("dsx5"));
        logInfo(QStringLiteral("COrvidViewer Created"));
    }

    if (startCutShort("the survey manager"))
        return;
    qDebug("constrSurveyManager");
    constrSurveyManager();
    if (startCutShort("the settings"))
        return;
    qDebug("constrSettings");
    m_strConfigDir = QDir(platform::getProgramDataDir()).absolutePath();
    constrSettings();
    constrInitApp(false);

    if (startCutShort("the window's panes"))
        return;
    qDebug("constrGui");
    m_poSplash->showMessage(tr("Constructing GUI..."), Qt::AlignLeft | Qt::AlignTop, Qt::white);
    constrGui();
    constrInitApp(false);

    if (startCutShort("the web parts"))
        return;
    qDebug("constrWebParts");
    constrWebParts();
    qDebug("constrOptionalSubsystems");
    qDebug("constrMakeConnections");
    constrMakeConnections();

    if (startCutShort("the helpers and the runtime link"))
        return;
    qDebug("initRunTime");
    m_poSplash->showMessage(tr("Initializing runtime..."), Qt::AlignLeft | Qt::AlignTop, Qt::black);
    initSubSystems(!hasOption(nArgc, ppArgv, "-norestart"));
    if (startCutShort("the runtime link"))
        return;
    m_poSplash->setPixmap(QPixmap(QStringLiteral(":/images/delmar-700x326.jpg")));
    const bool bFirstRun = initRunTime();
    if (startCutShort("the viewer's links and the first view"))
        return;

    const QString strTitle = m_nMode == 1
                                 ? QStringLiteral("DSX Remote Operator - Version %1 Build date %2")
                                 : QStringLiteral("DSX - Version %1 Build date %2");
    m_bPassive = hasOption(nArgc, ppArgv, "-passive");
    setWindowTitle(
        (m_bPassive ? QStringLiteral("DSX SLAVE-MODE - Version %1 Build date %2") : strTitle)
            .arg(QLatin1String(kStationVersion), QLatin1String(kStationBuildDate)));

    enableRTShip();

    COrvidViewer *poViewer = (m_poMapViewer && g_nLiteLevel == 0)
                                 ? COrvidViewer::instance(QStringLiteral("vorn"))
                                 : nullptr;
    if (poViewer) {
        connect(poViewer, &COrvidViewer::scaleUpdated, this, &CMainWindow::updateScaleSlot);
        connect(this, &CMainWindow::setScale, poViewer, &COrvidViewer::setScale);
        // The camera follows the vessel the runtime link has selected.
        poViewer->setCurrentVesselSource([poWindow = QPointer<CMainWindow>(this)] {
            const CRuntimeLink *poLink = poWindow ? poWindow->runtimeLink() : nullptr;
            return poLink ? poLink->currentVessel() : QStringLiteral("default");
        });
        connect(poViewer, &COrvidViewer::sigSetStatusText, this, &CMainWindow::setStatusText);
        connect(poViewer, &COrvidViewer::sigPlanToVessel, this, &CMainWindow::onSendPlan);
        connect(poViewer, &COrvidViewer::stopCalib, this, &CMainWindow::stopCalibSlot);
        if (m_poPlanningMenu)
            m_poPlanningMenu->setEnabled(true);
        connect(poViewer, &COrvidViewer::sigPlanToMain, this, &CMainWindow::onPlanMsg);
        connect(poViewer, &COrvidViewer::sigTogPing, this, [this] { onTogglePinging(true); });
        connect(poViewer, &COrvidViewer::sigTogLog, this, [this] {
            // The viewer names the sounder the window set up last; it waits as the button does.
            if (toggleHeld(1))
                return;
            awaitToggle(1);
            sendRequest(454, m_strLast451Name);
        });
        connect(poViewer, &COrvidViewer::sigNewLine, this, [this] { onLineIncrement(true); });
    }
    // The first view belongs to the full station; a lite station has no view to prepare and
    // only takes the splash screen away. The full station prepares it also while the viewer
    // object is not there, as nothing else would take the splash screen away.
    if (g_nLiteLevel == 0) {
        QTimer::singleShot(m_oServices.nFirstViewDelayMs, this,
                           [this, bFirstRun] { initView(bFirstRun); });
    } else {
        delete m_poSplash;
        m_poSplash = nullptr;
    }

    if (platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("FirstRun"), true)
            .toBool())
        writeGuiIniRuntime({{QStringLiteral("FirstRun"), false}});

    startWatchDog(nArgc, ppArgv);

    setWindowState(windowState() | Qt::WindowActive);
    installEventFilterOnActiveWindow();
    logInfo(QStringLiteral("Const done"));
}

// Asked to end while the window is built: the start stops before the next part, and the close
// takes apart what was built. Built under load, the rest would hold the request for a minute.
bool CMainWindow::startCutShort(const char *pszNext)
{
    if (!CSignalPipe::isRequested())
        return false;
    m_bStartCutShort = true;
    logInfo(QStringLiteral("Termination requested during start: %1 and what follows not built")
                .arg(QLatin1String(pszNext)));
    return true;
}

void CMainWindow::decideMode(int nArgc, char **ppArgv)
{
    const std::unique_ptr<const CSettingsFile> poStore = CSettingsFile::openNative(
        QStringLiteral("Vantrel Zevozezi AS"), QStringLiteral("V-DSX MainApp"));
    const CSettingsFile &oStore = *poStore;
    m_strRemoteIp
        = oStore.value(QStringLiteral("remote_ip"), QStringLiteral("127.0.0.1")).toString();
    if (m_strRemoteIp.size() < 2)
        m_strRemoteIp = QStringLiteral("127.0.0.1");

    auto askSwitch = [this](const QString &strText) {
        QMessageBox oBox(QMessageBox::Warning, QStringLiteral("Conflicting settings"), strText,
                         QMessageBox::Yes | QMessageBox::No);
        oBox.setDefaultButton(QMessageBox::Yes);
        return m_oServices.runDialog(oBox) == QMessageBox::Yes;
    };
    auto flipped = [] {
        return CNimbaraConnector::getJsonSetting(QStringLiteral("MQTT"),
                                                 QStringLiteral("FlipPublishSubscribe"))
            .toBool();
    };
    if (hasOption(nArgc, ppArgv, "-remote")) {
        m_nMode = 1;
        if (!flipped()
            && askSwitch(QStringLiteral("Remote Connector is not set to Remote Operation.\nChange "
                                        "settings to Remote Operation mode?")))
            setEdgeConnectorMode(1);
    }
    const bool bVesselRemote
        = oStore.value(QStringLiteral("Application/VesselRemote"), false).toBool();
    if (bVesselRemote) {
        if (m_nMode == 1) {
            QMessageBox oBox(QMessageBox::Warning, QStringLiteral("Conflicting settings"),
                             QStringLiteral("Both Vessel Remote mode and Remote Operator is "
                                            "enabled.\nDisable Vessel Remote when running DSX "
                                            "Remote Operator"),
                             QMessageBox::Ok);
            m_oServices.runDialog(oBox);
        }
        m_nMode = 2;
        if (flipped()
            && askSwitch(QStringLiteral(
                "Remote Connector is not set to Vessel Mode.\nChange settings to Vessel  mode?")))
            setEdgeConnectorMode(2);
    }
}

void CMainWindow::constrInitMembers()
{
    // The members start null, zero or false from their declarations; this builder only
    // names the exception.
    m_bLoadRealtimeGrid = true;
}

void CMainWindow::constrSurveyManager()
{
    logInfo(QStringLiteral("constrSurveyManager"));
    m_poSurveyManager = CQaSurveyManager::instance();
    if (!m_poSurveyManager)
        return;
    connect(m_poSurveyManager, &CQaSurveyManager::signalSurveyOpenCompleted, this,
            &CMainWindow::onSurveyOpenCompleted);
    connect(m_poSurveyManager, &CQaSurveyManager::signalCurrentSurveyChanged, this,
            &CMainWindow::followCurrentSurvey);
    m_poSurveyManager->setRealTimeMode(true);
}

void CMainWindow::constrSettings()
{
    logInfo(QStringLiteral("constrSettings"));
    m_poSettingsStore = new CGeneralStore();
    CSettingsManager *poManager = CSettingsManager::instance();
    if (!poManager)
        return;
    poManager->addGroup(
        new CSettingsApplication(CSettingsGroup::Application, tr("Application"), this));
    poManager->addGroup(new CSettingsSurvey(CSettingsGroup::Survey, tr("Survey")));
    poManager->addGroup(new CSettingsLayout(CSettingsGroup::Layout, tr("Layout"), this));
    poManager->addGroup(new CSettingsLogging(CSettingsGroup::Logging, tr("Logging"), this));
    poManager->addGroup(new CSettingsMapViewer(CSettingsGroup::MapViewer, tr("MapViewer"), this));
    // Before the first load: a stored value beyond what its page offers never reaches the
    // viewer or the planning (a depth tail of billions of points, say).
    CPropertiesApplication::limitStoredValues();
    CPropertiesSurvey::limitStoredValues();
}

void CMainWindow::constrInitApp(bool bSkipLoad)
{
    logInfo(QStringLiteral("CMainWindow::constrInitApp"));
    CSettingsManager *poManager = CSettingsManager::instance();
    if (!poManager)
        return;
    if (!bSkipLoad)
        poManager->load(m_poSettingsStore);
    poManager->applyAll(true);
}

void CMainWindow::constrMakeConnections()
{
    logInfo(QStringLiteral("constrMakeConnections"));
    CSettingsManager *poManager = CSettingsManager::instance();
    auto *poSurvey
        = poManager ? qobject_cast<CSettingsSurvey *>(poManager->getGroup(CSettingsGroup::Survey))
                    : nullptr;
    if (poSurvey && m_poMapViewer)
        connect(poSurvey, &CSettingsSurvey::gridChanged, m_poMapViewer, &CRaRevAzider::gridChanged);
}

void CMainWindow::constrWebParts()
{
    m_poWebSocketServer = new CQtWebSocketServer(6699, this);
    CQtPingDisplayManager *poPing = CQtPingDisplayManager::instance();
    if (CQtPingDisplayInterface *poInterface = poPing ? poPing->getInterface() : nullptr) {
        connect(poInterface, &CQtPingDisplayInterface::sendToPingDispWebSockets,
                m_poWebSocketServer, &CQtWebSocketServer::dataToWebSockets);
        // The pages take the station's word on its data from now on (showNoDataInDocks).
        poInterface->setNoDataSince(QString());
    }
}

void CMainWindow::startWatchDog(int nArgc, char **ppArgv)
{
    delete m_poWatchDog;
    m_poWatchDog = new CWatchDogInterface(this);
    m_poWatchDog->init(QStringLiteral("DSXMainApp"));
    m_poWatchDog->setMulticastAddress(QStringLiteral("234.234.1.1"));
    m_poWatchDog->setPort(m_oServices.nWatchdogPort);
    // The watchdog restarts the station from this line; a program started by a relative
    // path must still be found from the watchdog's own folder.
    QString strCommand = joinCommandLine(nArgc, ppArgv);
    if (nArgc > 0 && QDir::isRelativePath(QString::fromLocal8Bit(ppArgv[0])))
        strCommand = QCoreApplication::applicationDirPath() + QLatin1Char('/')
                     + QFileInfo(QString::fromLocal8Bit(ppArgv[0])).fileName()
                     + strCommand.mid(int(qstrlen(ppArgv[0])));
    m_poWatchDog->setCommandLine(strCommand);
    m_poWatchDog->m_nJoinFlag = 1;
    QTimer::singleShot(m_oServices.nWatchdogJoinDelayMs, m_poWatchDog,
                       &CWatchDogInterface::wd_join);
}

void CMainWindow::installEventFilterOnActiveWindow()
{
    if (QWidget *poActive = QApplication::activeWindow())
        poActive->installEventFilter(this);
    else
        qDebug("Failed to get active window. Starting timer for retry...");
    QTimer::singleShot(m_oServices.nEventFilterRetryMs, this, [this] {
        if (QWidget *poActive = QApplication::activeWindow())
            poActive->installEventFilter(this);
    });
}

void CMainWindow::enableRTShip() { logInfo(QStringLiteral("enableRTShip")); }

void CMainWindow::stopRuntimeThread()
{
    CRuntimeTailSink::instance().detach();
    if (!m_poRunTimeThread || m_poRunTimeThread->isFinished())
        return;
    // The close sequence's last requests are still queued for the link; the thread ends
    // after them, never before.
    QThread *poThread = m_poRunTimeThread.get();
    if (m_poRuntime && m_poRuntime->thread() == poThread)
        platform::postTo(m_poRuntime, [poThread] { poThread->quit(); });
    else
        poThread->quit();
    if (m_poRunTimeThread->wait(ulong(qMax(0, m_oServices.nRuntimeStopWaitMs))))
        return;
    LOG4CPLUS_ERROR(mainLogger(), "Runtime thread did not end within "
                                      << m_oServices.nRuntimeStopWaitMs << " ms");
    // Destroying a running thread would end the process on the spot; the thread object goes
    // once the thread has ended by itself, or with the process.
    QThread *poLeft = m_poRunTimeThread.release();
    connect(poLeft, &QThread::finished, poLeft, &QObject::deleteLater);
}

CMainWindow::~CMainWindow()
{
    // Nothing the window queued for itself runs on it from here on: a box that waits, a call
    // posted to it.
    m_bClosing = true;
    stopBoxQueue();
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    // Messages from here on must not reach a pane that is going away.
    CMainWindow *poSelf = this;
    g_poMainWindow.compare_exchange_strong(poSelf, nullptr);
    CSafeSave::setFailureHandler(nullptr);
    m_poDebugPane = nullptr;
    setDebugPaneTarget(nullptr);
    // Children that report to the window (the calibration socket's disconnect, the edge
    // connector's end) must not call it once it is only a widget being taken apart.
    m_bClosing = true;
    if (m_poCalibSocket) {
        m_poCalibSocket->disconnect(this);
        delete m_poCalibSocket.data();
    }
    // The incoming socket is not ours: its watch, which logs through the window, goes now.
    if (m_poIncomingSocket) {
        m_poIncomingSocket->disconnect(this);
        qDeleteAll(m_poIncomingSocket->findChildren<CSendBacklog *>());
    }
    if (m_poEdgeProcess) {
        m_poEdgeProcess->disconnect(this);
        delete m_poEdgeProcess;
        m_poEdgeProcess = nullptr;
    }
    try {
        stopRuntimeThread();
        logInfo(QStringLiteral("Stopping DSXMain"));
        if (CQaSurveyManager *poSurveys = CQaSurveyManager::instance())
            poSurveys->closeAllSurveys();
        if (g_nLiteLevel != 2)
            for (CGfxDockWidget *poDock : qAsConst(m_lstDisplayDocks))
                poDock->stopRefreshTimer();
        // The ping displays log through the logging manager's logger until their input
        // thread has ended, so they go before it.
        CQtPingDisplayManager::deleteInstance();
        CQtSnrImgDisplayManager::deleteInstance();
        CQaSurveyManager::destroyInstance();
        m_poSurveyManager = nullptr;
        delete m_poSettingsStore;
        m_poSettingsStore = nullptr;
        CSettingsManager::releaseInstance();
        CLoggingManager::releaseInstance();
        stopRuntimeThread();
        CHandleTracks::destroyInstance();
        // The map view's viewer window waits for the viewer's goodbye and pumps events
        // meanwhile: it does so here, while this is still a whole window, not among the
        // children the widget base takes apart once this destructor has returned.
        delete m_poMapViewer;
        m_poMapViewer = nullptr;
        if (g_nLiteLevel == 0)
            COrvidViewer::destroyInstance();
        logInfo(QStringLiteral("DSXMain stopped"));
        delete m_poWatchDog;
        m_poWatchDog = nullptr;
    } catch (const std::exception &oError) {
        qDebug("%s", oError.what());
    }
    // The widget base deletes the children next, and some report as they go (the map view
    // ends the viewer, the central pane relays it): none may reach a window that is no
    // longer one.
    for (QObject *poChild : findChildren<QObject *>())
        poChild->disconnect(this);
    // Nor may a call queued for the window before: it would run on what is left of it.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}
