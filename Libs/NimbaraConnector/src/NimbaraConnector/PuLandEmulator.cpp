/*
 * Answers local programs from stored copies of one unit's data and hands what they send to the
 * connector. A broadcast of at least 26 bytes has to come first, since it supplies the ids stamped
 * into datagrams and starts the command server, whose port fixes the telnet port. Accepted XML
 * goes to the command clients at once, while a status waits for the broadcast tick, which also
 * reports ages over UDP. TCP writes pass through writeTo, and a client dropped there leaves its
 * list through its disconnected handler.
 */
#include "NimbaraConnector/PuLandEmulator.h"

#include "NimbaraConnector/NimbaraConnector.h"

#include "VDSXRuntime/NetworkLog.h"
#include "VDSXRuntime/SendBacklog.h"
#include "VTUtils/NmeaUtils.h"

#include <QDateTime>
#include <QDebug>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>

namespace {
// The tagged datagram layout: length at both ends, type at bytes 4 to 7.
constexpr int kOffType = 4;
constexpr int kOffSystemId = 9;
constexpr int kOffSounderId = 10;
constexpr int kOffSeconds = 12;
constexpr int kOffNanos = 16;
constexpr int kOffCmdPort = 24;
constexpr int kOffText = 26;
// 26 bytes before the text, one zero byte after it and the 4-byte closing length.
constexpr int kTextOverhead = 31;
constexpr int kAckBytes = 40;
// An acknowledgement has its own layout from byte 20 on: the acknowledged type starts at byte 24,
// where a broadcast holds the command port.
constexpr int kOffAckFlag = 20;
constexpr int kOffAckType = 24;

// Nothing checks the bounds here, so the caller must make sure that nOffset plus the size of T
// fits. data() detaches the array first, so other copies of it keep their bytes.
template <typename T>
void putLe(QByteArray &baBytes, int nOffset, T nValue)
{
    qToLittleEndian<T>(nValue, baBytes.data() + nOffset);
}

template <typename T>
T getLe(const QByteArray &baBytes, int nOffset)
{
    return qFromLittleEndian<T>(baBytes.constData() + nOffset);
}

QString peerOf(const QTcpSocket *poSocket)
{
    return poSocket->peerAddress().toString() + QLatin1Char(':')
           + QString::number(poSocket->peerPort());
}
// Whatever local clients make the emulator say: a line a minute of each kind. Lives as long
// as the process, like the other network logs.
CNetworkLog &clientLog()
{
    // Allocated and not deleted, so no destructor runs at process exit while something may still
    // want to log.
    static CNetworkLog &s_oLog = *new CNetworkLog("CPuLandEmulator", 1);
    return s_oLog;
}

const QString kClientSource = QStringLiteral("land emulator clients");

} // namespace

// Nothing listens after construction; the servers start with the first long enough broadcast.
CPuLandEmulator::CPuLandEmulator(const QString &strSounder, CNimbaraConnector *poConnector,
                                 SPuLandEmulatorConfig oConfig, QObject *poParent)
    : QObject(poParent), m_oConfig(std::move(oConfig)), m_poCmdServer(new QTcpServer(this)),
      m_poTelnetServer(new QTcpServer(this)), m_poUdp(new QUdpSocket(this)),
      m_poConnector(poConnector), m_oEdgeNames(makeEdgeFileNames())
{
    // More than a label: relay() looks up the edge file names by this name.
    setObjectName(strSounder);
    m_oMonotonic.start();
    connect(m_poCmdServer, &QTcpServer::newConnection, this, &CPuLandEmulator::newTcpConnection);
    connect(m_poTelnetServer, &QTcpServer::newConnection, this,
            &CPuLandEmulator::newTelnetConnection);
}

// Accepted sockets are children of their server, and the servers are children of this object, so
// QObject deletes them.
CPuLandEmulator::~CPuLandEmulator() = default;

// Used for differences only, so the starting point of the clock does not matter. All ages must be
// read on this one clock.
qint64 CPuLandEmulator::nowMs() const
{
    return m_oConfig.fnNowMs ? m_oConfig.fnNowMs() : m_oMonotonic.elapsed();
}

