/*
 * Appends values to the caller's buffer in call order and patches nothing later, so a header with
 * its count must precede its elements. Bulk float arrays go through writeArrayBytes(), which
 * copies them or, when gathering, lists them as pieces. The full message is then the buffer with
 * each piece inserted at its offset, not the buffer alone.
 */
#include "OrvidClient/CompactWriter.h"

#include "OrvidClient/Endian.h"

namespace Vorn {
namespace Orvid {
namespace Codec {

void CCompactWriter::writeFieldHeader(EDataType eType, uint16_t nId)
{
    const auto nType = static_cast<uint8_t>(eType);
    // Ids 6 and up need extra bytes because 6 and 7 in the top three bits mark the longer forms.
    // Float with id 5 is 0xA7; String with id 300 is 0xE9 0x2C 0x01.
    if (nId <= 5) {
        writeUInt8(static_cast<uint8_t>(nType | (nId << 5)));
    } else if (nId <= 0xFF) {
        writeUInt8(static_cast<uint8_t>(nType | 0xC0));
        writeUInt8(static_cast<uint8_t>(nId));
    } else {
        writeUInt8(static_cast<uint8_t>(nType | 0xE0));
        writeUInt8(static_cast<uint8_t>(nId & 0xFF));
        writeUInt8(static_cast<uint8_t>(nId >> 8));
    }
}

void CCompactWriter::writeListHeader(EDataType eElement, uint32_t nCount)
{
    writeUInt8(static_cast<uint8_t>(eElement));
    writeVarUInt(nCount);
}

void CCompactWriter::writeMapHeader(EDataType eKey, EDataType eValue, uint32_t nCount)
{
    writeUInt8(static_cast<uint8_t>(eKey));
    writeUInt8(static_cast<uint8_t>(eValue));
    writeVarUInt(nCount);
}

void CCompactWriter::writeVarUInt(uint64_t nValue)
{
    while (nValue >= 0x80) {
        // The cast keeps the low eight bits, with the top one set to announce another byte: 300
        // gives 0xAC, then 0x02. Zero skips the loop and still writes one byte.
        m_rvecOut.push_back(static_cast<uint8_t>(nValue | 0x80));
        nValue >>= 7;
    }
    m_rvecOut.push_back(static_cast<uint8_t>(nValue));
}

void CCompactWriter::writeVarInt(int64_t nValue)
{
    const auto nUnsigned = static_cast<uint64_t>(nValue);
    // Maps 0, -1, 1, -2 to 0, 1, 2, 3, so small negative numbers stay short. The shift is done
    // unsigned to stay defined for negative values.
    writeVarUInt((nUnsigned << 1) ^ (nValue < 0 ? ~uint64_t(0) : uint64_t(0)));
}

void CCompactWriter::writeFloat(float fValue)
{
    uint8_t an[4];
    storeLittleEndian(an, fValue);
    m_rvecOut.insert(m_rvecOut.end(), an, an + 4);
}

void CCompactWriter::writeDouble(double dValue)
{
    uint8_t an[8];
    storeLittleEndian(an, dValue);
    m_rvecOut.insert(m_rvecOut.end(), an, an + 8);
}

void CCompactWriter::writeString(std::string_view strValue)
{
    writeVarUInt(strValue.size());
    writeBytes(reinterpret_cast<const uint8_t *>(strValue.data()), strValue.size());
}

void CCompactWriter::writeWString(std::u16string_view strValue)
{
    // Counts 16-bit units, not bytes or characters; the reader doubles it.
    writeVarUInt(strValue.size());
    for (char16_t c : strValue) {
        writeUInt8(static_cast<uint8_t>(c & 0xFF));
        writeUInt8(static_cast<uint8_t>(c >> 8));
    }
}

void CCompactWriter::writeFloats(const float *pfValues, size_t nCount)
{
    if (kHostIsLittleEndian) {
        writeArrayBytes(reinterpret_cast<const uint8_t *>(pfValues), nCount * sizeof(float));
        return;
    }
    for (size_t i = 0; i < nCount; ++i)
        writeFloat(pfValues[i]);
}

void CCompactWriter::writeDoubles(const double *pdValues, size_t nCount)
{
    if (kHostIsLittleEndian) {
        writeArrayBytes(reinterpret_cast<const uint8_t *>(pdValues), nCount * sizeof(double));
        return;
    }
    for (size_t i = 0; i < nCount; ++i)
        writeDouble(pdValues[i]);
}

void CCompactWriter::writeBytes(const uint8_t *pnBytes, size_t nCount)
{
    if (nCount != 0)
        m_rvecOut.insert(m_rvecOut.end(), pnBytes, pnBytes + nCount);
}

void CCompactWriter::writeArrayBytes(const uint8_t *pnBytes, size_t nCount)
{
    // The offset is the buffer size now, and a listed array does not enlarge the buffer. Adjacent
    // pieces can therefore share an offset and must be kept in list order. 512 floats (2048 bytes)
    // are listed, 511 are copied.
    if (m_pvecPieces && nCount >= kGatherMinBytes && m_pvecPieces->size() < kGatherMaxPieces)
        m_pvecPieces->push_back(SGatherPiece{m_rvecOut.size(), pnBytes, nCount});
    else
        writeBytes(pnBytes, nCount);
}

} // namespace Codec
} // namespace Orvid
} // namespace Vorn
