#include "VDSXRuntime/DSXData.h"

#include <QFileInfo>

#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QJsonDocument>
#include <QJsonObject>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstdint>
#include <exception>
#include <limits>
#include <vector>

namespace {
log4cplus::Logger logger() { return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CDSXData")); }

// True when the first CBOR data item of the bytes is complete: every string and container
// length it declares fits in the bytes that follow. The CBOR decoder sizes its buffers by
// the declared lengths before it finds them missing, so a ten-byte message could otherwise
// make it reserve gigabytes.
bool isCompleteItem(const QByteArray &baBytes)
{
    constexpr std::uint64_t kIndefinite = std::numeric_limits<std::uint64_t>::max();
    const auto *pData = reinterpret_cast<const unsigned char *>(baBytes.constData());
    const std::uint64_t nSize = static_cast<std::uint64_t>(baBytes.size());
    std::uint64_t nPos = 0;
    std::vector<std::uint64_t> oLevels{1}; // items still due on each open level
    while (!oLevels.empty()) {
        if (oLevels.back() == 0) {
            oLevels.pop_back();
            continue;
        }
        if (nPos >= nSize)
            return false;
        const unsigned char nInitial = pData[nPos++];
        if (nInitial == 0xFF) { // the end of an indefinite-length item
            if (oLevels.back() != kIndefinite)
                return false;
            oLevels.pop_back();
            continue;
        }
        if (oLevels.back() != kIndefinite)
            --oLevels.back();
        const unsigned nMajor = nInitial >> 5;
        const unsigned nInfo = nInitial & 0x1F;
        std::uint64_t nValue = nInfo;
        if (nInfo >= 24 && nInfo <= 27) {
            const std::uint64_t nWidth = std::uint64_t(1) << (nInfo - 24);
            if (nSize - nPos < nWidth)
                return false;
            nValue = 0;
            for (std::uint64_t i = 0; i < nWidth; ++i)
                nValue = (nValue << 8) | pData[nPos++];
        } else if (nInfo >= 28 && (nInfo != 31 || nMajor < 2 || nMajor == 6)) {
            return false;
        }
        const std::uint64_t nLeft = nSize - nPos;
        switch (nMajor) {
        case 2:
        case 3:
            if (nInfo == 31)
                oLevels.push_back(kIndefinite);
            else if (nValue > nLeft)
                return false;
            else
                nPos += nValue;
            break;
        case 4:
            if (nInfo == 31)
                oLevels.push_back(kIndefinite);
            else if (nValue > nLeft)
                return false;
            else
                oLevels.push_back(nValue);
            break;
        case 5:
            if (nInfo == 31)
                oLevels.push_back(kIndefinite);
            else if (nValue > nLeft / 2)
                return false;
            else
                oLevels.push_back(2 * nValue);
            break;
        case 6:
            oLevels.push_back(1); // the tagged item
            break;
        default:
            break;
        }
    }
    return true;
}
} // namespace

CDSXData::CDSXData(const QString &strMessageType, const QString &strVesselID,
                   const QString &strSourcePath, const QString &strMetaData,
                   const QByteArray &baData)
    : m_strMessageType(strMessageType), m_strVesselID(strVesselID), m_strSourcePath(strSourcePath),
      m_strMetaData(strMetaData), m_baData(baData)
{}

// Written item by item in the keys' ascending order, as peers expect. Tiles are megabytes:
// the Base64 text goes straight in as UTF-8, without a detour through UTF-16 and JSON.
QByteArray CDSXData::serialize() const
{
    const QByteArray baBase64 = m_baData.toBase64();
    QByteArray baBytes;
    baBytes.reserve(baBase64.size() + 64
                    + 3
                          * (m_strMessageType.size() + m_strVesselID.size() + m_strSourcePath.size()
                             + m_strMetaData.size()));
    QCborStreamWriter oWriter(&baBytes);
    oWriter.startMap(5);
    oWriter.append(QLatin1String("Data"));
    oWriter.appendTextString(baBase64.constData(), baBase64.size());
    oWriter.append(QLatin1String("MessageType"));
    oWriter.append(QStringView(m_strMessageType));
    oWriter.append(QLatin1String("MetaData"));
    oWriter.append(QStringView(m_strMetaData));
    oWriter.append(QLatin1String("SourcePath"));
    oWriter.append(QStringView(m_strSourcePath));
    oWriter.append(QLatin1String("VesselID"));
    oWriter.append(QStringView(m_strVesselID));
    oWriter.endMap();
    return baBytes;
}

std::shared_ptr<CDSXData> CDSXData::deserialize(const QByteArray &baBytes)
{
    try {
        // A value cut short by a decoding error is dropped whole: a partly decoded map can
        // hold a key without its value, which the JSON conversion must never see.
        QCborMap oMap;
        if (isCompleteItem(baBytes)) {
            QCborParserError oError;
            const QCborValue oValue = QCborValue::fromCbor(baBytes, &oError);
            if (oError.error == QCborError::NoError)
                oMap = oValue.toMap();
        }
        const QJsonDocument oDocument(oMap.toJsonObject());
        if (oDocument.isNull())
            return nullptr;
        const QJsonObject oObject = oDocument.object();
        auto pMessage = std::make_shared<CDSXData>();
        pMessage->m_strMessageType = oObject.value(QStringLiteral("MessageType")).toString();
        pMessage->m_strVesselID = oObject.value(QStringLiteral("VesselID")).toString();
        pMessage->m_strSourcePath = oObject.value(QStringLiteral("SourcePath")).toString();
        pMessage->m_strMetaData = oObject.value(QStringLiteral("MetaData")).toString();
        pMessage->m_baData
            = QByteArray::fromBase64(oObject.value(QStringLiteral("Data")).toString().toLatin1());
        return pMessage;
    } catch (const std::exception &e) {
        LOG4CPLUS_WARN(logger(), "CDSXData::deserialize(): Encountered exception: " << e.what());
    } catch (...) {
        LOG4CPLUS_WARN(logger(), "CDSXData::deserialize(): Encountered some sort of exception");
    }
    return nullptr;
}

QByteArray CDSXData::packFile(const QString &strFilePath, const QByteArray &baContent)
{
    const QFileInfo oInfo(strFilePath);
    return CDSXData(oInfo.fileName(), QStringLiteral("default"), oInfo.path(), QString(), baContent)
        .serialize();
}
