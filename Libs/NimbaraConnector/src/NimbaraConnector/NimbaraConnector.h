#pragma once

#include <QString>
#include <QVariant>

// The station's side of the local edge-connector service's settings file "appsettings.json"
// (a JSON object of sections). The station reads a few members of it at start-up.
class CNimbaraConnector
{
public:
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
};

// True when the variant holds a boolean.
bool isJsonBool(const QVariant &vValue);