// Wall clock time, which can jump when the system time is set; therefore it stamps datagrams but
// measures no ages.
qint64 CPuLandEmulator::epochMs() const
{
    return m_oConfig.fnEpochMs ? m_oConfig.fnEpochMs() : QDateTime::currentMSecsSinceEpoch();
}

quint16 CPuLandEmulator::telnetPort() const
{
    return m_poTelnetServer->isListening() ? m_poTelnetServer->serverPort() : 0;
}

// The text "abc" gives 34 bytes: text at 26 to 28, a zero at 29 and the length again at 30 to 33.
// The size is counted in UTF-8 bytes, not in characters.
QByteArray CPuLandEmulator::makeTextDatagram(const QByteArray &baType, const QString &strText) const
{
    const QByteArray baText = strText.toUtf8();
    const int nLength = baText.size() + kTextOverhead;
    QByteArray baDatagram(nLength, '\0');
    // The type must be exactly four bytes, because replacing four bytes with fewer would shrink
    // the datagram and shift every later field.
    const QByteArray baFourType = baType.size() < 4 ? QByteArrayLiteral("#PXX") : baType.left(4);
    putLe<quint32>(baDatagram, 0, quint32(nLength));
    baDatagram.replace(kOffType, 4, baFourType);
    baDatagram[kOffSystemId] = char(m_nSystemId);
    putLe<quint16>(baDatagram, kOffSounderId, m_nEchoSounderId);
    const qint64 nEpochMs = epochMs();
    putLe<quint32>(baDatagram, kOffSeconds, quint32(nEpochMs / 1000));
    // The remainder is at most 999 ms, so the product stays below 2^32: 1500 ms becomes 1 second
    // and 500000000 nanoseconds.
    putLe<quint32>(baDatagram, kOffNanos, quint32((nEpochMs % 1000) * 1000000));
    baDatagram.replace(kOffText, baText.size(), baText);
    putLe<quint32>(baDatagram, nLength - 4, quint32(nLength));
    return baDatagram;
}

QByteArray CPuLandEmulator::makeAck(const QByteArray &baType) const
{
    QByteArray baAck(kAckBytes, '\0');
    putLe<quint32>(baAck, 0, kAckBytes);
    baAck.replace(kOffType, 4, QByteArrayLiteral("#IAR"));
    baAck[kOffSystemId] = char(m_nSystemId);
    putLe<quint16>(baAck, kOffSounderId, m_nEchoSounderId);
    const qint64 nEpochMs = epochMs();
    putLe<quint32>(baAck, kOffSeconds, quint32(nEpochMs / 1000));
    putLe<quint32>(baAck, kOffNanos, quint32((nEpochMs % 1000) * 1000000));
    putLe<quint32>(baAck, kOffAckFlag, 1);
    // Padded to four bytes so that the array stays 40 bytes long even when a caller passes a
    // shorter type.
    baAck.replace(kOffAckType, 4, baType.left(4).leftJustified(4, '\0'));
    putLe<quint32>(baAck, kAckBytes - 4, kAckBytes);
    return baAck;
}

// Amounts are cut, not rounded: 119999 ms reads "119 seconds" and 120000 ms "2 minutes". The
// colour has limits of its own: 45000 ms gives "45 seconds;Y", but "45 seconds;G" for the full
// XML, which stays G at any age.
QString CPuLandEmulator::ageText(qint64 nMs, bool bFullXml)
{
    QString strAmount;
    if (nMs < 2000)
        strAmount = tr("Now");
    else if (nMs < 120000)
        strAmount = tr("%1 seconds").arg(nMs / 1000);
    else if (nMs < 3600000)
        strAmount = tr("%1 minutes").arg(nMs / 60000);
    else
        strAmount = tr("%1 hours").arg(nMs / 3600000);
    if (bFullXml || nMs <= 32000)
        return strAmount + QStringLiteral(";G");
    if (nMs <= 120000)
        return strAmount + QStringLiteral(";Y");
    return strAmount + QStringLiteral(";R;Y");
}

