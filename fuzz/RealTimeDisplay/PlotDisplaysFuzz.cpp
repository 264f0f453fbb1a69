// Stores arbitrary bytes as a depth, scope and sound-velocity-profile datagram (whichever
// framing the bytes claim) and draws them headless in the beam-intensity, scope and profile
// displays: the beam intensity by the ping-image worker's record path and a forced update,
// the others by their own update. The first bytes pick a window size (tiny ones included),
// the scope's range modes and a drag (press, release, click or not) at fuzzed pixels on the
// scope and the profile.
#include "FuzzEntry.h"
#include "Graphics/GfxLibrary.h"
#include "RealTimeDisplay/RtdBeamIntensityDecoder.h"
#include "RealTimeDisplay/RtdBeamIntensityDisplay.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdDepthRecord.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdSVPBuffer.h"
#include "RealTimeDisplay/RtdSVPDecoder.h"
#include "RealTimeDisplay/RtdSVPDisplay.h"
#include "RealTimeDisplay/RtdScopeBuffer.h"
#include "RealTimeDisplay/RtdScopeDecoder.h"
#include "RealTimeDisplay/RtdScopeDisplay.h"
#include "RtdFuzzStore.h"
#include "RtdNullLogger.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

struct SAll {
    rtdfuzz::CRtdNullLogger oLog;
    CRtdDepthBuffer aoDepth[2] = {{3, "DPT", &oLog, 0, 0}, {3, "DPT", &oLog, 0, 1}};
    CRtdScopeBuffer oScope{1, "SCP", &oLog, 0};
    CRtdSVPBuffer oSvp{10, "SVP", &oLog, 0, 1};
    CRtdBeamIntensityDecoder oBeamWorker{"BIW", &oLog, 0};
    CRtdScopeDecoder oScopeDecoder{"SCD", &oLog, 0};
    CRtdSVPDecoder oSvpDecoder{"SVD", &oLog, 0};
    std::unique_ptr<CRtdBeamIntensityDisplay> poBeam;
    std::unique_ptr<CRtdScopeDisplay> poScope;
    std::unique_ptr<CRtdSVPDisplay> poSvp;

    SAll()
    {
        initGfxLibrary(true);
        rtdInitClasses();
        oScopeDecoder.m_poScopeBuffer = &oScope;
        oSvpDecoder.m_poSVPBuffer = &oSvp;
        poBeam = std::make_unique<CRtdBeamIntensityDisplay>(&oLog);
        poScope = std::make_unique<CRtdScopeDisplay>(&oLog);
        poScope->setDecoder(&oScopeDecoder);
        poSvp = std::make_unique<CRtdSVPDisplay>(&oLog);
        poSvp->setDecoder(&oSvpDecoder);
    }
};

SAll &all()
{
    static SAll *s_poAll = new SAll;
    return *s_poAll;
}

uint8_t at(const uint8_t *pData, size_t nSize, size_t i) { return i < nSize ? pData[i] : 0; }

int fuzzOne(const uint8_t *pData, size_t nSize)
{
    SAll &s = all();
    const auto b = [&](size_t i) { return int(at(pData, nSize, i)); };
    const unsigned w = unsigned(b(0) * 4), h = unsigned(b(1) * 4);
    for (CRtdDisplay *po :
         {static_cast<CRtdDisplay *>(s.poBeam.get()), static_cast<CRtdDisplay *>(s.poScope.get()),
          static_cast<CRtdDisplay *>(s.poSvp.get())})
        po->setWindowRegion(0u, 0u, w, h);

    for (CRtdDepthBuffer &oDepth : s.aoDepth) {
        rtdfuzz::storeCopy(oDepth, pData, nSize);
        rtdfuzz::storeCopy(oDepth, pData, nSize);
        CRtdBufferLock oLock(oDepth);
        if (CRtdDepthRecord *r = oDepth.getNewest()) {
            CRtdDepthRecord oRecord(*r);
            s.oBeamWorker.decodeRecord(&oRecord);
        }
    }
    s.poBeam->setAxisRangeMode((b(2) & 1) != 0);
    s.poBeam->setDecoder(&s.oBeamWorker);
    s.poBeam->update(true);
    s.poBeam->setDecoder(nullptr);

    CRtdScopeDisplay &oScope = *s.poScope;
    oScope.m_nStartRangeMode = b(2) >> 1 & 7;
    oScope.m_nStopRangeMode = b(2) >> 4 & 7;
    rtdfuzz::storeCopy(s.oScope, pData, nSize);
    oScope.update(false);
    rtdfuzz::storeCopy(s.oSvp, pData, nSize);
    s.poSvp->update(false);

    const int x0 = b(3) * 4 - 100, y0 = b(4) * 4 - 100, x1 = b(5) * 4 - 100, y1 = b(6) * 4 - 100;
    const bool bClick = (b(7) & 1) != 0;
    oScope.mousePressed(x0, y0);
    oScope.mouseMove(x1, y1);
    oScope.mouseReleased(x1, y1, bClick);
    if (b(7) & 2)
        oScope.resetZoom(true);
    s.poSvp->mousePressed(x0, y0);
    s.poSvp->mouseReleased(x1, y1, bClick);
    switch (b(7) >> 2 & 3) {
    case 0:
        s.poSvp->zoomIn();
        break;
    case 1:
        s.poSvp->zoomOut();
        break;
    case 2:
        s.poSvp->scrollDown();
        break;
    default:
        s.poSvp->scrollUp();
        break;
    }
    return 0;
}

} // namespace

VDSX_FUZZ_ENTRY(all, fuzzOne)
