#pragma once

#include "Graphics/GclGraph.h"
#include "RealTimeDisplay/RtdAxisSetup.h"

// The axes and margins of the cell-grid charts (CCD and seabed), one body for both: an axis
// from 0 to the cell count with one major interval, no minor ticks, labels outside and a
// dotted light grid that stays hidden; margins from a table of (axes hidden, axes shown).
namespace rtdCellGrid {

inline void buildAxis(CGclGraph &oGraph, int nAxis, float fMax, bool bGap)
{
    CRtdAxisSetup oAxis(nAxis);
    oAxis.ticks(1).labels(0, 1).range(0.0f, fMax).grid(false);
    if (bGap)
        oAxis.labelGap(10.0f);
    oAxis.build(oGraph);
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
