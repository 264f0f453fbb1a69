#pragma once

#include "NimbaraConnector/EdgeFileNames.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QObject>
#include <QPointer>
#include <QString>

class CNimbaraConnector;
class QTcpServer;
class QTcpSocket;
class QUdpSocket;

// Where the station relay listens (only local programs by default; a shore network's
// programs need the address named); 0 leaves a socket or server closed.
struct SDsxLandEmulatorConfig {
    QHostAddress oListen{QHostAddress::LocalHost};
    quint16 nInputPort = 4002;   // request sentences of local programs
    quint16 nInputPort1 = 14002; // the same, second port
    quint16 nWcolPort = 0;       // water-column server
};

// Relays the request sentences local programs send to it over UDP to the vessel as edge
// files, leaving out the ones the vessel answers by itself.
class CDsxLandEmulator : public QObject
{
    Q_OBJECT
public:
    CDsxLandEmulator(const QString &strSounder, CNimbaraConnector *poConnector,
                     const SDsxLandEmulatorConfig &oConfig = SDsxLandEmulatorConfig(),
                     QObject *poParent = nullptr);
    ~CDsxLandEmulator() override;

    // The ports actually bound (0 where closed).
    quint16 inputPort() const;
    quint16 inputPort1() const;
    quint16 wcolPort() const;

    // True when a sentence with these fields is relayed.
    static bool isRelayed(const QByteArray &baSentence);

public Q_SLOTS:
    void processTheDatagram(QNetworkDatagram oDatagram);
    void readPendingInputDatagrams();
    void readPendingInputDatagrams1();
    void onWColClientConnected();

private:
    void drain(QUdpSocket *poSocket);

    QTcpServer *m_poWcolServer = nullptr;
    QPointer<QTcpSocket> m_poWcolClient;
    QUdpSocket *m_poInput = nullptr;
    QUdpSocket *m_poInput1 = nullptr;
    CNimbaraConnector *m_poConnector = nullptr;
    EdgeFileNameTable m_oEdgeNames;
};
