/*
 * Decodes values by moving one cursor through the byte range; what is consumed goes through
 * take(), so its single bounds check covers the reads. Integers, counts and lengths are built on
 * readVarUInt(). A caller reads a field header, then either the matching value or skip(), which
 * recurses through structs, lists and maps while CNestingGuard counts the depth. A refusal can
 * come after part of a value was consumed, so reading cannot be resumed at that value with the
 * same reader.
 */
#include "OrvidClient/CompactReader.h"

#include "OrvidClient/DecodeError.h"
#include "OrvidClient/Endian.h"

#include <cstring>
#include <stdexcept>

namespace Vorn {
namespace Orvid {
namespace Codec {

namespace {

[[noreturn]] void throwInvalidType(unsigned nType)
{
    throw CDecodeError(DecodeText::kInvalidType + std::to_string(nType));
}

} // namespace

CCompactReader::CNestingGuard::CNestingGuard(CCompactReader &oReader) : m_roReader(oReader)
{
    // Tested before the increment because a constructor that throws never gets its destructor run,
    // which would leave the depth one too high. At depth 63 one more level is entered; at 64 it is
    // refused.
    if (m_roReader.m_nDepth >= kMaxDepth)
        throw CDecodeError(DecodeText::kTooDeep);
    ++m_roReader.m_nDepth;
}

const uint8_t *CCompactReader::take(size_t nBytes)
{
    // Compared with what is left before the pointer moves, so a huge nBytes cannot carry it past
    // the end, and the cursor stays put on a throw.
    if (nBytes > remaining())
        throw CDecodeError(DecodeText::kEndOfInput, true);
    const uint8_t *pnStart = m_pnPos;
    m_pnPos += nBytes;
    return pnStart;
}

void CCompactReader::chargeMemory(size_t nBytes)
{
    // Two comparisons instead of one sum, which could wrap. With a budget of 100 and 70 charged,
    // 30 more passes and 31 is refused, leaving the charge at 70. The first test keeps the
    // subtraction from going below zero.
    if (nBytes > m_nBudget || m_nCharged > m_nBudget - nBytes)
        throw CDecodeError(DecodeText::kOverBudget + std::to_string(m_nBudget) + " bytes");
    m_nCharged += nBytes;
}

// Each byte carries seven bits, lowest group first, and its top bit says that another follows:
// 0xAC 0x02 gives 44 + (2 << 7) = 300.
uint64_t CCompactReader::readVarUInt(unsigned nMaxBytes, uint64_t nMaxValue)
{
    uint64_t nValue = 0;
    for (unsigned i = 0; i < nMaxBytes; ++i) {
        const uint8_t nByte = *take(1);
        const uint64_t nBits = nByte & 0x7F;
        const unsigned nShift = 7 * i;
        // Bits that would land beyond 64, or beyond the type's width, are a forged value.
        if (nShift > 0 && (nBits >> (64 - nShift)) != 0)
            throw CDecodeError(DecodeText::kVarintTooWide);
        nValue |= nBits << nShift;
        // Catches values that fit the byte count but not the type: for 16 bits, FF FF 03 is 65535
        // and passes, while FF FF 04 is 81919 and is refused.
        if (nValue > nMaxValue)
            throw CDecodeError(DecodeText::kVarintTooWide);
        if ((nByte & 0x80) == 0)
            return nValue;
    }
    // Reached when the last allowed byte still announces another, even if the value so far is
    // small, as with 80 80 80 for a 16-bit type.
    throw CDecodeError(DecodeText::kVarintTooWide);
}

CCompactReader::SFieldHeader CCompactReader::readFieldHeader()
{
    const uint8_t nByte = readUInt8();
    const unsigned nType = nByte & 0x1F;
    // Ids 0 to 5 sit in the top three bits; 6 and 7 say that the id follows in one or two bytes,
    // low byte first. So 0x47 is a Float with id 2, and 0xC9 0x14 a String with id 20.
    const unsigned nIdBits = nByte >> 5;
    uint16_t nId = static_cast<uint16_t>(nIdBits);
    if (nIdBits == 6) {
        nId = readUInt8();
    } else if (nIdBits == 7) {
        const uint8_t *pn = take(2);
        nId = static_cast<uint16_t>(pn[0] | (pn[1] << 8));
    }
    // Stop and StopBase pass here as end markers; 19 to 31 fit the five bits but name no type.
    if (nType > static_cast<unsigned>(EDataType::StopBase)
        && !isValueType(static_cast<uint8_t>(nType)))
        throwInvalidType(nType);
    return {static_cast<EDataType>(nType), nId};
}

EDataType CCompactReader::readElementType()
{
    const uint8_t nType = readUInt8();
    if (!isValueType(nType))
        throwInvalidType(nType);
    return static_cast<EDataType>(nType);
}

uint32_t CCompactReader::readCount(size_t nMinElementBytes)
{
    const uint32_t nCount = readVarUInt32();
    // Multiplied in 64 bits so that a large count does not wrap where size_t is narrower. Five
    // elements of at least 4 bytes need 20, so 19 remaining bytes are refused.
    if (static_cast<uint64_t>(nCount) * nMinElementBytes > remaining())
        throw CDecodeError(DecodeText::kCountTooLarge, true);
    return nCount;
}

size_t CCompactReader::minimumSize(EDataType eType)
{
    switch (eType) {
    case EDataType::Float:
        return 4;
    case EDataType::Double:
        return 8;
    case EDataType::List:
    case EDataType::Set:
        return 2; // element type and count
    case EDataType::Map:
        return 3; // key type, value type and count
    default:
        // A varint has at least one byte, an empty string its zero length, and an empty struct its
        // Stop. These must stay lower bounds, or valid counts would be refused.
        return 1;
    }
}

bool CCompactReader::readBool()
{
    const uint8_t nByte = readUInt8();
    if (nByte > 1)
        throw CDecodeError(DecodeText::kInvalidBool + std::to_string(nByte));
    return nByte == 1;
}

uint8_t CCompactReader::readUInt8() { return *take(1); }

float CCompactReader::readFloat() { return loadLittleEndian<float>(take(4)); }

double CCompactReader::readDouble() { return loadLittleEndian<double>(take(8)); }

std::string CCompactReader::readString()
{
    // The length is checked against the input before the string allocates.
    const uint32_t nLength = readCount(1);
    const uint8_t *pn = take(nLength);
    return std::string(reinterpret_cast<const char *>(pn), nLength);
}

uint32_t CCompactReader::readWStringLength()
{
    const uint32_t nLength = readVarUInt32();
    // A length that does not fit a signed 32-bit count is a negative length to the peer.
    if (nLength > 0x7FFFFFFFu)
        throw std::overflow_error(DecodeText::kOverflow);
    // The length counts 16-bit units, so twice as many bytes must remain.
    if (uint64_t(nLength) * 2 > remaining())
        throw CDecodeError(DecodeText::kCountTooLarge, true);
    return nLength;
}

std::u16string CCompactReader::readWString()
{
    const uint32_t nLength = readWStringLength();
    const uint8_t *pn = take(size_t(nLength) * 2);
    std::u16string str(nLength, u'\0');
    for (uint32_t i = 0; i < nLength; ++i)
        str[i] = static_cast<char16_t>(pn[2 * i] | (pn[2 * i + 1] << 8));
    return str;
}

void CCompactReader::readFloats(float *pfOut, size_t nCount)
{
    const uint8_t *pn = take(nCount * sizeof(float));
    if (kHostIsLittleEndian) {
        // An empty destination may be a null pointer, which memcpy() does not accept even for zero
        // bytes.
        if (nCount != 0)
            std::memcpy(pfOut, pn, nCount * sizeof(float));
        return;
    }
    for (size_t i = 0; i < nCount; ++i)
        pfOut[i] = loadLittleEndian<float>(pn + 4 * i);
}

void CCompactReader::readDoubles(double *pdOut, size_t nCount)
{
    const uint8_t *pn = take(nCount * sizeof(double));
    if (kHostIsLittleEndian) {
        if (nCount != 0)
            std::memcpy(pdOut, pn, nCount * sizeof(double));
        return;
    }
    for (size_t i = 0; i < nCount; ++i)
        pdOut[i] = loadLittleEndian<double>(pn + 8 * i);
}

void CCompactReader::readBytes(uint8_t *pnOut, size_t nCount)
{
    const uint8_t *pn = take(nCount);
    if (nCount != 0)
        std::memcpy(pnOut, pn, nCount);
}

void CCompactReader::skip(EDataType eType)
{
    switch (eType) {
    case EDataType::Bool:
    case EDataType::UInt8:
    case EDataType::Int8:
    case EDataType::Float:
    case EDataType::Double:
        take(fixedSize(eType));
        return;
    case EDataType::UInt16:
    case EDataType::Int16:
        // Varints have no fixed length, so they are decoded to find their end, under the same
        // width limits as when read.
        readVarUInt(3, 0xFFFF);
        return;
    case EDataType::UInt32:
    case EDataType::Int32:
        readVarUInt(5, 0xFFFFFFFFu);
        return;
    case EDataType::UInt64:
    case EDataType::Int64:
        readVarUInt(10, ~uint64_t(0));
        return;
    case EDataType::String:
        take(readCount(1));
        return;
    case EDataType::WString:
        take(size_t(readWStringLength()) * 2);
        return;
    case EDataType::Struct:
        skipStruct();
        return;
    case EDataType::List:
    case EDataType::Set:
        skipList();
        return;
    case EDataType::Map:
        skipMap();
        return;
    default:
        throwInvalidType(static_cast<unsigned>(eType));
    }
}

void CCompactReader::skipStruct()
{
    CNestingGuard oGuard(*this);
    for (;;) {
        const SFieldHeader oHeader = readFieldHeader();
        if (oHeader.eType == EDataType::Stop)
            return;
        // StopBase closes only a base part, with more fields to follow, so the loop goes on until
        // Stop.
        if (oHeader.eType != EDataType::StopBase)
            skip(oHeader.eType);
    }
}

void CCompactReader::skipList()
{
    CNestingGuard oGuard(*this);
    const EDataType eElement = readElementType();
    // Read without readCount() so that the overflow test comes first: 0x40000000 floats make
    // 4294967296 bytes and raise std::overflow_error, not the count refusal.
    const uint32_t nCount = readVarUInt32();
    const size_t nFixed = fixedSize(eElement);
    if ((eElement == EDataType::Float || eElement == EDataType::Double)
        && uint64_t(nCount) * nFixed > 0xFFFFFFFFu)
        throw std::overflow_error(DecodeText::kOverflow);
    if (uint64_t(nCount) * minimumSize(eElement) > remaining())
        throw CDecodeError(DecodeText::kCountTooLarge, true);
    // Fixed-size elements are passed in one step, 3 doubles as 24 bytes; others must be walked to
    // find where each ends.
    if (nFixed != 0) {
        take(size_t(nCount) * nFixed);
        return;
    }
    for (uint32_t i = 0; i < nCount; ++i)
        skip(eElement);
}

void CCompactReader::skipMap()
{
    CNestingGuard oGuard(*this);
    const EDataType eKey = readElementType();
    const EDataType eValue = readElementType();
    // Keys and values alternate, so one entry needs both minimums: String to Double takes at least
    // 1 + 8 = 9 bytes.
    const uint32_t nCount = readCount(minimumSize(eKey) + minimumSize(eValue));
    for (uint32_t i = 0; i < nCount; ++i) {
        skip(eKey);
        skip(eValue);
    }
}

} // namespace Codec
} // namespace Orvid
} // namespace Vorn
