/*
 * Turns one complete datagram into a list of partitions, each made of a copied prefix, a slice of
 * the remaining bytes and its own length fields. splitMwc finds how long the prefix is and where
 * the slices fall, and partition assembles each one.
 */
#include "RtdMwcSplit.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace rtdtest {

namespace {

constexpr size_t kHeaderBytes = 24;
constexpr size_t kPartitionsAt = 20;
constexpr size_t kPartitionAt = 22;
constexpr size_t kCommonLengthAt = 24;
constexpr size_t kVersionAt = 8;
constexpr uint8_t kRepeatsCommonFrom = 2;

Bytes partition(const Bytes &oPrefix, const uint8_t *pChunk, size_t nChunk, unsigned nIndex,
                unsigned nParts)
{
    Bytes b(oPrefix);
    b.insert(b.end(), pChunk, pChunk + nChunk);
    const uint16_t nCount = uint16_t(nParts), nNumber = uint16_t(nIndex);
    std::memcpy(&b[kPartitionsAt], &nCount, 2);
    std::memcpy(&b[kPartitionAt], &nNumber, 2);
    // The length also covers its trailing copy, which is not there yet, hence the 4.
    const uint32_t nLen = uint32_t(b.size() + 4);
    std::memcpy(&b[0], &nLen, 4);
    b.resize(b.size() + 4);
    std::memcpy(&b[b.size() - 4], &nLen, 4);
    return b;
}

} // namespace

std::vector<Bytes> splitMwc(const Bytes &oFull, unsigned nParts)
{
    if (oFull.size() < kHeaderBytes + 2 + 4)
        throw std::invalid_argument("splitMwc: not a tagged datagram");
    uint16_t nCommon = 0;
    std::memcpy(&nCommon, &oFull[kCommonLengthAt], 2);
    const size_t nBody = oFull.size() - 4; // without the trailing length
    // Below version 2 only the header is repeated, so the common part is sliced along with the
    // payload.
    const size_t nRepeat = kHeaderBytes + (oFull[kVersionAt] >= kRepeatsCommonFrom ? nCommon : 0);
    if (nRepeat > nBody)
        throw std::invalid_argument("splitMwc: common part beyond the datagram");
    const size_t nPayload = nBody - nRepeat;
    nParts = unsigned(std::max<size_t>(1, std::min<size_t>(nParts, std::max<size_t>(nPayload, 1))));
    // Rounded up, so the last slices run short: 10 bytes in 4 parts give 3, 3, 3 and 1, in 6 parts
    // five slices of 2 and an empty one.
    const size_t nPer = (nPayload + nParts - 1) / nParts;
    const Bytes oPrefix(oFull.begin(), oFull.begin() + long(nRepeat));
    std::vector<Bytes> aParts;
    for (unsigned i = 0; i < nParts; ++i) {
        const size_t nFrom = std::min(nPayload, i * nPer);
        const size_t nTo = std::min(nPayload, nFrom + nPer);
        aParts.push_back(
            partition(oPrefix, oFull.data() + nRepeat + nFrom, nTo - nFrom, i + 1, nParts));
    }
    return aParts;
}

} // namespace rtdtest
