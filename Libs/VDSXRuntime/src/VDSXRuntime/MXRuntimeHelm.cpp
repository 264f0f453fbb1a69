// The helm side: multicast group and sockets of the helm display, files sent to the helm.
#include "VDSXRuntime/MXRuntime.h"

#include "VDSXRuntime/DSXData.h"
#include "VDSXRuntime/RuntimeShared.h"

#include "VTUtils/HlmTcpServer.h"

#include "Platform/GuiIni.h"
#include "Platform/RegularFile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QTimer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstring>

namespace {
// Picks the helm's multicast group and ports, binds three UDP sockets to them, and sends single
// files to the helm through sendHelmFrame(). A group set in the ini file wins over the one derived
// from the model number. openHelmSockets() reads the settings first, then opens and connects the
// ship, depth and control sockets. setHelmGrp() stores a new model, closes those sockets and has
// reconnectHelmSocks() open fresh ones after a delay. The group is shared state, so it is written
// under m_oStateMutex.
QString groupOfModel(int nModel)
{
    switch (nModel) {
    case 510:
        return QStringLiteral("225.1.13.51");
    case 530:
        return QStringLiteral("225.1.13.53");
    case 550:
        return QStringLiteral("225.1.13.55");
    case 7100:
    case 7101:
    case 7102:
    case 7105:
        return QStringLiteral("225.1.13.70");
    default:
        return QStringLiteral("225.1.13.37");
    }
}

// A missing entry or one that is not a whole number gives nDefault; a stored 0 is a valid number
// and is kept.
int iniInt(const QString &strKey, int nDefault)
{
    const QVariant value = platform::getGuiIniValue(g_strRuntimeGroup, strKey);
    bool bOk = false;
    const int nValue = value.toInt(&bOk);
    return value.isValid() && bOk ? nValue : nDefault;
}

QString explicitGroup()
{
    return platform::getGuiIniValue(g_strRuntimeGroup, QStringLiteral("HelmMcastGrp")).toString();
}

// Limits the packed message, not the file on disk. With the 4 length bytes sendHelmFrame() puts in
// front, the largest frame is 102400 bytes.
enum { HelmFileMax = 102396 };
} // namespace

// Stores and announces the group but leaves open sockets alone; they join a group only in
// openHelmSocket().
void CMXRuntime::setupHelmGroupOf(qint32 nModel)
{
    QString strGroup = groupOfModel(nModel);
    const QVariant explicitValue
        = platform::getGuiIniValue(g_strRuntimeGroup, QStringLiteral("HelmMcastGrp"));
    if (explicitValue.isValid())
        strGroup = explicitValue.toString();
    {
        // The lock covers just the assignment; the ini write and the viewer call work from the
        // local copy without holding it.
        std::lock_guard<std::mutex> oLock(m_oStateMutex);
        m_strHelmGroup = strGroup;
    }
    platform::setGuiIniValue(g_strRuntimeGroup, QStringLiteral("HelmMcastGrpActive"), strGroup);
    if (m_oConfig.nLiteLevel == 0 && m_oServices.pViewer)
        m_oServices.pViewer->updateHelmAddr(strGroup);
}

// A set port gets the offset too, as the vessel station's relays add it.
void CMXRuntime::readHelmSettings()
{
    // Shifts all three ports together: a HelmPosPort of 5000 with a HelmPortAdd of 10 binds 5010.
    const int nOffset = iniInt(QStringLiteral("HelmPortAdd"), 0);
    const int nModel = iniInt(QStringLiteral("HelmModel"), 7100);
    m_nHelmPosPort = iniInt(QStringLiteral("HelmPosPort"), m_oConfig.nHelmPosPort) + nOffset;
    m_nHelmTailPort = iniInt(QStringLiteral("HelmTailPort"), m_oConfig.nHelmTailPort) + nOffset;
    m_nHelmCtrlPort = m_oConfig.nHelmCtrlPort + nOffset;
    m_bHelmNoMcast
        = platform::getGuiIniValue(g_strRuntimeGroup, QStringLiteral("HelmNoMCAST")).toBool();
    const QString strExplicit = explicitGroup();
    std::lock_guard<std::mutex> oLock(m_oStateMutex);
    m_strHelmGroup = strExplicit.isEmpty() ? groupOfModel(nModel) : strExplicit;
}

