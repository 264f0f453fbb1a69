#pragma once

// The edge connector's settings file as a remote start finds it. Without a usable one the
// start falls back to vessel mode, so tests of the remote modes put one in place.

#include "ScopedSetting.h"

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

// The vessel-remote setting the window reads for mode 2, put back as it was when it goes.
class CScopedVesselRemote : public CScopedSetting
{
public:
    explicit CScopedVesselRemote(bool bOn)
        : CScopedSetting(QStringLiteral("Vantrel Zevozezi AS"), QStringLiteral("V-DSX MainApp"),
                         QStringLiteral("Application/VesselRemote"), bOn)
    {}
};

} // namespace vdsxtest
