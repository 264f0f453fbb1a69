#pragma once

class CGclGraph;

// One axis of a chart set up in one go, as every display builds its axes: created first
// where the graph does not make it on first use (top and right), shown, then its direction,
// ticks, labels, range and dotted light grid lines. What is not asked for keeps the axis
// style's own value; minor ticks are always off, and an axis given no range writes no labels.
class CRtdAxisSetup
{
public:
    explicit CRtdAxisSetup(int nAxis) : m_nAxis(nAxis) {}

    // Created with or without its labels in the annotation viewport.
    CRtdAxisSetup &created(bool bWithLabels);
    CRtdAxisSetup &reversed();
    CRtdAxisSetup &ticks(int nIntervals, bool bMajorTicks = true);
    // Label format and side (CGclAxisStyle's codes).
    CRtdAxisSetup &labels(int nFormat, int nSide);
    CRtdAxisSetup &labelGap(float fGap);
    CRtdAxisSetup &noLabels();
    CRtdAxisSetup &range(float fMin, float fMax);
    // Grid lines in the light grid colour, dotted, shown or hidden.
    CRtdAxisSetup &grid(bool bShown);

    // Without relayout.
    void build(CGclGraph &oGraph) const;

private:
    int m_nAxis;
    int m_nCreate = -1;
    bool m_bReversed = false;
    int m_nIntervals = -1;
    bool m_bMajorTicks = true;
    int m_nFormat = -1;
    int m_nSide = -1;
    float m_fGap = -1.0f;
    bool m_bLabels = true;
    float m_fMin = 0.0f;
    float m_fMax = 0.0f;
    int m_nGrid = -1;
};