// Returns false without sending when the kind has no edge file name for this sounder or there is
// no connector. The vessel is asked for on each call, so a change of vessel takes effect with the
// next relay.
bool CPuLandEmulator::relay(int nKind, const QByteArray &baBytes)
{
    const QString strName = edgeFileName(m_oEdgeNames, nKind, objectName());
    if (strName.isEmpty() || !m_poConnector)
        return false;
    return m_poConnector->transferFileData(strName, m_poConnector->getCurrentVessel(), baBytes);
}

void CPuLandEmulator::sendUdp(const QByteArray &baBytes)
{
    m_poUdp->writeDatagram(baBytes, m_oConfig.oUdpTarget, m_oConfig.nUdpPort);
}

void CPuLandEmulator::setBroadcastBinary(QByteArray baBytes)
{
    m_baBroadcast = baBytes;
    // Shorter than the fields read from it: kept for the broadcast tick, nothing read.
    if (m_baBroadcast.size() < kBroadcastMinBytes)
        return;
    m_nEchoSounderId = getLe<quint16>(m_baBroadcast, kOffSounderId);
    m_nSystemId = quint8(m_baBroadcast.at(kOffSystemId));
    // Local clients must find the port bound here, not the one the unit named: if 2012 is taken
    // and 2013 is bound, the stored broadcast says 2013. Later broadcasts are patched the same
    // way, since a running server keeps its port. With no server the field stays as received.
    if (startCommandServer(getLe<quint16>(m_baBroadcast, kOffCmdPort)))
        putLe<quint16>(m_baBroadcast, kOffCmdPort, m_nCmdPort);
}

bool CPuLandEmulator::startCommandServer(quint16 nPort)
{
    if (m_poCmdServer->isListening())
        return true;
    if (nPort == 0) {
        qDebug() << "::setTcpServerPort - INFO -" << objectName() << " setting default cmdPort"
                 << m_oConfig.nDefaultCmdPort;
        nPort = m_oConfig.nDefaultCmdPort;
    }
    // nPort is 16 bits wide and wraps to 0 after 65535, which ends the loop: from 65534 only two
    // ports are tried.
    for (int nTry = 0; nTry < m_oConfig.nMaxPortTries && nPort != 0; ++nTry, ++nPort) {
        if (m_poCmdServer->listen(m_oConfig.oListen, nPort)) {
            qDebug() << "::setTcpServerPort - INFO -" << objectName() << "TCP listening on port"
                     << nPort << "MX" << m_nEchoSounderId << "_" << m_nSystemId;
            m_nCmdPort = nPort;
            // Has to follow the assignment of m_nCmdPort, from which the telnet port is derived.
            startTelnetServer();
            return true;
        }
        qDebug() << "::setTcpServerPort - WARNING" << objectName() << "port:" << nPort
                 << "in use retrying" << m_poCmdServer->errorString();
    }
    qWarning() << "::setTcpServerPort - WARNING" << objectName() << "no free port among"
               << m_oConfig.nMaxPortTries << "ports, no command server";
    return false;
}

void CPuLandEmulator::startTelnetServer()
{
    if (m_poTelnetServer->isListening())
        return;
    // Added as int so that a sum beyond the port range is seen: 65000 + 1300 is 66300 and is
    // refused, where 16 bits would wrap to 764. Unlike the command port, no further ports are
    // tried.
    const int nPort = int(m_nCmdPort) + m_oConfig.nTelnetOffset;
    if (nPort > 0 && nPort <= 65535 && m_poTelnetServer->listen(m_oConfig.oListen, quint16(nPort)))
        qDebug() << "::setTelnetServerPort - INFO -" << objectName() << " TCP listening on port"
                 << nPort << "MX" << m_nEchoSounderId << "_" << m_nSystemId;
    else
        qDebug() << "::setTelnetServerPort - WARNING " << objectName() << "port:" << nPort
                 << "in use!" << m_poTelnetServer->errorString();
}

