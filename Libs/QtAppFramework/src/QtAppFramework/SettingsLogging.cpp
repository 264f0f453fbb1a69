/*
 * Holds the logging configuration as settings and forwards each written value to the logging
 * manager. The constructor fills in defaults and declares the settings; from then on writeValue
 * stores a value and passOn picks the matching manager call by id.
 */
#include "QtAppFramework/SettingsLogging.h"

#include "QtAppFramework/LoggingManager.h"

#include <QDir>

CSettingsLogging::CSettingsLogging(int nId, const QString &strName, QObject *poParent)
    : CSettingsGroup(nId, strName, poParent), m_poManager(CLoggingManager::instance())
{
    m_avValues[LogEnable] = true;
    m_avValues[LogFileName] = defaultLogFileName();
    m_avValues[LogFileSizeMax] = 100000;
    m_avValues[LogOutputDeviceMask] = 4;
    m_avValues[LogMsgTypeMask] = 65535;
    m_avValues[LogServerAddr] = QStringLiteral("127.0.0.1");
    m_avValues[LogServerPort] = 11965;
    // The defaults must be in place first, since each declared setting is loaded at once. The
    // constructor itself passes nothing on to the manager.
    declareSettings(this, SettingCount);
}

QString CSettingsLogging::defaultLogFileName()
{
    // With a temporary directory of /tmp this gives /tmp/_qa_main_app.log.
    return QDir(QDir::tempPath()).filePath(QStringLiteral("_qa_main_app.log"));
}

void CSettingsLogging::settingName(int nId, const char *&pszName)
{
    static const char *const s_apszNames[SettingCount]
        = {"LogEnable",      "LogFileName",   "LogFileSizeMax", "LogOutputDeviceMask",
           "LogMsgTypeMask", "LogServerAddr", "LogServerPort"};
    pszName = (nId >= 0 && nId < SettingCount) ? s_apszNames[nId] : nullptr;
}

void CSettingsLogging::readValue(int nId, QVariant &rValue)
{
    if (nId >= 0 && nId < SettingCount)
        rValue = m_avValues[nId];
}

void CSettingsLogging::writeValue(int nId, QVariant &rValue)
{
    if (nId < 0 || nId >= SettingCount)
        return;
    // Stored before it is passed on, so the value is kept and readable even when there is no
    // manager.
    m_avValues[nId] = rValue;
    passOn(nId, rValue);
}

void CSettingsLogging::passOn(int nId, const QVariant &vValue)
{
    // The guarded pointer turns null once the manager is destroyed, so a group that outlives it
    // just stops forwarding.
    CLoggingManager *poManager = m_poManager.data();
    if (!poManager)
        return;
    switch (nId) {
    case LogEnable:
        vValue.toBool() ? poManager->enable() : poManager->disable();
        break;
    case LogFileName:
        poManager->setLogFileName(vValue.toString());
        break;
    case LogFileSizeMax:
        // A value that cannot be converted arrives as 0, here as in the other toUInt cases.
        poManager->setLogFileSizeMax(vValue.toUInt());
        break;
    case LogOutputDeviceMask:
        poManager->setOutputDeviceMask(vValue.toUInt());
        break;
    case LogMsgTypeMask:
        poManager->setMsgTypeMask(vValue.toUInt());
        break;
    case LogServerAddr:
        poManager->setServerAddress(vValue.toString());
        break;
    case LogServerPort:
        poManager->setServerPort(vValue.toUInt());
        break;
    default:
        break;
    }
}
