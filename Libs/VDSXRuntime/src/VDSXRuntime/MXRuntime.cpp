/*
 * Creates, runs and ends the station's runtime link: the single instance, its sockets, the helm
 * TCP server and the locked accessors. The constructor calls init(), which opens what the mode
 * asks for; from then on each readyRead signal drains its socket and hands the datagrams to the
 * matching handler. Two mutexes split the shared state, one for the values the accessors copy and
 * one for the pointer to the helm server. shutdown() stops the traffic but leaves the objects in
 * place, and the destructor takes them down in a fixed order.
 */
#include "VDSXRuntime/MXRuntime.h"

#include "Platform/ThreadHandOver.h"
#include "VDSXRuntime/HelmFramePool.h"
#include "VDSXRuntime/PuMsgModel.h"
#include "VDSXRuntime/RuntimeShared.h"

#include "VTUtils/HlmIoThread.h"
#include "VTUtils/HlmTcpClient.h"
#include "VTUtils/HlmTcpServer.h"
#include "VTUtils/NmeaWaypointOutput.h"
#include "VTUtils/ProcessUtils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QNetworkDatagram>
#include <QThread>
#include <QTime>
#include <QTimer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <atomic>
#include <chrono>
#include <iostream>

log4cplus::Logger runtimeLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CMXRuntime"));
}

namespace {
// Guards creation and the defaults below; the pointer is atomic so that plain reads need no lock.
std::mutex g_oInstanceMutex;
std::atomic<CMXRuntime *> g_pInstance{nullptr};
SRuntimeConfig &instanceConfig()
{
    static SRuntimeConfig oConfig;
    return oConfig;
}
SRuntimeServices &instanceServices()
{
    static SRuntimeServices oServices;
    return oServices;
}
} // namespace

CMXRuntime::CMXRuntime(int nMode, const SRuntimeConfig &oConfig, const SRuntimeServices &oServices,
                       QObject *poParent)
    : CRuntimeLink(poParent), m_oConfig(oConfig), m_oServices(oServices), m_oLocalSocket(this)
{
    // Set up before init(), because the helm server started there logs through logRefused(). The
    // tag carries the log level of a held line back to writeRefused().
    m_oRefusals.tellHeldTo(
        [](const CRefusalLog::SHeld &oHeld) {
            writeRefused(oHeld.strLast, oHeld.nCount, ELogAs(oHeld.nTag));
        },
        [this] { return nowMs(); });
    // The timing-unit states cross to the GUI thread by value.
    qRegisterMetaType<QVector<int>>("QVector<int>");
    init(nMode);
}

CMXRuntime *CMXRuntime::instance(int nMode)
{
    // The common case takes no lock. Once the runtime exists, every thread gets it, whatever mode
    // it passes.
    if (CMXRuntime *pRuntime = g_pInstance.load())
        return pRuntime;
    const auto *poApp = QCoreApplication::instance();
    if (!poApp || QThread::currentThread() != poApp->thread())
        return nullptr;
    // The pointer is tested again under the lock, which also keeps the defaults steady while they
    // are copied. The constructor runs with this lock held, so nothing in it may call instance()
    // or setInstanceDefaults(): the mutex is not recursive.
    std::lock_guard<std::mutex> oLock(g_oInstanceMutex);
    if (!g_pInstance.load())
        g_pInstance.store(new CMXRuntime(nMode, instanceConfig(), instanceServices()));
    return g_pInstance.load();
}

CMXRuntime *CMXRuntime::existing() { return g_pInstance.load(); }

// Has to come before the first instance() call, since a runtime copies both values when it is made
// and does not look here again.
void CMXRuntime::setInstanceDefaults(const SRuntimeConfig &oConfig,
                                     const SRuntimeServices &oServices)
{
    std::lock_guard<std::mutex> oLock(g_oInstanceMutex);
    instanceConfig() = oConfig;
    instanceServices() = oServices;
}

