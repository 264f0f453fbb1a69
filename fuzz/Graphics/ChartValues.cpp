// Axis ranges, tick labels and colour-scale labels are computed from data extents that come
// out of datagrams: feed arbitrary floats through the automatic range, every label format
// and the colour scale's value labels, and through an axis and a colour scale that measure
// their labels.
#include "FuzzEntry.h"
#include "Graphics/GclAutoRange.h"
#include "Graphics/GclAxis.h"
#include "Graphics/GclColorScale.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxVwPixelOverlay.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// One overlay, axis and scale serve all inputs, so the style and ranges set by one input stay
// until a later input with at least four floats replaces them.
struct SFixture {
    SFixture()
    {
        initGfxLibrary(false);
        oOverlay.setWindowRegion(0, 0, 640, 480);
        poAxis = new CGclAxis(0, &oOverlay);
        // This reference is never given back, which keeps the axis alive as long as the fixture.
        poAxis->ref();
        poAxis->setLength(600, false);
        poScale = new CGclColorScale(0, &oOverlay);
        poScale->ref();
        poScale->setLabelCount(4);
        poScale->setLength(300, true);
    }
    CGfxVwPixelOverlay oOverlay;
    CGclAxis *poAxis = nullptr;
    CGclColorScale *poScale = nullptr;
};

void check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

// The search stops at nSize, so a buffer without a terminator is not read past its end.
bool terminatedWithin(const char *szBuffer, std::size_t nSize)
{
    return std::memchr(szBuffer, '\0', nSize) != nullptr;
}

// Never destroyed: Coin's statics must outlive the scene at exit.
SFixture &fixture()
{
    static SFixture &s_oFixture = *new SFixture;
    return s_oFixture;
}

int fuzzOne(const uint8_t *pData, size_t nSize)
{
    SFixture &oFixture = fixture();
    if (nSize < 1)
        return 0;
    // One byte drives all settings. 0x5D gives mode 1, rounding and recentring on, fill 5; further
    // down, label format 3, 11 major intervals, the zero label shown and 8 decimals.
    const std::uint8_t nControl = pData[0];
    // Leftover bytes are dropped: 18 bytes of input make four floats and leave one byte unused.
    std::vector<float> afValues((nSize - 1) / sizeof(float));
    if (!afValues.empty())
        std::memcpy(afValues.data(), pData + 1, afValues.size() * sizeof(float));

    CGclAutoRange oRange;
    oRange.m_nMode = nControl & 3;
    oRange.m_bRoundToSteps = (nControl & 4) != 0;
    oRange.m_bAlwaysRecenter = (nControl & 8) != 0;
    oRange.setFill((nControl >> 4) & 7);
    // The same range object takes every group of four, so state it keeps passes from one group to
    // the next.
    for (std::size_t i = 0; i + 4 <= afValues.size(); i += 4) {
        float fMin = afValues[i], fMax = afValues[i + 1];
        // Finiteness is noted before the call, since adjust may overwrite fMin and fMax.
        const bool bFiniteIn = std::isfinite(fMin) && std::isfinite(fMax)
                               && std::isfinite(afValues[i + 2]) && std::isfinite(afValues[i + 3]);
        const bool bChanged = oRange.adjust(fMin, fMax, afValues[i + 2], afValues[i + 3]);
        // A range that changed from finite input is finite.
        if (bChanged && bFiniteIn)
            check(std::isfinite(fMin) && std::isfinite(fMax));
    }

    for (float v : afValues) {
        for (int nFormat = 0; nFormat <= 6; ++nFormat) {
            char szLabel[CGclAxis::kLabelChars + 1];
            // The non-zero fill means that a terminator found afterwards was written by
            // formatLabel and was not there by chance.
            std::memset(szLabel, 'x', sizeof szLabel);
            CGclAxis::formatLabel(szLabel, sizeof szLabel, v, nFormat);
            check(terminatedWithin(szLabel, sizeof szLabel));
        }
        for (int nDecimals = -1; nDecimals <= 9; ++nDecimals) {
            char szLabel[CGclColorScale::kLabelChars];
            CGclColorScale::formatValue(szLabel, sizeof szLabel, v, nDecimals);
            check(terminatedWithin(szLabel, sizeof szLabel));
        }
    }

    if (afValues.size() >= 4) {
        CGclAxisStyle oStyle;
        oStyle.m_nLabelFormat = nControl % 6;
        // The count runs from -2 to 37, so negative and zero intervals reach the axis too.
        oStyle.m_nMajorIntervals = int(nControl % 40) - 2;
        oStyle.m_bShowZeroLabel = (nControl & 0x40) != 0;
        oFixture.poAxis->setStyle(oStyle, false);
        oFixture.poAxis->setRange(afValues[0], afValues[1], false);
        // The rebuild follows both setters, so it works with this input's style and range
        // together.
        oFixture.poAxis->rebuild();
        // These fields are written directly, before setValueRange, so that call already finds this
        // input's values.
        oFixture.poScale->m_fScaleFactor = afValues[2];
        oFixture.poScale->m_fThirdValue = afValues[3];
        oFixture.poScale->m_nDecimals = int(nControl % 12) - 1;
        oFixture.poScale->setValueRange(afValues[0], afValues[1], true);
    }
    return 0;
}

} // namespace

VDSX_FUZZ_ENTRY(fixture, fuzzOne)
