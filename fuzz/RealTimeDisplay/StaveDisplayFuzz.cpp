// Stores arbitrary bytes as "#MST" datagrams of a two-head system in the stave double buffer
// (twice, so that a second ping swaps the halves) and draws them headless in the stave
// display, then asks the info legend for a fuzzed cell. The first bytes pick a window size
// (tiny ones included), the range modes, the fixed limits and the cell.
#include "FuzzEntry.h"
#include "Graphics/GfxLibrary.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdSonarConfig.h"
#include "RealTimeDisplay/RtdStaveDecoder.h"
#include "RealTimeDisplay/RtdStaveDisplay.h"
#include "RealTimeDisplay/RtdStaveDoubleBuffer.h"
#include "RtdFuzzStore.h"
#include "RtdNullLogger.h"

#include <cstdint>
#include <memory>

namespace {

struct SAll {
    rtdfuzz::CRtdNullLogger oLog;
    CRtdStaveDoubleBuffer oBuffer{20, "STV", &oLog, 0};
    CRtdStaveDecoder oDecoder{"STD", &oLog, 0};
    std::unique_ptr<CRtdStaveDisplay> poDisplay;

    SAll()
    {
        initGfxLibrary(true);
        rtdInitClasses();
        CRtdSonarConfig oConfig;
        oConfig.m_nHeadCount = 2;
        oBuffer.setSonarConfig(oConfig);
        oDecoder.m_poStaveBuffer = &oBuffer;
        poDisplay = std::make_unique<CRtdStaveDisplay>(&oLog);
        poDisplay->setDecoder(&oDecoder);
        poDisplay->setActive();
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
    CRtdStaveDisplay &d = *s.poDisplay;
    const auto b = [&](size_t i) { return int(at(pData, nSize, i)); };
    d.setWindowRegion(0u, 0u, unsigned(b(0) * 4), unsigned(b(1) * 4));
    d.m_nSampleMinMode = b(2) % 5;
    d.m_nSampleMaxMode = b(3) % 4;
    d.m_nFixedSampleMin = uint16_t(b(4) * 40);
    d.m_nFixedSampleMax = uint16_t(b(5) * 40);
    d.setTvgCurveVisible((b(6) & 1) != 0);
    d.setLegendVisible((b(6) & 2) != 0, 0);
    rtdfuzz::storeCopy(s.oBuffer, pData, nSize);
    rtdfuzz::storeCopy(s.oBuffer, pData, nSize);
    d.update(false);
    d.showCellInfo(uint16_t(b(7) * 37), uint16_t(b(8)));
    return 0;
}

} // namespace

VDSX_FUZZ_ENTRY(all, fuzzOne)
