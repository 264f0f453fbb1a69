#pragma once

#include "Graphics/GclAxisStyle.h"
#include "Graphics/GclGraph.h"
#include "RealTimeDisplay/RtdDisplay.h"

#include <cstdint>

// The axes and margins of the cell-grid charts (CCD and seabed), one body for both: an axis
// from 0 to the cell count with one major interval, no minor ticks, labels outside and a
// dotted light grid that stays hidden; margins from a table of (axes hidden, axes shown).
namespace rtdCellGrid {

constexpr std::uint16_t kGridPattern = 0xAAAA;

inline void buildAxis(CGclGraph &oGraph, int nAxis, float fMax, bool bGap)
{
    oGraph.setAxisVisible(nAxis, true, false);
    CGclAxisStyle s;
    oGraph.getAxisStyle(nAxis, s);
    s.m_bShowMajorTicks = true;
    s.m_bShowMinorTicks = false;
    s.m_nMajorIntervals = 1;
    s.m_nLabelFormat = 0;
    s.m_nLabelSide = 1;
    if (bGap)
        s.m_fLabelGap = 10.0f;
    oGraph.setAxisStyle(nAxis, s, false);
    oGraph.setAxisRange(nAxis, 0.0f, fMax, false);
    oGraph.setGridVisible(nAxis, false);
    oGraph.setGridColor(nAxis, CRtdDisplay::kLightGrid);
    oGraph.setGridLinePattern(nAxis, kGridPattern);
}

// Sides top, bottom, left, right.
inline void applyMargins(CGclGraph &oGraph, const int (&anMargins)[4][2], bool bShown,
                         bool bRelayout)
{
    const int c = bShown ? 1 : 0;
    oGraph.setMargin(CGclGraph::kLeft, anMargins[CGclGraph::kLeft][c], false);
    oGraph.setMargin(CGclGraph::kRight, anMargins[CGclGraph::kRight][c], false);
    oGraph.setMargin(CGclGraph::kTop, anMargins[CGclGraph::kTop][c], false);
    oGraph.setMargin(CGclGraph::kBottom, anMargins[CGclGraph::kBottom][c], bRelayout);
}

} // namespace rtdCellGrid
