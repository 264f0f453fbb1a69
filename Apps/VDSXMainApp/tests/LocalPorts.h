#pragma once

// Loopback ports for the peers a test starts, and the lines those peers record.

#include <QFile>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QUdpSocket>

// A loopback TCP port that was free a moment ago.
inline quint16 freeTcpPort()
{
    QTcpServer oServer;
    oServer.listen(QHostAddress(QHostAddress::LocalHost), 0);
    return oServer.serverPort();
}

// A loopback UDP port that was free a moment ago.
inline quint16 freeUdpPort()
{
    QUdpSocket oSocket;
    oSocket.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return oSocket.localPort();
}

// The non-empty lines of a peer's record file; none when there is no file.
inline QStringList recordLines(const QString &strPath)
{
    QFile oFile(strPath);
    if (!oFile.open(QIODevice::ReadOnly))
        return QStringList();
    return QString::fromUtf8(oFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
