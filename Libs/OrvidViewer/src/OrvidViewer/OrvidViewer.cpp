/*
 * Runs the station's side of a separate viewer process: it opens a named pipe pair to that
 * process, embeds its window in a host widget, sends it the scene and takes its messages back. The
 * constructor connects first, then creates the data manager and the planning link; setHostWidget
 * later sets up the scene through initScenario, and initViewer adds the camera, the vessel and the
 * timers. One object serves the run, handed out by instance() and barred from being made again
 * after destroyInstance(). What touches the outside, such as dialogs, the clock or process exit,
 * goes through replaceable functions in m_oParts. A repeating query checks that the viewer still
 * answers and, after enough silence, asks the operator whether to restart it.
 */
#include "OrvidViewer/OrvidViewer.h"

#include "OrvidViewer/ColorMapDialog.h"
#include "OrvidViewer/ObjectIds.h"
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"
#include "OrvidViewer/OrvidObjs.h"
#include "OrvidViewer/PlanningInterf.h"
#include "OrvidViewer/PlanningLib.h"
#include "OrvidViewer/ShipModel.h"
#include "OrvidViewer/ViewerShared.h"

#include "OrvidClient/InteractionActions.h"
#include "OrvidClient/OrvidHostWindow.h"
#include "OrvidClient/WireTypeName.h"
#include "Platform/ConfigFolder.h"
#include "Platform/Fifo.h"
#include "Platform/SafeSave.h"
#include "Platform/SignalPipe.h"
#include "Platform/ThreadHandOver.h"
#include "Projection/Projection.h"
#include "VDSXRuntime/MXRuntime.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QDesktopWidget>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStandardItemModel>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <sys/stat.h>

// Outside every namespace, as the resource registration needs.
static void initViewerResources() { Q_INIT_RESOURCE(OrvidViewer); }

namespace {

using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
namespace QtClient = Vorn::Orvid::QtClient;

// The object of the run: none yet, one, or the marker that it was destroyed.
COrvidViewer *s_poViewer = nullptr;
// True only for an object made by instance(). One passed to setInstance belongs to its caller, so
// neither destroyInstance nor a later setInstance deletes it.
bool s_bOwned = false;
bool s_bDestroyed = false;
// Set by setStationDefaults. Until then instance() returns null instead of building a viewer with
// default-constructed settings.
bool s_bMayCreate = false;
SOrvidViewerDefaults s_oDefaults;
std::atomic<CShipModel *> s_poLiveShipModel{nullptr};

// Gives the payload wrapper if the message has exactly this payload type, otherwise null. A null
// message also gives null, as dynamic_cast passes null through, so callers need just the one test.
template <class T>
const T *messageAs(const QtClient::IMessage *poMessage)
{
    const auto *po = dynamic_cast<const QtClient::Message<T> *>(poMessage);
    return po;
}

// Fills each empty function slot with its production default and leaves the supplied ones alone.
// Both constructors pass their parts through here, which is why the rest of the class calls these
// functions without testing them first.
SOrvidViewerParts completed(SOrvidViewerParts oParts)
{
    if (!oParts.fnMakeDataManager)
        oParts.fnMakeDataManager = [] { return new COrvidDataManager(); };
    if (!oParts.fnMakeShipModel)
        oParts.fnMakeShipModel = [](std::shared_ptr<QtClient::MessageDispatcher> ptr) {
            return new CShipModel(std::move(ptr));
        };
    if (!oParts.fnMakePlanning)
        oParts.fnMakePlanning = [](bool bHelm) { return new CPlanningInterf(bHelm); };
    if (!oParts.fnMakeUserObjects)
        oParts.fnMakeUserObjects = [] { return std::make_shared<COrvidObjs>(); };
    if (!oParts.fnProjection)
        oParts.fnProjection = [] { return CProjection::instance(); };
    if (!oParts.fnRunBox)
        oParts.fnRunBox = [](QMessageBox &oBox) { return oBox.exec(); };
    if (!oParts.fnExitProcess)
        oParts.fnExitProcess = [](int nCode) { std::exit(nCode); };
    if (!oParts.fnEndEventLoop)
        oParts.fnEndEventLoop = [](int nCode) { QCoreApplication::exit(nCode); };
    if (!oParts.fnRunDialog)
        oParts.fnRunDialog = [](QDialog &oDialog) { return oDialog.exec(); };
    if (!oParts.fnAskFileName)
        oParts.fnAskFileName = [](bool bSave, const QString &strCaption, const QString &strFolder,
                                  const QString &strFilter) {
            return bSave ? QFileDialog::getSaveFileName(nullptr, strCaption, strFolder, strFilter)
                         : QFileDialog::getOpenFileName(nullptr, strCaption, strFolder, strFilter);
        };
    if (!oParts.fnSaveFileName)
        oParts.fnSaveFileName = [](QWidget *poParent, const QString &strCaption,
                                   const QString &strFolder, const QString &strFilter) {
            return QFileDialog::getSaveFileName(poParent, strCaption, strFolder, strFilter);
        };
    if (!oParts.fnReplaceFile)
        oParts.fnReplaceFile = [](const QString &strPath, const QByteArray &baContent) {
            return CSafeSave::writeFile(strPath, baContent);
        };
    if (!oParts.fnNow)
        oParts.fnNow = [] { return QDateTime::currentDateTimeUtc(); };
    if (!oParts.fnExecMenu)
        oParts.fnExecMenu = [](QMenu &oMenu) { return oMenu.exec(QCursor::pos()); };
    // Uses the runtime only if one already exists. Without it the request is dropped, since
    // sending survey information is no reason to start a runtime.
    if (!oParts.fnSendSurveyInfoToHelm)
        oParts.fnSendSurveyInfoToHelm = [](const QString &strClient) {
            if (CMXRuntime *poRuntime = CMXRuntime::existing())
                poRuntime->sendSurveyInfoToHelm(strClient.toStdString());
        };
    // The default cannot start anything, so it answers with a reason as text. A station that
    // launches its own viewer has to supply this function.
    if (!oParts.fnRestartViewerProcess)
        oParts.fnRestartViewerProcess
            = [] { return QStringLiteral("this station was started without a viewer program"); };
    // Callers read a non-empty text as "the viewer has ended, and this is how". The default
    // therefore reports nothing, and waiting or asking goes on as with a living viewer.
    if (!oParts.fnReapViewerProcess)
        oParts.fnReapViewerProcess = [] { return QString(); };
    return oParts;
}

} // namespace

