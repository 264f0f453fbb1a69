/*
 * Collects the wishes for one axis through chained setters and touches the graph only in build,
 * which writes them in one pass. The setters just store values, so their order does not matter and
 * the last call for a setting wins. Negative values stand for "not asked for" in the numeric
 * settings.
 */
#include "RealTimeDisplay/RtdAxisSetup.h"

#include "Graphics/GclAxisStyle.h"
#include "Graphics/GclGraph.h"
#include "RealTimeDisplay/RtdDisplay.h"

CRtdAxisSetup &CRtdAxisSetup::created(bool bWithLabels)
{
    m_nCreate = bWithLabels ? 1 : 0;
    return *this;
}

CRtdAxisSetup &CRtdAxisSetup::reversed()
{
    m_bReversed = true;
    return *this;
}

CRtdAxisSetup &CRtdAxisSetup::ticks(int nIntervals, bool bMajorTicks)
{
    m_nIntervals = nIntervals;
    m_bMajorTicks = bMajorTicks;
    return *this;
}

CRtdAxisSetup &CRtdAxisSetup::labels(int nFormat, int nSide)
{
    m_nFormat = nFormat;
    m_nSide = nSide;
    return *this;
}

CRtdAxisSetup &CRtdAxisSetup::labelGap(float fGap)
{
    m_fGap = fGap;
    return *this;
}

CRtdAxisSetup &CRtdAxisSetup::noLabels()
{
    m_bLabels = false;
    return *this;
}

// A range whose ends are equal or swapped, 5 to 5 say, counts as none when build decides about the
// labels.
CRtdAxisSetup &CRtdAxisSetup::range(float fMin, float fMax)
{
    m_fMin = fMin;
    m_fMax = fMax;
    return *this;
}

CRtdAxisSetup &CRtdAxisSetup::grid(bool bShown)
{
    m_nGrid = bShown ? 1 : 0;
    return *this;
}

void CRtdAxisSetup::build(CGclGraph &oGraph) const
{
    // The axis has to exist before its style and range are set.
    if (m_nCreate >= 0)
        oGraph.createAxis(m_nAxis, m_nCreate == 1);
    oGraph.setAxisVisible(m_nAxis, true, false);
    if (m_bReversed)
        oGraph.setAxisReversed(m_nAxis, true, false);
    CGclAxisStyle s;
    // Starts from the axis's present style, so fields skipped below go back unchanged.
    oGraph.getAxisStyle(m_nAxis, s);
    // Zero is a real request here; only a negative count leaves the style's own.
    if (m_nIntervals >= 0)
        s.m_nMajorIntervals = m_nIntervals;
    // Written without a check, so an axis that never called ticks() gets its major ticks shown.
    s.m_bShowMajorTicks = m_bMajorTicks;
    s.m_bShowMinorTicks = false;
    if (m_nFormat >= 0)
        s.m_nLabelFormat = m_nFormat;
    if (m_nSide >= 0)
        s.m_nLabelSide = m_nSide;
    if (m_fGap >= 0.0f)
        s.m_fLabelGap = m_fGap;
    // Labels of an axis given no range would read the axis's default range, numbers that
    // belong to nothing on the chart.
    if (!m_bLabels || !(m_fMin < m_fMax))
        s.m_bLabelsVisible = false;
    oGraph.setAxisStyle(m_nAxis, s, false);
    oGraph.setAxisRange(m_nAxis, m_fMin, m_fMax, false);
    // Without a grid() call the grid's visibility, colour and pattern stay untouched.
    if (m_nGrid < 0)
        return;
    oGraph.setGridVisible(m_nAxis, m_nGrid == 1);
    oGraph.setGridColor(m_nAxis, CRtdDisplay::kLightGrid);
    oGraph.setGridLinePattern(m_nAxis, CRtdDisplay::kGridPattern);
}
