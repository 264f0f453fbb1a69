// The dock's settings: axes, grid, legend or colour scale, depth values, across units,
// point size and depth text.

#include "RealTimeDisplay/RtdCrossTrackDisplay.h"

#include "Graphics/GclAxisStyle.h"
#include "Graphics/GclColorScale.h"
#include "Graphics/GfxShKits.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackSh.h"
#include "RealTimeDisplay/RtdDepthText.h"

#include <cstdio>
#include <string>

// The flag is stored even when m_poDepthText is null. Showing the text refreshes it at once
// instead of leaving it to the next updateView().
void CRtdCrossTrackDisplay::setDepthTextVisible(bool bVisible)
{
    m_bDepthTextShown = bVisible;
    if (m_poDepthText)
        m_poDepthText->setVisible(bVisible);
    if (bVisible)
        updateDepthText();
}

// The new reference reaches the text through redraw(), whose updateView() step calls
// updateDepthText(). With bRedraw false it waits for the next view update.
void CRtdCrossTrackDisplay::setDepthTextRef(int nReference, bool bRedraw)
{
    m_nDepthTextRef = nReference;
    redraw(bRedraw, false);
}

// bDataFirst refills the point arrays before the view is scaled. Callers pass true when the change
// affects the points or their offset, as with the across units, and false when the view alone has
// to follow.
void CRtdCrossTrackDisplay::redraw(bool bRedraw, bool bDataFirst)
{
    if (!bRedraw || !m_poDecoder)
        return;
    // One record lock spans both steps, so the view is laid out under the same lock as the data it
    // follows.
    const SRecordLock oRecord;
    if (bDataFirst)
        updateData(CRtdCrossTrackDecoder::getRecordData());
    updateView(m_poDecoder);
}

void CRtdCrossTrackDisplay::setAxesVisible(bool bVisible)
{
    // The flag has to be current for later calls: it picks the margin column in
    // setColorScaleVisible() and decides whether updateView() adjusts the left margin.
    m_bAxesShown = bVisible;
    for (int nAxis : {0, 2, 1, 3})
        setAxisVisible(nAxis, bVisible, true);
    setLabelVisible(4, bVisible, false);
    setLabelVisible(5, bVisible && m_nDepthValueMode == 1, false);
    layoutZeroMark();
    applyMargins();
}

void CRtdCrossTrackDisplay::setGridVisible(bool bVisible)
{
    m_bGridShown = bVisible;
    CGclGraph::setGridVisible(kTopAxis, bVisible);
    CGclGraph::setGridVisible(kDepthAxis, bVisible);
}

// Legend and colour scale take turns: coding 0 shows the legend, coding 1 the scale, and a hidden
// legend hides both. Another coding value leaves both as they are.
void CRtdCrossTrackDisplay::switchLegend(bool bRedraw)
{
    if (!m_bLegendShown) {
        CGclGraph::setLegendVisible(false, 0);
        setColorScaleVisible(false, bRedraw);
        return;
    }
    if (m_nColorCoding == 0) {
        CGclGraph::setLegendVisible(true, 0);
        setColorScaleVisible(false, bRedraw);
    } else if (m_nColorCoding == 1) {
        CGclGraph::setLegendVisible(false, 0);
        setColorScaleVisible(true, bRedraw);
    }
}

void CRtdCrossTrackDisplay::setLegendVisible(bool bVisible, bool bRedraw)
{
    m_bLegendShown = bVisible;
    switchLegend(bRedraw);
    redraw(bRedraw, false);
}

void CRtdCrossTrackDisplay::setColorScaleVisible(bool bVisible, bool bRedraw)
{
    // Without a colour scale the margins stay untouched, so no room is reserved for it.
    if (!m_poColorScale)
        return;
    m_bColorScaleShown = bVisible;
    m_poColorScale->setVisible(bVisible);
    // Both columns are rewritten, not just the one in use, so that switching the axes later finds
    // a margin that fits. With axes shown, the bottom margin is 54 with the scale and 22 without
    // it.
    m_aanMargins[1][0] = bVisible ? 36 : 4;
    m_aanMargins[1][1] = bVisible ? 54 : 22;
    setMargin(kBottom, m_aanMargins[1][m_bAxesShown ? 1 : 0], bRedraw);
    redraw(bRedraw, false);
}

