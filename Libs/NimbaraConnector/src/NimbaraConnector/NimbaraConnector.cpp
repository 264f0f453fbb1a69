#include "NimbaraConnector/NimbaraConnector.h"

#include "Platform/ConfigFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

void CNimbaraConnector::setCurrentVessel(const QString &strVessel)
{
    std::lock_guard<std::mutex> oLock(m_oVesselMutex);
    m_strCurrentVessel = strVessel;
}

QString CNimbaraConnector::currentVessel() const
{
    std::lock_guard<std::mutex> oLock(m_oVesselMutex);
    return m_strCurrentVessel;
}

bool CNimbaraConnector::transferFile(const QString &strPath)
{
    QFile oFile(strPath);
    if (!oFile.open(QIODevice::ReadOnly) || oFile.size() > nMaxTransferBytes)
        return false;
    // Read whole, as it will be posted; a file that grows meanwhile is cut at the limit.
    const QByteArray baContent = oFile.read(nMaxTransferBytes + 1);
    if (baContent.size() > nMaxTransferBytes)
        return false;
    std::lock_guard<std::mutex> oLock(m_oVesselMutex);
    m_lstTransferred << m_strCurrentVessel + QLatin1Char('|') + strPath;
    return true;
}

QStringList CNimbaraConnector::transferredFiles() const
{
    std::lock_guard<std::mutex> oLock(m_oVesselMutex);
    return m_lstTransferred;
}

QString CNimbaraConnector::settingsFilePath()
{
    return QDir(platform::getVendorDataDir())
        .filePath(QStringLiteral("EdgeConnector/appsettings.json"));
}

QVariant CNimbaraConnector::getJsonSetting(const QString &strSection, const QString &strKey,
                                           const QString &strFilePath)
{
    if (strSection.isEmpty() || strKey.isEmpty())
        return QVariant();
    QFile oFile(strFilePath.isEmpty() ? settingsFilePath() : strFilePath);
    if (!oFile.exists() || !oFile.open(QIODevice::ReadOnly | QIODevice::Text)
        || oFile.size() > nMaxSettingsBytes)
        return QVariant(QString());
    // A file that grows while it is read is cut at the limit, never read without bound.
    const QByteArray baContent = oFile.read(nMaxSettingsBytes + 1);
    if (baContent.size() > nMaxSettingsBytes)
        return QVariant(QString());
    return jsonSettingFromBytes(baContent, strSection, strKey);
}

QVariant CNimbaraConnector::jsonSettingFromBytes(const QByteArray &baContent,
                                                 const QString &strSection, const QString &strKey)
{
    if (strSection.isEmpty() || strKey.isEmpty())
        return QVariant();
    // The service's own reader stops at the first NUL byte; so does this one.
    const int nNul = baContent.indexOf('\0');
    const QByteArray baText = nNul < 0 ? baContent : baContent.left(nNul);
    const QJsonDocument oDoc = QJsonDocument::fromJson(baText);
    if (!oDoc.isObject())
        return QVariant();
    const QJsonValue oSection = oDoc.object().value(strSection);
    if (!oSection.isObject())
        return QVariant();
    const QJsonValue oValue = oSection.toObject().value(strKey);
    if (oValue.isUndefined() || oValue.isNull())
        return QVariant();
    return oValue.toVariant();
}

bool isJsonBool(const QVariant &vValue) { return vValue.userType() == QMetaType::Bool; }
