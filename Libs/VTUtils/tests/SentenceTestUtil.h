#pragma once

#include <cstdio>
#include <string>

// The body between '$' and '*' followed by its correct two-digit checksum, or by the
// given digits.
inline std::string withChecksum(const std::string &strSentence, const char *szDigits = nullptr)
{
    unsigned char cXor = 0;
    for (std::size_t i = 1; i < strSentence.size(); ++i)
        cXor ^= static_cast<unsigned char>(strSentence[i]);
    char szHex[3];
    std::snprintf(szHex, sizeof(szHex), "%02X", cXor);
    return strSentence + "*" + (szDigits ? szDigits : szHex);
}