void CRtdCrossTrackDisplay::setColorCoding(int nMode, bool bRedraw)
{
    m_nColorCoding = nMode;
    // Shapes know two modes here, so a coding other than 1 reaches them as 0.
    const long nShapeMode = nMode == 1 ? 1 : 0;
    // The lambda captures nothing, as it must to convert to the plain function pointer
    // forEachShape() takes; the mode therefore travels as the second argument.
    forEachShape([](CRtdCrossTrackSh *s, long n) { s->setColorCoding(int(n)); }, nShapeMode);
    if (!m_bLegendShown)
        return;
    switchLegend(bRedraw);
    redraw(bRedraw, false);
}

// Axis label 4 and the colour scale title share one text, for example "Depth (Zt)" in mode 1, so
// both have to be renewed whenever the depth value mode changes.
void CRtdCrossTrackDisplay::setDepthLabel()
{
    char szLabel[32];
    std::snprintf(szLabel, sizeof szLabel, "%s (%s)", "Depth", m_nDepthValueMode == 1 ? "Zt" : "Z");
    setLabelText(4, szLabel, false);
    if (m_poColorScale)
        m_poColorScale->setTitle(szLabel, true);
}

void CRtdCrossTrackDisplay::updateTideLabel()
{
    // No tide known, no label: rather than one without a figure, or one reading 0.
    if (isAxisVisible(kRightAxis) && m_nDepthValueMode == 1 && m_bTideKnown) {
        // The figure is read back from a line shape, so it is the offset really applied to the
        // profile.
        const std::string strLabel = std::string("Tide") + ": " + rtdFixed(lineOffset(), 2);
        setLabelText(5, strLabel.c_str(), false);
        setLabelVisible(5, true, false);
    } else {
        setLabelVisible(5, false, false);
    }
}

void CRtdCrossTrackDisplay::setDepthValueMode(int nMode, bool bRedraw)
{
    m_nDepthValueMode = nMode;
    const long nIndex = nMode == 1 ? 1 : 0;
    // The shapes must switch offset before updateTideLabel() runs, because lineOffset() reads the
    // offset at the index selected in the shape.
    forEachShape([](CRtdCrossTrackSh *s, long n) { s->setOffsetIndex(int(n)); }, nIndex);
    if (m_bLegendShown)
        switchLegend(bRedraw);
    setDepthLabel();
    updateTideLabel();
    redraw(bRedraw, true);
}

void CRtdCrossTrackDisplay::setAcrossStyle(int nStyle)
{
    m_nAcrossStyle = nStyle;
    for (int k : {int(P::kLineA), int(P::kLineB)})
        for (CRtdCrossTrackSh *po : m_apoShapes[k])
            if (po)
                po->setVisible(nStyle == 1);
}

// The units double as an index into the saved ranges, hence the test for 0 or 1. Other values
// change nothing and merely redraw.
void CRtdCrossTrackDisplay::setAcrossUnits(int nUnits, bool bRedraw)
{
    if (nUnits == 0 || nUnits == 1) {
        CGclAxisStyle s;
        getAxisStyle(kAcrossAxis, s);
        s.m_nLabelFormat = nUnits;
        setAxisStyle(kAcrossAxis, s, false);
        // A call with the units in force keeps the range: swapping in the range saved for
        // them earlier would throw away what the scaling chose since.
        if (nUnits != m_nAcrossUnits) {
            // The range in force is read before it is replaced, then stored under the old units.
            // Leaving units 1 at -80 to 80 puts those limits in slot 1, ready for the way back.
            float fMin = 0.0f, fMax = 0.0f;
            getAxisRange(kAcrossAxis, fMin, fMax);
            setAxisRange(kAcrossAxis, m_afSavedAcrossMin[nUnits], m_afSavedAcrossMax[nUnits],
                         false);
            m_afSavedAcrossMin[m_nAcrossUnits] = fMin;
            m_afSavedAcrossMax[m_nAcrossUnits] = fMax;
        }
        // This must follow the saving above, which still indexes by the old units, and precede
        // positionShapes(), which reads the new ones.
        m_nAcrossUnits = nUnits;
        positionShapes();
    }
    // Data comes first because the x values in the point arrays are computed in the units in
    // force.
    redraw(bRedraw, true);
}

// The lines use the same number as their width. It is also stored, since createHeadShapes() reads
// it for shapes made later.
void CRtdCrossTrackDisplay::setPointSize(int nSize)
{
    m_nPointSize = nSize;
    for (unsigned h = 0; h < 2; ++h) {
        for (int k = 0; k < P::kNumKinds; ++k) {
            if (CRtdCrossTrackSh *po = m_apoShapes[k][h]) {
                if (k == P::kLineA || k == P::kLineB)
                    po->setLineWidth(nSize);
                else
                    po->setPointSize(nSize);
            }
        }
    }
}
