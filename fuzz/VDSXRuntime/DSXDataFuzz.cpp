// Arbitrary bytes as a helm station could receive them in one frame, decoded as a file
// message. Whatever decodes must encode and decode again to the same message.
#include "VDSXRuntime/DSXData.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const QByteArray baBytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(pData), static_cast<int>(nSize));
    const auto pMessage = CDSXData::deserialize(baBytes);
    if (!pMessage)
        return 0;
    const auto pAgain = CDSXData::deserialize(pMessage->serialize());
    if (!pAgain || pAgain->messageType() != pMessage->messageType()
        || pAgain->vesselID() != pMessage->vesselID()
        || pAgain->sourcePath() != pMessage->sourcePath()
        || pAgain->metaData() != pMessage->metaData() || pAgain->data() != pMessage->data())
        std::abort();
    return 0;
}
