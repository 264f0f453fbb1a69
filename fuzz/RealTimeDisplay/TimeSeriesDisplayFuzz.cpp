// Stores arbitrary bytes as a "#MPD" and as a "#SKM" (the tagged framing, where both kinds
// live) and draws them in a time-series display, headless: the decoder decodes every series
// selected by each of the display's data-type masks, and the display shows the pair of data
// types the second and third bytes pick, with the range modes the first byte picks.
#include "FuzzEntry.h"
#include "Graphics/GfxLibrary.h"
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdTimeSeriesDecoder.h"
#include "RealTimeDisplay/RtdTimeSeriesDisplay.h"
#include "RtdFuzzStore.h"
#include "RtdNullLogger.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

struct SAll {
    rtdfuzz::CRtdNullLogger oLog;
    CRtdDepthBuffer oDepth{3, "DPT", &oLog, 0, 1};
    CRtdAttitudeBuffer oAttitude{3, "ATT", &oLog, 0, 1};
    CRtdTimeSeriesDecoder oDecoder{"TSD", &oLog, 0};
    std::unique_ptr<CRtdTimeSeriesDisplay> poDisplay;

    SAll()
    {
        initGfxLibrary(true);
        rtdInitClasses();
        oDecoder.m_poDepthBuffer = &oDepth;
        oDecoder.m_poAttitudeBuffer = &oAttitude;
        poDisplay = std::make_unique<CRtdTimeSeriesDisplay>(&oLog);
        poDisplay->setWindowRegion(0u, 0u, 400u, 300u);
        poDisplay->setDecoder(&oDecoder);
    }
};

SAll &all()
{
    static SAll *s_poAll = new SAll;
    return *s_poAll;
}

// The datagram with its kind written over the first bytes of the tagged header.
void storeAs(CRtdBuffer &oBuffer, const char *szKind, const uint8_t *pData, size_t nSize)
{
    std::vector<uint8_t> a(pData, pData + nSize);
    if (a.size() >= 8)
        std::memcpy(&a[4], szKind, 4);
    rtdfuzz::storeCopy(oBuffer, a.data(), a.size());
}

int fuzzOne(const uint8_t *pData, size_t nSize)
{
    SAll &s = all();
    CRtdTimeSeriesDisplay &d = *s.poDisplay;
    const uint8_t nMode = nSize ? pData[0] : 0;
    d.m_nXRangeMode = nMode % 4;
    d.m_fXWindow = float(1 + (nMode >> 2));
    storeAs(s.oDepth, "#MPD", pData, nSize);
    storeAs(s.oAttitude, "#SKM", pData, nSize);
    // Every data type's mask decodes; the display shows the pair the input picks.
    for (int nType = 0; nType < CRtdTimeSeriesDisplay::kNumTypes; ++nType) {
        const CRtdTimeSeriesDisplay::SDataType &t = CRtdTimeSeriesDisplay::dataType(nType);
        uint32_t nMask = 0;
        for (int i = 0; i < t.nCurves; ++i)
            nMask |= 1u << t.anKinds[i];
        s.oDecoder.decode(0x100u << (nType % 2), nMask);
    }
    const int nY1 = nSize > 1 ? pData[1] % CRtdTimeSeriesDisplay::kNumTypes : 4;
    const int nY2 = nSize > 2 ? pData[2] % CRtdTimeSeriesDisplay::kNumTypes : 10;
    d.m_aanYRangeMode[0][nY1] = nMode % 3;
    d.m_aanYRangeMode[1][nY2] = (nMode >> 1) % 3;
    d.setYAxisDataType(0, nY1);
    d.setYAxisDataType(1, nY2);
    d.updateData(&s.oDecoder, true);
    d.update(false);
    if (nMode & 0x80)
        d.clearHistory();
    return 0;
}

} // namespace

VDSX_FUZZ_ENTRY(all, fuzzOne)
