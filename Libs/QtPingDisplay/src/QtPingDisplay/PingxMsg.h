#pragma once

#include "VTUtils/HlmFrameDecoder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Cuts the water-column TCP stream into tagged datagrams. Each datagram starts with its own
// uint32 little-endian length, which counts the 4 length bytes (inclusive framing); nothing is
// added around the datagrams. Kept apart from the socket so that every byte a peer sends
// passes one small unit that tests and fuzzing reach directly.
class pingxMsg
{
public:
    static constexpr uint32_t kMinLength = 4;
    static constexpr uint32_t kMaxLength = 524287;
    enum class EResult { Ok, IllegalHeader };
    // A whole datagram, length field included.
    using sink = std::function<void(std::string &&)>;

    // True when L is a length this stream accepts.
    static bool decode_header(uint32_t nLength);

    // Hands every completed datagram to oSink. Once a length lies outside 4..524287 the rest
    // of the stream cannot be trusted to start on a datagram: feed answers IllegalHeader and
    // stays failed until reset(). The frame's memory grows with the bytes received, never
    // with what a length field announces.
    EResult feed(const char *pData, std::size_t nSize, const sink &oSink);
    void reset() { m_oDecoder.reset(); }
    bool failed() const { return m_oDecoder.failed(); }
    // True while a datagram's bytes after its length field are awaited.
    bool inBody() const { return m_oDecoder.inBody(); }
    // The length that failed the stream.
    uint32_t illegalLength() const { return m_oDecoder.rejectedLength(); }

private:
    qv::hlmsocktcp::frame_decoder m_oDecoder{qv::hlmsocktcp::framing::inclusive,
                                             std::int32_t(kMaxLength)};
};