// The remote operator gets the vessel sockets but no helm server; with ModeNone neither kind of
// socket is opened.
void CMXRuntime::init(int nMode)
{
    LOG4CPLUS_INFO(runtimeLogger(), "CMXRuntime::init 1");
    m_nMode = nMode;
    m_pProjection = m_oServices.pProjection;
    if (nMode == ModeVessel || nMode == ModeRemoteOperator || nMode == ModeVesselRemote) {
        LOG4CPLUS_INFO(runtimeLogger(), "CMXRuntime::init 1.3");
        LOG4CPLUS_INFO(runtimeLogger(), "CMXRuntime::init 2");
        openVesselSockets();
        LOG4CPLUS_INFO(runtimeLogger(), "CMXRuntime::init 4");
    } else if (nMode == ModeHelmDisplay) {
        openHelmSockets();
    }
    m_lstCombined.clear();
    LOG4CPLUS_INFO(runtimeLogger(), "CMXRuntime::init 5");
    m_oPuAddress = m_oConfig.oLocalHost;
    // Given no parent, so moving the runtime to its own thread does not take the model along.
    m_pMsgModel = new CPuMsgModel();
    LOG4CPLUS_INFO(runtimeLogger(), "CMXRuntime::init 6");
    if ((nMode == ModeVessel || nMode == ModeVesselRemote) && m_oConfig.bHelmServer)
        startHelmServer();
}

void CMXRuntime::bindFailed(const QString &strText)
{
    qWarning().noquote() << strText;
    LOG4CPLUS_WARN(runtimeLogger(), strText.toStdString());
    if (auto pNotifier = m_oServices.pNotifier) {
        // The runtime may be in another thread, so the warning is posted to the application's. The
        // lambda holds copies and not this object, which may be gone when it runs.
        platform::postTo(QCoreApplication::instance(), [pNotifier, strText] {
            pNotifier->warning(QStringLiteral("Error opening socket"), strText);
        });
    }
}

void CMXRuntime::openVesselSockets()
{
    m_pRTDepthSocket = new QUdpSocket(this);
    // A failed bind is reported but does not end the start: the socket stays connected to its
    // handler and the rest is set up.
    if (!m_pRTDepthSocket->bind(m_oConfig.oBindAddress, m_oConfig.nDepthPort))
        bindFailed(QStringLiteral("Failed to open RT Depth socket %1 ").arg(m_oConfig.nDepthPort)
                   + m_pRTDepthSocket->errorString());
    connect(m_pRTDepthSocket, &QUdpSocket::readyRead, this, &CMXRuntime::readRTDepthDatagram);
    connect(m_pRTDepthSocket, &QAbstractSocket::errorOccurred, this, &CMXRuntime::onSocketError);

    m_pCtrlSocket = new QUdpSocket(this);
    if (!m_pCtrlSocket->bind(m_oConfig.oBindAddress, m_oConfig.nCtrlPort))
        bindFailed(QStringLiteral("Failed to open MxExec socket %1 ").arg(m_oConfig.nCtrlPort)
                   + m_pCtrlSocket->errorString());
    connect(m_pCtrlSocket, &QUdpSocket::readyRead, this, &CMXRuntime::readCtrlDatagram);
    // Read back from the sockets, because a configured port of 0 lets the system choose one; a
    // socket that is not bound gives 0.
    m_nBoundDepthPort = m_pRTDepthSocket->localPort();
    m_nBoundCtrlPort = m_pCtrlSocket->localPort();
}