// Builds the resource folder with a trailing separator, so that callers can append a file name
// directly. With ORVIDSDIR set to D:\Orvid and the first variable unset, the result is
// D:\Orvid\Resources\.
std::string getOrvidResourcesDir()
{
    std::string strBase;
    if (const char *psz = std::getenv("TeskOrvidServerPath"))
        strBase = psz;
    else if (const char *pszDir = std::getenv("ORVIDSDIR"))
        strBase = pszDir;
    // A variable that is set but empty ends up here too. If the first one is set and empty,
    // ORVIDSDIR is not consulted and the relative default applies.
    if (strBase.empty())
        strBase = "..\\Orvid";
    return strBase + "\\Resources" + "\\";
}

// Turns an axis and an angle in radians into a unit quaternion. The axis may have any length but
// zero, as it is normalised first. Axis (0, 0, 2) with angle pi has norm 2 and half-angle sine 1,
// which gives Z = 1 and W close to 0.
Vantrel::Vorn::Orvid::RotationData makeRotationFromAxisAngle(float fX, float fY, float fZ,
                                                             float fAngle)
{
    Vantrel::Vorn::Orvid::RotationData oTurn;
    // A zero axis has no direction and would divide by zero below, so the default-constructed
    // rotation is returned instead.
    const float fNorm = std::sqrt(fX * fX + fY * fY + fZ * fZ);
    if (fNorm == 0.0f)
        return oTurn;
    const float fSin = std::sin(fAngle / 2.0f);
    oTurn.X = fX / fNorm * fSin;
    oTurn.Y = fY / fNorm * fSin;
    oTurn.Z = fZ / fNorm * fSin;
    oTurn.W = std::cos(fAngle / 2.0f);
    // Normalised once more, as rounding in float can leave the length slightly off 1.
    const float fLength
        = std::sqrt(oTurn.X * oTurn.X + oTurn.Y * oTurn.Y + oTurn.Z * oTurn.Z + oTurn.W * oTurn.W);
    oTurn.X /= fLength;
    oTurn.Y /= fLength;
    oTurn.Z /= fLength;
    oTurn.W /= fLength;
    return oTurn;
}

