/*
 * Turns a stream of bytes, cut anywhere, into length-prefixed frames. feed() alternates between
 * two states: it gathers four header bytes, lets acceptHeader() check the length and set up the
 * body, then appends bytes until none are missing and passes the frame on. Progress is kept in
 * members, so a header or body may be split over several calls. A rejected length ends decoding
 * until reset().
 */
#include "VTUtils/HlmFrameDecoder.h"

#include <algorithm>

namespace qv {
namespace hlmsocktcp {

frame_decoder::frame_decoder(framing eFraming)
    : m_eFraming(eFraming), m_nMaxLength(maxLength(eFraming))
{}

frame_decoder::frame_decoder(framing eFraming, std::int32_t nMaxLength)
    : m_eFraming(eFraming), m_nMaxLength(std::min(nMaxLength, maxLength(eFraming)))
{}

std::int32_t frame_decoder::minLength(framing eFraming)
{
    return eFraming == framing::exclusive ? 0 : 4;
}

std::int32_t frame_decoder::maxLength(framing eFraming)
{
    return eFraming == framing::exclusive ? 10485760 : 16777216;
}

void frame_decoder::reset()
{
    m_nHeaderBytes = 0;
    m_nMissing = 0;
    m_oFrame = std::string();
    m_bInBody = false;
    m_bFailed = false;
    m_nRejected = 0;
}

bool frame_decoder::acceptHeader()
{
    const std::uint32_t nRaw = std::uint32_t(m_acHeader[0]) | (std::uint32_t(m_acHeader[1]) << 8)
                               | (std::uint32_t(m_acHeader[2]) << 16)
                               | (std::uint32_t(m_acHeader[3]) << 24);
    // Read as signed, so FF FF FF FF becomes -1 and fails the minimum check in both framings.
    const std::int64_t nLength = static_cast<std::int32_t>(nRaw);
    if (nLength < minLength(m_eFraming) || nLength > m_nMaxLength) {
        m_bFailed = true;
        m_nRejected = nRaw;
        return false;
    }
    m_oFrame.clear();
    m_nFrameLength = static_cast<std::size_t>(nLength);
    if (m_eFraming == framing::inclusive) {
        m_oFrame.append(reinterpret_cast<const char *>(m_acHeader), 4);
        // The field is already in the frame: a length of 10 leaves 6 bytes to come.
        m_nMissing = static_cast<std::size_t>(nLength) - 4;
    } else {
        m_nMissing = static_cast<std::size_t>(nLength);
    }
    m_nHeaderBytes = 0;
    m_bInBody = true;
    return true;
}

void frame_decoder::growFor(std::size_t nMore)
{
    // Memory follows the bytes that actually arrived, never the announced length alone, and
    // stops at the frame's length.
    const std::size_t nNeeded = m_oFrame.size() + nMore;
    if (nNeeded <= m_oFrame.capacity())
        return;
    // Doubling keeps copies few: with capacity 1000, 1200 needed and a frame of 1500, it reserves
    // 1500, not 2000.
    m_oFrame.reserve(std::min(m_nFrameLength, std::max(nNeeded, 2 * m_oFrame.capacity())));
}

bool frame_decoder::feed(const char *pData, std::size_t nSize, const frame_sink &oSink)
{
    if (m_bFailed)
        return false;
    std::size_t nPos = 0;
    for (;;) {
        if (!m_bInBody) {
            while (m_nHeaderBytes < 4 && nPos < nSize)
                m_acHeader[m_nHeaderBytes++] = static_cast<unsigned char>(pData[nPos++]);
            if (m_nHeaderBytes < 4)
                return true;
            if (!acceptHeader())
                return false;
        }
        // A length that leaves nothing to come takes 0 bytes here, and the frame is delivered in
        // the same pass even at the end of the input.
        const std::size_t nTake = std::min(m_nMissing, nSize - nPos);
        growFor(nTake);
        m_oFrame.append(pData + nPos, nTake);
        nPos += nTake;
        m_nMissing -= nTake;
        if (m_nMissing > 0)
            return true;
        m_bInBody = false;
        std::string oFrame;
        oFrame.swap(m_oFrame);
        if (oSink)
            oSink(std::move(oFrame));
        if (nPos == nSize)
            return true;
    }
}

} // namespace hlmsocktcp
} // namespace qv
