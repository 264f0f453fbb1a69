/*
 * Takes request sentences from two UDP sockets and passes them on to the vessel through the
 * connector. Both sockets end in drain, which hands datagrams one by one to processTheDatagram;
 * that filters them with isRelayed and sends the bytes unchanged under an edge file name built
 * from the object name. A TCP server beside them accepts water-column clients. The connector is
 * held as a plain pointer and used for each relayed datagram, so it must outlive this object.
 */
#include "NimbaraConnector/DsxLandEmulator.h"

#include "NimbaraConnector/NimbaraConnector.h"

#include <QDebug>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <algorithm>
#include <iterator>

namespace {
// Requests the vessel answers on its own, or that make no sense from shore.
constexpr int kNotRelayed[] = {1, 12, 24, 401, 455, 499, 616, 812, 813, 814, 815, 817, 818, 998};
} // namespace

CDsxLandEmulator::CDsxLandEmulator(const QString &strSounder, CNimbaraConnector *poConnector,
                                   const SDsxLandEmulatorConfig &oConfig, QObject *poParent)
    : QObject(poParent), m_poWcolServer(new QTcpServer(this)), m_poInput(new QUdpSocket(this)),
      m_poInput1(new QUdpSocket(this)), m_poConnector(poConnector),
      m_oEdgeNames(makeEdgeFileNames())
{
    // The sounder's name is kept as the object name, and processTheDatagram builds the edge file
    // name from it; renaming the object changes what is sent.
    setObjectName(strSounder);
    connect(m_poInput, &QUdpSocket::readyRead, this, &CDsxLandEmulator::readPendingInputDatagrams);
    connect(m_poInput1, &QUdpSocket::readyRead, this,
            &CDsxLandEmulator::readPendingInputDatagrams1);
    connect(m_poWcolServer, &QTcpServer::newConnection, this,
            &CDsxLandEmulator::onWColClientConnected);
    // A port that cannot be bound is only warned about; the object goes on with the sockets that
    // did open.
    if (oConfig.nInputPort != 0 && !m_poInput->bind(oConfig.oListen, oConfig.nInputPort))
        qWarning() << "CDsxLandEmulator - WARNING - cannot bind" << oConfig.nInputPort
                   << m_poInput->errorString();
    if (oConfig.nInputPort1 != 0 && !m_poInput1->bind(oConfig.oListen, oConfig.nInputPort1))
        qWarning() << "CDsxLandEmulator - WARNING - cannot bind" << oConfig.nInputPort1
                   << m_poInput1->errorString();
    if (oConfig.nWcolPort != 0 && !m_poWcolServer->listen(oConfig.oListen, oConfig.nWcolPort))
        qWarning() << "CDsxLandEmulator - WARNING - cannot listen on" << oConfig.nWcolPort
                   << m_poWcolServer->errorString();
}

CDsxLandEmulator::~CDsxLandEmulator() = default;

quint16 CDsxLandEmulator::inputPort() const { return m_poInput->localPort(); }

quint16 CDsxLandEmulator::inputPort1() const { return m_poInput1->localPort(); }

quint16 CDsxLandEmulator::wcolPort() const
{
    return m_poWcolServer->isListening() ? m_poWcolServer->serverPort() : 0;
}

bool CDsxLandEmulator::isRelayed(const QByteArray &baSentence)
{
    // A missing or unreadable number becomes 0, which is not in the list, so such a sentence is
    // relayed. Number 451 is held back only with 479 in the next field: "X,451,479" stays here,
    // "X,451,480" goes.
    const QList<QByteArray> lstFields = baSentence.split(',');
    const int nNumber = lstFields.value(1).trimmed().toInt();
    if (std::find(std::begin(kNotRelayed), std::end(kNotRelayed), nNumber) != std::end(kNotRelayed))
        return false;
    return !(nNumber == 451 && lstFields.value(2).trimmed().toInt() == 479);
}

void CDsxLandEmulator::processTheDatagram(QNetworkDatagram oDatagram)
{
    const QByteArray baBytes = oDatagram.data();
    if (baBytes.isEmpty() || !isRelayed(baBytes) || !m_poConnector)
        return;
    const QString strName = edgeFileName(m_oEdgeNames, edgekind::kMxExec, objectName());
    if (strName.isEmpty())
        return;
    qDebug() << "CDsxLandEmulator::sendToVessel - " << objectName() << strName << baBytes.size()
             << "bytes";
    // The vessel is asked for at each datagram, so a change of vessel takes effect with the next
    // sentence.
    m_poConnector->transferFileData(strName, m_poConnector->getCurrentVessel(), baBytes);
}

void CDsxLandEmulator::drain(QUdpSocket *poSocket)
{
    // The loop must empty the socket: QUdpSocket does not signal readyRead again while an earlier
    // datagram is left unread.
    while (poSocket->hasPendingDatagrams())
        processTheDatagram(poSocket->receiveDatagram());
}

void CDsxLandEmulator::readPendingInputDatagrams() { drain(m_poInput); }

void CDsxLandEmulator::readPendingInputDatagrams1() { drain(m_poInput1); }

void CDsxLandEmulator::onWColClientConnected()
{
    QTcpSocket *poSocket = m_poWcolServer->nextPendingConnection();
    if (!poSocket)
        return;
    m_poWcolClient = poSocket;
    // The server owns the socket; without this, sockets of clients long gone would pile up until
    // the server is destroyed.
    connect(poSocket, &QTcpSocket::disconnected, poSocket, &QObject::deleteLater);
}
