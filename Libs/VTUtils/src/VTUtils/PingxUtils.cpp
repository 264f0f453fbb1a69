/*
 * Reads type, time and inner structures from a raw datagram without copying it. The type and time
 * readers compare fixed offsets with the bytes received, while getCmnPart and getPingInfo take
 * their limit from usableSize. The pointers they return point into the caller's buffer and are
 * valid only as long as it is.
 */
#include "VTUtils/PingxUtils.h"

#include <cstring>

namespace {
// Copies through memcpy because a field may lie at an address not aligned for T.
template <typename T>
T readLe(const uint8_t *p)
{
    T v;
    std::memcpy(&v, p, sizeof v); // the datagrams and this machine are little-endian
    return v;
}
} // namespace

std::shared_ptr<CPingxUtils> CPingxUtils::instance()
{
    static const std::shared_ptr<CPingxUtils> s_poInstance = std::make_shared<CPingxUtils>();
    return s_poInstance;
}

std::size_t CPingxUtils::usableSize(const void *pDgm, std::size_t nSize)
{
    if (!pDgm || nSize < sizeof(uint32_t))
        return 0;
    const std::size_t nLength = readLe<uint32_t>(static_cast<const uint8_t *>(pDgm));
    // A length field of 100 with 60 bytes received gives 60; with 200 received it gives 100.
    return nLength < nSize ? nLength : nSize;
}

std::string CPingxUtils::getDgmType(const void *pDgm, std::size_t nSize) const
{
    if (!pDgm || nSize < nTypeOffset + 4)
        return std::string();
    return std::string(static_cast<const char *>(pDgm) + nTypeOffset, 4);
}

bool CPingxUtils::isDgmType(const std::string &strDgm, const std::string &strType) const
{
    return strType.size() == 4 && strDgm.size() >= nTypeOffset + 4
           && strDgm.compare(nTypeOffset, 4, strType) == 0;
}

int64_t CPingxUtils::getTimeNs(const void *pDgm, std::size_t nSize) const
{
    // The nanoseconds come last, so this one check covers the seconds too.
    if (!pDgm || nSize < nTimeNsOffset + sizeof(uint32_t))
        return 0;
    const auto *p = static_cast<const uint8_t *>(pDgm);
    const int64_t nSec = readLe<uint32_t>(p + nTimeSecOffset);
    const int64_t nNs = readLe<uint32_t>(p + nTimeNsOffset);
    return nSec * 1000000000LL + nNs;
}

const uint8_t *CPingxUtils::getCmnPart(const void *pDgm, std::size_t nSize) const
{
    if (nCmnPartOffset >= usableSize(pDgm, nSize))
        return nullptr;
    return static_cast<const uint8_t *>(pDgm) + nCmnPartOffset;
}

const uint8_t *CPingxUtils::getPingInfo(const void *pDgm, std::size_t nSize) const
{
    const std::size_t nEnd = usableSize(pDgm, nSize);
    if (nCmnPartOffset + sizeof(uint16_t) > nEnd)
        return nullptr;
    const auto *p = static_cast<const uint8_t *>(pDgm);
    // The common part starts with a 16-bit count that leads to the next structure: a value of 12
    // gives offset 24 + 12 = 36. Only the first byte there is known to be inside, so callers must
    // check the rest of what they read.
    const std::size_t nOffset = nCmnPartOffset + readLe<uint16_t>(p + nCmnPartOffset);
    return nOffset < nEnd ? p + nOffset : nullptr;
}
