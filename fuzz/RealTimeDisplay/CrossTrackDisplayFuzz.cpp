// Stores arbitrary bytes as a depth datagram in both framings and draws them in a
// cross-track display, headless: the display's own update decodes the buffer's newest ping
// (fill, axis scaling, depth text), and the ping-image worker's record path decodes the
// same record into the record data that a forced update draws. The first byte picks the
// across units, head count and depth value mode, so every fill and scaling branch is fed.
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackDisplay.h"
#include "RealTimeDisplay/RtdDepthRecord.h"
#include "RtdDepthDisplayFuzz.h"

#include <cstdint>

namespace {

using SWorld = rtdfuzz::SRtdDepthDisplayFuzz<CRtdCrossTrackDisplay, CRtdCrossTrackDecoder>;

SWorld &world()
{
    return SWorld::world("CTD", "CTW", [](CRtdCrossTrackDisplay &d) {
        d.setDepthTextVisible(true);
        d.setExtraDetectDisplay(true);
    });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SWorld &s = world();
    CRtdCrossTrackDisplay &d = *s.poDisplay;
    const uint8_t nMode = nSize ? pData[0] : 0;
    d.setAcrossUnits(nMode & 1, false);
    d.setNumHeads((nMode & 2) ? 2 : 1);
    d.setDepthValueMode((nMode >> 2) & 1, false);
    d.setDepthTextRef((nMode >> 3) & 1, false);
    d.setAcrossSymmetric((nMode >> 4) & 1, false);
    s.drawInBothFramings(
        pData, nSize, [](CRtdCrossTrackDisplay &) {},
        [](CRtdCrossTrackDecoder &oWorker, CRtdDepthRecord *r) { oWorker.decode(r); },
        [](CRtdCrossTrackDisplay &o) { o.updateDepthText(); });
    return 0;
}
