/*
 * Opens, closes and tracks surveys for the map, and keeps the shared projection in step with the
 * survey in use. An open stores the path asked for and hands it to the data manager. The
 * completion slot then picks the active survey, applies the settings, switches the projection and
 * announces the result, and it depends on that stored path. Opening and closing all surveys from
 * another thread is queued to the manager's own thread, while the projection switch may run on any
 * thread under a mutex. The projection methods return true on failure, the open and close methods
 * true on success. The rest keeps colours and the processing mode and builds text sentences and
 * shared-memory keys.
 */
#include "MapView/QaSurveyManager.h"

#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"
#include "OrvidViewer/OrvidViewer.h"

#include "Projection/ProjFile.h"
#include "Projection/Projection.h"
#include "QtAppFramework/LoggingManager.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"
#include "VDSXRuntime/NetworkLog.h"

#include <QColor>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include <mutex>

namespace {

// Its steps are asked for by the helm's commands too, as often as a sender likes: the first
// of each kind is a line, the others counted.
CNetworkLog &surveyLog()
{
    // The log object is allocated once and not deleted, so code that runs during static
    // destruction can still write to it.
    static CNetworkLog &s_oLog = *new CNetworkLog("CQaSurveyManager", 1);
    return s_oLog;
}

const QString &surveySource()
{
    static const QString s_strSource = QStringLiteral("the survey manager");
    return s_strSource;
}

std::atomic<CQaSurveyManager *> s_poInstance{nullptr};

// One projection switch at a time: the file path, its texts and the transform belong
// together.
std::mutex &projectionSwitchMutex()
{
    static std::mutex s_oMutex;
    return s_oMutex;
}

const QString kProjFile = QStringLiteral("dsx_projv6.txt");
const QString kProjName = QStringLiteral("DSX_Projection");
constexpr int kGridOperation = 8;
constexpr int kGridVariable = 10;
constexpr int kLoggerSender = 4;

// Without an application object this is false, so instance() creates no manager before
// QCoreApplication exists.
bool onGuiThread()
{
    return QCoreApplication::instance()
           && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

// Returns the stored manager if there is one, and poParent is then ignored. Creation is confined
// to the GUI thread, because a QObject belongs to the thread that constructs it and the slots here
// must run there. Another thread that asks too early gets nullptr and has to check for it.
CQaSurveyManager *CQaSurveyManager::instance(QObject *poParent)
{
    if (CQaSurveyManager *po = s_poInstance.load())
        return po;
    if (!onGuiThread())
        return nullptr;
    auto *po = new CQaSurveyManager(poParent);
    s_poInstance = po;
    return po;
}

// Unlike instance(), this creates nothing, so it can be asked from any thread and may give
// nullptr.
CQaSurveyManager *CQaSurveyManager::existing() { return s_poInstance.load(); }

// The slot is emptied before the delete, so existing() already gives nullptr while the destructor
// runs. With no manager stored this deletes a null pointer, which does nothing.
void CQaSurveyManager::destroyInstance() { delete s_poInstance.exchange(nullptr); }

// Takes ownership of poManager: whatever is stored at the next replacement or destroyInstance() is
// deleted.
void CQaSurveyManager::setInstance(CQaSurveyManager *poManager)
{
    CQaSurveyManager *poOld = s_poInstance.exchange(poManager);
    // Setting the manager that is already stored must not delete it, or the slot would point to
    // freed memory.
    if (poOld != poManager)
        delete poOld;
}

CQaSurveyManager::CQaSurveyManager(QObject *poParent, SParts oParts)
    : QObject(poParent), m_oParts(std::move(oParts))
{
    // Sensors 1 to 4 start hidden. Sensor 4 gets code 0xff0000, which colorOfCode() reads as green
    // (0, 255, 0), and the others 0xffff00, read as cyan (0, 255, 255).
    for (int nId = 1; nId <= 4; ++nId)
        m_mapSensors[nId] = SSensor{nId == 4 ? 0xff0000 : 0xffff00, false};
    // Read by colorOfCode(), flag 0 is blue (0, 0, 255) and flag 255 is red (255, 0, 0).
    m_mapFlagColors[0] = 0x00ff00;
    m_mapFlagColors[255] = int(0xff000000u);
}

CQaSurveyManager::~CQaSurveyManager()
{
    // Empties the slot only if it still holds this object, as when a QObject parent deletes the
    // manager. If setInstance() has already stored a successor, the exchange fails and the
    // successor stays. The local copy is needed because a failed exchange writes the found pointer
    // into its first argument.
    CQaSurveyManager *poSelf = this;
    s_poInstance.compare_exchange_strong(poSelf, nullptr);
}

bool CQaSurveyManager::onOwnThread() const { return QThread::currentThread() == thread(); }

// Looked up anew at each call, with the injected part taking precedence over the viewer. The
// result can be null when there is no viewer, so callers check it before use.
COrvidDataManager *CQaSurveyManager::dataManager() const
{
    if (m_oParts.fnDataManager)
        return m_oParts.fnDataManager();
    COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    return poViewer ? poViewer->getDataManager() : nullptr;
}

CProjection *CQaSurveyManager::projection() const
{
    return m_oParts.fnProjection ? m_oParts.fnProjection() : CProjection::instance();
}

// A null strValue means the text has no placeholder and is used as it stands; an empty but
// non-null value still replaces %1. The line goes both to the network log and out through
// msgToFile.
void CQaSurveyManager::logText(const QString &strText, const QString &strValue)
{
    const QString strLine = strValue.isNull() ? strText : strText.arg(strValue);
    // The text before substitution is passed as the kind, so lines that differ only in their value
    // count as the same kind and do not each take a log line.
    surveyLog().write(CNetworkLog::Info, surveySource(), strText, strLine);
    Q_EMIT msgToFile(strLine);
}

void CQaSurveyManager::log(const QString &strText, int nType)
{
    if (CLoggingManager *poLogging = CLoggingManager::instance())
        poLogging->log(strText, uint(nType), kLoggerSender);
}

int CQaSurveyManager::fileHash(const QString &strPath) { return projfile::fileHash(strPath); }

// Returns true when the projection was NOT initialized, so callers treat true as the error branch.
// The outcome is recorded after each try, which is what lastRefusalRepeated() reports.
bool CQaSurveyManager::initProjection(const QString &strProjFile, const QString &,
                                      const QString &strSurveyFolder)
{
    const bool bFailed = tryInitProjection(strProjFile, strSurveyFolder);
    noteProjectionOutcome(strProjFile, bFailed);
    return bFailed;
}

// Describes the latest initProjection() call, so ask before another one runs. It is true when that
// call failed on the same cleaned path with the same file hash as the call before it, which lets a
// caller tell a repeat from a new failure.
bool CQaSurveyManager::lastRefusalRepeated() const
{
    const std::lock_guard<std::mutex> oLock(m_oRefusalMutex);
    return m_bRefusalRepeated;
}

void CQaSurveyManager::noteProjectionOutcome(const QString &strProjFile, bool bFailed)
{
    // The hash is taken before the lock, so the mutex is not held while the file is processed. A
    // success stores an empty path and 0, which makes the next failure count as new: fail, fail,
    // success, fail on one unchanged file gives false, true, false, false.
    const int nHash = bFailed ? fileHash(strProjFile) : 0;
    const QString strFile = bFailed ? QDir::cleanPath(strProjFile) : QString();
    const std::lock_guard<std::mutex> oLock(m_oRefusalMutex);
    // The comparison must come before the two assignments below, which overwrite the previous
    // refusal it is compared with.
    m_bRefusalRepeated = bFailed && !m_strRefusedFile.isEmpty() && m_strRefusedFile == strFile
                         && m_nRefusedHash == nHash;
    m_strRefusedFile = strFile;
    m_nRefusedHash = nHash;
}

// Works in stages: convert an older file if the wanted one is missing, try the file on a separate
// projection, then switch the shared one. Returns true on failure. Until the trial has passed, the
// shared projection keeps its file and transform.
bool CQaSurveyManager::tryInitProjection(const QString &strProjFile, const QString &strSurveyFolder)
{
    logText(QStringLiteral("CQaSurveyManager::initProjection - Init"));
    // Conversion is tried only when the wanted file is missing, so an existing file is not
    // replaced. Whether it produced the file is decided by the second existence test below, not by
    // a return value.
    if (!QFileInfo::exists(strProjFile))
        CProjection::convertSurveyProjFile(strSurveyFolder + QStringLiteral("//dsx_proj.txt"));
    CProjection *poProjection = projection();
    // Without a file the projection would keep the texts of the one before it, and the
    // survey would open in a projection not its own.
    if (!poProjection || !QFileInfo::exists(strProjFile)) {
        logText(QStringLiteral("CQaSurveyManager::initProjection - WARNING : Projection was NOT "
                               "initialized"));
        return true;
    }
    logText(
        QStringLiteral("CQaSurveyManager::initProjection - OK : CProjection found, continuing"));
    // A file PROJ refuses is refused before the projection in force is touched: the station
    // goes on converting with the one it has.
    {
        // The trial object gets the folder of the shared projection's default file, with a
        // trailing slash. The enclosing block destroys it before the switch starts.
        CProjection oTrial(QFileInfo(poProjection->defaultFilePath()).path() + QLatin1Char('/'));
        oTrial.readProjFile(strProjFile);
        if (oTrial.initTransform() != 0) {
            logText(QStringLiteral("CQaSurveyManager::initProjection - WARNING : Projection was "
                                   "NOT initialized"));
            return true;
        }
    }
    int nResult = 0;
    {
        // The lock spans all three calls, so two threads switching at once cannot mix one file's
        // path with the other's texts. It is released before the signal below, so a directly
        // connected slot that starts another switch does not deadlock.
        const std::lock_guard<std::mutex> oLock(projectionSwitchMutex());
        poProjection->setFilePath(strProjFile);
        poProjection->readProjFile(strProjFile);
        nResult = poProjection->initTransform();
    }
    // The trial passing does not guarantee this result, so the real transform is checked as well,
    // and neither the hash nor the signal follows a failure.
    if (nResult != 0) {
        logText(QStringLiteral("CQaSurveyManager::initProjection - WARNING : Projection was NOT "
                               "initialized"));
        return true;
    }
    logText(QStringLiteral("CQaSurveyManager::initProjection - OK : Projection was initialized"));
    m_nProjFileHash = fileHash(strProjFile);
    // newProjection is emitted on the manager's own thread. From another thread the emission is
    // queued with its own copy of the path, so listeners hear of it after this method may have
    // returned. With this as context, a pending call is dropped if the manager is destroyed first.
    if (onOwnThread())
        Q_EMIT newProjection(strProjFile);
    else
        QMetaObject::invokeMethod(
            this, [this, strProjFile] { Q_EMIT newProjection(strProjFile); }, Qt::QueuedConnection);
    return false;
}

void CQaSurveyManager::setCurrentSurvey(const QString &strPath)
{
    // Stored before the signal, so a directly connected slot that calls getSurveyName() gets the
    // new name. The signal is sent even when the path is unchanged.
    m_strCurrentSurvey = strPath;
    Q_EMIT signalCurrentSurveyChanged(strPath);
    logText(QStringLiteral("CQaSurveyManager::setCurrentSurvey - Current survey set"));
}

QString CQaSurveyManager::getSurveyName()
{
    // cleanPath() removes a trailing slash, without which fileName() would be empty: "/data/S1/"
    // gives "S1".
    const QString strName = QFileInfo(QDir::cleanPath(m_strCurrentSurvey)).fileName();
    logText(QStringLiteral("CQaSurveyManager::getSurveyName - Returning %1"), strName);
    return strName;
}

QStringList CQaSurveyManager::getLoadedSurveys() const
{
    COrvidDataManager *poManager = dataManager();
    return poManager ? poManager->getSurveys() : QStringList();
}

void CQaSurveyManager::closeAllSurveys()
{
    // Off the manager's thread the call posts itself and returns at once, so the surveys may still
    // be open when the caller goes on.
    if (!onOwnThread()) {
        QMetaObject::invokeMethod(
            this, [this] { closeAllSurveys(); }, Qt::QueuedConnection);
        return;
    }
    if (COrvidDataManager *poManager = dataManager())
        poManager->closeAllSurveys();
}

// Builds the property name from two survey settings: the variable picks the stem and the operation
// the ending. Variable 2 with operation 1 gives "zVMedian", and variable 2 with operation 5 gives
// just "zV". Values outside the known ranges add nothing.
QString CQaSurveyManager::terrainProperty() const
{
    auto fnSetting = m_oParts.fnSurveySetting;
    if (!fnSetting)
        fnSetting = [](int nId) {
            QVariant v;
            // Without a settings manager the QVariant stays invalid and toInt() makes it 0, so
            // both settings missing gives "zMin".
            if (CSettingsManager *poSettings = CSettingsManager::instance())
                poSettings->getValue(CSettingsGroup::Survey, nId, v);
            return v;
        };
    static const char *const kKinds[] = {"z", "zT", "zV", "zG", "zR"};
    const int nVariable = fnSetting(kGridVariable).toInt();
    const int nOperation = fnSetting(kGridOperation).toInt();
    QString strName;
    if (nVariable >= 0 && nVariable <= 4)
        strName = QString::fromLatin1(kKinds[nVariable]);
    if (nOperation == 0)
        strName += QStringLiteral("Min");
    else if (nOperation == 1)
        strName += QStringLiteral("Median");
    return strName;
}

// Called before each open. UniqueConnection refuses a second identical connection, so
// openSurveyCompleted() still runs once per completion however many surveys were opened.
void CQaSurveyManager::connectCompletion(COrvidDataManager *poManager)
{
    connect(poManager, &COrvidDataManager::openSurveyCompletedSig, this,
            &CQaSurveyManager::openSurveyCompleted, Qt::UniqueConnection);
}

// Switches to the grid's projection first and opens the grid only if that worked. A true result
// means the open was handed over, not that it finished; the outcome comes through
// openSurveyCompleted(). From another thread true only says the call was queued, and a later
// refusal is not returned to that caller.
bool CQaSurveyManager::surveyLoadGrid(const QString &strGridPath, bool bRealTimeGrid)
{
    if (!onOwnThread()) {
        QMetaObject::invokeMethod(
            this,
            [this, strGridPath, bRealTimeGrid] { surveyLoadGrid(strGridPath, bRealTimeGrid); },
            Qt::QueuedConnection);
        return true;
    }
    surveyLog().write(CNetworkLog::Debug, surveySource(), QStringLiteral("open grid"),
                      QStringLiteral("Try to open grid at ") + strGridPath);
    COrvidDataManager *poManager = dataManager();
    if (!poManager)
        return false;
    // A real-time grid becomes the current survey at once, ahead of the projection switch and the
    // completion. Other grids leave the current survey to openSurveyCompleted().
    if (bRealTimeGrid)
        setCurrentSurvey(strGridPath);
    // True is the failure case here: the grid is not opened in a projection that is not its own.
    if (initProjection(strGridPath + QLatin1Char('/') + kProjFile, kProjName, strGridPath)) {
        logText(
            QStringLiteral("CQaSurveyManager::surveyLoadGrid - WARNING : initProjection failed"));
        surveyLog().write(CNetworkLog::Debug, surveySource(), QStringLiteral("grid refused"),
                          QStringLiteral("CQaSurveyManager::surveyLoadGrid - Error in projection"));
        return false;
    }
    const QString strProperty = terrainProperty();
    // The completion slot receives two flags but no path, so the path has to be stored before
    // openSurvey() is called. There is room for one path, the latest asked for.
    m_strPendingSurvey = strGridPath;
    connectCompletion(poManager);
    poManager->openSurvey(strGridPath, false, bRealTimeGrid, m_bRealTime.load(), strProperty);
    return true;
}

// Unlike surveyLoadGrid(), this leaves the projection alone until the open completes and asks for
// "zMin" whatever the settings say. Its true result likewise means handed over or queued.
bool CQaSurveyManager::surveyGridOpen(const QString &strSurveyPath)
{
    if (!onOwnThread()) {
        QMetaObject::invokeMethod(
            this, [this, strSurveyPath] { surveyGridOpen(strSurveyPath); }, Qt::QueuedConnection);
        return true;
    }
    COrvidDataManager *poManager = dataManager();
    if (!poManager)
        return false;
    m_strPendingSurvey = strSurveyPath;
    connectCompletion(poManager);
    poManager->openSurvey(strSurveyPath, false, false, m_bRealTime.load(), QStringLiteral("zMin"));
    return true;
}

// An injected function replaces the settings lookup completely. Otherwise a missing manager or
// group is logged and ends the call, leaving the settings unapplied without telling the caller.
void CQaSurveyManager::applySurveySettings()
{
    logText(QStringLiteral("CQaSurveyManager::applySurveySettings - Init"));
    if (m_oParts.fnApplySurveySettings) {
        m_oParts.fnApplySurveySettings();
        return;
    }
    CSettingsManager *poSettings = CSettingsManager::instance();
    if (!poSettings) {
        logText(QStringLiteral("CQaSurveyManager::applySurveySettings - WARNING : CSettingsManager "
                               "NOT found, can't continue"));
        return;
    }
    logText(QStringLiteral(
        "CQaSurveyManager::applySurveySettings - OK : CSettingsManager found, continuing"));
    CSettingsGroup *poGroup = poSettings->getGroup(CSettingsGroup::Survey);
    if (!poGroup) {
        logText(QStringLiteral("CQaSurveyManager::applySurveySettings - WARNING : CSettingsGroup "
                               "NOT found, can't apply settings"));
        return;
    }
    logText(QStringLiteral(
        "CQaSurveyManager::applySurveySettings - OK : CSettingsGroup found, applying settings"));
    poGroup->applyAll(true);
}

// Second half of an open. A failed open returns before anything is changed, so the active survey,
// projection and current survey stay as they were.
void CQaSurveyManager::openSurveyCompleted(bool bSuccess, bool bRealTime)
{
    COrvidDataManager *poManager = dataManager();
    if (!poManager) {
        logText(QStringLiteral(
            "CQaSurveyManager::openSurveyCompleted - ERROR : MapDataManager not found"));
        return;
    }
    if (!bSuccess)
        return;
    // A survey opened beside a current one does not take over as active unless it is the real-time
    // one.
    if (bRealTime || m_strCurrentSurvey.isEmpty())
        poManager->setActiveSurvey(m_strPendingSurvey);
    log(tr("Done."), 1);
    applySurveySettings();
    // The first opened survey sets the projection and keeps it while m_bRealTime is off. Open A,
    // then B: B is pending, but the projection file is again A's. With m_bRealTime on, each
    // completed survey takes over. This tests the manager's own flag, not the bRealTime argument
    // used above.
    if (m_strProjectionSurvey.isEmpty() || m_bRealTime.load())
        m_strProjectionSurvey = m_strPendingSurvey;
    if (initProjection(m_strProjectionSurvey + QLatin1Char('/') + kProjFile, kProjName,
                       m_strProjectionSurvey)) {
        logText(QStringLiteral(
            "CQaSurveyManager::onSurveyOpenCompleted - WARNING : initProjection failed"));
        surveyLog().write(
            CNetworkLog::Debug, surveySource(), QStringLiteral("survey refused"),
            QStringLiteral("CQaSurveyManager::openSurveyCompleted - Error in projection"));
        return;
    }
    logText(QStringLiteral(
        "CQaSurveyManager::onSurveyOpenCompleted - OK : initProjection finished, continuing"));
    // The two announcements can name different surveys: in the A then B case the current survey is
    // set to A, while signalSurveyOpenCompleted carries B. Both are reached only when the
    // projection was initialized.
    setCurrentSurvey(m_strProjectionSurvey);
    Q_EMIT signalSurveyOpenCompleted(m_strPendingSurvey);
}

// Needs an active grid; without one it returns false and closes nothing. It does not queue itself
// to the manager's thread, and since it may show a message box it must be called on the GUI
// thread.
bool CQaSurveyManager::surveyGridClose(const QString &strSurveyPath)
{
    COrvidDataManager *poManager = dataManager();
    if (!poManager) {
        qWarning("CQaSurveyManager::surveyGridClose - poDataManager is NULL");
        return false;
    }
    COrvidGrid *poGrid = poManager->getActiveSurvey();
    if (!poGrid) {
        qWarning("CQaSurveyManager::surveyGridClose - surv is NULL");
        return false;
    }
    // The match is by substring, so strSurveyPath may be just part of the active grid's path. Only
    // a real-time active grid is refused.
    if (poGrid->surveyPath().contains(strSurveyPath) && poGrid->isRealTime()) {
        QMessageBox oBox(QMessageBox::Information, QStringLiteral("Cannot remove"),
                         QStringLiteral("Cannot remove active survey"), QMessageBox::Ok);
        // The injected runner takes the place of exec(), which blocks until the box is answered.
        if (m_oParts.fnRunBox)
            m_oParts.fnRunBox(oBox);
        else
            oBox.exec();
        return false;
    }
    poManager->closeSurvey(strSurveyPath);
    // Once the last survey is gone the stored hash and current survey are reset, and listeners get
    // a null path as the sign that no survey is current.
    if (poManager->getSurveys().isEmpty()) {
        m_nProjFileHash = 0;
        m_strCurrentSurvey.clear();
        Q_EMIT signalCurrentSurveyChanged(QString());
        logText(QStringLiteral("CQaSurveyManager::setCurrentSurvey - Current survey set"));
    }
    return true;
}

// The mode is the index into the table, so the table must keep the order of Qa::EProcMode.
// Undefined and values outside 1 to 4 give a null string instead of reading past the table.
QString CQaSurveyManager::leaveSentence(int nMode)
{
    static const char *const kLeave[]
        = {"", "$PQDSX,LEAVE_DISPLAYING_SURVEY_GRID\n\r", "$PQDSX,LEAVE_POSPROC\n\r",
           "$PQDSX,LEAVE_DEPTHPROC\n\r", "$PQDSX,LEAVE_LINEPROC\n\r"};
    return nMode >= 1 && nMode <= 4 ? QString::fromLatin1(kLeave[nMode]) : QString();
}

QString CQaSurveyManager::enterSentence(int nMode)
{
    static const char *const kEnter[]
        = {"", "$PQDSX,ENTER_DISPLAYING_SURVEY_GRID\n\r", "$PQDSX,ENTER_POSPROC\n\r",
           "$PQDSX,ENTER_DEPTHPROC\n\r", "$PQDSX,ENTER_LINEPROC\n\r"};
    return nMode >= 1 && nMode <= 4 ? QString::fromLatin1(kEnter[nMode]) : QString();
}

// With bNotify, the leave sentence of the old mode and then the enter sentence of the new one go
// through logText(). Going from 2 to 3 gives LEAVE_POSPROC, then ENTER_DEPTHPROC. The mode is
// stored in every case, also without notification.
void CQaSurveyManager::setProcessingMode(Qa::EProcMode eMode, bool bNotify)
{
    logText(QStringLiteral("CQaSurveyManager::setProcessingMode - Init"));
    if (!bNotify) {
        logText(QStringLiteral("CQaSurveyManager::setProcessingMode - WARNING : Notification is "
                               "off"));
    } else {
        logText(QStringLiteral("CQaSurveyManager::setProcessingMode - OK : Notification is on"));
        const int nCurrent = int(m_eProcessingMode);
        if (nCurrent == 0)
            logText(QStringLiteral(
                "CQaSurveyManager::setProcessingMode - OK : State undefined, nothing to do"));
        else if (nCurrent < 0 || nCurrent > 4)
            logText(QStringLiteral(
                "CQaSurveyManager::setProcessingMode - FATAL : Current state is erroneous"));
        else
            logText(QStringLiteral("CQaSurveyManager::setProcessingMode - OK : State found, "
                                   "sending to Corvu : %1"),
                    leaveSentence(nCurrent));
        const int nNew = int(eMode);
        if (nNew == 0)
            logText(QStringLiteral(
                "CQaSurveyManager::setProcessingMode - OK : New state undefined, nothing to do"));
        else if (nNew < 0 || nNew > 4)
            logText(QStringLiteral(
                "CQaSurveyManager::setProcessingMode - FATAL : New state is erroneous"));
        else
            logText(QStringLiteral("CQaSurveyManager::setProcessingMode - OK : New state found, "
                                   "sending to Corvu : %1"),
                    enterSentence(nNew));
    }
    // Must stay last: the leave sentence above is chosen from the mode still held here.
    m_eProcessingMode = eMode;
}

void CQaSurveyManager::updateTrackLineColor()
{
    logText(QStringLiteral("CQaSurveyManager::updateTrackLineColor - Init"));
    COrvidDataManager *poManager = dataManager();
    if (!poManager)
        return;
    // fromRgba() keeps the alpha byte of the stored value, which the plain QRgb constructor of
    // QColor would ignore.
    const QColor oColor = QColor::fromRgba(m_nTrackLineColor);
    for (const QString &strId : poManager->getSurveys())
        if (COrvidGrid *poGrid = poManager->getSurvey(strId))
            poGrid->setTrackLineColor(oColor);
}

// A code holds red, green and blue from the top byte down, and its lowest byte is dropped.
// 0xff000000 shifted by 8 is 0xff0000, which is red. The cast to unsigned makes the shift fill
// with zeros for codes that are negative as int.
QColor CQaSurveyManager::colorOfCode(int nCode)
{
    const uint32_t n = uint32_t(nCode) >> 8;
    return QColor(int((n >> 16) & 0xff), int((n >> 8) & 0xff), int(n & 0xff));
}

// An unknown flag gives 0xffffff00, white in colorOfCode(). Since that can also be a stored
// colour, pbFound is the way to tell them apart. constFind() adds no entry, so asking does not
// make a flag known.
int CQaSurveyManager::getFlagColor(int nFlag, bool *pbFound) const
{
    const auto it = m_mapFlagColors.constFind(nFlag);
    if (pbFound)
        *pbFound = it != m_mapFlagColors.constEnd();
    return it != m_mapFlagColors.constEnd() ? it.value() : int(0xffffff00u);
}

int CQaSurveyManager::getSensorColor(int nSensor, bool *pbFound) const
{
    const auto it = m_mapSensors.constFind(nSensor);
    if (pbFound)
        *pbFound = it != m_mapSensors.constEnd();
    return it != m_mapSensors.constEnd() ? it.value().nColor : 0xffff00;
}

// An unknown sensor counts as hidden; pbFound, when given, separates that from a known sensor that
// is switched off.
bool CQaSurveyManager::getSensorShowFlag(int nSensor, bool *pbFound) const
{
    const auto it = m_mapSensors.constFind(nSensor);
    if (pbFound)
        *pbFound = it != m_mapSensors.constEnd();
    return it != m_mapSensors.constEnd() && it.value().bShow;
}

void CQaSurveyManager::setFlagColor(int nFlag, int nColor) { m_mapFlagColors[nFlag] = nColor; }

void CQaSurveyManager::setSensorColor(int nSensor, int nColor)
{
    // operator[] creates the entry if the sensor is new, so setting one property makes the sensor
    // known to the getters with its other property at the default.
    m_mapSensors[nSensor].nColor = nColor;
}

void CQaSurveyManager::setSensorShowFlag(int nSensor, bool bShow)
{
    m_mapSensors[nSensor].bShow = bShow;
}

void CQaSurveyManager::sendQaSentence(const QString &) {}

// The upper bounds are x + width and y + height, one more than QRect's right() and bottom(). A
// rectangle at (10, 20) of 100 by 50 gives XMIN=10, XMAX=110, YMIN=20, YMAX=70.
QString CQaSurveyManager::regionToFile(QRect area, QString path)
{
    return QStringLiteral("$PQDSX,SAVE_PROCPOINTS,PATH=%1,XMIN=%2,XMAX=%3,YMIN=%4,YMAX=%5\n\r")
        .arg(path)
        .arg(area.x())
        .arg(area.x() + area.width())
        .arg(area.y())
        .arg(area.y() + area.height());
}

QString CQaSurveyManager::fileToRegion(QString path)
{
    return QStringLiteral("$PQDSX,LOAD_PROCPOINTS,PATH=%1\n\r").arg(path);
}

void CQaSurveyManager::hereIsTheRubberband(QList<int>) { writePositionLineSet(m_strTrackKey); }

int CQaSurveyManager::writeTrackLineSet()
{
    logText(QStringLiteral("CQaSurveyManager::writeTrackLineSet - Init"));
    return 0;
}

int CQaSurveyManager::writeTrackLineSet(QString &)
{
    logText(QStringLiteral("CQaSurveyManager::writeTrackLineSet - Init"));
    return 0;
}

int CQaSurveyManager::writePositionLineSet() { return writePositionLineSet(m_strTrackKey); }

int CQaSurveyManager::writePositionLineSet(QString &rstrKey)
{
    logText(QStringLiteral("CQaSurveyManager::writePositionLineSet - Init with key %1"), rstrKey);
    return 0;
}

int CQaSurveyManager::writeSelectedDepths()
{
    getSharedMemoryKey(SharedMemoryDepths);
    logText(QStringLiteral("CQaSurveyManager::writeSelectedDepths - Init"));
    return 0;
}

int CQaSurveyManager::writeSelectedDepths(QString &)
{
    logText(QStringLiteral("CQaSurveyManager::writeSelectedDepths - Init"));
    return 0;
}

void CQaSurveyManager::onSharedMemoryInfo(QString strDatagram)
{
    logText(QStringLiteral("CQaSurveyManager::onSharedMemoryInfo - Received datagram %1"),
            strDatagram);
    // The whole datagram is kept as the track key, not a part cut out of it. This test comes
    // first, so a datagram containing both words is taken as a track.
    if (strDatagram.contains(QLatin1String("SHIPSTRACK"))) {
        m_strTrackKey = strDatagram;
    } else if (strDatagram.contains(QLatin1String("POSITIONS"))) {
        logText(QStringLiteral(
            "CQaSurveyManager::onSharedMemoryInfo - Proceeding to reading positions"));
        logText(QStringLiteral(
            "CQaSurveyManager::onSharedMemoryInfo - handleSharedMemoryInfoPositions end"));
    }
}

QString CQaSurveyManager::getSharedMemoryKey(ESharedMemory eSharedMemory)
{
    logText(QStringLiteral("CQaSurveyManager::getSharedMemoryKey - Init"));
    switch (eSharedMemory) {
    case SharedMemoryTracks:
        return m_strTrackKey;
    case SharedMemoryPositions:
        return m_strPositionKey;
    // The depths key is built at each call from the current survey's folder name and the index:
    // "/data/S1/" with index 3 gives "S1_SELECTED_DEPTHS_3". It therefore changes with the current
    // survey, unlike the two stored keys.
    case SharedMemoryDepths: {
        const QString strKey = QFileInfo(QDir::cleanPath(m_strCurrentSurvey)).fileName()
                               + QStringLiteral("_SELECTED_DEPTHS") + QLatin1Char('_')
                               + QString::number(m_nSelectedDepthsIndex);
        logText(QStringLiteral("CQaSurveyManager::getSharedMemoryKey - OK : key was %1"), strKey);
        return strKey;
    }
    }
    // Reached only by a value outside the three cases, which gives a null key.
    logText(QStringLiteral("CQaSurveyManager::getSharedMemoryKey - WARNING : Undefined key"));
    return QString();
}

int CQaSurveyManager::getSharedMemorySize(QString)
{
    logText(QStringLiteral("CQaSurveyManager::getSharedMemorySize - Init"));
    return 0;
}
