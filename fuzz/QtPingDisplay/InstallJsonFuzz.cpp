// Installation datagram bytes as the web pages' installation message reads them: the message
// is always valid JSON with its three keys.
#include "QtPingDisplay/PingDispJson.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const QByteArray oDgm(reinterpret_cast<const char *>(pData), int(nSize));
    QJsonParseError oError;
    const QJsonDocument oDoc = QJsonDocument::fromJson(buildInstallationJson(oDgm), &oError);
    if (oError.error != QJsonParseError::NoError || !oDoc.object().contains("items")
        || !oDoc.object().contains("water") || !oDoc.object().contains("boat"))
        std::abort();
    return 0;
}
