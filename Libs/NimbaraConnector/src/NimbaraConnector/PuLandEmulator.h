#pragma once

#include "NimbaraConnector/DomDocument.h"
#include "NimbaraConnector/EdgeFileNames.h"
#include "NimbaraConnector/PuCommandStream.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CNimbaraConnector;
class QTcpServer;
class QTcpSocket;
class QUdpSocket;

// Where the land emulator listens and sends; the defaults are the processing unit's.
struct SPuLandEmulatorConfig {
    quint16 nDefaultCmdPort = 2012; // when the broadcast names none
    int nTelnetOffset = 1300;       // telnet port = command port + this
    int nMaxPortTries = 100;        // ports tried upwards from the named one
    // Only local programs by default; a shore network's clients need the address named.
    QHostAddress oListen{QHostAddress::LocalHost};
    QHostAddress oUdpTarget{QHostAddress::LocalHost};
    quint16 nUdpPort = 1999;
    // Milliseconds of a monotonic clock; the ages of the status and the XML are read on it.
    std::function<qint64()> fnNowMs;
    // Seconds and milliseconds since 1970 stamped into datagrams.
    std::function<qint64()> fnEpochMs;
};

// Stands in, on shore, for one processing unit that is really on a vessel: fed copies of
// the unit's broadcast and status binaries, parameter XML, self-test results and console
// text, it serves them to local clients (command port, telnet port, loopback UDP) and sends
// what those clients address to the unit to the vessel as edge files.
class CPuLandEmulator : public QObject
{
    Q_OBJECT
public:
    CPuLandEmulator(const QString &strSounder, CNimbaraConnector *poConnector,
                    SPuLandEmulatorConfig oConfig = SPuLandEmulatorConfig(),
                    QObject *poParent = nullptr);
    ~CPuLandEmulator() override;

    QByteArray broadcastBinary() const { return m_baBroadcast; }
    quint16 cmdPort() const { return m_nCmdPort; }
    quint16 telnetPort() const;
    quint16 echoSounderId() const { return m_nEchoSounderId; }
    quint16 systemId() const { return m_nSystemId; }
    QString xmlText(int nIndent = 1) const { return m_oPuXml.toString(nIndent); }
    int commandClients() const { return m_lstCmdClients.size(); }
    int telnetClients() const { return m_lstTelnetClients.size(); }

    // A datagram of type "#P40" or "#AGE" holding the text.
    QByteArray makeTextDatagram(const QByteArray &baType, const QString &strText) const;
    QByteArray makeAck(const QByteArray &baType) const;
    // "Now", "45 seconds", ... and the colour, as the age datagrams carry it.
    static QString ageText(qint64 nMs, bool bFullXml);

    // What may wait unsent for one local client (a client that stops reading is dropped
    // there), and the clients each port holds at a time (one more is closed as it comes).
    static constexpr qint64 kMaxUnsentBytes = 1024 * 1024;
    static constexpr int kMaxClients = 16;

    static constexpr int kBroadcastMinBytes = 26;
    static constexpr int kStatusMinBytes = 8;
    static constexpr int kP99MinBytes = 27;

public Q_SLOTS:
    void setBroadcastBinary(QByteArray baBytes);
    void setIpuBinary(QByteArray baBytes);
    void setXml(QString strText);
    void updateXml(QString strText);
    qint64 setBist(QByteArray baBist);
    void updateTelnet(QByteArray baBytes);
    void onBroadcastTimeout();

private:
    struct SClock {
        std::optional<qint64> nStart;
        bool restart(qint64 nNow)
        {
            nStart = nNow;
            return true;
        }
    };
    bool startCommandServer(quint16 nPort);
    void startTelnetServer();
    void newTcpConnection();
    void socketReadyRead(QTcpSocket *poSocket);
    void socketdisconnected(QTcpSocket *poSocket);
    void newTelnetConnection();
    void socketTelnetReadyRead(QTcpSocket *poSocket);
    void socketTelnetdisconnected(QTcpSocket *poSocket);
    void processTheDatagram(QTcpSocket *poSocket, const QByteArray &baDatagram);
    qint64 writeToCommandClients(const QByteArray &baBytes);
    // Writes to the client unless too much waits for it already; then it is dropped (its
    // disconnect takes it off its list) and the log told.
    qint64 writeTo(QTcpSocket *poSocket, const QByteArray &baBytes);
    // Whether the new client finds a place among lstClients; otherwise it is closed.
    bool admits(QTcpSocket *poSocket, const QList<QTcpSocket *> &lstClients);
    void sendUdp(const QByteArray &baBytes);
    bool relay(int nKind, const QByteArray &baBytes);
    qint64 nowMs() const;
    qint64 epochMs() const;

    SPuLandEmulatorConfig m_oConfig;
    QByteArray m_baBroadcast;
    QByteArray m_baIpu;
    quint16 m_nCmdPort = 0;
    quint16 m_nEchoSounderId = 0;
    quint16 m_nSystemId = 0;
    QTcpServer *m_poCmdServer = nullptr;
    QTcpServer *m_poTelnetServer = nullptr;
    QList<QTcpSocket *> m_lstCmdClients;
    QList<QTcpSocket *> m_lstTelnetClients;
    QMap<QTcpSocket *, std::shared_ptr<CPuCommandStream>> m_mapStreams;
    QUdpSocket *m_poUdp = nullptr;
    CNimbaraConnector *m_poConnector = nullptr;
    CDomDocument m_oPuXml;
    EdgeFileNameTable m_oEdgeNames;
    SClock m_oStatusAge;
    SClock m_oFullXmlAge;
    SClock m_oXmlUpdateAge;
    QElapsedTimer m_oMonotonic;
};
