// Stores arbitrary bytes as a seabed-image frame (signal 127) in the seabed chain, draws them
// headless in the seabed display with its time marks and builds the configure sentence. The
// first bytes pick a window size (tiny ones included), the cell size, the amplitude window
// and the colour code.
#include "FuzzEntry.h"
#include "Graphics/GfxLibrary.h"
#include "QtPingDisplay/QtSnrImgDispIntrfac.h"
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdSonarImageBuffer.h"
#include "RealTimeDisplay/RtdSonarImageDisplay.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

CQtSnrImgDispIntrfac &chain()
{
    static CQtSnrImgDispIntrfac *s_po = [] {
        initGfxLibrary(true);
        rtdInitClasses();
        return new CQtSnrImgDispIntrfac(nullptr, 0);
    }();
    return *s_po;
}

uint8_t at(const uint8_t *pData, size_t nSize, size_t i) { return i < nSize ? pData[i] : 0; }

int fuzzOne(const uint8_t *pData, size_t nSize)
{
    CQtSnrImgDispIntrfac &c = chain();
    CRtdSonarImageDisplay &d = *c.getDisplay(true);
    const auto b = [&](size_t i) { return int(at(pData, nSize, i)); };
    d.setCellSize(uint32_t(b(2) % 6));
    d.setWindowRegion(0u, 0u, unsigned(b(0) * 4), unsigned(b(1) * 4));
    d.setAmplMax(int(int8_t(b(3))) * 3);
    d.setAmplMin(int(int8_t(b(4))) * 3);
    d.setColorCode(b(5) % 3);
    for (int n = 0; n < 2; ++n) {
        void *pBlock = CRtdDatagramPool::copy(pData, nSize);
        if (c.fsm()->StoreDatagram(127, static_cast<uint8_t *>(pBlock), nSize))
            CRtdDatagramPool::release(pBlock);
    }
    d.update(false);
    char acSentence[CQtSnrImgDispIntrfac::kSentenceSize];
    c.buildConfigure(acSentence);
    if (acSentence[CQtSnrImgDispIntrfac::kSentenceSize - 1] != '\0')
        __builtin_trap();
    return 0;
}

} // namespace

VDSX_FUZZ_ENTRY(chain, fuzzOne)
