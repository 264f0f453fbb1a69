#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qv {
namespace hlmsocktcp {

// The two ways a frame's 4-byte little-endian length field is counted.
enum class framing {
    exclusive, // the length counts the payload bytes after the field
    inclusive  // the length counts the whole frame, the field included
};

// Cuts a byte stream into frames. Kept apart from the socket so that every byte a peer can
// send passes through one small unit that tests and fuzzing can reach directly.
class frame_decoder
{
public:
    using frame_sink = std::function<void(std::string &&)>;

    explicit frame_decoder(framing eFraming);
    // A stream whose frames are known to be smaller fails earlier: nMaxLength (at most the
    // framing's own maximum) is the longest length field it accepts.
    frame_decoder(framing eFraming, std::int32_t nMaxLength);

    static std::int32_t minLength(framing eFraming);
    static std::int32_t maxLength(framing eFraming);

    // Hands every completed frame to oSink (exclusive: the payload; inclusive: the whole
    // frame). Returns false once a length field lies outside the framing's range; the decoder
    // then stays failed until reset(). A frame's memory grows with the bytes received, not
    // with what its length field announces.
    bool feed(const char *pData, std::size_t nSize, const frame_sink &oSink);

    void reset();
    bool failed() const { return m_bFailed; }
    // True while a frame's payload is being collected (its length field was accepted).
    bool inBody() const { return m_bInBody; }
    // Once failed(): the length field that failed the stream, as it arrived.
    std::uint32_t rejectedLength() const { return m_nRejected; }

private:
    bool acceptHeader();
    void growFor(std::size_t nMore);

    framing m_eFraming;
    std::int32_t m_nMaxLength;
    std::uint32_t m_nRejected = 0;
    unsigned char m_acHeader[4] = {};
    std::size_t m_nHeaderBytes = 0;
    std::size_t m_nMissing = 0;
    std::size_t m_nFrameLength = 0;
    std::string m_oFrame;
    bool m_bInBody = false;
    bool m_bFailed = false;
};

} // namespace hlmsocktcp
} // namespace qv