void CPuLandEmulator::setIpuBinary(QByteArray baBytes)
{
    // Shorter than a datagram header: not a status.
    if (baBytes.size() < kStatusMinBytes)
        return;
    // Only stored here; the next broadcast tick sends it. Of several statuses between two ticks,
    // the last one goes out.
    m_baIpu = baBytes;
    // A null root element means that no XML has been accepted yet.
    const bool bXml = !m_oPuXml.documentElement().isNull();
    if (!bXml)
        qDebug() << "CPuLandEmulator::setIpuBinary - WARNING - XML missing!" << objectName();
    if (m_lstCmdClients.isEmpty() && bXml) {
        if (m_baBroadcast.isEmpty())
            return;
        // Changed in a copy, so that the regular broadcast keeps its own type. The copy already
        // carries the patched command port.
        QByteArray baForced = m_baBroadcast;
        if (baForced.size() >= 8)
            baForced.replace(kOffType, 4, QByteArrayLiteral("#FRC"));
        sendUdp(baForced);
    }
    m_oStatusAge.restart(nowMs());
}

// Parsed into a new document first, so text that fails to parse leaves the old XML, its age and
// the clients untouched.
void CPuLandEmulator::setXml(QString strText)
{
    QString strMessage;
    int nLine = 0;
    int nColumn = 0;
    CDomDocument oNew;
    if (!oNew.setContent(strText, &strMessage, &nLine, &nColumn)) {
        qDebug() << "::setXml - WARNING " << strMessage << "line:" << nLine << "Col:" << nColumn;
        return;
    }
    m_oPuXml = oNew;
    writeToCommandClients(makeTextDatagram("#P40", strText));
    m_oFullXmlAge.restart(nowMs());
}

void CPuLandEmulator::updateXml(QString strText)
{
    QString strMessage;
    int nLine = 0;
    int nColumn = 0;
    // Merged into a copy, so that a refused update leaves the document as it was.
    QDomDocument oMerged = m_oPuXml.cloneNode(true).toDocument();
    if (!CDomDocument::mergeContent(oMerged, strText, &strMessage, &nLine, &nColumn, true)) {
        qDebug() << "::updateXml - WARNING " << strMessage << "line:" << nLine << "Col:" << nColumn;
        return;
    }
    // The merge worked on a plain QDomDocument, so just that base part of the member is assigned.
    // Clients then get the update text alone; the whole merged document goes out in answer to a
    // "#P22".
    static_cast<QDomDocument &>(m_oPuXml) = oMerged;
    writeToCommandClients(makeTextDatagram("#P40", strText));
    m_oXmlUpdateAge.restart(nowMs());
}

// Returns -1 for empty input, otherwise the result of writeToCommandClients, where 0 can simply
// mean that nobody is connected.
qint64 CPuLandEmulator::setBist(QByteArray baBist)
{
    if (baBist.isEmpty())
        return -1;
    return writeToCommandClients(baBist);
}

void CPuLandEmulator::updateTelnet(QByteArray baBytes)
{
    // A copy: a client dropped leaves the list.
    const QList<QTcpSocket *> lstClients = m_lstTelnetClients;
    for (QTcpSocket *poSocket : lstClients)
        if (poSocket->state() == QAbstractSocket::ConnectedState)
            writeTo(poSocket, baBytes);
}

// The limit is compared with what is waiting already, not counting baBytes. After a drop the
// socket is off its list and due for deletion, so on -1 the caller should stop using it.
qint64 CPuLandEmulator::writeTo(QTcpSocket *poSocket, const QByteArray &baBytes)
{
    // What the system takes now does not wait: a burst of answers to a client that reads is
    // no backlog.
    poSocket->flush();
    if (CSendBacklog::keepsUp(poSocket->bytesToWrite(), kMaxUnsentBytes, clientLog(), kClientSource,
                              QStringLiteral("CPuLandEmulator - WARNING - %1 client %2")
                                  .arg(objectName(), peerOf(poSocket))))
        return poSocket->write(baBytes);
    poSocket->abort();
    return -1;
}

bool CPuLandEmulator::admits(QTcpSocket *poSocket, const QList<QTcpSocket *> &lstClients)
{
    if (lstClients.size() < kMaxClients)
        return true;
    clientLog().write(CNetworkLog::Warn, kClientSource, QStringLiteral("over the cap"),
                      QStringLiteral("CPuLandEmulator - WARNING - %1 client %2 refused: %3 "
                                     "clients are connected already")
                          .arg(objectName(), peerOf(poSocket))
                          .arg(lstClients.size()));
    // Must run before the handlers are connected and the socket is listed: no disconnected handler
    // cleans up here, so the deletion is scheduled directly.
    poSocket->abort();
    poSocket->deleteLater();
    return false;
}