// Callbacks and stall policy are set before start(), so that the first station to connect already
// meets them.
void CMXRuntime::startHelmServer()
{
    try {
        LOG4CPLUS_INFO(runtimeLogger(), "Start TCP Server for RemHelm...");
        m_pHelmIo = std::make_unique<qv::hlmsocktcp::io_thread>();
        const auto pServer = std::make_shared<qv::hlmsocktcp::server>(m_pHelmIo->context());
        pServer->setClientListCallback(
            [this](const std::vector<std::string> &lstClients) { onHelmClients(lstClients); });
        // Every helm peer that comes and goes has its messages: the first of a minute is a
        // line, the others counted. A station dropped for the bytes it left waiting, and one
        // refused over the cap, is a warning of its own.
        pServer->setLogCallback([this](std::string strText) {
            // The sorting rests on the server's wording: "Peer x dropped: y" is a warning, while a
            // text without these phrases falls to the debug branch. A change of wording there has
            // to be followed here.
            const QString strLine = QString::fromStdString(strText);
            if (strLine.startsWith(QLatin1String("Peer "))
                && strLine.contains(QLatin1String(" dropped: ")))
                logRefused(QStringLiteral("helm station dropped"),
                           QStringLiteral("Helm connection: ") + strLine.trimmed());
            else if (strLine.startsWith(QLatin1String("Peer "))
                     && strLine.contains(QLatin1String(" refused: ")))
                logRefused(QStringLiteral("helm station refused"),
                           QStringLiteral("Helm connection: ") + strLine.trimmed());
            else
                logRefused(QStringLiteral("connection message"),
                           QStringLiteral("Helm connection message: ") + strLine, LogDebug);
        });
        // A station's backlog holds one pass and the frames sent between passes.
        qv::hlmsocktcp::stall_policy oStall;
        oStall.oLimit = std::chrono::milliseconds(m_oConfig.nHelmStallMs);
        // With a clock in the configuration, stalls are measured by it instead of the steady
        // clock, so the limit follows the same time source.
        if (const auto fnNowMs = m_oConfig.fnNowMs)
            oStall.fnNow = [fnNowMs] {
                return std::chrono::steady_clock::time_point(std::chrono::milliseconds(fnNowMs()));
            };
        // Two frames of 10485756 bytes add 20971512 to the pass limit; a pass of 50000000 bytes
        // thus allows 70971512 queued.
        oStall.nMaxQueued = static_cast<std::size_t>(helmPassMax())
                            + 2 * static_cast<std::size_t>(helmFrameMax());
        pServer->setStallPolicy(oStall);
        {
            // Published before the start, so that code run for the first connection finds the
            // server through helmServer().
            const std::lock_guard<std::mutex> oLock(m_oHelmServerMutex);
            m_pHelmServer = pServer;
        }
        pServer->start(m_oConfig.oBindAddress.toString().toStdString() + ":"
                       + std::to_string(m_oConfig.nHelmTcpPort));
        m_pHelmIo->start();
        // As a child the timer moves to the runtime thread with this object, where Qt restarts it,
        // so sendGrids() runs there.
        auto *poGridTimer = new QTimer(this);
        connect(poGridTimer, &QTimer::timeout, this, &CMXRuntime::sendGrids);
        poGridTimer->start(m_oConfig.nGridTimerMs);
    } catch (const std::exception &oError) {
        // A failed start is only printed and the constructor still completes; the grid timer, made
        // last, is then absent.
        std::cerr << oError.what() << std::endl;
    }
}

CMXRuntime::~CMXRuntime()
{
    // No frame is handled once the client is gone.
    m_pHelmClient.reset();
    // Taken out of the member under the lock, so later helmServer() calls get null and the number
    // of holders can only fall. The stop runs outside the lock, so a thread asking for the server
    // is not held up by it.
    std::shared_ptr<qv::hlmsocktcp::server> pServer;
    {
        const std::lock_guard<std::mutex> oLock(m_oHelmServerMutex);
        pServer.swap(m_pHelmServer);
    }
    if (pServer)
        pServer->stop();
    if (m_pHelmIo)
        m_pHelmIo->stop();
    if (m_pAliveTimer)
        m_pAliveTimer->stop();
    if (m_pProjectionTimer)
        m_pProjectionTimer->stop();
    // A count from the window's thread may still hold the server for a moment; the server's
    // sockets go before the context they were made on, so the last holder must be this one.
    while (pServer.use_count() > 1)
        QThread::yieldCurrentThread();
    pServer.reset();
    m_pHelmIo.reset();
    // The model may belong to another thread than this one, so its deletion is left to that
    // thread's event loop.
    if (m_pMsgModel)
        m_pMsgModel->deleteLater();
    CMXRuntime *pSelf = this;
    // Clears the pointer only if it is this object; a separate runtime made by a test leaves the
    // station's in place.
    g_pInstance.compare_exchange_strong(pSelf, nullptr);
}

