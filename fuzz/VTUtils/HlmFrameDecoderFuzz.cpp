// Byte streams as a peer could send them, fed to the client's frame decoder. The first byte
// picks the framing and the piece size the stream arrives in; the frames must not depend on
// how the stream was cut, and each must respect the framing's bounds.
#include "VTUtils/HlmFrameDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using qv::hlmsocktcp::frame_decoder;
using qv::hlmsocktcp::framing;

namespace {

struct Result {
    std::vector<std::string> oFrames;
    bool bOk = true;
};

Result decode(framing eFraming, const char *pData, std::size_t nSize, std::size_t nPiece)
{
    frame_decoder oDecoder(eFraming);
    Result oResult;
    for (std::size_t nPos = 0; nPos < nSize && oResult.bOk; nPos += nPiece) {
        const std::size_t nTake = nSize - nPos < nPiece ? nSize - nPos : nPiece;
        oResult.bOk = oDecoder.feed(pData + nPos, nTake, [&](std::string &&oFrame) {
            oResult.oFrames.push_back(std::move(oFrame));
        });
    }
    return oResult;
}

void check(framing eFraming, const Result &oResult)
{
    for (const std::string &oFrame : oResult.oFrames) {
        if (oFrame.size() > static_cast<std::size_t>(frame_decoder::maxLength(eFraming)))
            std::abort();
        if (eFraming == framing::inclusive) {
            std::uint32_t nLength = 0;
            if (oFrame.size() < 4)
                std::abort();
            for (int i = 3; i >= 0; --i)
                nLength = (nLength << 8) | static_cast<unsigned char>(oFrame[i]);
            if (nLength != oFrame.size())
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    const framing eFraming = (pData[0] & 1) ? framing::inclusive : framing::exclusive;
    const std::size_t nPiece = 1 + (pData[0] >> 1);
    const char *pStream = reinterpret_cast<const char *>(pData + 1);
    const Result oWhole = decode(eFraming, pStream, nSize - 1, nSize);
    const Result oPieces = decode(eFraming, pStream, nSize - 1, nPiece);
    check(eFraming, oWhole);
    if (oWhole.bOk != oPieces.bOk || oWhole.oFrames != oPieces.oFrames)
        std::abort();
    return 0;
}
