// Survey grids (terrain models): opening one the operator chose or the vessel's real-time
// grid, following the survey manager when a grid has opened or closed, closing one from the
// menu, the offline grid converter, removing a survey's processing files and the two tools
// that work on survey data.

#include "VDSXMainApp/BlockOutlines.h"

#include "Platform/SafeSave.h"
#include "Platform/SettingsFile.h"
#include "VDSXMainApp/DecodeInterface.h"
#include "VDSXMainApp/MainWindow.h"
#include "VDSXMainApp/PropertiesSurvey.h"
#include "VDSXMainApp/StationGlobals.h"

#include "MapView/HandleTracks.h"
#include "MapView/MapView2D.h"
#include "MapView/QaSurveyManager.h"
#include "MapView/RaRevAzidManager.h"
#include "MapView/RaRevAzider.h"
#include "NimbaraConnector/DSXProxy.h"
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidViewer.h"
#include "OrvidViewer/UserObjs.h"
#include "Projection/Projection.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "VDSXRuntime/RuntimeLink.h"
#include "VTUtils/SurveyData.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>

#include <exception>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

// Loads, closes and prepares survey grids, from the operator's menu or for the vessel being
// logged. Both ways of loading end in the survey manager's surveyLoadGrid(), and the projection
// goes to the link, displays and plugins only after that load; the menu path first refuses a grid
// whose projection differs from the one in force. Opening and closing both emit surveyOpened. For
// real-time grids, m_lstRealtimeGrids and the two survey-changed flags decide whether a repeated
// request loads again. The remaining actions start helper programs or remove a survey's processing
// folder.
log4cplus::Logger gridLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
}

constexpr int kStatusMessageMs = 5000;
constexpr int kMaxSurveySizeKm = 2000;

// A name that stays one folder level where it is put.
bool isPlainFolderName(const QString &strName)
{
    // Rules out whatever could lead to another level: an empty name, the two dot names, both kinds
    // of slash and a null character. "S1" passes, "a/S1" and ".." do not.
    return !strName.isEmpty() && strName != QLatin1String(".") && strName != QLatin1String("..")
           && !strName.contains(QLatin1Char('/')) && !strName.contains(QLatin1Char('\\'))
           && !strName.contains(QChar(0));
}