// The result is that of the last connected client written to, not a sum over the clients.
qint64 CPuLandEmulator::writeToCommandClients(const QByteArray &baBytes)
{
    qint64 nResult = 0;
    // writeTo may abort a client, and the disconnected handler then edits the member list during
    // the loop. The pointers in the copy stay valid, because that handler deletes with
    // deleteLater.
    const QList<QTcpSocket *> lstClients = m_lstCmdClients;
    for (QTcpSocket *poSocket : lstClients) {
        if (poSocket->state() != QAbstractSocket::ConnectedState)
            continue;
        nResult = writeTo(poSocket, baBytes);
        if (nResult == -1)
            qDebug() << "CPuLandEmulator::writeDatagram - WARNING - failed -1 to write to"
                     << peerOf(poSocket) << poSocket->errorString();
        else if (nResult == 0)
            qDebug() << "CPuLandEmulator::writeDatagram - WARNING - failed to write to"
                     << peerOf(poSocket) << poSocket->errorString();
    }
    return nResult;
}

void CPuLandEmulator::newTcpConnection()
{
    while (QTcpSocket *poSocket = m_poCmdServer->nextPendingConnection()) {
        if (!admits(poSocket, m_lstCmdClients))
            continue;
        // Kept as the name because the descriptor is no longer available from the socket when its
        // disconnect is logged.
        poSocket->setObjectName(QString::number(poSocket->socketDescriptor()));
        // Each client needs its own stream, as partial datagrams of two clients must not mix.
        // socketReadyRead ignores a socket without one.
        m_mapStreams.insert(poSocket, std::make_shared<CPuCommandStream>());
        connect(poSocket, &QTcpSocket::readyRead, this,
                [this, poSocket] { socketReadyRead(poSocket); });
        connect(poSocket, &QTcpSocket::disconnected, this,
                [this, poSocket] { socketdisconnected(poSocket); });
        m_lstCmdClients.append(poSocket);
        qDebug() << "::newTcpConnection - " << objectName() << "socket:" << poSocket->objectName();
    }
}

void CPuLandEmulator::socketReadyRead(QTcpSocket *poSocket)
{
    // Holding the shared pointer keeps the stream alive if a datagram below gets the client
    // dropped, which removes the map entry while this method still runs.
    const std::shared_ptr<CPuCommandStream> pStream = m_mapStreams.value(poSocket);
    if (!pStream)
        return;
    for (const QByteArray &baDatagram : pStream->feed(poSocket->readAll()))
        processTheDatagram(poSocket, baDatagram);
    // Checked after the loop, so datagrams completed ahead of the bad length in the same read are
    // still processed.
    if (pStream->isBroken()) {
        qWarning() << "CPuLandEmulator::readyRead - WARNING -" << objectName()
                   << "a declared length outside 8 bytes to 16 MiB, client dropped";
        poSocket->abort();
    } else if (pStream->expectedSize() != 0) {
        qDebug() << "CPuLandEmulator::readyRead - " << objectName()
                 << "waiting for aditional bytes";
    }
}

// Also runs from inside abort(), with the socket still in use further up the call stack; hence
// deleteLater and not delete.
void CPuLandEmulator::socketdisconnected(QTcpSocket *poSocket)
{
    qDebug() << "::inSocketdisconnected - " << objectName() << "socket:" << poSocket->objectName();
    m_lstCmdClients.removeAll(poSocket);
    m_mapStreams.remove(poSocket);
    poSocket->deleteLater();
}

// The acknowledgement goes out before the type is looked at, so unknown types are acknowledged
// too. If that write fails the datagram is not handled, but a client that has already disconnected
// still has its datagram processed, just without an acknowledgement.
void CPuLandEmulator::processTheDatagram(QTcpSocket *poSocket, const QByteArray &baDatagram)
{
    // Four bytes are there, since the stream yields no datagram shorter than 8.
    const QByteArray baType = baDatagram.mid(kOffType, 4);
    if (poSocket->state() == QAbstractSocket::ConnectedState
        && writeTo(poSocket, makeAck(baType)) < 0)
        return;
    qDebug() << "CPuLandEmulator::processTheDatagram - INPUT" << objectName() << baType
             << baDatagram.size() << "bytes";
    const QString strType = dgmTypeString(baDatagram).toUpper();
    if (strType == QLatin1String("#P99") && m_poConnector) {
        if (baDatagram.size() < kP99MinBytes)
            return;
        const QString strText = dgmPayloadString(baDatagram);
        qDebug() << "::#P99 -" << objectName() << strText;
        relay(edgekind::kCopyParams, strText.toUtf8());
    } else if (strType == QLatin1String("#P22")) {
        // The full document goes to all connected command clients, not just to the one that asked.
        writeToCommandClients(makeTextDatagram("#P40", m_oPuXml.toString(1)));
    }
}

