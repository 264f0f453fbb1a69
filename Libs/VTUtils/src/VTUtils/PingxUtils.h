#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Reads the few header fields of a tagged ("#XXX") datagram that several components need.
//
// Every read is bounded twice: by the datagram's own length field and by the number of bytes
// that actually arrived (nSize), because the length field comes from the network and may
// claim more than was received. Stateless; the shared instance is only a convenience.
class CPingxUtils
{
public:
    static constexpr std::size_t nTypeOffset = 4;
    static constexpr std::size_t nTimeSecOffset = 12;
    static constexpr std::size_t nTimeNsOffset = 16;
    static constexpr std::size_t nCmnPartOffset = 24;

    // The process-wide instance, created on first use.
    static std::shared_ptr<CPingxUtils> instance();

    // The four type characters; empty when the datagram is null or too short.
    std::string getDgmType(const void *pDgm, std::size_t nSize) const;
    // True when strType has exactly four characters and equals bytes 4 to 7.
    bool isDgmType(const std::string &strDgm, const std::string &strType) const;
    // Seconds * 1e9 + nanoseconds in 64-bit integers; 0 when null or too short.
    int64_t getTimeNs(const void *pDgm, std::size_t nSize) const;
    // The common part (offset 24), or null when it does not lie inside the datagram.
    const uint8_t *getCmnPart(const void *pDgm, std::size_t nSize) const;
    // The structure after the common part, or null when it does not lie inside the datagram.
    const uint8_t *getPingInfo(const void *pDgm, std::size_t nSize) const;

    // The usable size: the smaller of the length field and the bytes received (0 when the
    // length field itself is missing).
    static std::size_t usableSize(const void *pDgm, std::size_t nSize);
};