// thread() changes with moveToThread(), so until the move the creating thread counts as the
// runtime thread.
bool CMXRuntime::inRuntimeThread() const { return QThread::currentThread() == thread(); }

// Like the other accessors, copies the value while the lock is held, so the caller's copy is
// unaffected by later changes.
QString CMXRuntime::activeSounder() const
{
    std::lock_guard<std::mutex> oLock(m_oStateMutex);
    return m_strActiveSounder;
}

QString CMXRuntime::currentVessel() const
{
    std::lock_guard<std::mutex> oLock(m_oStateMutex);
    return m_strCurrentVessel;
}

bool CMXRuntime::esMapFlag(const QString &strSounder) const
{
    std::lock_guard<std::mutex> oLock(m_oStateMutex);
    // The key joins vessel and sounder: with vessel "default", sounder "A" is looked up as
    // "default:A". An unknown pair answers false.
    const auto it = m_mapEchoSounders.constFind(m_strCurrentVessel + QLatin1Char(':') + strSounder);
    return it != m_mapEchoSounders.constEnd() && it->bStarted;
}

QString CMXRuntime::vesselFolder(const QString &strVessel) const
{
    std::lock_guard<std::mutex> oLock(m_oStateMutex);
    return m_mapVesselFolder.value(strVessel);
}

QStringList CMXRuntime::vesselSounders(const QString &strVessel) const
{
    std::lock_guard<std::mutex> oLock(m_oStateMutex);
    return m_mapVesselSounders.value(strVessel);
}

QMap<QString, QString> CMXRuntime::vesselFolders() const
{
    std::lock_guard<std::mutex> oLock(m_oStateMutex);
    return m_mapVesselFolder;
}

QString CMXRuntime::helmGroup() const
{
    std::lock_guard<std::mutex> oLock(m_oStateMutex);
    return m_strHelmGroup;
}

QStringList CMXRuntime::puAddresses() const
{
    std::lock_guard<std::mutex> oLock(m_oStateMutex);
    return m_lstPuAddresses;
}

quint16 CMXRuntime::helmServerPort() const
{
    const auto pServer = helmServer();
    return pServer ? pServer->localPort() : 0;
}

// The caller's reference keeps the server alive, and the destructor waits until it is dropped.
// Hold it briefly, and never across anything that waits for the runtime to end.
std::shared_ptr<qv::hlmsocktcp::server> CMXRuntime::helmServer() const
{
    const std::lock_guard<std::mutex> oLock(m_oHelmServerMutex);
    return m_pHelmServer;
}

qint32 CMXRuntime::model() const
{
    std::lock_guard<std::mutex> oLock(m_oStateMutex);
    return m_nModel;
}

qint32 CMXRuntime::serial() const
{
    std::lock_guard<std::mutex> oLock(m_oStateMutex);
    return m_nSerial;
}

void CMXRuntime::sendClosing()
{
    const QByteArray baClosing("$VTDSX,24,\n\r");
    // A socket of its own, so the call touches no socket that belongs to the runtime thread.
    QUdpSocket oSocket;
    oSocket.writeDatagram(baClosing, m_oConfig.oLocalHost, m_oConfig.nClosingPort);
    oSocket.writeDatagram(baClosing, m_oConfig.oLocalHost, m_oConfig.nControllerPort);
}

void CMXRuntime::sendDatagram(const QByteArray &baData, const QHostAddress &oAddress, quint16 nPort)
{
    QUdpSocket oSocket;
    // A failed send is only noted for debugging; the caller is not told and nothing is repeated.
    if (oSocket.writeDatagram(baData, oAddress, nPort) < 0)
        qDebug().noquote() << "Failed to send data. Code " << oSocket.error()
                           << " error text: " << oSocket.errorString();
}