void CMXRuntime::openHelmSockets()
{
    readHelmSettings();
    // The arguments fill the lowest number first, so the group, passed last, lands in %4 although
    // it stands second in the text.
    LOG4CPLUS_INFO(runtimeLogger(),
                   QStringLiteral("Helm settings: MCast %1, group %4, PosPort %2, TailPort %3")
                       .arg(m_bHelmNoMcast ? 1 : 0)
                       .arg(m_nHelmPosPort)
                       .arg(m_nHelmTailPort)
                       .arg(m_strHelmGroup)
                       .toStdString());
    m_pShipSocket = openHelmSocket(m_nHelmPosPort, QAbstractSocket::ShareAddress);
    connect(m_pShipSocket, &QUdpSocket::readyRead, this, &CMXRuntime::readShipDatagram);
    m_pRTDepthSocket = openHelmSocket(m_nHelmTailPort, QAbstractSocket::ShareAddress);
    connect(m_pRTDepthSocket, &QUdpSocket::readyRead, this, &CMXRuntime::readRTDepthDatagram);
    connect(m_pRTDepthSocket, &QAbstractSocket::errorOccurred, this, &CMXRuntime::onSocketError);
    m_pCtrlSocket = openHelmSocket(m_nHelmCtrlPort, QAbstractSocket::DefaultForPlatform);
    connect(m_pCtrlSocket, &QUdpSocket::readyRead, this, &CMXRuntime::readCtrlDatagram);
    // The port really bound, which differs from the one asked for when that was 0 and the system
    // picked one.
    m_nBoundShipPort = m_pShipSocket->localPort();
    m_nBoundDepthPort = m_pRTDepthSocket->localPort();
    m_nBoundCtrlPort = m_pCtrlSocket->localPort();
}

QUdpSocket *CMXRuntime::openHelmSocket(int nPort, QAbstractSocket::BindMode eMode)
{
    auto *poSocket = new QUdpSocket(this);
    poSocket->bind(m_oConfig.oBindAddress, static_cast<quint16>(nPort), eMode);
    // Joining needs a bound socket, so this comes after bind(). Without multicast the socket still
    // receives datagrams sent straight to its port.
    if (!m_bHelmNoMcast)
        joinHelmGroup(poSocket, true, m_strHelmGroup);
    return poSocket;
}

void CMXRuntime::joinHelmGroup(QUdpSocket *poSocket, bool bJoin, const QString &strGroup)
{
    const QHostAddress oGroup(strGroup);
    const auto lstInterfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &oInterface : lstInterfaces) {
        const auto eFlags = oInterface.flags();
        // Joins on every running interface that can multicast, so the helm data may arrive on any
        // of them; a failure on one does not stop the rest.
        if (!(eFlags & QNetworkInterface::CanMulticast) || !(eFlags & QNetworkInterface::IsRunning))
            continue;
        const bool bResult = bJoin ? poSocket->joinMulticastGroup(oGroup, oInterface)
                                   : poSocket->leaveMulticastGroup(oGroup, oInterface);
        qDebug() << bResult;
    }
}

void CMXRuntime::setHelmGrp(int nModel)
{
    // Must be stored before the reconnect, because readHelmSettings() derives the group from this
    // entry again.
    platform::setGuiIniValue(g_strRuntimeGroup, QStringLiteral("HelmModel"), nModel);
    // Taken before the member is overwritten below; the old group is needed for leaving it.
    const QString strOld = helmGroup();
    const QString strExplicit = explicitGroup();
    const QString strNew = strExplicit.isEmpty() ? groupOfModel(nModel) : strExplicit;
    {
        std::lock_guard<std::mutex> oLock(m_oStateMutex);
        m_strHelmGroup = strNew;
    }
    LOG4CPLUS_INFO(runtimeLogger(),
                   QStringLiteral("Setting multicast data to grp %1").arg(strNew).toStdString());
    if (platform::getGuiIniValue(g_strRuntimeGroup, QStringLiteral("HelmNoMCAST")).toBool())
        return;
    for (QUdpSocket *poSocket : {m_pShipSocket, m_pRTDepthSocket, m_pCtrlSocket}) {
        if (!poSocket)
            continue;
        // Frees the port at once, so the new socket can bind it while the old object still awaits
        // deletion.
        poSocket->abort();
        disconnect(poSocket, &QUdpSocket::readyRead, this, nullptr);
        joinHelmGroup(poSocket, false, strOld);
    }
    // With this as context, the call is dropped if the runtime is destroyed first.
    QTimer::singleShot(m_oConfig.nHelmReconnectMs, this, [this] { reconnectHelmSocks(); });
}

// The replaced sockets are deleted; nothing reads them any more.
void CMXRuntime::reconnectHelmSocks()
{
    for (QUdpSocket *poSocket : {m_pShipSocket, m_pRTDepthSocket, m_pCtrlSocket})
        if (poSocket)
            poSocket->deleteLater();
    m_pShipSocket = m_pRTDepthSocket = m_pCtrlSocket = nullptr;
    openHelmSockets();
}

// Each call frames its own message; a plan larger than the helm takes is not sent. A call
// from another thread waits its turn in the link's thread, as sendSurveyInfoToHelm() does.
void CMXRuntime::sendFileToHelm(const QString &strPath)
{
    // True means the call was queued for the link's thread; the lambda holds its own copy of the
    // path.
    if (queueIfForeign([this, strPath] { sendFileToHelm(strPath); }))
        return;
    QFile oFile(strPath);
    // The server is checked first, so no file is opened when there is none to send through.
    if (!helmServer() || !CRegularFile::open(oFile, CRegularFile::kMaxLayoutBytes))
        return;
    const QByteArray baMessage = CDSXData::packFile(strPath, oFile.readAll());
    if (baMessage.size() > HelmFileMax)
        return;
    sendHelmFrame(baMessage);
}
