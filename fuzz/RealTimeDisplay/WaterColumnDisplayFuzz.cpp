// Arbitrary bytes as "#MWC" parts drawn in a water-column display, headless: the input is
// split at its first byte into two parts, which go through the buffer path (stored in the
// double buffer, then the display's own update decodes them) and through the legacy
// worker's record path (one head, then both heads), which a forced update draws. Then a
// depth and a beam pick over the plot read what was drawn.
#include "FuzzEntry.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxSbPickedShape.h"
#include "Graphics/GfxShShape.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdWaterColDisplay.h"
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"
#include "RealTimeDisplay/RtdWaterColRecordNDF.h"
#include "RtdFuzzStore.h"
#include "RtdNullLogger.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct SAll {
    rtdfuzz::CRtdNullLogger oLog;
    CRtdWaterColDoubleBuffer oBuffer{4, "WCB", &oLog, 0};
    CRtdWaterColDecoder oDecoder{"WCD", &oLog, 0, 1, 0};
    CRtdWaterColDecoder oWorker{"WCW", &oLog, 0, 0, 1};
    std::unique_ptr<CRtdWaterColDisplay> poDisplay;

    SAll()
    {
        initGfxLibrary(true);
        rtdInitClasses();
        oDecoder.m_poWaterColBuffer = &oBuffer;
        poDisplay = std::make_unique<CRtdWaterColDisplay>(&oLog);
        poDisplay->setWindowRegion(0u, 0u, 400u, 300u);
        poDisplay->setExtraDetectDisplay(true);
        poDisplay->setDepthCurveVisible(true);
    }
};

SAll &all()
{
    static SAll *s_poAll = new SAll;
    return *s_poAll;
}

void picks(CRtdWaterColDisplay &d)
{
    float fDepth = 0.0f;
    for (int y : {0, 30, 150, 299})
        (void)d.pixelToValue(200, y, fDepth);
    CGfxSbPickedShape oHit;
    d.pick(oHit, 200, 150, 12.0f);
    if (oHit.m_poShape) {
        const int n = d.getHeadPointCount(oHit.m_poShape->getId());
        if (n > 0 && oHit.m_nCoordIndex >= 0)
            (void)(oHit.m_nCoordIndex % n);
    }
}

int fuzzOne(const uint8_t *pData, size_t nSize)
{
    SAll &s = all();
    CRtdWaterColDisplay &d = *s.poDisplay;
    const size_t nSplit = nSize ? std::min<size_t>(nSize, size_t(pData[0]) * 8) : 0;
    const std::vector<uint8_t> aPart1(pData, pData + nSplit);
    const std::vector<uint8_t> aPart2(pData + nSplit, pData + nSize);

    d.setDecoder(&s.oDecoder);
    d.setOverlapMode(nSize > 1 ? pData[1] % 6 : 0);
    rtdfuzz::storeCopy(s.oBuffer, aPart1.data(), aPart1.size());
    rtdfuzz::storeCopy(s.oBuffer, aPart2.data(), aPart2.size());
    s.oDecoder.makeDirty(0x400, 0xFFFFFFFFu);
    d.update(false);
    picks(d);

    CRtdWaterColRecordNDF o1, o2;
    o1.setView(aPart1.data(), unsigned(aPart1.size()));
    o2.setView(aPart2.data(), unsigned(aPart2.size()));
    std::vector<SRtdWcExtraDetection> aExtras(3);
    s.oWorker.decode(&o1, nullptr, nullptr, &aExtras);
    s.oWorker.decode(&o1, &o2, nullptr, &aExtras);
    d.setDecoder(&s.oWorker);
    d.update(true);
    picks(d);
    return 0;
}

} // namespace

VDSX_FUZZ_ENTRY(all, fuzzOne)