// The folder's own name as given: "." and ".." stay what they are.
QString lastFolderName(QString strFolder)
{
    // Trailing slashes go first, so "/data/S1//" gives "S1". "/data/.." gives "..", which
    // isPlainFolderName() then refuses; cleaning the path would have hidden it. A name without a
    // slash comes back whole, as lastIndexOf() gives -1.
    while (strFolder.endsWith(QLatin1Char('/')))
        strFolder.chop(1);
    return strFolder.mid(strFolder.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// Asks for a grid folder and remembers the answer in the GUI settings for the next time. An empty
// result means the operator cancelled, and the remembered folder then stays.
QString CMainWindow::chooseGridFolder()
{
    CSettingsFile oIni(m_strGuiIniPath);
    const QString strLast = oIni.value(QStringLiteral("GENERAL_DEFS/Gridpath")).toString();
    QString strStart;
    // The dialog opens in the parent of the last grid, where its neighbours are: "/data/S1" starts
    // it in "/data". If that folder has gone, the start folder is left empty.
    if (!strLast.isEmpty() && QFileInfo(strLast).isDir())
        strStart = QFileInfo(QDir::cleanPath(strLast)).path();
    const QString strGrid = m_oServices.askFolder(this, tr("Select grid folder"), strStart);
    if (strGrid.isEmpty())
        return QString();
    oIni.setValue(QStringLiteral("GENERAL_DEFS/Gridpath"), strGrid);
    // Written out now and not when the settings object goes, so the choice is on disk before the
    // load starts.
    CSafeSave::syncSettings(oIni);
    return strGrid;
}

// Opens a grid by hand. The projection check comes before the load, because the grids already open
// were made in the projection in force; unlike setUpProjection(), a mismatch here keeps those and
// turns the new one away.
void CMainWindow::onActionLoadExistingGrid()
{
    LOG4CPLUS_INFO(gridLogger(), "CMainWindow::onActionLoadExistingGrid starting");
    const QString strGrid = chooseGridFolder();
    if (strGrid.isEmpty() || !m_poSurveyManager)
        return;
    const int nHash = CQaSurveyManager::fileHash(strGrid + QLatin1Char('/') + kProjFile);
    const int nStored = m_poSurveyManager->storedHash();
    // A stored hash of 0 means no projection is in force, and any grid may set the first one.
    if (nStored != 0 && nStored != nHash) {
        QMessageBox oBox(QMessageBox::Information, tr("Projection mismatch"),
                         tr("Grid has different projecton than loaded grids.\nGrid is not loaded."),
                         QMessageBox::Ok, this);
        m_oServices.runDialog(oBox);
        LOG4CPLUS_INFO(gridLogger(), "Grid has different projecton than loaded grids.");
        return;
    }
    if (m_poSurveyManager->surveyLoadGrid(strGrid, false)) {
        // The outlines, the close menu and the projection follow only a load that worked, so a
        // refused grid leaves all three as they were.
        writeBlockOutlines(strGrid);
        updateSurveyCloseMenu();
        passProjection(strGrid + QLatin1Char('/') + kProjFile);
    } else {
        QMessageBox oBox(
            QMessageBox::Warning, QStringLiteral("Error loading survey"),
            QStringLiteral("Failed to load grid %1. Projection file may be missing or corrupt")
                .arg(strGrid),
            QMessageBox::Ok, this);
        m_oServices.runDialog(oBox);
    }
    LOG4CPLUS_INFO(gridLogger(), "CMainWindow::onActionLoadExistingGrid done");
}

// Written once per grid: an existing file is the grid's outline. A grid whose blocks cannot
// be placed gets no file, so that a later open tries again.
void CMainWindow::writeBlockOutlines(const QString &strGrid)
{
    // The block files lie in Process when the grid has that folder, otherwise in the grid folder
    // itself. The outline file goes beside them.
    QDir oProcess(strGrid + QStringLiteral("/Process"));
    if (!oProcess.exists())
        oProcess.setPath(strGrid);
    const QString strOutlines = oProcess.filePath(QStringLiteral("blocks.json"));
    if (QFileInfo::exists(strOutlines))
        return;
    QStringList lstNames;
    // The block's name is the file name up to the last dot, and it is what buildOutlines() works
    // from. Without block files there is nothing to outline.
    for (const QFileInfo &oFile : oProcess.entryInfoList({QStringLiteral("*.pgdp")}, QDir::Files))
        lstNames << oFile.completeBaseName();
    if (lstNames.isEmpty())
        return;
    const std::optional<qint64> optSide = blockoutlines::blockSide(strGrid);
    if (!optSide)
        LOG4CPLUS_WARN(gridLogger(), "No usable grid index in " << strGrid.toStdString()
                                                                << ": no block outlines");
    // An inverse projection given through the services takes precedence; the station's own is the
    // fallback.
    blockoutlines::FnInverse fnInverse = m_oServices.inverseProjection;
    if (!fnInverse)
        fnInverse = &CProjection::stationInverse;
    QStringList lstSkipped;
    const QList<blockoutlines::Ring> lstRings
        = blockoutlines::buildOutlines(lstNames, optSide.value_or(0), fnInverse, &lstSkipped);
    // The skipped blocks are named only when there was a usable index. Without one the warning
    // above has already given the reason for the whole grid.
    if (optSide && !lstSkipped.isEmpty())
        LOG4CPLUS_WARN(gridLogger(), "Blocks without outline in "
                                         << strGrid.toStdString() << ": "
                                         << lstSkipped.join(QLatin1Char(' ')).toStdString());
    // No file is written for an empty result, because an existing file would stop later attempts.
    if (lstRings.isEmpty())
        return;
    CUserObjs oOutlines;
    for (const blockoutlines::Ring &oRing : lstRings) {
        CDSXGeoJSON oFeature;
        oFeature.m_nType = CDSXGeoJSON::Polygon;
        oFeature.m_vecCoordinates = oRing;
        oOutlines.addObject(oFeature);
    }
    if (!oOutlines.saveGeoJson(strOutlines))
        LOG4CPLUS_WARN(gridLogger(), "Block outlines not written: " << strOutlines.toStdString());
}

// Hands the chosen grid to the converter, with the grid folder as input and its Terrain folder as
// output: "/data/S1" is written to "/data/S1/Terrain". An empty choice starts nothing.
void CMainWindow::onActionRegrid()
{
    const QString strGrid = chooseGridFolder();
    if (strGrid.isEmpty())
        return;
    m_oServices.startHelper(QStringLiteral("Vantrel.Quarn.Converter.exe"),
                            {strGrid, QStringLiteral("%1/Terrain").arg(strGrid),
                             QStringLiteral("--autostart"), QStringLiteral("--autoclose"),
                             QStringLiteral("--maxsurveysizekm=%1").arg(kMaxSurveySizeKm),
                             QStringLiteral("--offline")},
                            QDir::currentPath());
}

// Deletes the Process folder of a chosen survey and leaves the rest of the survey alone. The
// outcome is shown in the status bar for five seconds.
void CMainWindow::onActionRemSurv()
{
    CSurveyData oSurvey;
    const QString strFolder
        = m_oServices.askFolder(this, QStringLiteral("Remove processing grids"),
                                QString::fromStdString(oSurvey.getGridDataRoot()));
    if (strFolder.isEmpty())
        return;
    qDebug() << "rem pgdp from " << strFolder;
    const QString strProcess = strFolder + QStringLiteral("/Process");
    const QFileInfo oProcess(strProcess);
    bool bRemoved = false;
    // The link test has to come before exists(), which follows a link: a link to a folder that has
    // gone would otherwise be reported as missing and stay behind.
    if (oProcess.isSymLink()) {
        // Only the link goes: emptying it would empty the folder it points to.
        bRemoved = QFile::remove(strProcess);
    } else if (oProcess.exists()) {
        // Something that is no folder is no processing folder to remove.
        bRemoved = oProcess.isDir() && QDir(strProcess).removeRecursively();
    } else {
        // A survey without the folder is reported as such and not as a failed removal.
        statusBar()->showMessage(strProcess + QStringLiteral(" does not exist"), kStatusMessageMs);
        return;
    }
    statusBar()->showMessage(bRemoved ? QStringLiteral("PGDP files removed from ") + strFolder
                                      : QStringLiteral("Failed to remove %1").arg(strProcess),
                             kStatusMessageMs);
}

// Closes the survey whose path the menu entry carries as its data. The placeholder entry for an
// empty menu carries no survey and is ignored.
void CMainWindow::onActionSurveyClose(QAction *poAction)
{
    if (!poAction || poAction == m_poEmptySurveyAction || !m_poSurveyManager)
        return;
    // If the manager does not close the grid, its entry stays, so the menu goes on matching what
    // is open.
    if (!m_poSurveyManager->surveyGridClose(poAction->data().toString()))
        return;
    if (m_poSurveyCloseMenu) {
        m_poSurveyCloseMenu->removeAction(poAction);
        // Once the last survey has gone the placeholder returns, so the menu is not left empty.
        if (m_poSurveyCloseMenu->actions().isEmpty() && m_poEmptySurveyAction)
            m_poSurveyCloseMenu->addAction(m_poEmptySurveyAction);
    }
    // Deleted later, from the event loop, because the entry may still be in the middle of the
    // signal that called this slot.
    poAction->deleteLater();
    // The same signal serves for opening and closing: its receivers have to look up what is active
    // now and not take it that a survey was added.
    Q_EMIT surveyOpened();
}

// Draws the tracks of the opened survey, announces it, then fits the depth choice and the colour
// map to the files its terrain has.
void CMainWindow::onSurveyOpenCompleted(QString strSurvey)
{
    LOG4CPLUS_INFO(gridLogger(), "CMainWindow::onSurveyOpenCompleted starting");
    try {
        LOG4CPLUS_INFO(gridLogger(), "Reading shiptracks");
        if (CHandleTracks *poTracks = CHandleTracks::instance())
            poTracks->showTracksOf(strSurvey);
        LOG4CPLUS_INFO(gridLogger(), "Reading shiptracks done");
        Q_EMIT surveyOpened();
    } catch (...) {
        // Catches whatever the track reader throws, and also what a directly connected receiver of
        // surveyOpened throws, so the depth type below is still set up.
        LOG4CPLUS_INFO(gridLogger(), "Exception Reading shiptracks");
    }
    // The first file found decides: pointsInCell gives 1 even when zRMedian is there too, and
    // zRMedian alone gives 2. With neither, the page and the colour map menu stay as they are.
    int nDepthType = 0;
    if (QFileInfo::exists(strSurvey + QStringLiteral("/Terrain/pointsInCell")))
        nDepthType = 1;
    else if (QFileInfo::exists(strSurvey + QStringLiteral("/Terrain/zRMedian")))
        nDepthType = 2;
    if (nDepthType != 0) {
        if (m_poSurveyPage)
            m_poSurveyPage->initDepthType(nDepthType);
        if (CMapView2D *poMap = CRaRevAzidManager::instance()->getMapView())
            poMap->createColormapMenu();
    }
    LOG4CPLUS_INFO(gridLogger(), "CMainWindow::onSurveyOpenCompleted done");
}

// Puts the window back to its state without a survey: no file path, no modified mark, the neutral
// title, and display mode in both the map viewer and the survey manager.
void CMainWindow::onSurveyCloseCompleted(QString)
{
    setWindowFilePath(QString());
    setWindowModified(false);
    setWindowTitle(tr("ZEVAR Map View - No Survey Loaded"));
    if (m_poMapViewer)
        m_poMapViewer->setProcessingMode(Qa::SurveyDisplay);
    if (m_poSurveyManager)
        m_poSurveyManager->setProcessingMode(Qa::SurveyDisplay, false);
}

// The slot records the request and logs its start and end; the work is in loadRealtimeGrid(),
// whose early returns therefore still reach the closing log line.
void CMainWindow::onLoadRealtimeSurveyGrid(QString strVessel)
{
    recordShell(QStringLiteral("onLoadRealtimeSurveyGrid ") + strVessel);
    LOG4CPLUS_INFO(gridLogger(), "CMainWindow::onLoadRealtimeSurveyGrid starting");
    loadRealtimeGrid(strVessel);
    LOG4CPLUS_INFO(gridLogger(), "CMainWindow::onLoadRealtimeSurveyGrid done");
}

// Loads the grid a vessel is logging, one or two parts of it, and passes on the projection.
// Returning early leaves the survey-changed flags as they were, so a later report can try again.
void CMainWindow::loadRealtimeGrid(const QString &strVessel)
{
    if (!m_poRuntime || !m_poSurveyManager)
        return;
    QString strGrid = m_poRuntime->vesselFolder(strVessel);
    if (strGrid.isEmpty())
        return;
    // The names come from the processing unit and the edge connector: each must stay one
    // folder level below where it is put.
    const QString strSurvey = lastFolderName(strGrid);
    if (!isPlainFolderName(strSurvey)) {
        LOG4CPLUS_WARN(gridLogger(),
                       "Real-time grid: survey folder name not usable: " << strGrid.toStdString());
        return;
    }
    // In mode 1 the grid is the local copy: for the survey "S1" and the vessel folder "V" it is
    // "V/S1" below the grid data root. If the proxy knows no vessel folder, the path from the
    // runtime stays.
    if (m_nMode == 1 && m_poProxy) {
        const QString strVesselPath = m_poProxy->getVesselPathName(strSurvey);
        if (!strVesselPath.isEmpty()) {
            if (!isPlainFolderName(strVesselPath)) {
                LOG4CPLUS_WARN(gridLogger(), "Real-time grid: vessel folder name not usable: "
                                                 << strVesselPath.toStdString());
                return;
            }
            CSurveyData oSurvey;
            strGrid = QDir(QString::fromStdString(oSurvey.getGridDataRoot()))
                          .filePath(strVesselPath + QLatin1Char('/') + strSurvey);
        }
    }
    // A grid loaded before is skipped unless a change of survey has set m_bSurveyChanged2.
    if ((!m_bSurveyChanged2 && m_lstRealtimeGrids.contains(strGrid)) || g_nLiteLevel != 0)
        return;
    // Taken from the runtime's current vessel, which need not be the vessel this call was made
    // for.
    const QString strVesselProj
        = m_poRuntime->vesselFolder(m_poRuntime->currentVessel()) + QLatin1Char('/') + kProjFile;
    const int nPart = strGrid.lastIndexOf(QStringLiteral("$_"));
    if (nPart >= 0) {
        // A survey in two parts: the reported part's suffix goes, both parts load.
        if (nPart > 0)
            strGrid.remove(nPart, 3);
        // Three characters were cut, the "$_" and one digit: "S1$_2" became "S1", and the parts
        // loaded are "S1$_1" and "S1$_2", whichever of them was reported.
        m_poSurveyManager->surveyLoadGrid(strGrid + QStringLiteral("$_1"), true);
        const bool bLoaded
            = m_poSurveyManager->surveyLoadGrid(strGrid + QStringLiteral("$_2"), true);
        if (CRuntimeLink *poLink = m_poRuntime) {
            const std::string strPath = strVesselProj.toStdString();
            QMetaObject::invokeMethod(
                poLink, [poLink, strPath] { poLink->setProjFile(strPath); }, Qt::QueuedConnection);
        }
        CQtPingDisplayManager::instance()->setProjPath(strVesselProj.toStdString());
        // The second part's result sets both flags. If it failed, m_bSurveyChanged stays false and
        // the next pinging or logging report may load again.
        m_bSurveyChanged = bLoaded;
        m_bSurveyChanged2 = !bLoaded;
        return;
    }
    // A refused grid is reported to the operator, and since it is not entered in the list, it is
    // not skipped the next time.
    if (!m_poSurveyManager->surveyLoadGrid(strGrid, true)) {
        reportInvalidProjection(strGrid);
        return;
    }
    updateSurveyCloseMenu();
    // Set together after a good load: the first flag stops the handlers from planning further
    // loads, the second lets the list of loaded grids count again.
    m_bSurveyChanged = true;
    m_bSurveyChanged2 = false;
    if (!m_lstRealtimeGrids.contains(strGrid))
        m_lstRealtimeGrids << strGrid;
    if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
        if (COrvidDataManager *poData = poViewer->getDataManager())
            poData->setActiveSurvey(strGrid);
    // In mode 1 the file inside the local copy is used; otherwise it is the one in the current
    // vessel's own folder.
    passProjection(m_nMode == 1 ? strGrid + QLatin1Char('/') + kProjFile : strVesselProj);
}

void CMainWindow::onActionCrosslines()
{
    // A result above 0 counts as started; anything else brings up the box.
    if (m_oServices.startHelper(QStringLiteral("ZEVAR_crosslines.exe"), {}, QDir::currentPath())
        > 0)
        return;
    QMessageBox oBox(QMessageBox::Information, QStringLiteral("Crosslines"),
                     QStringLiteral("Failed to launch Crosslines application"), QMessageBox::Ok,
                     this);
    m_oServices.runDialog(oBox);
}

void CMainWindow::onActionValtyOpen()
{
    // The relative name is looked up in the current directory, which is also given to the helper
    // as its working folder. The box shows the absolute path, so the operator can see where the
    // script was expected.
    const QFileInfo oScript(QStringLiteral("valtyhandler.bat"));
    if (oScript.exists()) {
        m_oServices.startHelper(oScript.fileName(), {}, QDir::currentPath());
        return;
    }
    QMessageBox oBox(QMessageBox::Warning, tr("File not found"),
                     tr("Could not find the file:\n%1").arg(oScript.absoluteFilePath()),
                     QMessageBox::Ok, this);
    m_oServices.runDialog(oBox);
}
