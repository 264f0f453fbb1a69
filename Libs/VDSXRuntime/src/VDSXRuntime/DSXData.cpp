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
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

namespace {
// CBOR's major types of what a file message holds.
constexpr unsigned kCborText = 3;
constexpr unsigned kCborMap = 5;

// The head of a CBOR item: major type and length, the length in the fewest bytes, big-endian.
void appendCborHead(std::string &strOut, unsigned nMajor, std::uint64_t nValue)
{
    const char cMajor = static_cast<char>(nMajor << 5);
    if (nValue < 24) {
        strOut.push_back(static_cast<char>(cMajor | static_cast<char>(nValue)));
        return;
    }
    int nBytes = 8;
    char cInfo = 27;
    if (nValue <= 0xFF) {
        nBytes = 1;
        cInfo = 24;
    } else if (nValue <= 0xFFFF) {
        nBytes = 2;
        cInfo = 25;
    } else if (nValue <= 0xFFFFFFFFu) {
        nBytes = 4;
        cInfo = 26;
    }
    strOut.push_back(static_cast<char>(cMajor | cInfo));
    for (int i = nBytes - 1; i >= 0; --i)
        strOut.push_back(static_cast<char>((nValue >> (8 * i)) & 0xFF));
}

void appendCborText(std::string &strOut, const char *pText, std::size_t nSize)
{
    appendCborHead(strOut, kCborText, nSize);
    strOut.append(pText, nSize);
}

std::size_t base64Size(std::size_t nBytes) { return (nBytes + 2) / 3 * 4; }

// Base64 with padding, as QByteArray::toBase64() makes it, written where pOut points: each
// twelve bits of input become two characters in one look-up.
void encodeBase64(const unsigned char *pIn, std::size_t nSize, char *pOut)
{
    static const char s_szAlphabet[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static const std::vector<char> s_vecPairs = [] {
        std::vector<char> vec(2 * 4096);
        for (std::size_t i = 0; i < 4096; ++i) {
            vec[2 * i] = s_szAlphabet[i >> 6];
            vec[2 * i + 1] = s_szAlphabet[i & 63];
        }
        return vec;
    }();
    const char *pPairs = s_vecPairs.data();
    std::size_t i = 0;
    for (; i + 3 <= nSize; i += 3, pOut += 4) {
        const std::uint32_t nValue
            = (std::uint32_t(pIn[i]) << 16) | (std::uint32_t(pIn[i + 1]) << 8) | pIn[i + 2];
        std::memcpy(pOut, pPairs + 2 * (nValue >> 12), 2);
        std::memcpy(pOut + 2, pPairs + 2 * (nValue & 0xFFF), 2);
    }
    if (i == nSize)
        return;
    const bool bTwo = i + 2 == nSize;
    const std::uint32_t nValue
        = (std::uint32_t(pIn[i]) << 16) | (bTwo ? std::uint32_t(pIn[i + 1]) << 8 : 0);
    pOut[0] = s_szAlphabet[nValue >> 18];
    pOut[1] = s_szAlphabet[(nValue >> 12) & 63];
    pOut[2] = bTwo ? s_szAlphabet[(nValue >> 6) & 63] : '=';
    pOut[3] = '=';
}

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

// The bytes of serialize() for packFile()'s fields, built in one pass: the keys in the same
// ascending order, every text in the same CBOR form.
void CDSXData::packFileFrame(const QString &strFilePath, const QByteArray &baContent,
                             std::string &strFrame)
{
    const QFileInfo oInfo(strFilePath);
    const QByteArray baName = oInfo.fileName().toUtf8();
    const QByteArray baFolder = oInfo.path().toUtf8();
    const std::size_t nData = static_cast<std::size_t>(baContent.size());
    const std::size_t nText = base64Size(nData);
    constexpr std::size_t kLength = 4;
    strFrame.clear();
    strFrame.reserve(kLength + 96 + nText
                     + static_cast<std::size_t>(baName.size() + baFolder.size()));
    strFrame.append(kLength, '\0');
    appendCborHead(strFrame, kCborMap, 5);
    appendCborText(strFrame, "Data", 4);
    appendCborHead(strFrame, kCborText, nText);
    const std::size_t nAt = strFrame.size();
    strFrame.resize(nAt + nText);
    encodeBase64(reinterpret_cast<const unsigned char *>(baContent.constData()), nData,
                 &strFrame[nAt]);
    appendCborText(strFrame, "MessageType", 11);
    appendCborText(strFrame, baName.constData(), static_cast<std::size_t>(baName.size()));
    appendCborText(strFrame, "MetaData", 8);
    appendCborText(strFrame, "", 0);
    appendCborText(strFrame, "SourcePath", 10);
    appendCborText(strFrame, baFolder.constData(), static_cast<std::size_t>(baFolder.size()));
    appendCborText(strFrame, "VesselID", 8);
    appendCborText(strFrame, "default", 7);
    const auto nMessage = static_cast<std::uint32_t>(strFrame.size() - kLength);
    for (std::size_t i = 0; i < kLength; ++i)
        strFrame[i] = static_cast<char>((nMessage >> (8 * i)) & 0xFF);
}
