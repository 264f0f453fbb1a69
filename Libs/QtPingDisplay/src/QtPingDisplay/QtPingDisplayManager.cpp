/*
 * Owns the process's one ping-display interface and drives it through changes of sounder and
 * through the TCP connection. The first instance() call sets up the graphics libraries and display
 * classes, then makes the interface with an installed maker or the default one. A changed set-up
 * stops the interface's state machine, reopens the sockets and starts the machine again.
 * Connecting is asynchronous: one request, then a one-shot timer that reads the TCP state and
 * re-arms itself while that state is 0 or 2.
 */
#include "QtPingDisplay/QtPingDisplayManager.h"

#include "Graphics/GclLibrary.h"
#include "Graphics/GfxLibrary.h"
#include "QtAppFramework/LoggingManager.h"
#include "QtAppFramework/QtLogger.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "RealTimeDisplay/RtdDisplayFactory.h"

#include <QString>
#include <QTimer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

CQtPingDisplayManager *g_poManager = nullptr;
// Read only while the singleton is being made, so a maker takes effect only if it is set before
// the first instance() call or after deleteInstance(). An empty function selects the default
// interface.
std::function<CQtPingDisplayInterface *()> g_fMaker;

log4cplus::Logger &managerLogger()
{
    static log4cplus::Logger oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CQtPingDisplayInterface"));
    return oLogger;
}

void debugText(const QString &s) { LOG4CPLUS_DEBUG(managerLogger(), s.toStdString()); }

} // namespace

CQtPingDisplayManager *CQtPingDisplayManager::instance()
{
    if (g_poManager)
        return g_poManager;
    // The shared font first: the display classes' own set-up asks for none, and every
    // display sizes its margins and texts from it.
    initGfxLibrary(true);
    initGclLibrary();
    rtdDisplayFactory().rtdInitClasses();
    CQtPingDisplayInterface *poInterface
        = g_fMaker ? g_fMaker()
                   : new CQtPingDisplayInterface(CLoggingManager::instance()->logger(), 0, false);
    g_poManager = new CQtPingDisplayManager(poInterface);
    return g_poManager;
}

void CQtPingDisplayManager::deleteInstance()
{
    delete g_poManager;
    // Without this reset the next instance() would return the deleted object; with it, the whole
    // set-up runs again.
    g_poManager = nullptr;
}

void CQtPingDisplayManager::setInterfaceMaker(std::function<CQtPingDisplayInterface *()> fMaker)
{
    g_fMaker = std::move(fMaker);
}

CQtPingDisplayManager::CQtPingDisplayManager(CQtPingDisplayInterface *poInterface)
    : m_poInterface(poInterface)
{}

CQtPingDisplayManager::~CQtPingDisplayManager()
{
    if (m_poInterface) {
        // Same order as in a change of sounder: the machine stops before its sockets close, and
        // the interface is deleted last.
        m_poInterface->stopFsm();
        m_poInterface->closeSockets();
        delete m_poInterface;
    }
}

void CQtPingDisplayManager::setConnectDelays(int nFirstMs, int nRetryMs)
{
    m_nFirstCheckMs = nFirstMs;
    m_nRetryMs = nRetryMs;
}

void CQtPingDisplayManager::setupDisplays(void *pData, bool bForce)
{
    if (!m_poInterface || !pData)
        return;
    // The cast is unchecked: the caller must pass the address of an SPingDispSetup.
    const auto &oNew = *static_cast<const SPingDispSetup *>(pData);
    const SPingDispSetup &oOld = m_poInterface->setup();
    // Only these four values decide whether anything changed. If all are equal, the sockets and
    // displayed data stay as they are unless bForce is set.
    if (oNew.nModel == oOld.nModel && oNew.nSerial == oOld.nSerial
        && oNew.nNumHeads == oOld.nNumHeads && !bForce && oNew.nWcSockMode == oOld.nWcSockMode)
        return;
    debugText(QStringLiteral("CQtPingDisplayManager::setupDisplays: Pingdisp using sounder: %1_%2")
                  .arg(oNew.nModel)
                  .arg(oNew.nSerial));
    m_poInterface->stopFsm();
    m_poInterface->closeSockets();
    m_poInterface->clearAll(true);
    m_poInterface->openSockets(&oNew);
    m_poInterface->updateSonarConfig();
    m_poInterface->startFsm();
}

void CQtPingDisplayManager::clearDisplays()
{
    if (m_poInterface)
        m_poInterface->clearAll(true);
}

void CQtPingDisplayManager::connectToTcpServer()
{
    if (!m_poInterface)
        return;
    if (!m_poInterface->socketsOpen()) {
        debugText("CQtPingDisplayManager::connectToTcpServer(): Warning: Unable to connect "
                  "because pingdisplay sockets are not opened");
        return;
    }
    // A request goes out only from state 0, so a call made in state 2 or 3 leaves the running
    // attempt or connection alone.
    if (m_poInterface->tcpState() != 0)
        return;
    debugText("CQtPingDisplayManager::connectToTcpServer(): Connecting to TcpServer");
    m_poInterface->requestTcpConnect();
    QTimer::singleShot(m_nFirstCheckMs, this, &CQtPingDisplayManager::checkConnectTcp);
}

void CQtPingDisplayManager::checkConnectTcp()
{
    if (!m_poInterface)
        return;
    const QString strPrefix = QStringLiteral("CQtPingDisplayManager::checkConnectTcp() : ");
    // With the default delays the first check comes 1000 ms after the request and later ones at
    // 5000 ms intervals. State 0 repeats the request, state 2 only waits; state 3 and unlisted
    // states end the polling because no timer is started.
    switch (m_poInterface->tcpState()) {
    case 0:
        debugText(strPrefix + "Not connected. Trying again...");
        m_poInterface->requestTcpConnect();
        QTimer::singleShot(m_nRetryMs, this, &CQtPingDisplayManager::checkConnectTcp);
        break;
    case 2:
        debugText(strPrefix + "In connection state. Checking back later...");
        QTimer::singleShot(m_nRetryMs, this, &CQtPingDisplayManager::checkConnectTcp);
        break;
    case 3:
        debugText(strPrefix + "Connection successfull");
        break;
    default:
        debugText(strPrefix);
        break;
    }
}

void CQtPingDisplayManager::disconnectTCP()
{
    if (m_poInterface)
        m_poInterface->closeSockets();
}

void CQtPingDisplayManager::setProjPath(std::string stPrj)
{
    if (m_poInterface && m_poInterface->fsm())
        m_poInterface->fsm()->setProjPath(QString::fromStdString(stPrj));
}
