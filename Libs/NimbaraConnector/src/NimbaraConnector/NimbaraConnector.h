#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <mutex>

// The station's side of the local edge-connector service's settings file "appsettings.json"
// (a JSON object of sections). The station reads a few members of it at start-up. An object
// of it also carries the vessel that files sent to the edge connector are filed under.
class CNimbaraConnector
{
public:
    // The vessel id files are sent under; the window sets it from the GUI thread while
    // senders may read it from theirs.
    void setCurrentVessel(const QString &strVessel);
    QString currentVessel() const;

    // Sends a whole file to the edge connector under the current vessel; a file that cannot
    // be opened, or one larger than nMaxTransferBytes, is skipped (false). Until the edge
    // connector's client is built here, a sent file is only kept: transferredFiles() names
    // each with the vessel it went to ("<vessel>|<path>").
    bool transferFile(const QString &strPath);
    QStringList transferredFiles() const;
    static constexpr qint64 nMaxTransferBytes = 128LL * 1024 * 1024;

    // A settings file larger than this is not read: no settings file comes near it.
    static constexpr qint64 nMaxSettingsBytes = 4 * 1024 * 1024;

    // "<vendor folder>/EdgeConnector/appsettings.json".
    static QString settingsFilePath();

    // The value of section/key: invalid when section or key is empty, the document is not an
    // object, the section is not an object, or the key is absent or null; a null text when
    // the file is missing, unreadable or too large. An empty path means the settings file.
    static QVariant getJsonSetting(const QString &strSection, const QString &strKey,
                                   const QString &strFilePath = QString());

    // getJsonSetting on bytes already read, for callers that hold the file's content.
    static QVariant jsonSettingFromBytes(const QByteArray &baContent, const QString &strSection,
                                         const QString &strKey);

private:
    mutable std::mutex m_oVesselMutex;
    QString m_strCurrentVessel = QStringLiteral("default");
    QStringList m_lstTransferred;
};

// True when the variant holds a boolean.
bool isJsonBool(const QVariant &vValue);
