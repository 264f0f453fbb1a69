#pragma once

// The edge connector's settings file as a remote start finds it. Without a usable one the
// start falls back to vessel mode, so tests of the remote modes put one in place.

#include "NimbaraConnector/NimbaraConnector.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace vdsxtest {

// Writes the file, or removes it for null; true when it is as asked.
inline bool writeEdgeSettings(const char *pszJson)
{
    const QString strFile = CNimbaraConnector::settingsFilePath();
    QFile::remove(strFile);
    if (!pszJson)
        return !QFileInfo::exists(strFile);
    QDir().mkpath(QFileInfo(strFile).absolutePath());
    QFile oFile(strFile);
    const QByteArray baJson(pszJson);
    return oFile.open(QIODevice::WriteOnly) && oFile.write(baJson) == baJson.size();
}

// A usable file for the scope: the remote mode stays, no vessel list is followed.
class CScopedEdgeSettings
{
public:
    explicit CScopedEdgeSettings(const char *pszJson = R"({"MQTT":{"FlipPublishSubscribe":false}})")
    {
        m_bWritten = writeEdgeSettings(pszJson);
    }
    ~CScopedEdgeSettings() { writeEdgeSettings(nullptr); }
    CScopedEdgeSettings(const CScopedEdgeSettings &) = delete;
    CScopedEdgeSettings &operator=(const CScopedEdgeSettings &) = delete;
    bool written() const { return m_bWritten; }

private:
    bool m_bWritten = false;
};

// The vessel-remote setting the window reads for mode 2; removed again when it goes.
class CScopedVesselRemote
{
public:
    explicit CScopedVesselRemote(bool bOn)
    {
        m_oStore.setValue(QStringLiteral("Application/VesselRemote"), bOn);
        m_oStore.sync();
    }
    ~CScopedVesselRemote()
    {
        m_oStore.remove(QStringLiteral("Application/VesselRemote"));
        m_oStore.sync();
    }
    CScopedVesselRemote(const CScopedVesselRemote &) = delete;
    CScopedVesselRemote &operator=(const CScopedVesselRemote &) = delete;

private:
    QSettings m_oStore{QStringLiteral("Vantrel Zevozezi AS"), QStringLiteral("V-DSX MainApp")};
};

} // namespace vdsxtest
