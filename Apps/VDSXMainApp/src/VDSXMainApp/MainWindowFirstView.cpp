// The first view, run a few seconds after construction, and the small window helpers around
// it: grids named on the command line, the cursor-change filter, the remote connector service
// watch and the wait for a remote vessel's survey grid.

#include "VDSXMainApp/MainLog.h"
#include "VDSXMainApp/MainWindow.h"

#include "NimbaraConnector/DSXProxy.h"
#include "VDSXRuntime/DiskDlg.h"
#include "MapView/HandleTracks.h"
#include "MapView/MapView2D.h"
#include "MapView/QaSurveyManager.h"
#include "MapView/RaRevAzidManager.h"
#include "MapView/RaRevAzider.h"
#include "MapView/SettingsMapViewer.h"
#include "MapView/SettingsSurvey.h"
#include "MapView/MapView2D.h"
#include "MapView/RaRevAzidManager.h"
#include "OrvidViewer/OrvidViewer.h"
#include "VDSXMainApp/StationGlobals.h"
#include "VDSXMainApp/WaitingBoxes.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "VDSXRuntime/RuntimeLink.h"
#include "VTUtils/SettingsDbSource.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QSplashScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

log4cplus::Logger viewLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
}

const char *const kRemoteService = "VTTessaryConnector";

// A name received from elsewhere that becomes one folder level: nothing that climbs out of
// the folder or names two levels.
bool isPlainName(const QString &strName)
{
    return !strName.isEmpty() && strName != QLatin1String(".") && strName != QLatin1String("..")
           && !strName.contains(QLatin1Char('/')) && !strName.contains(QLatin1Char('\\'));
}

// The settings-token database: opened on the default connection, which stays open. False when
// it cannot be opened. A file at its name that is no database of the folder's (a FIFO, a
// device, a link out of the folder) is left closed, as the station's other connections leave
// it: the view is then not prepared, as for any database that cannot be opened.
bool openTokenDatabase()
{
    const QString strFile = CSettingsDbSource::databaseFile();
    if (CSettingsDbSource::isDatabaseFileRefused(strFile))
        return false;
    QSqlDatabase oDb
        = QSqlDatabase::contains()
              ? QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false)
              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    if (oDb.isOpen())
        oDb.close();
    // writer-checked: isDatabaseFileRefused accepted the file above
    oDb.setDatabaseName(strFile);
    oDb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    if (!oDb.open())
        return false;
    QSqlQuery oQuery(oDb);
    if (oQuery.exec(QStringLiteral("BEGIN EXCLUSIVE")))
        oQuery.exec(QStringLiteral("COMMIT"));
    else
        LOG4CPLUS_WARN(viewLogger(), "Database is locked");
    return true;
}

} // namespace

QString CMainWindow::defaultLayoutName(const QSize &oScreen)
{
    QString strName = QStringLiteral("default.dsx5");
    if (oScreen.width() > 1920 || oScreen.height() > 1200)
        strName = QStringLiteral("defaulthires.dsx5");
    // Made last: a screen too narrow or too low for the normal layout takes the small one.
    if (oScreen.width() < 1270 || oScreen.height() < 1000)
        strName = QStringLiteral("defaultlores.dsx5");
    return strName;
}

void CMainWindow::initView(bool bFirstRun)
{
    logInfo("CMainWindow::initView");
    if (!openTokenDatabase()) {
        // Without the settings the view cannot be prepared; the splash must still go.
        delete m_poSplash;
        m_poSplash = nullptr;
        return;
    }
    COrvidViewer *poViewer
        = g_nLiteLevel == 0 ? COrvidViewer::instance(QStringLiteral("vorn")) : nullptr;
    if (poViewer)
        poViewer->initViewer(0);
    constrInitApp(true);
    if (m_bPassive && poViewer)
        poViewer->setModeLabel(true, 0);

    const QString strName
        = platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("LayoutFile"),
                                   defaultLayoutName(m_oServices.screenSize(this)))
              .toString();
    m_strLayoutFile = configLayoutPath(strName);
    const QString strLayout = QFileInfo::exists(m_strLayoutFile)
                                  ? m_strLayoutFile
                                  : QStringLiteral("rarevazid.default.layout.dsx5");
    // A start without any layout yet (the first one) keeps the built layout; that is no
    // failure to put before the operator.
    const QString strError = QFileInfo::exists(strLayout)
                                 ? layoutLoad(strLayout)
                                 : QStringLiteral("No layout file %1").arg(strLayout);
    if (!strError.isNull())
        logMsg(strError, 4);
    m_nPaletteMode = 0;
    loadCustomStyle();
    sendRequest(450, QString());

    if (m_nMode == 1 || m_nMode == 2) {
        if (!m_poRemoteCheckTimer) {
            m_poRemoteCheckTimer = new QTimer(this);
            connect(m_poRemoteCheckTimer, &QTimer::timeout, this,
                    [this] { checkRemoteService(false); });
        }
        m_poRemoteCheckTimer->start(m_oServices.nRemoteServiceCheckMs);
        checkRemoteService(true);
    }
    if (m_nMode == 1 && m_poVesselCombo && m_poVesselCombo->count() == 1)
        if (CMapView2D *poView = CRaRevAzidManager::instance()->getMapView())
            poView->toggleFollowShip(true);
    raiseWindowBelowBoxes(this);
    activateUnlessBoxWaits(this);
    startLoggers();
    if (m_nMode == 1 && m_poProxy)
        m_poProxy->sendActiveVessels();
    logInfo("CMainWindow::initView done");
    delete m_poSplash;
    m_poSplash = nullptr;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    activateUnlessBoxWaits(this);
    if (bFirstRun && (m_nMode == 0 || m_nMode == 2)) {
        CDiskDlg oDialog(nullptr);
        // The box hands the keyboard back to the window as it goes, before the pause: keys
        // pressed meanwhile wait for the window instead of being lost.
        m_oServices.runDialog(oDialog);
        if (m_oServices.nDiskDialogPauseMs > 0)
            QThread::msleep(ulong(m_oServices.nDiskDialogPauseMs));
    }
}

