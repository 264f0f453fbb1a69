#pragma once

#include "OrvidClient/DataType.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Vorn {
namespace Orvid {
namespace Codec {

// Appends the compact binary encoding (version 1, no length prefixes) to a caller-owned
// byte buffer. It never fails: every value has an encoding.
// A stretch of a caller's array that belongs at nOffset of the output buffer, referred to
// instead of copied; its memory must stay put until the bytes are written.
struct SGatherPiece {
    size_t nOffset;
    const uint8_t *pnData;
    size_t nSize;
};

class CCompactWriter
{
public:
    explicit CCompactWriter(std::vector<uint8_t> &vecOut) : m_rvecOut(vecOut) {}

    // From now on, large numeric arrays whose bytes are already what the encoding holds
    // (a little-endian host) are listed here rather than copied into the buffer.
    void gatherInto(std::vector<SGatherPiece> *pvecPieces) { m_pvecPieces = pvecPieces; }

    std::vector<uint8_t> &buffer() { return m_rvecOut; }

    void writeFieldHeader(EDataType eType, uint16_t nId);
    void writeStructEnd(bool bBase) { writeUInt8(bBase ? 1 : 0); }
    void writeListHeader(EDataType eElement, uint32_t nCount);
    void writeMapHeader(EDataType eKey, EDataType eValue, uint32_t nCount);

    void writeBool(bool bValue) { writeUInt8(bValue ? 1 : 0); }
    void writeUInt8(uint8_t nValue) { m_rvecOut.push_back(nValue); }
    void writeInt8(int8_t nValue) { writeUInt8(static_cast<uint8_t>(nValue)); }
    void writeVarUInt(uint64_t nValue);
    void writeVarInt(int64_t nValue); // zigzag
    void writeFloat(float fValue);
    void writeDouble(double dValue);
    void writeString(std::string_view strValue);
    void writeWString(std::u16string_view strValue);

    // Bulk forms for large numeric lists: the little-endian bytes of the whole array.
    void writeFloats(const float *pfValues, size_t nCount);
    void writeDoubles(const double *pdValues, size_t nCount);
    void writeBytes(const uint8_t *pnBytes, size_t nCount);
    // The bytes of a caller's array; listed instead of copied when gathering.
    void writeArrayBytes(const uint8_t *pnBytes, size_t nCount);

    // Arrays smaller than this are copied: a piece of its own would cost more.
    static constexpr size_t kGatherMinBytes = 2048;
    // Beyond this many pieces arrays are copied, which keeps a message within one writev().
    static constexpr size_t kGatherMaxPieces = 256;

private:
    std::vector<uint8_t> &m_rvecOut;
    std::vector<SGatherPiece> *m_pvecPieces = nullptr;
};

} // namespace Codec
} // namespace Orvid
} // namespace Vorn
