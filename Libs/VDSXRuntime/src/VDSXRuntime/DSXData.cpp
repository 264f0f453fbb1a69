#include "VDSXRuntime/DSXData.h"

#include <QCborMap>
#include <QCborValue>
#include <QJsonDocument>
#include <QJsonObject>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <exception>

namespace {
log4cplus::Logger logger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CDSXData"));
}
} // namespace

CDSXData::CDSXData(const QString &strMessageType, const QString &strVesselID, const QString &strSourcePath,
                   const QString &strMetaData, const QByteArray &baData)
    : m_strMessageType(strMessageType), m_strVesselID(strVesselID), m_strSourcePath(strSourcePath),
      m_strMetaData(strMetaData), m_baData(baData)
{
}

QByteArray CDSXData::serialize() const
{
    // Built from a JSON object so the keys come out in ascending order, as peers expect.
    QJsonObject oObject;
    oObject.insert(QStringLiteral("MessageType"), m_strMessageType);
    oObject.insert(QStringLiteral("VesselID"), m_strVesselID);
    oObject.insert(QStringLiteral("SourcePath"), m_strSourcePath);
    oObject.insert(QStringLiteral("MetaData"), m_strMetaData);
    oObject.insert(QStringLiteral("Data"), QString::fromLatin1(m_baData.toBase64()));
    return QCborMap::fromJsonObject(oObject).toCborValue().toCbor();
}

std::shared_ptr<CDSXData> CDSXData::deserialize(const QByteArray &baBytes)
{
    try {
        // A value cut short by a decoding error is dropped whole: a partly decoded map can
        // hold a key without its value, which the JSON conversion must never see.
        QCborParserError oError;
        const QCborValue oValue = QCborValue::fromCbor(baBytes, &oError);
        const QCborMap oMap = oError.error == QCborError::NoError ? oValue.toMap() : QCborMap();
        const QJsonDocument oDocument(oMap.toJsonObject());
        if (oDocument.isNull())
            return nullptr;
        const QJsonObject oObject = oDocument.object();
        auto pMessage = std::make_shared<CDSXData>();
        pMessage->m_strMessageType = oObject.value(QStringLiteral("MessageType")).toString();
        pMessage->m_strVesselID = oObject.value(QStringLiteral("VesselID")).toString();
        pMessage->m_strSourcePath = oObject.value(QStringLiteral("SourcePath")).toString();
        pMessage->m_strMetaData = oObject.value(QStringLiteral("MetaData")).toString();
        pMessage->m_baData = QByteArray::fromBase64(oObject.value(QStringLiteral("Data")).toString().toLatin1());
        return pMessage;
    } catch (const std::exception &e) {
        LOG4CPLUS_WARN(logger(), "CDSXData::deserialize(): Encountered exception: " << e.what());
    } catch (...) {
        LOG4CPLUS_WARN(logger(), "CDSXData::deserialize(): Encountered some sort of exception");
    }
    return nullptr;
}
