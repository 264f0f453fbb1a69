#pragma once

#include "OrvidClient/DataType.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Vorn {
namespace Orvid {
namespace Codec {

// Reads the compact binary encoding (version 1) from a byte range it does not own. The
// range is untrusted: every read is bounds-checked, varints may not exceed their type's
// width, counts are checked against the remaining bytes before anything is allocated,
// nesting is capped and type ids outside the encoding are refused. Every refusal is a
// CDecodeError (the multiplication overflows of skipping, std::overflow_error).
//
// A value can take far more memory decoded than on the wire (an empty struct or string in a
// list is one or two bytes there and tens of bytes here), so the structs' readers charge the
// memory of what they decode to a budget, refused once spent; without setMemoryBudget()
// there is none.
class CCompactReader
{
public:
    static constexpr int kMaxDepth = 64;
    static constexpr size_t kNoBudget = SIZE_MAX;

    struct SFieldHeader {
        EDataType eType;
        uint16_t nId;
    };

    CCompactReader(const uint8_t *pnData, size_t nSize) : m_pnPos(pnData), m_pnEnd(pnData + nSize)
    {}

    size_t remaining() const { return static_cast<size_t>(m_pnEnd - m_pnPos); }

    void setMemoryBudget(size_t nBytes) { m_nBudget = nBytes; }
    size_t memoryBudget() const { return m_nBudget; }
    // Bytes of memory charged so far.
    size_t chargedMemory() const { return m_nCharged; }
    // Adds nBytes to the memory charged; a CDecodeError when that exceeds the budget.
    void chargeMemory(size_t nBytes);

    // A field header, or an end marker (Stop / StopBase) in eType.
    SFieldHeader readFieldHeader();
    // The element type of a list or map header; only value types pass.
    EDataType readElementType();
    // A list or map count, refused when that many elements of at least nMinElementBytes
    // each cannot fit in the remaining bytes.
    uint32_t readCount(size_t nMinElementBytes);

    bool readBool();
    uint8_t readUInt8();
    int8_t readInt8() { return static_cast<int8_t>(readUInt8()); }
    uint16_t readVarUInt16() { return static_cast<uint16_t>(readVarUInt(3, 0xFFFF)); }
    uint32_t readVarUInt32() { return static_cast<uint32_t>(readVarUInt(5, 0xFFFFFFFFu)); }
    uint64_t readVarUInt64() { return readVarUInt(10, ~uint64_t(0)); }
    int16_t readVarInt16() { return static_cast<int16_t>(unzigzag(readVarUInt(3, 0xFFFF))); }
    int32_t readVarInt32() { return static_cast<int32_t>(unzigzag(readVarUInt(5, 0xFFFFFFFFu))); }
    int64_t readVarInt64() { return unzigzag(readVarUInt(10, ~uint64_t(0))); }
    float readFloat();
    double readDouble();
    std::string readString();
    std::u16string readWString();

    // The next nBytes of the input, which stay owned by the caller of the constructor.
    const uint8_t *readRaw(size_t nBytes) { return take(nBytes); }

    void readFloats(float *pfOut, size_t nCount);
    void readDoubles(double *pdOut, size_t nCount);
    void readBytes(uint8_t *pnOut, size_t nCount);

    // Passes over one value of the given type, whatever it holds.
    void skip(EDataType eType);

    // The smallest number of bytes any value of the type takes on the wire.
    static size_t minimumSize(EDataType eType);

    // Counts one level of nesting (struct or container) for as long as it lives.
    class CNestingGuard
    {
    public:
        explicit CNestingGuard(CCompactReader &oReader);
        ~CNestingGuard() { --m_roReader.m_nDepth; }
        CNestingGuard(const CNestingGuard &) = delete;
        CNestingGuard &operator=(const CNestingGuard &) = delete;

    private:
        CCompactReader &m_roReader;
    };

private:
    uint64_t readVarUInt(unsigned nMaxBytes, uint64_t nMaxValue);
    static int64_t unzigzag(uint64_t nValue)
    {
        return static_cast<int64_t>(nValue >> 1) ^ -static_cast<int64_t>(nValue & 1);
    }
    const uint8_t *take(size_t nBytes);
    uint32_t readWStringLength();
    void skipStruct();
    void skipList();
    void skipMap();

    const uint8_t *m_pnPos;
    const uint8_t *m_pnEnd;
    int m_nDepth = 0;
    size_t m_nBudget = kNoBudget;
    size_t m_nCharged = 0;
};

} // namespace Codec
} // namespace Orvid
} // namespace Vorn