// Returns the one object, creating it on first use. The order of the tests matters: destruction
// outranks everything, an existing object is returned from any thread, and just the creation is
// bound to the GUI thread. Callers must be ready for null. The name counts only for the call that
// creates the object.
COrvidViewer *COrvidViewer::instance(const QString &strName)
{
    if (s_bDestroyed) {
        if (orvidviewer::viewerLogger().isEnabledFor(log4cplus::INFO_LOG_LEVEL))
            LOG4CPLUS_INFO(orvidviewer::viewerLogger(),
                           "COrvidViewer: Attemt to access COrvidViewer instance after "
                           "destruction!");
        return nullptr;
    }
    if (s_poViewer)
        return s_poViewer;
    if (!s_bMayCreate || s_oDefaults.nLiteLevel != 0)
        return nullptr;
    // Its timers, host window and boxes belong to the GUI thread; a first call from another
    // thread makes nothing.
    if (!QCoreApplication::instance()
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return nullptr;
    // s_poViewer is assigned after the constructor has returned. Code that runs inside the
    // constructor must not call instance(), because it would still find null here and start
    // building another object.
    s_poViewer = new COrvidViewer(nullptr, strName, s_oDefaults.oParts, s_oDefaults.oTimings);
    s_bOwned = true;
    return s_poViewer;
}

// Ends the run's object for good: later calls of instance() return null until setInstance clears
// the mark. The mark is also set when no object was ever made, so a late first call cannot create
// one during shutdown.
void COrvidViewer::destroyInstance()
{
    // An object a test installed is the test's; only the one made here is ended here.
    if (s_bDestroyed || (s_poViewer && !s_bOwned))
        return;
    // Gone before it is taken apart: what its parts' ends ask for finds no object.
    COrvidViewer *poViewer = s_poViewer;
    s_poViewer = nullptr;
    s_bOwned = false;
    s_bDestroyed = true;
    delete poViewer;
}

// Installs an object owned by the caller, or null to clear the slot. An object made by instance()
// is deleted if it is being replaced; passing that same object again merely hands its ownership to
// the caller. Clearing the destroyed mark lets instance() work again.
void COrvidViewer::setInstance(COrvidViewer *poViewer)
{
    if (s_bOwned && s_poViewer != poViewer)
        delete s_poViewer;
    s_poViewer = poViewer;
    s_bOwned = false;
    s_bDestroyed = false;
}

// Copies the defaults and permits creation. They are read when instance() builds the object, so a
// call after that does not change the existing viewer.
void COrvidViewer::setStationDefaults(const SOrvidViewerDefaults &oDefaults)
{
    s_oDefaults = oDefaults;
    s_bMayCreate = true;
}

// Builds a detached object: no pipes, no planning and no colour map dialog. Because of
// m_bDetached, setHostWidget just stores its arguments and never starts a scene.
COrvidViewer::COrvidViewer() : m_oParts(completed({})), m_bDetached(true)
{
    m_poItemModel = new QStandardItemModel();
    m_poDataManager = m_oParts.fnMakeDataManager();
}

// Loads the atomic pointer without touching the viewer object. It is null before initViewer has
// made a ship model for the installed viewer and again once that viewer's destructor has withdrawn
// it.
CShipModel *COrvidViewer::liveShipModel() { return s_poLiveShipModel.load(); }

void COrvidViewer::updateHelmAddr(const QString &strGroup)
{
    if (m_poPlanning)
        m_poPlanning->updateHelmAddr(strGroup);
}

// The steps depend on each other. The connection comes before the planning link, which takes over
// the dispatcher, and the data manager must exist before its signal is connected. This blocks
// while waiting for the viewer's pipes. A failed connection does not stop the construction; it
// shows later, in requestViewer.
COrvidViewer::COrvidViewer(QWidget *poParent, const QString &strName, SOrvidViewerParts oParts,
                           const SOrvidViewerTimings &oTimings)
    : QObject(poParent), m_oParts(completed(std::move(oParts))), m_oTimings(oTimings)
{
    if (orvidviewer::viewerLogger().isEnabledFor(log4cplus::INFO_LOG_LEVEL))
        LOG4CPLUS_INFO(orvidviewer::viewerLogger(), "COrvidViewer::COrvidViewer ctror");
    m_strPipeName = strName.toLatin1().toStdString();
    connectClient();
    m_poItemModel = new QStandardItemModel();
    makeColorMapEditor();
    m_poDataManager = m_oParts.fnMakeDataManager();
    connect(m_poDataManager, &COrvidDataManager::onNewValtynConn, this, &COrvidViewer::sendProj);
    m_oParts.fnProjection();
    createPlanningLink(strName == QLatin1String("vornHelm"));
}

// Takes things down in order of use. The restart is stopped first, then this object leaves the
// reader's receiver lists so that no message is delivered to it while its parts go, and after that
// the client and the parts themselves are released.
COrvidViewer::~COrvidViewer()
{
    stopRestart();
    if (m_ptrClient && m_ptrClient->reader()) {
        m_ptrClient->reader()->removeMessageReceiver(this);
        m_ptrClient->reader()->removeErrorReceiver(this);
    }
    disconnect(this, nullptr, this, nullptr);
    m_ptrClient.reset();
    for (QTimer *poTimer : {m_poCameraTimer, m_poGridColourTimer, m_poLivenessTimer})
        if (poTimer)
            poTimer->stop();
    delete m_poPlanning;
    m_poPlanning = nullptr;
    delete m_poDataManager;
    m_poDataManager = nullptr;
    m_ptrUserObjects.reset();
    // The ship model writes through the dispatcher; it goes with the object that made it.
    CShipModel *poLive = m_poShipModel;
    // Cleared only if it still holds this object's model; a model published by another viewer
    // stays. This comes before the delete, so that liveShipModel() does not hand out a pointer to
    // a deleted model.
    if (poLive)
        s_poLiveShipModel.compare_exchange_strong(poLive, nullptr);
    delete m_poShipModel;
    m_poShipModel = nullptr;
    delete m_poItemModel;
    m_poItemModel = nullptr;
    delete m_poColorMapDlg;
    m_poColorMapDlg = nullptr;
}

// A FIFO's identity on disk, empty when there is none. Not its times: writes change them.
static std::string fifoStamp(const std::string &strPath)
{
    struct stat oStat {};
    // A path that exists but is no FIFO counts as no pipe. A FIFO on device 23 with inode 4711
    // gives "23:4711".
    if (::stat(strPath.c_str(), &oStat) != 0 || !S_ISFIFO(oStat.st_mode))
        return std::string();
    return std::to_string(oStat.st_dev) + ":" + std::to_string(oStat.st_ino);
}

// The pipe with the plain name comes first, the "Out" pipe second. waitForViewerPipes compares old
// and new stamps by index, so this order must stay the same for both.
std::array<std::string, 2> COrvidViewer::viewerPipeStamps() const
{
    return {fifoStamp(platform::fifoPath(m_strPipeName)),
            fifoStamp(platform::fifoPath(m_strPipeName + "Out"))};
}

// The viewer process makes its pipes when it gets to it, which on a loaded machine takes
// seconds; opening them then gives it the pipe's own attempts to open its ends. A viewer that
// was killed leaves its pipes behind: those are not the new viewer's, and opening them would
// spend the open attempts on pipes nobody will read.
void COrvidViewer::waitForViewerPipes(const std::array<std::string, 2> &aStale)
{
    // Both pipes must exist and differ from the stale stamp at the same index. With empty stale
    // stamps any existing pair will do. If the old pair was 23:10 and 23:11, then 23:15 and 23:11
    // is still not enough, because the second is the old one.
    const auto fnMade = [&aStale](const std::array<std::string, 2> &aNow) {
        for (size_t n = 0; n < aNow.size(); ++n)
            if (aNow[n].empty() || aNow[n] == aStale[n])
                return false;
        return true;
    };
    QElapsedTimer oWaited;
    oWaited.start();
    while (!fnMade(viewerPipeStamps())) {
        if (oWaited.elapsed() >= m_oTimings.nPipesAppearMs) {
            LOG4CPLUS_WARN(orvidviewer::viewerLogger(), "The viewer made no pipes within "
                                                            << m_oTimings.nPipesAppearMs << " ms");
            return;
        }
        // The operator's or the system's request to end is served once the window is there:
        // the start then ends in order instead of waiting out the bound.
        if (CSignalPipe::isRequested()) {
            LOG4CPLUS_INFO(orvidviewer::viewerLogger(),
                           "Termination requested while waiting for the viewer's pipes");
            return;
        }
        // The restart's thread is asked to end with the window.
        if (m_bStopRestart)
            return;
        // A viewer that has ended makes none.
        if (const QString strEnded = m_oParts.fnReapViewerProcess(); !strEnded.isEmpty()) {
            LOG4CPLUS_WARN(orvidviewer::viewerLogger(),
                           "The viewer " << strEnded.toStdString() << " before making its pipes");
            return;
        }
        // Short enough to notice the pipes soon, long enough not to keep a processor busy with
        // stat calls.
        QThread::msleep(20);
    }
    if (oWaited.elapsed() > 0)
        LOG4CPLUS_INFO(orvidviewer::viewerLogger(),
                       "The viewer's pipes came after " << oWaited.elapsed() << " ms");
}

// Waits, opens and adopts in one blocking go. The three steps are separate methods because opening
// may run on another thread, while adopting changes this object's members.
void COrvidViewer::connectClient(const std::array<std::string, 2> &aStale)
{
    waitForViewerPipes(aStale);
    adoptClient(openClient());
}

// Opening the pipes blocks for their open attempts, so it may run off the window's thread.
std::shared_ptr<QtClient::MessageClient> COrvidViewer::openClient() const
{
    return std::make_shared<QtClient::MessageClient>(m_strPipeName, m_oTimings.oPipes,
                                                     m_oTimings.oShutdown);
}

// Takes over an opened client. The Quarn factories are registered before this object is added as a
// receiver, so it starts listening only when those types are known. A client whose pipes did not
// open is still kept, which is why requestViewer tests the writer again and not just the pointer.
void COrvidViewer::adoptClient(std::shared_ptr<QtClient::MessageClient> ptrClient)
{
    m_ptrClient = std::move(ptrClient);
    if (m_ptrClient && m_ptrClient->writer()->isOpen() && m_ptrClient->dispatcher()
        && m_ptrClient->reader()) {
        m_ptrClient->dispatcher()->startWriterThread();
        QtClient::registerQuarnFactories(*m_ptrClient);
        // Qt can carry the message pointer through a queued connection only if its type is
        // registered at run time. Registering again on a later adoption is harmless.
        qRegisterMetaType<std::shared_ptr<const QtClient::IMessage>>(
            "std::shared_ptr<const Vorn::Orvid::QtClient::IMessage>");
        m_ptrClient->reader()->addMessageReceiver(this);
        m_ptrClient->reader()->addErrorReceiver(this);
    } else {
        qDebug("CMapView2D - Failed to connect to Orvid server");
    }
}

void COrvidViewer::makeColorMapEditor()
{
    // Created without a parent, so no widget deletes it; the destructor of this class does.
    m_poColorMapDlg = new ColorMapDialog();
    connect(m_poColorMapDlg, &ColorMapDialog::openButtonClicked, this, &COrvidViewer::loadColorMap);
    connect(m_poColorMapDlg, &ColorMapDialog::saveButtonClicked, this, &COrvidViewer::saveColorMap);
    m_poColorMapDlg->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

// Null without a client. Callers must not take the dispatcher for granted, as the connection may
// have failed or been dropped.
std::shared_ptr<QtClient::MessageDispatcher> COrvidViewer::getDispatcher() const
{
    return m_ptrClient ? m_ptrClient->dispatcher() : nullptr;
}

// Gives the last camera state kept here and does not ask the viewer.
void COrvidViewer::getCameraPosition(double &dX, double &dY) const
{
    dX = m_oCameraState.Position.X;
    dY = m_oCameraState.Position.Y;
}

int COrvidViewer::runBox(QMessageBox &oBox) { return m_oParts.fnRunBox(oBox); }

// Stores the host widget and layout on every call but sets up the scene just once. The flag is set
// before initScenario runs, because a message box there spins an event loop; a call arriving
// meanwhile must not start a second set-up.
void COrvidViewer::setHostWidget(QWidget *poWidget, QVBoxLayout *poLayout)
{
    m_poHostWidget = poWidget;
    m_poHostLayout = poLayout;
    if (m_bSceneSetUp || m_bDetached)
        return;
    m_bSceneSetUp = true;
    initScenario();
}

// Asks for the viewer, waits for it and embeds it, in one blocking call. The wait is skipped when
// the request failed, while embedViewer is called regardless, as it tests the window itself.
void COrvidViewer::createViewer(QtClient::PropertyMap mapConfiguration, QWidget *poWidget,
                                QVBoxLayout *poLayout)
{
    if (requestViewer(std::move(mapConfiguration), poWidget, poLayout))
        m_poHostWindow->waitForViewer(m_poHostWindow->createTimeout());
    embedViewer();
}

// Creates the host window and sends the request without waiting for the viewer. True means that a
// window exists and the caller may wait on it and then call embedViewer; after an exception the
// window is already deleted and the result is false.
bool COrvidViewer::requestViewer(QtClient::PropertyMap mapConfiguration, QWidget *poWidget,
                                 QVBoxLayout *poLayout)
{
    if (orvidviewer::viewerLogger().isEnabledFor(log4cplus::INFO_LOG_LEVEL))
        LOG4CPLUS_INFO(orvidviewer::viewerLogger(), "COrvidViewer::createViewer");
    if (!m_ptrClient || !m_ptrClient->writer()->isOpen() || !m_ptrClient->dispatcher()) {
        if (orvidviewer::viewerLogger().isEnabledFor(log4cplus::ERROR_LOG_LEVEL))
            LOG4CPLUS_ERROR(orvidviewer::viewerLogger(), "m_pClient is invalid!");
        return false;
    }
    m_poHostWindow = new QtClient::OrvidHostWindow(poWidget, m_oTimings.oHost);
    if (poLayout)
        poLayout->addWidget(m_poHostWindow);
    try {
        m_poHostWindow->requestViewer(m_ptrClient, std::move(mapConfiguration));
    } catch (const std::exception &oError) {
        dropHostWindow(oError);
    }
    return m_poHostWindow;
}

// Second half of createViewer. An exception from embedding or attaching the reader drops the
// window, so afterwards a non-null m_poHostWindow stands for a viewer that was embedded and
// connected.
void COrvidViewer::embedViewer()
{
    if (m_poHostWindow) {
        try {
            m_poHostWindow->embedViewer();
            m_poHostWindow->attachReader(true);
            connectHostWindow();
        } catch (const std::exception &oError) {
            dropHostWindow(oError);
        }
    }
    if (orvidviewer::viewerLogger().isEnabledFor(log4cplus::INFO_LOG_LEVEL))
        LOG4CPLUS_INFO(orvidviewer::viewerLogger(), "COrvidViewer::createViewer done");
}

// A viewer that never confirmed is no viewer: the set-up ends as without one.
void COrvidViewer::dropHostWindow(const std::exception &oError)
{
    LOG4CPLUS_ERROR(orvidviewer::viewerLogger(), "COrvidViewer::createViewer: " << oError.what());
    delete m_poHostWindow;
    m_poHostWindow = nullptr;
}

QtClient::OrvidHostWindow *COrvidViewer::hostWindow() const { return m_poHostWindow; }

void COrvidViewer::connectHostWindow()
{
    using H = QtClient::OrvidHostWindow;
    const H *po = m_poHostWindow;
    // Routes the host window's messages to this object's handlers. The chain stops at the first
    // connection that fails. The liveness answer is connected directly, so onLivenessResponse runs
    // inside the emitting call; it touches timers and the open question box, so the signal has to
    // be emitted on this object's thread.
    static_cast<void>(
        connect(po, &H::ErrorMessageReceived, this, &COrvidViewer::onErrorMessageReceived)
        && connect(po, &H::HandshakeMessageReceived, this,
                   &COrvidViewer::onHandshakeMessageReceived)
        && connect(po, &H::ListObjectsResponseMessageReceived, this,
                   &COrvidViewer::onListObjectsResponseMessageReceived)
        && connect(po, &H::MeasurementMessageReceived, this,
                   &COrvidViewer::onMeasurementMessageReceived)
        && connect(po, &H::ObjectPickedMessageReceived, this,
                   &COrvidViewer::onObjectPickedMessageReceived)
        && connect(po, &H::QueryObjectDistanceResponseMessageReceived, this,
                   &COrvidViewer::onQueryObjectDistanceResponseMessageReceived)
        && connect(po, &H::ShowContextMenuMessageReceived, this,
                   &COrvidViewer::onShowContextMenuMessageReceived)
        && connect(po, &H::TerminatedMessageReceived, this,
                   &COrvidViewer::onTerminatedMessageReceived)
        && connect(po, &H::MouseMovedMessageReceived, this,
                   &COrvidViewer::onMouseMovedMessageReceived)
        && connect(po, &H::QueryNavigationStateResponseMessageReceived, this,
                   &COrvidViewer::onQueryNavigationRespMsgRcvd)
        && connect(po, &H::MouseEventMessageReceived, this,
                   &COrvidViewer::MouseEventMessageReceived)
        && connect(
            po, &H::QueryInteractionActionsResponseMessageReceived, this,
            [this] { onLivenessResponse(); }, Qt::DirectConnection));
    connect(this, &COrvidViewer::openSurveyCompletedSig, m_poDataManager,
            &COrvidDataManager::openSurveyCompleted);
}

// A key set twice keeps the later value. initScenario passes the map to createViewer by value, so
// entries set after that do not reach the viewer it requested.
void COrvidViewer::setConfig(const char *pszKey, const char *pszValue)
{
    m_mapConfig[pszKey] = pszValue;
}

// Fills the configuration, starts the viewer and sends the layers. Without a host window the
// station ends instead, because nothing after this can work without a viewer.
void COrvidViewer::initScenario()
{
    if (orvidviewer::viewerLogger().isEnabledFor(log4cplus::INFO_LOG_LEVEL))
        LOG4CPLUS_INFO(orvidviewer::viewerLogger(), "COrvidViewer::initScenario");
    setConfig("CreateDefaultScene", "false");
    setConfig("SetDefaultCamera", "true");
    setConfig("CreateDefaultGrid", "false");
    setConfig("NotifyMouseMove", "false");
    setConfig("NotifyMouseMoveMinIntervalMs", "100");
    setConfig("graphics.backgroundColor", "0.9333 0.9412 0.9569 0");
    setConfig("ShowLineMeasurementLabel", "false");
    setConfig("LineMeasurementColor", "0.9, 0.9, 0.9, 1");
    setConfig("ShowLineMeasurementLabel", "false");
    setConfig("environment.ProjectionMode ", "Orthographic");
    setConfig("environment.headlightEnabled", "false");
    setConfig("environment.directionalLightEnabled", "true");
    setConfig("environment.directionalLightDirection", "1, -1, -0.5");
    setConfig("environment.EnableAutomaticClippingPlaneAdjustment", "true");
    setConfig("graphics.enableShadows", "true");
    setConfig("scene.rayPick.size.x", "20");
    setConfig("scene.rayPick.size.y", "20");
    // Any non-empty value turns the menu on, even "0"; an unset variable counts as empty.
    if (!qEnvironmentVariableIsEmpty("ORVIDMENU"))
        setConfig("ContextMenuEnabled", "true");

    createViewer(m_mapConfig, m_poHostWidget, m_poHostLayout);

    // Layer names with their initial visibility. Objects refer to a layer by this exact text, as
    // the vessel cube in initViewer does with "Vessel", so a renamed entry must be changed there
    // as well.
    m_vecLayers = {{"Vessel", true},         {"Grids", true}, {"Tracks", false},
                   {"Coverage", false},      {"Tail", true},  {"SelectedPoints", true},
                   {"GriddingPoints", true}, {"TIFF", true},  {"MAPS", true},
                   {"Planning", true}};
    if (!m_poHostWindow) {
        QMessageBox oBox(QMessageBox::Critical, QStringLiteral("Orvid Error"),
                         QStringLiteral("Orvid Window is NULL, terminating"), QMessageBox::Ok);
        runBox(oBox);
        // The station ends here: said as an error, so that the log and whoever started it
        // (with no one at the box) learn why.
        qCritical("Orvid Window is NULL, terminating");
        // A viewer that went, or never confirmed, takes its connection along, the planning's
        // share of it included: its threads are joined here (in bounded time, also with a
        // viewer still there), not left to the exit.
        if (m_ptrClient) {
            if (const std::shared_ptr<CPlanningLib> ptrLib = planningLib())
                ptrLib->setDispatcher(nullptr);
            dropConnection();
        }
        // The default does not return, but a replacement function may. The return after it then
        // keeps sendLayers from running without a viewer.
        m_oParts.fnExitProcess(-2);
        return;
    }
    sendLayers();
}

// Sends the whole list in one message, in the order of m_vecLayers.
void COrvidViewer::sendLayers()
{
    CreateLayersMessage oLayers;
    for (const SLayer &oLayer : m_vecLayers) {
        LayerData oEntry;
        oEntry.Name = oLayer.strName;
        oEntry.Visible = oLayer.bVisible;
        oLayers.Layers.push_back(oEntry);
    }
    send(oLayers);
}

int COrvidViewer::cameraPollMs() const
{
    // A period that is no number, zero or negative would poll without pause.
    bool bOk = false;
    // CAMTIMER=250 gives 250; "0", "-5", "abc" or an unset variable give the configured default.
    const int nMs = qEnvironmentVariableIntValue("CAMTIMER", &bOk);
    return bOk && nMs > 0 ? nMs : m_oTimings.nCameraPollMs;
}

// The target lies straight below the camera at height 0, so the view is vertical and dHeight alone
// sets the distance.
void COrvidViewer::sendCamera(double dX, double dY, double dHeight)
{
    SetCameraDataMessage oCamera;
    CameraData oData;
    oData.CameraPosition = QtClient::makePosition(dX, dY, dHeight);
    oData.TargetPosition = QtClient::makePosition(dX, dY, 0.0);
    oCamera.CameraData = oData;
    send(oCamera);
}

// Brings up the scene in an existing viewer window and starts the periodic work; without a window
// it does nothing. User objects, ship model and camera timer are made on the first call and reused
// by later ones.
void COrvidViewer::initViewer(int nMode)
{
    if (orvidviewer::viewerLogger().isEnabledFor(log4cplus::INFO_LOG_LEVEL))
        LOG4CPLUS_INFO(orvidviewer::viewerLogger(), "COrvidViewer::initViewer");
    if (!m_poHostWindow)
        return;
    if (!m_ptrUserObjects)
        initUserObjects();
    m_nProcessingMode = nMode;
    // Offscreen the screen may have no size; the map scale then waits (setScreenSize).
    const QScreen *poScreen = QGuiApplication::primaryScreen();
    // Sizes that were injected are not overwritten. Qt gives the physical size in millimetres, so
    // a width of 527 becomes 52.7 cm.
    if (poScreen && !m_bScreenInjected) {
        m_nScreenHeight = poScreen->geometry().height();
        m_nScreenWidth = poScreen->geometry().width();
        m_fScreenHeightCm = float(poScreen->physicalSize().height()) / 10.0f;
        m_fScreenWidthCm = float(poScreen->physicalSize().width()) / 10.0f;
    }
    double dNorthing = 0.0;
    double dEasting = 0.0;
    CProjection *poProjection = m_oParts.fnProjection();
    // forward fills the northing first and the easting second, while makePosition takes the
    // easting first. Swapping them would mirror the scene without any error. A result of -1 means
    // that the projection failed.
    if (!poProjection || poProjection->forward(0.0, 0.0, dNorthing, dEasting) == -1) {
        QMessageBox oBox(QMessageBox::Warning, QStringLiteral("Projection error"),
                         QStringLiteral("Projection is missing or invalid!"), QMessageBox::Ok);
        runBox(oBox);
        // This only asks the event loop to end and comes back, so the return is needed to keep the
        // camera, ship model and timers from being set up without a projection.
        m_oParts.fnEndEventLoop(1);
        return;
    }
    SetCameraDataMessage oCamera;
    CameraData oData;
    // Scene positions are the projected values divided by 100: easting 50000 and northing 20000
    // become (500, 200). The ship model below gets the undivided values.
    oData.CameraPosition = QtClient::makePosition(dEasting / 100.0, dNorthing / 100.0, 10000.0);
    oData.TargetPosition = QtClient::makePosition(0.0, 0.0, 0.0);
    oCamera.CameraData = oData;
    send(oCamera);
    // The vessel cube and the ship model exist in modes 0 and 3 only.
    const bool bVessel = m_nProcessingMode == 0 || m_nProcessingMode == 3;
    if (bVessel) {
        CreateCubeMessage oCube;
        oCube.Id = objectIdAllocator().allocate();
        oCube.PositionData = QtClient::makePosition(dEasting / 100.0, dNorthing / 100.0, 0.0);
        oCube.Layer = "Vessel";
        oCube.Size = 0.1;
        send(oCube);
    }
    // With this object as context, Qt drops the call if the object is destroyed before the delay
    // has passed.
    QTimer::singleShot(m_oTimings.nGraticuleDelayMs, this, [this] { createGraticule(); });
    EnableDoubleClickMessage oDoubleClick;
    oDoubleClick.ViewerId = 0;
    oDoubleClick.Confirmation = 1;
    oDoubleClick.Enabled = false;
    send(oDoubleClick);
    sendInteractionActions(false);
    if (bVessel) {
        if (!m_poShipModel) {
            m_poShipModel = m_oParts.fnMakeShipModel(getDispatcher());
            // Published only for the installed viewer, so that an object built on the side does
            // not replace the model that liveShipModel() returns.
            if (s_poViewer == this)
                s_poLiveShipModel = m_poShipModel;
        }
        m_poShipModel->updatePosition(int(dEasting), int(dNorthing), 0, QStringLiteral("#INIT#"));
    }
    if (!m_poCameraTimer) {
        m_poCameraTimer = new QTimer(this);
        connect(m_poCameraTimer, &QTimer::timeout, this, &COrvidViewer::onCameraTimer);
    }
    // Starting a running timer restarts it, so a repeated initViewer takes up a changed period and
    // does not add a second poll.
    m_poCameraTimer->start(cameraPollMs());
    // Set after createGraticule was scheduled but before it can run, because the delayed call
    // comes from the event loop, after this method has returned.
    m_nGraticuleType = 0;
    m_nGraticuleLabelFormat = 1;
    QTimer::singleShot(m_oTimings.nLivenessFirstMs, this, &COrvidViewer::requestLiveness);
    if (orvidviewer::viewerLogger().isEnabledFor(log4cplus::INFO_LOG_LEVEL))
        LOG4CPLUS_INFO(orvidviewer::viewerLogger(), "COrvidViewer::initViewer done");
}

// The interaction mode is 1 in both views; what differs is the set of actions filled in for 2D or
// 3D.
void COrvidViewer::sendInteractionActions(bool bThreeD)
{
    SetInteractionActionsMessage oMessage;
    oMessage.InteractionMode = 1;
    QtClient::setInteractionActions(oMessage, bThreeD ? QtClient::EViewMode::View3D
                                                      : QtClient::EViewMode::View2D);
    send(oMessage);
}

// Makes the planning object once; further calls return at once. The dispatcher handed to the
// planning library may be null if the connection failed, and the library keeps a share of it,
// which initScenario takes back before dropping the connection.
void COrvidViewer::createPlanningLink(bool bHelm)
{
    if (m_poPlanning)
        return;
    // The template lives in this library's resources, which a static library registers by
    // hand.
    initViewerResources();
    const QString strPath = platform::getProgramDataDir() + QStringLiteral("planparams.ini");
    // Made writable by its owner, as every save makes a new file; a copy that fails is told
    // once.
    if (!QFileInfo::exists(strPath))
        CSafeSave::copyFile(QStringLiteral(":/planparams.ini"), strPath, -1);
    m_poPlanning = m_oParts.fnMakePlanning(bHelm);
    connect(m_poPlanning, &CPlanningInterf::sigPlanToVessel, this, &COrvidViewer::sigPlanToVessel);
    connect(m_poPlanning, &CPlanningInterf::sigPlanToMain, this, &COrvidViewer::slotPlanToMain);
    if (const std::shared_ptr<CPlanningLib> ptrLib = m_poPlanning->getPlanningLib()) {
        ptrLib->m_poProjection = m_oParts.fnProjection();
        ptrLib->setDispatcher(getDispatcher());
    }
}

// Starts one round of the watch: a single query goes out and the tick timer begins to count. The
// round ends in onLivenessResponse or, without an answer, in checkLiveness. With no dispatcher
// neither step happens.
void COrvidViewer::requestLiveness()
{
    // A viewer being replaced is not asked: the new one is watched once its scene is up.
    if (!getDispatcher() || isRestarting())
        return;
    send(QueryInteractionActionsMessage{});
    if (!m_poLivenessTimer) {
        m_poLivenessTimer = new QTimer(this);
        connect(m_poLivenessTimer, &QTimer::timeout, this, [this] { checkLiveness(); });
    }
    m_poLivenessTimer->start(m_oTimings.nLivenessTickMs);
}

// The question's box runs its own event loop, where an answer of the viewer withdraws it and
// its ticks come again: while one question is open, the ticks count nothing and ask nothing,
// so an unattended station never stacks boxes.
void COrvidViewer::checkLiveness()
{
    if (m_bLivenessAsking || isRestarting())
        return;
    // With nUnansweredTicks at 3, the first three ticks raise the counter from 0 to 3 and the
    // fourth one asks. The operator is thus asked after one tick more than the setting.
    if (m_nUnansweredLiveness < m_oTimings.nUnansweredTicks) {
        ++m_nUnansweredLiveness;
        return;
    }
    qDebug() << "Liveness: unanswered ticks" << m_nUnansweredLiveness;
    // Counter and timer are put back before the box opens, so that the next round starts from zero
    // whatever the answer is.
    m_nUnansweredLiveness = 0;
    m_poLivenessTimer->stop();
    askToRestartViewer();
}

// Runs the restart question and acts on the answer. A withdrawn question needs nothing more, a
// successful restart is watched once its scene is up, and in the remaining cases the present
// viewer gets a new round of the watch.
void COrvidViewer::askToRestartViewer()
{
    // A viewer that died is reaped here, whatever the operator answers.
    const QString strEnded = m_oParts.fnReapViewerProcess();
    if (!strEnded.isEmpty()) {
        LOG4CPLUS_WARN(orvidviewer::viewerLogger(),
                       "The 3D viewer process " << strEnded.toStdString());
        // Its window went with it.
        letGoViewerWindow();
    }
    QMessageBox oBox(QMessageBox::Warning, tr("DSX Message"),
                     tr("Geographical view is not responding. DSX needs to restart to correct "
                        "this problem. Ping and log state wil NOT be disturbed\nDo you want to "
                        "restart now?"),
                     QMessageBox::Yes | QMessageBox::No);
    m_bLivenessAsking = true;
    // The box lives on the stack, and this pointer lets onLivenessResponse reach it while exec()
    // is running. It must be cleared before the method returns.
    m_poLivenessQuestion = &oBox;
    const int nAnswer = runBox(oBox);
    // Read before the pointer is cleared below. onLivenessResponse closes the box with No, the
    // same code as the operator's refusal, so only the null pointer tells the two apart.
    const bool bWithdrawn = m_poLivenessQuestion.isNull();
    m_poLivenessQuestion = nullptr;
    m_bLivenessAsking = false;
    // The viewer answered while the box was open: it lives, and its answer rearmed the watch.
    if (bWithdrawn)
        return;
    if (nAnswer == QMessageBox::Yes) {
        Q_EMIT restartDSXGui();
        if (restartViewer())
            return;
    }
    // Kept (or not replaced), the viewer is watched on: if it stays silent, or falls silent
    // later, the operator is asked again.
    requestLiveness();
}

// Ends a round of the watch: the count goes to zero, the ticks stop, an open question is closed
// and the next query is scheduled after a pause. Since the next round is arranged here,
// askToRestartViewer does not start another one for a withdrawn question.
void COrvidViewer::onLivenessResponse()
{
    // Only ticks in a row without an answer tell that the viewer hangs.
    m_nUnansweredLiveness = 0;
    if (m_poLivenessTimer)
        m_poLivenessTimer->stop();
    if (QMessageBox *poQuestion = m_poLivenessQuestion.data()) {
        LOG4CPLUS_INFO(orvidviewer::viewerLogger(),
                       "The 3D viewer answers again: the restart question is withdrawn");
        // Cleared before the box is closed, as this is the sign by which askToRestartViewer
        // recognises the withdrawal.
        m_poLivenessQuestion = nullptr;
        poQuestion->done(QMessageBox::No);
    }
    QTimer::singleShot(m_oTimings.nLivenessAgainMs, this, &COrvidViewer::requestLiveness);
}

// emplace does not overwrite: if the id is already known, the first entry stays and the new one is
// ignored.
void COrvidViewer::addObject(uint64_t nId, const SObjectEntry &oEntry)
{
    m_mapObjects.emplace(nId, oEntry);
}

// Removes the object in the viewer, gives its id back and forgets the entry. The destroy message
// goes out even for an id that is not in the map.
void COrvidViewer::removeObject(uint64_t nId)
{
    DestroyObjectMessage oDestroy;
    oDestroy.Id = nId;
    send(oDestroy);
    // The vessel model's objects (40001 and its neighbours) have ids of fixed ranges that the
    // allocator never gave; only its own ids go back to it.
    const auto it = m_mapObjects.find(nId);
    const bool bVesselModel = it != m_mapObjects.end() && it->second.nKind == 0;
    if (!bVesselModel) {
        try {
            objectIdAllocator().release(nId);
        } catch (const std::invalid_argument &oError) {
            LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(),
                            "COrvidViewer::removeObject: " << oError.what());
        }
    }
    m_mapObjects.erase(nId);
}

// The reader's thread hands each message over to the object's thread. The hand-over is marked
// for the thread checker, which cannot see Qt's queue: a queued signal's copy of the message
// pointer would look unguarded to it.
void COrvidViewer::messageReceived(const std::shared_ptr<const IMessage> &ptrMessage)
{
    if (QThread::currentThread() == thread()) {
        onMessageReceived(ptrMessage);
        return;
    }
    platform::postTo(this, [this, ptrMessage] { onMessageReceived(ptrMessage); });
}

// Tries the handled payload types one after the other and ignores a message that fits none. It
// works on the data manager and on members without a lock, so it must run on the object's thread,
// as messageReceived arranges.
void COrvidViewer::onMessageReceived(std::shared_ptr<const IMessage> message)
{
    const IMessage *po = message.get();
    if (const auto *poMeta = messageAs<Quarn::SurveyStaticMetaInfoMessage>(po))
        HandleStaticMethoInfoMessage(*poMeta);
    if (const auto *poExtent = messageAs<Quarn::SurveyExtentUpdatedMessage>(po))
        HandleExtentUpdatedMessage(*poExtent);
    if (const auto *poRange = messageAs<Quarn::SurveyPropertyRangeUpdatedMessage>(po)) {
        qDebug("COrvidViewer::HandlePropertyRangeUpdatedMessage()");
        m_poDataManager->setPropertyRange(poRange->Id, poRange->Range.Min, poRange->Range.Max,
                                          poRange->PropertyName);
    }
    if (const auto *poZ = messageAs<Quarn::SurveyZRangeUpdatedMessage>(po)) {
        qDebug("COrvidViewer::HandleZRangeUpdatedMessage()");
        // Half of Min minus Max, so the value is negative when Max is the larger one: Min 10 and
        // Max 50 give -40 and then -20. Both ends are narrowed to float before the subtraction.
        const float fDifference = float(poZ->Range.Min) - float(poZ->Range.Max);
        m_dSurveyHalfDepthRange = double(fDifference) * 0.5;
    }
    if (const auto *poRaster = messageAs<RasterCreatedMessage>(po)) {
        qDebug("Raster created");
        HandleRasterCreatedMessage(*poRaster);
    }
    if (messageAs<ErrorMessage>(po))
        qDebug("Error msg rcved");
}
