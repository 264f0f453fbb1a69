#pragma once

#include <cstdint>

class CGclGraph;
class CRtdDisplay;

// What the chart-based displays (beam intensity, scope, sound-velocity profile) share about
// their frame: pixel margins kept per side as a pair (axes hidden, axes shown), the inactive
// banner in the annotation viewport, and a render that never lets an exception out.
class CRtdChartFrame
{
public:
    // Sides in the chart's order: top, bottom, left, right.
    CRtdChartFrame(int nTop, int nBottom, int nLeft, int nRight);

    // The shown pair scaled by the font (products truncated).
    int margin(int nSide, bool bAxesShown) const { return m_aanMargins[nSide][bAxesShown ? 1 : 0]; }
    // Left, right, top, bottom from the chosen pair; relayout after the last when asked.
    void apply(CGclGraph &oGraph, bool bAxesShown, bool bRelayout) const;
    // All four axes (lines, ticks and numbers) in one colour, each redrawn.
    static void setAxisColor(CGclGraph &oGraph, std::uint32_t nColor);
    // The display's banner into the chart's annotation viewport (transparency type 5).
    static void attachOverlay(CRtdDisplay &oDisplay, CGclGraph &oGraph);
    // Renders the chart; a failure is logged with the display's name and swallowed.
    static void render(CGclGraph &oGraph, const char *szDisplay) noexcept;

private:
    int m_aanMargins[4][2];
};
