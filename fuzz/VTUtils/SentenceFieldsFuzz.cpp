// Any byte string as a short sentence for the field splitter, and as a raw datagram for the
// datagram accessors.
#include "VTUtils/NmeaUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The splitter may look at up to 200 characters; give it exactly the input and no more
    // when it is at least that long, so that a read past the end shows under the sanitizer.
    std::vector<char> oText(data, data + size);
    if (oText.size() < 200)
        oText.push_back('\0');
    char aszFields[6][SentenceFieldSize];
    int nCount = -1;
    if (splitSentenceFields(oText.data(), aszFields, 6, &nCount) == 0) {
        if (nCount < 0 || nCount > 6)
            __builtin_trap();
        for (int i = 0; i < nCount; ++i)
            if (std::strlen(aszFields[i]) >= SentenceFieldSize)
                __builtin_trap();
    }
    const QByteArray oDgm(reinterpret_cast<const char *>(data), static_cast<int>(size));
    (void)dgmTypeString(oDgm);
    (void)dgmPayloadString(oDgm);
    (void)getDatagramTimeMs(oDgm);
    return 0;
}
