// The relays that follow the sounder and its survey: sounder selection and start, the
// survey folder of the current vessel and its projection, the safety contour, the palette
// and the remote vessels.

#include "VDSXMainApp/MainWindow.h"
#include "VDSXMainApp/DecodeInterface.h"
#include "MapView/HandleTracks.h"
#include "MapView/MapView2D.h"
#include "MapView/QaSurveyManager.h"
#include "MapView/RaRevAzidManager.h"
#include "MapView/RaRevAzider.h"
#include "MapView/SettingsMapViewer.h"
#include "MapView/SettingsSurvey.h"
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidViewer.h"
#include "VDSXMainApp/StationGlobals.h"
#include "VDSXMainApp/WebView.h"

#include "Platform/ConfigFolder.h"
#include "Platform/DataRootPath.h"
#include "Platform/GuiIni.h"
#include "Platform/PrintableText.h"
#include "Platform/RegularFile.h"
#include "Platform/SafeSave.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "VDSXRuntime/RuntimeLink.h"
#include "VTUtils/GetToken.h"
#include "VTUtils/SurveyData.h"

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVariant>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

// Slots that react to reports about sounders, surveys, vessels and the palette, and carry them on
// to the viewer, the ping displays, the plugins and the runtime link. Most survey work starts from
// surveyFolderOfVessel(), goes through projectionFileFor() to the projection file, and hands that
// file to setUpProjection(), which has to accept it before the other parts hear of it. Two flags
// steer grid loading: m_bSurveyChanged holds the pinging and logging handlers back from loading,
// and m_bSurveyChanged2 lets loadRealtimeGrid() load a grid it has already listed. Grid loads run
// on a timer after the report that asked for them.
log4cplus::Logger surveyLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
}

const QString kProjName = QStringLiteral("DSX_Projection");
constexpr int kSafetyVisibleSetting = 22;
constexpr int kDelayedGridLoadMs = 2000;
constexpr int kNumDisplayReloadMs = 6000;
constexpr int kRemoteGridCheckMs = 10000;

// cleanPath() drops a trailing slash first, so "/data/S1/" gives "S1"; QFileInfo would give an
// empty file name for the path with its slash.
QString lastComponent(const QString &strFolder)
{
    return QFileInfo(QDir::cleanPath(strFolder)).fileName();
}

// Replaces the station's copy in one step, so that a failed copy leaves the old one whole.
bool replaceCopy(const QString &strSource, const QString &strTarget)
{
    // The source is read whole, up to the settings size limit, before the target is touched, so an
    // unreadable source changes nothing at the target.
    QByteArray baContent;
    if (!CRegularFile::read(strSource, CRegularFile::kMaxSettingsBytes, baContent))
        return false;
    // The target's folder may not exist yet. The result of mkpath() is not looked at here: the
    // write below decides what the caller is told.
    QDir().mkpath(QFileInfo(strTarget).path());
    return CSafeSave::writeFile(strTarget, baContent);
}

} // namespace

// Turns a depth report into the contour colour of the active grid. It does nothing on a lite
// station, while the contour is switched off in the settings, or when the viewer has no active
// grid.
void CMainWindow::handleSafetyContour(const QStringList &lstFields)
{
    CSettingsManager *poManager = CSettingsManager::instance();
    if (!poManager || g_nLiteLevel != 0)
        return;
    QVariant vVisible;
    poManager->getValue(CSettingsGroup::MapViewer, kSafetyVisibleSetting, vVisible);
    // A setting without a value counts as switched off, the same as a stored false.
    if (!vVisible.isValid() || !vVisible.toBool())
        return;
    COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    const QString strGrid = poViewer ? poViewer->activeSurveyGrid() : QString();
    if (strGrid.isEmpty())
        return;
    // Text that is no number becomes a depth of 0, as toFloat() returns 0 when it cannot convert.
    const float fDepth = lstFields.at(0).trimmed().toFloat();
    QVariant vColor;
    poManager->getValue(CSettingsGroup::MapViewer, kSafetyColorSetting, vColor);
    // White and an offset of 0 stand when no colour is stored; the configured range is read only
    // together with a stored colour.
    QColor oColor(Qt::white);
    int nOffset = 0;
    if (vColor.isValid()) {
        oColor = vColor.value<QColor>();
        // The division ends in whole units: a configured 250 gives an offset of 2, and a reported
        // depth of 10.5 then puts the contour at 12.5.
        nOffset = g_oGetToken.getTokValueInt("RERUDAZ_SAFETY_CONTOUR_RANGE_MAX") / 100;
    }
    poViewer->setSafetyColor(strGrid, float(nOffset) + fDepth, oColor, 0);
}