void CPuLandEmulator::newTelnetConnection()
{
    // Without an edge file name relay() could pass nothing on, so no client is taken.
    const QString strName = edgeFileName(m_oEdgeNames, edgekind::kLandTelnet, objectName());
    if (strName.isEmpty())
        return;
    while (QTcpSocket *poSocket = m_poTelnetServer->nextPendingConnection()) {
        if (!admits(poSocket, m_lstTelnetClients))
            continue;
        poSocket->setObjectName(QString::number(poSocket->socketDescriptor()));
        connect(poSocket, &QTcpSocket::readyRead, this,
                [this, poSocket] { socketTelnetReadyRead(poSocket); });
        connect(poSocket, &QTcpSocket::disconnected, this,
                [this, poSocket] { socketTelnetdisconnected(poSocket); });
        m_lstTelnetClients.append(poSocket);
        // Sent only for admitted clients, so each 820 is paired with the 819 of the same client's
        // disconnect; a refused client causes neither.
        relay(edgekind::kLandTelnet,
              QStringLiteral("$VTDSX,%1,%2").arg(820).arg(objectName()).toUtf8());
        qDebug() << "::newTelnetConnection - " << objectName()
                 << "socket:" << poSocket->objectName();
    }
}

void CPuLandEmulator::socketTelnetReadyRead(QTcpSocket *poSocket)
{
    const QByteArray baText = poSocket->readAll();
    // Each read is passed on as it came, without waiting for a line end. Name and text are filled
    // in by one arg call, so a "%2" typed by the client is not taken for a placeholder.
    relay(edgekind::kLandTelnet, QStringLiteral("$VTDSX,%1,%2,%3")
                                     .arg(821)
                                     .arg(objectName(), QString::fromUtf8(baText))
                                     .toUtf8());
}

void CPuLandEmulator::socketTelnetdisconnected(QTcpSocket *poSocket)
{
    qDebug() << "::socketTelnetdisconnected - " << objectName()
             << "socket:" << poSocket->objectName();
    m_lstTelnetClients.removeAll(poSocket);
    poSocket->deleteLater();
    relay(edgekind::kLandTelnet,
          QStringLiteral("$VTDSX,%1,%2").arg(819).arg(objectName()).toUtf8());
}

// The broadcast goes out on each tick, the rest only once a status has arrived. The same status is
// repeated until a new one replaces it, and the age datagrams tell how old it is.
void CPuLandEmulator::onBroadcastTimeout()
{
    sendUdp(m_baBroadcast);
    if (m_baIpu.isEmpty())
        return;
    writeToCommandClients(m_baIpu);
    // Read once, so that the three ages refer to the same moment. A clock that was never started
    // sends no age. A status set at 10000 ms and reported at 55000 ms reads "Status age=45
    // seconds;Y".
    const qint64 nNow = nowMs();
    if (m_oStatusAge.nStart)
        sendUdp(makeTextDatagram(
            "#AGE",
            QStringLiteral("Status age=%1").arg(ageText(nNow - *m_oStatusAge.nStart, false))));
    if (m_oFullXmlAge.nStart)
        sendUdp(makeTextDatagram(
            "#AGE",
            QStringLiteral("FullXml age=%1").arg(ageText(nNow - *m_oFullXmlAge.nStart, true))));
    if (m_oXmlUpdateAge.nStart)
        sendUdp(makeTextDatagram("#AGE", QStringLiteral(" Xml update age=%1")
                                             .arg(ageText(nNow - *m_oXmlUpdateAge.nStart, false))));
}