void CMXRuntime::readCtrlDatagram()
{
    // Reads until the socket is empty, since one readyRead can stand for several datagrams.
    while (m_pCtrlSocket && m_pCtrlSocket->hasPendingDatagrams()) {
        const QNetworkDatagram oDatagram = m_pCtrlSocket->receiveDatagram();
        QByteArray baData = oDatagram.data();
        // The line end is added to whatever arrived, so the handler finds one even where the
        // sender left it out.
        baData.append("\n\r", 2);
        processCtrlDatagrams(baData, oDatagram.senderAddress().toString());
    }
}

void CMXRuntime::readMXExecDatagram()
{
    while (m_pExecSocket && m_pExecSocket->hasPendingDatagrams()) {
        const QNetworkDatagram oDatagram = m_pExecSocket->receiveDatagram();
        QByteArray baData = oDatagram.data();
        baData.append("\n\r", 2);
        processMXExecDatagrams(baData, oDatagram.senderAddress().toString());
    }
}

void CMXRuntime::readRTDepthDatagram()
{
    while (m_pRTDepthSocket && m_pRTDepthSocket->hasPendingDatagrams()) {
        // Unlike the control sentences, a depth datagram is passed on as it came, with nothing
        // appended.
        QByteArray baData = m_pRTDepthSocket->receiveDatagram().data();
        processRTDepths(baData);
    }
}

void CMXRuntime::readShipDatagram()
{
    while (m_pShipSocket && m_pShipSocket->hasPendingDatagrams()) {
        const QNetworkDatagram oDatagram = m_pShipSocket->receiveDatagram();
        QByteArray baData = oDatagram.data();
        const QString strSender = oDatagram.senderAddress().toString();
        // The sender is relayed only when it changes. The flag covers the first datagram, whose
        // address text could be empty and so equal the initial value.
        if (!m_bShipSenderSeen || strSender != m_strLastShipSender)
            Q_EMIT relayToMapView(22, strSender);
        m_strLastShipSender = strSender;
        m_bShipSenderSeen = true;
        // The mark may stand anywhere in the datagram; everything without it is taken as a ship
        // position.
        if (baData.contains("GGA"))
            processGGAPosition(baData);
        else
            processShipPosition(baData, strSender);
    }
}

void CMXRuntime::onSocketError(QAbstractSocket::SocketError eError)
{
    qDebug().noquote() << QString::asprintf("SOCKET ERROR: %2d\n", static_cast<int>(eError));
}

void CMXRuntime::onMoveTimer()
{
    // The map view is called in the application's thread through a copied pointer, so the call
    // does not depend on this object.
    if (auto pMapView = m_oServices.pMapView)
        platform::postTo(QCoreApplication::instance(),
                         [pMapView] { pMapView->moveToVessel(true, 0, 0); });
}

void CMXRuntime::onAlive()
{
    qDebug().noquote() << QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))
                              + QStringLiteral(" CMXRuntime is alive");
}

void CMXRuntime::initDB() {}

// Uses the sockets directly, so it belongs in the runtime thread. Sockets the mode did not open
// are null and skipped. The objects stay for the destructor, which calls stop() on the server
// again, so that call has to bear being repeated.
void CMXRuntime::shutdown()
{
    for (QUdpSocket *poSocket : {m_pRTDepthSocket, m_pExecSocket, m_pShipSocket, m_pCtrlSocket})
        if (poSocket)
            poSocket->abort();
    for (QUdpSocket *poSocket : {m_pExecSocket, m_pShipSocket, m_pRTDepthSocket, m_pCtrlSocket})
        if (poSocket)
            poSocket->close();
    for (const qint64 nPid : m_vecPids)
        killProcess(static_cast<int>(nPid));
    if (const auto pServer = helmServer())
        pServer->stop();
}
