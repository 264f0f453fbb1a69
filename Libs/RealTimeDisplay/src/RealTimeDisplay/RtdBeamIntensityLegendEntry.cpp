/*
 * Gives the sample legend row a vertical bar whose length follows the library's font size.
 */
#include "RealTimeDisplay/RtdBeamIntensityLegendEntry.h"

#include "RealTimeDisplay/RtdLibrary.h"

namespace {

// With a font size of 12 this is 8, and the sample then runs from 1 to 7.
float barLength() { return float(rtdFontSize() - 4); }

} // namespace

CRtdBeamIntensityLegendEntry::CRtdBeamIntensityLegendEntry(const char *szText,
                                                           std::uint32_t nTextColor,
                                                           std::uint32_t nLineColor)
    : CRtdSampleLegendEntry(szText, nTextColor, nLineColor,
                            {{5.0f, 1.0f, 0.1f}, {5.0f, barLength() - 1.0f, 0.1f}}, 5,
                            barLength() + 2.0f),
      m_fBarLength(barLength())
{}
