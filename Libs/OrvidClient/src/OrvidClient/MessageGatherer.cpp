/*
 * Walks the encoding of one struct only to find where it ends, appending each byte to the output
 * as it passes. gather() enters structure(), which hands each field to value(); value() goes back
 * to structure() or container() for nested data, so the recursion follows the nesting of the
 * message. Bytes come from the source only through take(), which checks the cap before it reads.
 * An Exception leaves the bytes gathered so far in the output.
 */
#include "OrvidClient/MessageGatherer.h"

#include "OrvidClient/ClientException.h"
#include "OrvidClient/CompactReader.h"
#include "OrvidClient/DataType.h"

#include <algorithm>
#include <string>

namespace Vorn {
namespace Orvid {
namespace QtClient {

namespace {
using Codec::EDataType;

constexpr uint8_t type(EDataType e) { return static_cast<uint8_t>(e); }

// One level of structs and containers, as the decoder counts them.
class DepthGuard
{
public:
    // Throws before it counts: a guard whose constructor fails has no destructor run, so the depth
    // stays balanced.
    explicit DepthGuard(int &rnDepth) : m_rnDepth(rnDepth)
    {
        if (m_rnDepth >= Codec::CCompactReader::kMaxDepth)
            throw Exception("Message nested deeper than "
                            + std::to_string(Codec::CCompactReader::kMaxDepth) + " levels");
        ++m_rnDepth;
    }
    ~DepthGuard() { --m_rnDepth; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;

private:
    int &m_rnDepth;
};
} // namespace

// Bytes already in vecOut are kept and do not count against the cap.
MessageGatherer::MessageGatherer(IReader &oSource, std::vector<uint8_t> &vecOut,
                                 const SLimits &oLimits)
    : m_roSource(oSource), m_rvecOut(vecOut), m_oLimits(oLimits), m_nStart(vecOut.size())
{}

void MessageGatherer::gather() { structure(); }

void MessageGatherer::take(uint64_t nBytes)
{
    // The room left is found by subtraction, which cannot wrap because every earlier call stayed
    // within the cap; adding a huge nBytes to nUsed could. With a cap of 1088 and 1000 bytes used,
    // 88 more pass and 89 are refused.
    const size_t nUsed = m_rvecOut.size() - m_nStart;
    if (nBytes > m_oLimits.nMaxBytes - nUsed)
        throw Exception("Message larger than " + std::to_string(m_oLimits.nShownCap) + " bytes");
    // Large runs grow the buffer slice by slice as the bytes come in, so a forged length
    // costs no more memory than the bytes that actually arrived.
    constexpr uint64_t kSlice = 1 << 20;
    while (nBytes > 0) {
        const size_t nPart = static_cast<size_t>(std::min(kSlice, nBytes));
        const size_t nOld = m_rvecOut.size();
        // The resize may move the buffer, so the address to read into is taken only afterwards.
        m_rvecOut.resize(nOld + nPart);
        m_roSource.read(m_rvecOut.data() + nOld, static_cast<int32_t>(nPart));
        nBytes -= nPart;
    }
}

uint8_t MessageGatherer::byte()
{
    take(1);
    return m_rvecOut.back();
}

// Seven bits a byte, lowest group first, and a clear top bit ends the number: 0xAC 0x02 gives 44 +
// (2 << 7) = 300. Callers that only step over an integer drop the result.
uint64_t MessageGatherer::varint(unsigned nMaxBytes)
{
    uint64_t nValue = 0;
    for (unsigned i = 0; i < nMaxBytes; ++i) {
        const uint8_t n = byte();
        nValue |= uint64_t(n & 0x7F) << (7 * i);
        if ((n & 0x80) == 0)
            return nValue;
    }
    throw Exception("Message holds a variable-length integer over its width");
}

void MessageGatherer::structure()
{
    DepthGuard oGuard(m_nDepth);
    for (;;) {
        // The low five bits are the type, the high three the field id or its length: 0xC9 is type
        // 9 with id bits 6, so one id byte follows. Ids 0 to 5 need no further byte.
        const uint8_t nHeader = byte();
        const uint8_t nType = nHeader & 0x1F;
        const unsigned nIdBits = nHeader >> 5;
        if (nIdBits == 6)
            take(1);
        else if (nIdBits == 7)
            take(2);
        if (nType == type(EDataType::Stop))
            return;
        // StopBase has no value and does not end the struct; the loop goes on with the fields
        // behind it.
        if (nType != type(EDataType::StopBase))
            value(nType);
    }
}

void MessageGatherer::value(uint8_t nType)
{
    if (!Codec::isValueType(nType))
        throw Exception("Message holds an invalid data type " + std::to_string(nType));
    const size_t nFixed = Codec::fixedSize(static_cast<EDataType>(nType));
    if (nFixed != 0) {
        take(nFixed);
        return;
    }
    switch (static_cast<EDataType>(nType)) {
    case EDataType::UInt16:
    case EDataType::Int16:
        varint(3);
        return;
    case EDataType::UInt32:
    case EDataType::Int32:
        varint(5);
        return;
    case EDataType::UInt64:
    case EDataType::Int64:
        varint(10);
        return;
    case EDataType::String:
    case EDataType::WString: {
        // Five bytes carry at most 35 bits, so doubling the units cannot overflow.
        const uint64_t nUnits = varint(5);
        const uint64_t nBytes = nType == type(EDataType::WString) ? nUnits * 2 : nUnits;
        if (nBytes > m_oLimits.nMaxString)
            throw Exception("Message holds a string longer than "
                            + std::to_string(m_oLimits.nMaxString) + " bytes");
        take(nBytes);
        return;
    }
    case EDataType::Struct:
        structure();
        return;
    case EDataType::List:
    case EDataType::Set:
        container(false);
        return;
    default:
        container(true);
        return;
    }
}

void MessageGatherer::container(bool bMap)
{
    // Containers count as levels too: a struct in a list in a list takes three.
    DepthGuard oGuard(m_nDepth);
    const uint8_t nKey = byte();
    // A list or set names one element type, a map its key type and then its value type.
    const uint8_t nValue = bMap ? byte() : nKey;
    if (!Codec::isValueType(nKey) || !Codec::isValueType(nValue))
        throw Exception("Message holds an invalid element type");
    const uint64_t nCount = varint(5);
    const size_t nFixed = Codec::fixedSize(static_cast<EDataType>(nKey));
    if (!bMap && nFixed != 0) {
        take(nCount * nFixed); // at most 2^32 * 8: checked against the cap first
        return;
    }
    // Every element takes at least one byte, so the byte cap ends a forged count.
    for (uint64_t i = 0; i < nCount; ++i) {
        if (bMap)
            value(nKey);
        value(nValue);
    }
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
