#pragma once

#include "OrvidClient/Pipes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vorn {
namespace Orvid {
namespace QtClient {

// Takes one compact binary struct (version 1) off a byte stream into memory, asking the
// stream for exactly the bytes the encoding announces and nothing beyond the struct's end,
// so that it can be decoded from memory afterwards. The stream is untrusted: the bytes
// gathered, every string and the nesting depth are capped before anything is read or
// allocated; a breach, a type id outside the encoding or a failed read raises Exception.
class MessageGatherer
{
public:
    struct SLimits {
        size_t nMaxBytes;  // all bytes appended by one gather()
        size_t nMaxString; // one string's bytes (a wide string's units times two)
        size_t nShownCap;  // the cap a refusal names (a header and its body share one)
    };

    // Messages above this size are refused whole: 64 MiB.
    static constexpr size_t kMaxMessageBytes = size_t(64) * 1024 * 1024;
    // Longest wire type name a header may carry.
    static constexpr size_t kMaxTypeNameBytes = 1024;

    MessageGatherer(IReader &oSource, std::vector<uint8_t> &vecOut, const SLimits &oLimits);

    // Appends one whole struct, from its first field header to its end marker.
    void gather();

private:
    uint8_t byte();
    void take(uint64_t nBytes);
    uint64_t varint(unsigned nMaxBytes);
    void structure();
    void value(uint8_t nType);
    void container(bool bMap);

    IReader &m_roSource;
    std::vector<uint8_t> &m_rvecOut;
    SLimits m_oLimits;
    size_t m_nStart;
    int m_nDepth = 0;
};

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
