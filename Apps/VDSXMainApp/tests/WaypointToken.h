#pragma once

// The settings token that names the waypoint receiver ("RERUDAZ_CSI2_IPADDR"), pointed at a
// test's listener for the scope.

#include "TestFiles.h"

#include "VTUtils/GetToken.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// Points the token at 127.0.0.1:nPort, and puts the token file that was there back afterwards.
class CScopedWaypointToken
{
public:
    explicit CScopedWaypointToken(quint16 nPort)
        : m_strPath(CGetToken::defaultJsonPath()), m_baOld(vdsxtest::readBytes(m_strPath))
    {
        QDir().mkpath(m_strPath.section(QLatin1Char('/'), 0, -2));
        vdsxtest::writeBytes(m_strPath,
                             QByteArray("{\"tokens\":[{\"Descr\":\"\",\"Name\":\"RERUDAZ_CSI2_"
                                        "IPADDR\",\"Type\":3,\"Value\":\"127.0.0.1:")
                                 + QByteArray::number(nPort) + "\"}]}");
        g_oGetToken.readJson();
    }
    ~CScopedWaypointToken()
    {
        if (m_baOld == "<missing>")
            QFile::remove(m_strPath);
        else
            vdsxtest::writeBytes(m_strPath, m_baOld);
        g_oGetToken.readJson();
    }
    CScopedWaypointToken(const CScopedWaypointToken &) = delete;
    CScopedWaypointToken &operator=(const CScopedWaypointToken &) = delete;

private:
    QString m_strPath;
    QByteArray m_baOld;
};
