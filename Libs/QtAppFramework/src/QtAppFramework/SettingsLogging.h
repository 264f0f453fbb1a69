#pragma once

#include "QtAppFramework/SettingsGroup.h"

#include <QPointer>

class CLoggingManager;

// The logging manager's configuration as a settings group; applying a value passes it on
// to the manager.
class CSettingsLogging : public CSettingsGroup
{
    Q_OBJECT
public:
    enum ESetting {
        LogEnable,
        LogFileName,
        LogFileSizeMax,
        LogOutputDeviceMask,
        LogMsgTypeMask,
        LogServerAddr,
        LogServerPort,
        SettingCount
    };

    CSettingsLogging(int nId, const QString &strName, QObject *poParent = nullptr);

    void settingName(int nId, const char *&pszName) override;
    void readValue(int nId, QVariant &rValue) override;
    void writeValue(int nId, QVariant &rValue) override;

    // The log file used when none is configured.
    static QString defaultLogFileName();

private:
    void passOn(int nId, const QVariant &vValue);

    QPointer<CLoggingManager> m_poManager;
    QVariant m_avValues[SettingCount];
};
