#pragma once

#include <stdexcept>
#include <string>

namespace Vorn {
namespace Orvid {
namespace Codec {

// Raised for every malformed payload. isTruncation() tells a payload that ended (or
// announced more bytes than it holds) from one that is wrong in itself, so that a stream
// reader can wait for more bytes instead of giving up.
class CDecodeError : public std::runtime_error
{
public:
    explicit CDecodeError(const std::string &strWhat, bool bTruncation = false)
        : std::runtime_error(strWhat), m_bTruncation(bTruncation)
    {}

    bool isTruncation() const { return m_bTruncation; }

private:
    bool m_bTruncation;
};

// The texts of the decoder's refusals; the first one is the peer-visible struct-stop text.
namespace DecodeText {
constexpr const char *kStructStop
    = "De-serialization failed: unexpected struct stop encountered for ";
constexpr const char *kEndOfInput = "De-serialization failed: unexpected end of input";
constexpr const char *kCountTooLarge
    = "De-serialization failed: element count exceeds the remaining input";
constexpr const char *kVarintTooWide = "De-serialization failed: varint exceeds its type's width";
constexpr const char *kTooDeep = "De-serialization failed: nesting deeper than 64 levels";
constexpr const char *kInvalidType = "De-serialization failed: invalid data type ";
constexpr const char *kInvalidBool = "De-serialization failed: invalid bool value ";
constexpr const char *kOverflow = "Overflow on multiplication";
constexpr const char *kOverBudget
    = "De-serialization failed: decoded message needs more memory than ";
} // namespace DecodeText

} // namespace Codec
} // namespace Orvid
} // namespace Vorn
