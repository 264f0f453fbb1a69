#pragma once

#include <cstdint>
#include <cstring>

namespace Vorn {
namespace Orvid {
namespace Codec {

// The encoding stores floating-point values little-endian; on a little-endian host the
// bulk paths are plain copies.
constexpr bool kHostIsLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

template <class T>
inline void storeLittleEndian(uint8_t *pnOut, T value)
{
    uint8_t an[sizeof(T)];
    std::memcpy(an, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i)
        pnOut[i] = kHostIsLittleEndian ? an[i] : an[sizeof(T) - 1 - i];
}

template <class T>
inline T loadLittleEndian(const uint8_t *pnIn)
{
    uint8_t an[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        an[i] = kHostIsLittleEndian ? pnIn[i] : pnIn[sizeof(T) - 1 - i];
    T value;
    std::memcpy(&value, an, sizeof(T));
    return value;
}

} // namespace Codec
} // namespace Orvid
} // namespace Vorn
