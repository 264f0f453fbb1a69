// Stores arbitrary bytes as a depth datagram in both framings and draws them in a
// cross-track display, headless: the display's own update decodes the buffer's newest ping
// (fill, axis scaling, depth text), and the ping-image worker's record path decodes the
// same record into the record data that a forced update draws. The first byte picks the
// across units, head count and depth value mode, so every fill and scaling branch is fed.
#include "Graphics/GfxLibrary.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackDisplay.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RtdFuzzStore.h"
#include "RtdNullLogger.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

struct SFraming {
    CRtdDepthBuffer oDepth;
    CRtdCrossTrackDecoder oDecoder;
    SFraming(gcn::ILogger *poLog, int bNdf)
        : oDepth(3, "DPT", poLog, 0, bNdf), oDecoder("CTD", poLog, 0)
    {
        oDecoder.m_poDepthBuffer = &oDepth;
    }
};

struct SAll {
    rtdfuzz::CRtdNullLogger oLog;
    SFraming aoFramings[2] = {{&oLog, 0}, {&oLog, 1}};
    CRtdCrossTrackDecoder oWorker{"CTW", &oLog, 0};
    std::unique_ptr<CRtdCrossTrackDisplay> poDisplay;

    SAll()
    {
        initGfxLibrary(true);
        rtdInitClasses();
        poDisplay = std::make_unique<CRtdCrossTrackDisplay>(&oLog);
        poDisplay->setWindowRegion(0u, 0u, 400u, 300u);
        poDisplay->setDepthTextVisible(true);
        poDisplay->setExtraDetectDisplay(true);
    }
};

SAll &all()
{
    static SAll *s_poAll = new SAll;
    return *s_poAll;
}

} // namespace

// The world is made before the first input, so that a loaded machine cannot make its set-up
// look like a hang of that input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    all();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SAll &s = all();
    CRtdCrossTrackDisplay &d = *s.poDisplay;
    const uint8_t nMode = nSize ? pData[0] : 0;
    d.setAcrossUnits(nMode & 1, false);
    d.setNumHeads((nMode & 2) ? 2 : 1);
    d.setDepthValueMode((nMode >> 2) & 1, false);
    d.setDepthTextRef((nMode >> 3) & 1, false);
    d.setAcrossSymmetric((nMode >> 4) & 1, false);
    for (SFraming &f : s.aoFramings) {
        rtdfuzz::storeCopy(f.oDepth, pData, nSize);
        // A second copy publishes the first where the framing waits for the next ping.
        rtdfuzz::storeCopy(f.oDepth, pData, nSize);
        d.setDecoder(&f.oDecoder);
        d.update(false);
        {
            CRtdBufferLock oLock(f.oDepth);
            if (CRtdDepthRecord *r = f.oDepth.getNewest())
                s.oWorker.decode(r);
        }
        d.update(true);
        d.updateDepthText();
    }
    d.setDecoder(nullptr);
    return 0;
}