void CMainWindow::checkRemoteService(bool bFirst)
{
    // The service manager may take seconds to answer, or hang: the window asks and goes on,
    // and a check that comes while the last one is open is left out.
    if (m_bServiceQueryOpen)
        return;
    m_bServiceQueryOpen = true;
    m_oServices.askServiceRunning(QString::fromLatin1(kRemoteService),
                                  m_oServices.nServiceQueryTimeoutMs, this,
                                  [this, bFirst](bool bRunning) {
                                      m_bServiceQueryOpen = false;
                                      if (!m_bClosing)
                                          showRemoteService(bRunning, bFirst);
                                  });
}

void CMainWindow::showRemoteService(bool bRunning, bool bFirst)
{
    if (bRunning) {
        if (bFirst)
            statusBar()->showMessage(QStringLiteral("VT Remote Connector is running"), 3000);
        m_bRemoteServiceRunning = true;
        return;
    }
    if (bFirst) {
        warningBox(QStringLiteral("Service not running"),
                   QStringLiteral("The VT Remote Connector service is not running.\nPlease "
                                  "check services and restart"));
    }
    // What the client saw of the service says more than the service manager: absent, refusing
    // or hung read differently.
    const QString strProblem = m_poProxy ? m_poProxy->deliveryProblem() : QString();
    if (!strProblem.isEmpty())
        statusBar()->showMessage(strProblem);
    else
        statusBar()->showMessage(
            bFirst ? QStringLiteral("VT Remote Connector service is not running")
                   : QStringLiteral("VT Remote Connector Service is not running"));
    showRemoteFault();
    m_bRemoteServiceRunning = false;
}

void CMainWindow::show()
{
    for (int i = 1; i < m_lstArgs.size(); ++i) {
        const QString &strArg = m_lstArgs.at(i);
        if (!strArg.startsWith(QLatin1Char('-')) && QFileInfo(strArg).isFile()
            && m_poSurveyManager) {
            m_poSurveyManager->surveyLoadGrid(strArg, false);
            updateSurveyCloseMenu();
        }
    }
    QMainWindow::show();
}

bool CMainWindow::eventFilter(QObject *poWatched, QEvent *poEvent)
{
    if (poEvent->type() == QEvent::CursorChange) {
        activateUnlessBoxWaits(this);
        return false;
    }
    return QMainWindow::eventFilter(poWatched, poEvent);
}

void CMainWindow::checkRemoteSurveyGrid(QString strVessel, QTimer *poTimer)
{
    if (!m_poProxy || !m_poRuntime)
        return;
    const QString strFolder = m_poRuntime->vesselFolder(strVessel);
    if (strFolder.isEmpty())
        return;
    const QString strSurvey = QFileInfo(strFolder).fileName();
    const QString strVesselPath = m_poProxy->getVesselPathName(strSurvey);
    if (strVesselPath.isEmpty())
        return;
    // Both names come from the vessel; each must stay one level below the grids folder.
    if (!isPlainName(strVesselPath) || !isPlainName(strSurvey)) {
        LOG4CPLUS_WARN(viewLogger(), "Remote survey grid: names not usable as folders: "
                                         << strVesselPath.toStdString() << ", "
                                         << strSurvey.toStdString());
        return;
    }
    const QString strInfo = QDir(platform::getDataRootDir())
                                .filePath(QStringLiteral("grids/%1/%2/Terrain/surveyinfo.json")
                                              .arg(strVesselPath, strSurvey));
    if (!QFileInfo::exists(strInfo))
        return;
    if (poTimer)
        poTimer->stop();
    QTimer::singleShot(m_oServices.nRemoteGridLoadDelayMs, Qt::CoarseTimer, this,
                       [this, strVesselPath] { onLoadRealtimeSurveyGrid(strVesselPath); });
}