// Adds the ship tracks of the viewer's active grid to those already drawn. A failed read is logged
// and the window carries on without the new tracks.
void CMainWindow::handleSurveyOpened()
{
    if (g_nLiteLevel != 0)
        return;
    COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    const QString strGrid = poViewer ? poViewer->activeSurveyGrid() : QString();
    if (strGrid.isEmpty())
        return;
    LOG4CPLUS_DEBUG(surveyLogger(), "Reading shiptracks");
    // The survey's report comes with each new track file: the files already drawn stay as
    // they are, or every report would draw the whole folder again.
    try {
        CHandleTracks::instance()->addTracksOf(strGrid);
    } catch (const std::exception &oError) {
        LOG4CPLUS_WARN(surveyLogger(), "Reading shiptracks failed: " << oError.what());
    }
    LOG4CPLUS_DEBUG(surveyLogger(), "Reading shiptracks done");
}

// Takes over the sounder the unit has selected: the box entry, the host, the ports and the head
// count. The displays start from here only when the active sounder or the dual-head state differs
// from the last report, so a repeated report does not start them again. The ports are read by
// position, up to field 4, when that happens.
void CMainWindow::handleSounderSet(const QStringList &lstFields)
{
    const QString strName = lstFields.at(0);
    m_strLast451Name = strName;
    if (m_poSounderCombo) {
        // The box is moved to follow the unit, not the operator. With its signals blocked, the
        // slots connected to it do not take this for a new choice.
        const QSignalBlocker oBlock(m_poSounderCombo);
        // The box marks a sounder that is not started with a leading "#". The plain name is looked
        // up first, then the marked one: "A" finds "A" before "#A". A name found neither way
        // selects entry 0.
        int nIndex = m_poSounderCombo->findText(strName, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (nIndex < 0)
            nIndex = m_poSounderCombo->findText(QLatin1Char('#') + strName,
                                                Qt::MatchExactly | Qt::MatchCaseSensitive);
        m_poSounderCombo->setCurrentIndex(qMax(nIndex, 0));
        const QString strEntry = m_poSounderCombo->currentText();
        LOG4CPLUS_INFO(surveyLogger(), "::SET_SOUNDER - Current ES "
                                           << platform::printableText(strEntry).toStdString());
        // The start action is offered only for a marked entry, one that still has to be started.
        const bool bNotStarted = strEntry.startsWith(QLatin1Char('#'));
        if (m_poStartAction)
            m_poStartAction->setVisible(bNotStarted);
        // The first started sounder brings in the survey's projection. The flag keeps later
        // selections from setting it up again here.
        if (!bNotStarted && !m_bFirstProjectionDone) {
            m_bFirstProjectionDone = true;
            applySurveyProjection();
        }
    }
    // The part before "%" is the host: "host%unit" gives "host". Without a "%", or with one as the
    // first character, the sounder is taken to be on this machine.
    const int nPercent = strName.indexOf(QLatin1Char('%'));
    m_strSounderHost = nPercent > 0 ? strName.left(nPercent) : QStringLiteral("127.0.0.1");
    // A shorter report carries no setup texts; the ones from the last full report stay and are
    // used below.
    if (lstFields.size() > 6) {
        m_strSetupText1 = lstFields.at(5);
        m_strSetupText2 = lstFields.at(6);
    }
    // The third colon part tells of a second head: "a:b:1" is dual, while "a:b:0" and "a:b" are
    // single.
    const QStringList lstAddress = m_strSetupText1.split(QLatin1Char(':'));
    m_bDualHead = lstAddress.size() > 2 && lstAddress.at(2) != QLatin1String("0");
    const QString strActive = m_poRuntime ? m_poRuntime->activeSounder() : QString();
    // Both comparisons are against the previous report, so the stored copies may be updated only
    // after this test.
    if (strActive != m_strActiveSounderCopy || m_bDualHead != m_bLastDualHead) {
        m_strActiveSounderCopy = strActive;
        m_nPingDispPort = lstFields.at(3).trimmed().toInt();
        m_nSonarImgPort = lstFields.at(2).trimmed().toInt();
        // With a colon the second part counts, without one the whole field: "x:7" and "7" both
        // give 7.
        const QStringList lstThird = lstFields.at(4).split(QLatin1Char(':'));
        m_nSetupThird = lstThird.value(lstThird.size() > 1 ? 1 : 0).trimmed().toInt();
        m_bRuntimeUp = true;
        if (!m_strSetupText1.isEmpty()) {
            m_strCurrentSounder = strName;
            // The displays start only for a sounder the runtime flags in its map. The name they
            // were started for is kept beside the current one, as the two can differ.
            if (m_poRuntime && m_poRuntime->esMapFlag(strName)) {
                startRealTimeDispays(m_strCurrentSounder);
                m_strDisplaysStartedFor = m_strCurrentSounder;
            }
        }
    }
    // Kept for the next report's comparison; set any earlier, a change of head count would go
    // unnoticed above.
    m_bLastDualHead = m_bDualHead;
    // The unit confirmed a sounder: requests go to it from now on, and the buttons show its
    // states, not those of the sounder before it.
    const bool bWasPending = !m_strPendingSounder.isEmpty();
    m_strPendingSounder.clear();
    if (m_poSelectionWait)
        m_poSelectionWait->stop();
    // A report that confirms no waiting selection and names the sounder already shown leaves the
    // buttons alone.
    if (bWasPending || strName != m_strButtonsSounder)
        showSounderStates(strName);
}

// Completes a start: field 1 is the error code, with 0 for success, and field 2 its text. After a
// success the projection, the displays, the line controls and the numeric view are brought in step
// with the running sounder.
void CMainWindow::handleSounderStarted(const QStringList &lstFields)
{
    // The unit answered a start: the word that one is under way has had its time. The unit
    // may spell the sounder's model otherwise than the box.
    if (statusBar()->currentMessage().startsWith(startingText(QString())))
        statusBar()->clearMessage();
    if (lstFields.at(1).trimmed().toInt() != 0) {
        // A failed start ends here, before any survey state, display or control is changed.
        warnBox(QStringLiteral("The echosounder %1 failed to start.\n Error is: %2")
                    .arg(lstFields.at(0), lstFields.at(2)));
        return;
    }
    const QString strSurvey = m_poSurveyCombo ? m_poSurveyCombo->currentText() : QString();
    // The survey is compared with the one at the last successful start. A new one clears
    // m_bSurveyChanged, so the pinging and logging handlers may load its grid, and sets
    // m_bSurveyChanged2, so loadRealtimeGrid() does not skip a grid it has already listed.
    if (strSurvey != m_strLast452Survey) {
        m_bSurveyChanged = false;
        m_bSurveyChanged2 = true;
        m_strCurrentSurvey = strSurvey;
        m_strLast452Survey = strSurvey;
        // Has to follow the change of survey, and come before the displays start, so that the link
        // and the displays are given the projection first.
        applySurveyProjection();
    }
    startRealTimeDispays(m_strCurrentSounder);
    m_strDisplaysStartedFor = m_strCurrentSounder;
    if (m_poLineCountButton)
        m_poLineCountButton->setEnabled(true);
    if (m_poLineEdit)
        m_poLineEdit->setEnabled(true);
    if (!m_poRuntime)
        return;
    const QString strFolder = surveyFolderOfVessel();
    if (!strFolder.isEmpty()) {
        // A folder the survey manager has loaded but that does not exist on this disk has no file
        // to read a projection from, so it is left as it is.
        const QStringList lstLoaded
            = m_poSurveyManager ? m_poSurveyManager->getLoadedSurveys() : QStringList();
        if (lstLoaded.contains(strFolder) && !QFileInfo::exists(strFolder))
            qDebug() << "Set projection";
        else
            applySurveyProjection();
    }
    if (m_poNumView && m_poRuntimeView)
        m_poRuntimeView->reload();
    CQtPingDisplayManager::instance()->getInterface()->updateSonarConfig();
    // The numeric page is loaded after six seconds. The view is checked again when the timer
    // fires, as it may have gone by then, and the address is the one known at that moment.
    QTimer::singleShot(kNumDisplayReloadMs, this, [this] {
        if (m_poNumView)
            m_poNumView->load(numDisplayUrl(m_strRemoteIp));
    });
}

// The current vessel's survey folder as this station sees it: a remote operator's copy lives
// below its own data root.
QString CMainWindow::surveyFolderOfVessel() const
{
    if (!m_poRuntime)
        return QString();
    const QString strVessel = m_poRuntime->currentVessel();
    if (strVessel.isEmpty())
        return QString();
    // The path is moved below this station's data root only when three things hold: mode 1, a
    // folder that is not empty, and a HELM_GRID_PATH of exactly one character. Otherwise it stays
    // as the runtime gave it, apart from the trimming.
    QString strFolder = m_poRuntime->vesselFolder(strVessel).trimmed();
    if (m_nMode == 1 && !strFolder.isEmpty()
        && QString::fromStdString(g_oGetToken.getTokValueStr("HELM_GRID_PATH")).size() == 1)
        strFolder = platform::rerootToDataRoot(strFolder);
    return strFolder;
}

// Outside mode 1 the file lies in the survey folder itself. In mode 1 it is looked up in the local
// copy, by vessel and survey name: for vessel "V" and the folder "/x/S1" that is "V/S1/" below the
// grid data root.
QString CMainWindow::projectionFileFor(const QString &strFolder) const
{
    if (m_nMode != 1)
        return strFolder + QLatin1Char('/') + kProjFile;
    CSurveyData oSurvey;
    const QString strVessel = m_poRuntime ? m_poRuntime->currentVessel() : QString();
    return QDir(QString::fromStdString(oSurvey.getGridDataRoot()))
        .filePath(strVessel + QLatin1Char('/') + lastComponent(strFolder) + QLatin1Char('/')
                  + kProjFile);
}

// The folder of a survey being logged: its name follows the folder, and the folder's grid
// is loaded once the operator has not chosen another survey.
void CMainWindow::followSurveyFolder(const QString &strFolder)
{
    // A folder whose path contains the current name changes nothing, and so does an empty current
    // name, which every string contains. With "S1" current, "/data/S2" makes "S2" current and
    // allows its grid to be loaded.
    if (!strFolder.contains(m_strCurrentSurvey)) {
        m_strCurrentSurvey = lastComponent(strFolder);
        m_bSurveyChanged = false;
    }
}

// Follows the vessel's survey while the sounder pings: loads its grid if a terrain is there
// already, and sets up its projection if the survey is not loaded yet. The bool of the signal is
// not used; the state comes from m_bPinging.
void CMainWindow::handlePingingSurvey(bool)
{
    const QString strFolder = surveyFolderOfVessel();
    followSurveyFolder(strFolder);
    // The grid is loaded only while no other load or choice has set m_bSurveyChanged, and when the
    // terrain has its surveyinfo.json. Mode 1 is left out here.
    if (!m_bSurveyChanged
        && QFileInfo::exists(strFolder + QStringLiteral("/Terrain/surveyinfo.json"))
        && (m_nMode == 0 || m_nMode == 2)) {
        m_strCurrentSurvey = lastComponent(strFolder);
        const QString strVessel = m_poRuntime->currentVessel();
        // The vessel's name is copied into the timer's call, so a change of vessel during the two
        // seconds does not change which grid is loaded.
        QTimer::singleShot(kDelayedGridLoadMs, this,
                           [this, strVessel] { onLoadRealtimeSurveyGrid(strVessel); });
        restorePlanAndOverlays();
    }
    const QStringList lstLoaded
        = m_poSurveyManager ? m_poSurveyManager->getLoadedSurveys() : QStringList();
    // A survey that is loaded already keeps its projection. For another one the operator is told
    // of a refusal, and the file is passed on only once the manager has accepted it.
    if (!lstLoaded.contains(strFolder) && !strFolder.isEmpty()) {
        const QString strFile = projectionFileFor(strFolder);
        if (QFileInfo::exists(strFile)) {
            if (setUpProjection(strFile, strFolder, true))
                passProjection(strFile);
        } else {
            qDebug() << "Proj file not found";
            LOG4CPLUS_DEBUG(surveyLogger(), "Proj file not found");
        }
    }
    // The survey cannot be switched in the box while the sounder is pinging.
    if (m_poSurveyCombo)
        m_poSurveyCombo->setEnabled(!m_bPinging);
}

// Brings back the last plan and the overlay images once per run of the window, however often
// pinging is reported.
void CMainWindow::restorePlanAndOverlays()
{
    if (m_bPlansRestored || g_nLiteLevel != 0)
        return;
    // Set before the viewer is looked up, so the one attempt is used up even if there is no
    // viewer. A lite station returns above and does not use it.
    m_bPlansRestored = true;
    COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    if (!poViewer)
        return;
    const QDir oConfig(platform::getProgramDataDir());
    const QString strPlan = oConfig.filePath(QStringLiteral("plans/_current.asciiplan"));
    if (QFileInfo::exists(strPlan))
        poViewer->openPlanJob(strPlan);
    COrvidDataManager *poData = poViewer->getDataManager();
    if (!poData)
        return;
    for (const QString &strPath : poData->takeTiffsToRestore())
        poViewer->addTIFF(strPath, 0);
}

// Unlike the pinging handler this asks for no terrain file and sets up no projection: it only
// follows the folder and plans the load of the vessel's grid.
void CMainWindow::handleLoggingSurvey(bool)
{
    const QString strFolder = surveyFolderOfVessel();
    followSurveyFolder(strFolder);
    if (!m_bSurveyChanged && m_nMode != 1 && g_nLiteLevel == 0 && m_poRuntime) {
        m_strCurrentSurvey = lastComponent(strFolder);
        const QString strVessel = m_poRuntime->currentVessel();
        QTimer::singleShot(kDelayedGridLoadMs, this,
                           [this, strVessel] { onLoadRealtimeSurveyGrid(strVessel); });
    }
}

// The hash rule: a projection file that differs from the one set up before closes every
// open survey, whose grids were made in the old projection. Returns false when the survey
// manager refuses the file.
bool CMainWindow::setUpProjection(const QString &strFile, const QString &strFolder,
                                  bool bAskOnFailure)
{
    // Without a survey manager nothing can refuse the file, so callers go on and hand it to the
    // other parts.
    if (!m_poSurveyManager)
        return true;
    // A stored hash of 0 means there is no earlier projection to clash with, so nothing is closed.
    // With 5 stored, a file that hashes to 7 closes the open surveys before the new projection is
    // set up.
    const int nStored = m_poSurveyManager->storedHash();
    if (CQaSurveyManager::fileHash(strFile) != nStored && nStored != 0)
        m_poSurveyManager->closeAllSurveys();
    // initProjection() returns true for a failure, the reverse of what this method returns.
    const bool bFailed = m_poSurveyManager->initProjection(strFile, kProjName, strFolder);
    if (bFailed && bAskOnFailure)
        reportInvalidProjection(strFolder);
    return !bFailed;
}

// The runtime link reports a survey's refused projection when its sounder starts; the loads
// that follow the start meet the same refusal and leave the operator with the one box.
void CMainWindow::reportInvalidProjection(const QString &strFolder)
{
    if (m_poSurveyManager && m_poSurveyManager->lastRefusalRepeated()) {
        LOG4CPLUS_INFO(surveyLogger(),
                       "Invalid projection of " << strFolder.toStdString() << " already reported");
        return;
    }
    QMessageBox oBox(QMessageBox::Warning, QStringLiteral("Invalid projection"),
                     QStringLiteral("Survey ") + strFolder
                         + QStringLiteral(" has an invalid projection!"),
                     QMessageBox::Ok, this);
    m_oServices.runDialog(oBox);
}

// Gives an accepted file to the link, the ping displays and the plugins. It does not check the
// file: callers have had it accepted first, by setUpProjection() or by a grid load.
void CMainWindow::passProjection(const QString &strFile)
{
    if (CRuntimeLink *poLink = m_poRuntime) {
        const std::string strPath = strFile.toStdString();
        // Queued, so setProjFile() runs from the event loop of the link's own thread. The path is
        // captured by value because the call runs after this method has returned.
        QMetaObject::invokeMethod(
            poLink, [poLink, strPath] { poLink->setProjFile(strPath); }, Qt::QueuedConnection);
    }
    CQtPingDisplayManager::instance()->setProjPath(strFile.toStdString());
    for (DecodeInterface *poPlugin : qAsConst(m_lstPlugins))
        poPlugin->setProjectionFile(strFile);
}

// Sets up the vessel's projection without a box for the operator, and also keeps a copy in the
// program data folder, which passProjection() does not. Without a folder or a file the projection
// in force stays.
void CMainWindow::applySurveyProjection()
{
    const QString strFolder = surveyFolderOfVessel();
    if (strFolder.isEmpty())
        return;
    const QString strFile = projectionFileFor(strFolder);
    if (!QFileInfo::exists(strFile)) {
        qDebug() << "Proj file not found";
        return;
    }
    // A file the survey manager refused would leave the link, the displays and the station's
    // own copy without a usable projection: they keep the one they have.
    if (!setUpProjection(strFile, strFolder, false)) {
        LOG4CPLUS_WARN(surveyLogger(),
                       "Projection refused, the one in force stays: " << strFile.toStdString());
        return;
    }
    const std::string strPath = strFile.toStdString();
    if (CRuntimeLink *poLink = m_poRuntime)
        QMetaObject::invokeMethod(
            poLink, [poLink, strPath] { poLink->setProjFile(strPath); }, Qt::QueuedConnection);
    CQtPingDisplayManager::instance()->setProjPath(strPath);
    const QString strCopy = QDir(platform::getProgramDataDir()).filePath(kProjFile);
    // A failed copy is only logged: the plugins still get the survey's own file, not the copy.
    if (!replaceCopy(strFile, strCopy))
        LOG4CPLUS_WARN(surveyLogger(), "Projection copy failed: " << strCopy.toStdString());
    for (DecodeInterface *poPlugin : qAsConst(m_lstPlugins))
        poPlugin->setProjectionFile(strFile);
}

// Applies to mode 1 only. A new report changes which vessel the running timer checks, without
// making a second timer.
void CMainWindow::handleRemoteGridWatch(const QStringList &lstFields)
{
    if (m_nMode != 1)
        return;
    m_strRemoteGridVessel = lstFields.at(0);
    if (!m_poRemoteGridTimer) {
        m_poRemoteGridTimer = new QTimer(this);
        // One connection for the timer's life: each tick checks the vessel named last.
        connect(m_poRemoteGridTimer, &QTimer::timeout, this,
                [this] { checkRemoteSurveyGrid(m_strRemoteGridVessel, m_poRemoteGridTimer); });
    }
    // A running timer is not started again, as that would put off its next tick: reports closer
    // together than ten seconds could keep the check from ever running.
    if (!m_poRemoteGridTimer->isActive())
        m_poRemoteGridTimer->start(kRemoteGridCheckMs);
}

// Marks the configured vessels that are not active with "~". If the third comma field is "V1 V3"
// and Vessel_ID is "V1,V2", the list becomes "V1" and "~V2". Active vessels that are not
// configured are left out.
void CMainWindow::handleActiveVessels(const QString &stParams)
{
    const QString strActive = stParams.split(QLatin1Char(',')).at(2);
    const QStringList lstIds
        = platform::getGuiIniValue(QStringLiteral("REMOTESETTINGS"), QStringLiteral("Vessel_ID"))
              .toString()
              .split(QLatin1Char(','));
    QStringList lstEntries;
    for (const QString &strId : lstIds)
        lstEntries << (strActive.contains(strId) ? strId : QLatin1Char('~') + strId);
    updateRemoteVesselList(lstEntries);
}

// Turns a palette name into a style mode, ignoring case: "dusk" and "night" give 1, "bright" gives
// 3 and any other name 0. As the modes are compared and not the names, "night" after "dusk"
// changes nothing.
void CMainWindow::handlePalette(const QString &stParams)
{
    const QString strName = stParams.toLower();
    int nMode = 0;
    if (strName == QLatin1String("dusk") || strName == QLatin1String("night"))
        nMode = 1;
    else if (strName == QLatin1String("bright"))
        nMode = 3;
    // The whole style sheet is applied again for a palette: a unit that repeats its palette,
    // or a flood of them, must not keep the window busy for the same look.
    if (m_bPaletteApplied && nMode == m_nPaletteMode)
        return;
    // Tells a palette applied from mode 0 that merely is the starting value: without it, a first
    // "day" would be taken for a repeat.
    m_bPaletteApplied = true;
    m_nPaletteMode = nMode;
    applyStyleFile(nMode, m_nStyleScale);
    onPaletteChanged(stParams);
}
