/*
 * Builds a legend row by handing its base a level two-point line sample from x 2 to x 10, at a
 * height derived from the font size: size 12 gives 12 * 0.5 - 2 = 4.
 */
#include "RealTimeDisplay/RtdCrossTrackLegendEntry.h"

#include "RealTimeDisplay/RtdLibrary.h"

namespace {

constexpr float kLineWidth = 2.0f;
constexpr float kLineEndX = 10.0f;

float lineY() { return float(rtdFontSize()) * 0.5f - 2.0f; }

} // namespace

CRtdCrossTrackLegendEntry::CRtdCrossTrackLegendEntry(const char *szText, std::uint32_t nTextColor,
                                                     std::uint32_t nLineColor)
    : CRtdSampleLegendEntry(szText, nTextColor, nLineColor,
                            {{2.0f, lineY(), 0.1f}, {kLineEndX, lineY(), 0.1f}}, int(kLineWidth),
                            lineY() + kLineWidth),
      m_fLineY(lineY())
{}
