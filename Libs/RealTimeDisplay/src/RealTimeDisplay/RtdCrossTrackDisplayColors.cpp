// Colours: the scheme's brightness, the frame's colours and each head's detection colours.

#include "RealTimeDisplay/RtdCrossTrackDisplay.h"

#include "Graphics/GclColorScale.h"
#include "Graphics/GclLegend.h"
#include "Graphics/GfxShKits.h"
#include "RealTimeDisplay/RtdChartFrame.h"
#include "RealTimeDisplay/RtdCrossTrackLegendEntry.h"
#include "RealTimeDisplay/RtdCrossTrackSh.h"
#include "RealTimeDisplay/RtdCrossTrackSo.h"

#include <cmath>

// Recolours the chart's shapes, legend rows, annotations and frame. Each detection colour is
// stored in a member before it goes to the shapes and legend rows, and those pointers are tested
// because they start out null. The scheme change scales the stored colours by the ratio of new to
// old brightness, so the base class gets the new brightness only after that scaling; a zero,
// negative or non-finite value goes straight to the base and leaves the colours alone.
void CRtdCrossTrackDisplay::setScheme(int nType, float fBrightness)
{
    if (!(fBrightness > 0.0f) || !std::isfinite(fBrightness)) {
        CRtdDisplay::setScheme(nType, fBrightness); // refuses and warns
        return;
    }
    const float fFactor = fBrightness / m_fBrightness;
    for (unsigned h = 0; h < 2; ++h) {
        setAmplitudeColor(h, scaleColor(m_anAmplitudeColor[h], fFactor));
        setPhaseColor(h, scaleColor(m_anPhaseColor[h], fFactor));
        m_anExtraColor[h] = scaleColor(m_anExtraColor[h], fFactor);
        for (CRtdCrossTrackSh *po : {m_apoShapes[P::kExtra][h]})
            if (po)
                po->setColorPacked(m_anExtraColor[h]);
        if (m_apoLegendRows[h][2])
            m_apoLegendRows[h][2]->setLineColor(m_anExtraColor[h]);
    }
    setDepthTextColor(scaleColor(m_nDepthTextColor, fFactor));
    CRtdDisplay::setScheme(nType, fBrightness);
}

void CRtdCrossTrackDisplay::setForeground(std::uint32_t nColor)
{
    CRtdDisplay::setForeground(nColor);
    CRtdChartFrame::setAxisColor(*this, nColor);
    setLabelColor(4, nColor);
    setLabelColor(5, nColor);
    // These parts are null until built, so a colour may arrive before them.
    if (m_poZeroMark)
        m_poZeroMark->setColorPacked(nColor);
    if (m_poZeroLabel)
        m_poZeroLabel->setColorPacked(nColor);
    if (m_poLegend)
        m_poLegend->setForegroundColor(nColor);
    if (m_poColorScale)
        m_poColorScale->setForegroundColor(nColor);
}

void CRtdCrossTrackDisplay::setMarginColor(std::uint32_t nColor)
{
    CRtdDisplay::setMarginColor(nColor);
    setClearColor(nColor);
}

void CRtdCrossTrackDisplay::setGridColor(std::uint32_t nColor)
{
    CRtdDisplay::setGridColor(nColor);
    // The qualification is needed because the one-argument override hides the graph's two-argument
    // version.
    CGclGraph::setGridColor(kTopAxis, nColor);
    CGclGraph::setGridColor(kDepthAxis, nColor);
}

void CRtdCrossTrackDisplay::setAmplitudeColor(unsigned nHead, std::uint32_t nColor)
{
    // The colour arrays hold two heads, so a higher index is ignored.
    if (nHead > 1)
        return;
    // Stored even without shapes, since a later brightness change scales this value.
    m_anAmplitudeColor[nHead] = nColor;
    // The amplitude points and line A share one colour, and legend row 0 follows them.
    for (int k : {int(P::kLineA), int(P::kAmplitude)})
        if (CRtdCrossTrackSh *po = m_apoShapes[k][nHead])
            po->setColorPacked(nColor);
    if (m_apoLegendRows[nHead][0])
        m_apoLegendRows[nHead][0]->setLineColor(nColor);
}

void CRtdCrossTrackDisplay::setPhaseColor(unsigned nHead, std::uint32_t nColor)
{
    if (nHead > 1)
        return;
    m_anPhaseColor[nHead] = nColor;
    // Phase does the same with line B and legend row 1.
    for (int k : {int(P::kLineB), int(P::kPhase)})
        if (CRtdCrossTrackSh *po = m_apoShapes[k][nHead])
            po->setColorPacked(nColor);
    if (m_apoLegendRows[nHead][1])
        m_apoLegendRows[nHead][1]->setLineColor(nColor);
}

void CRtdCrossTrackDisplay::setExtraDetectColor(std::uint32_t nColor)
{
    m_anExtraColor[0] = nColor;
    if (CRtdCrossTrackSh *po = m_apoShapes[P::kExtra][0])
        po->setColorPacked(nColor);
    if (m_apoLegendRows[0][2])
        m_apoLegendRows[0][2]->setLineColor(nColor);
}

void CRtdCrossTrackDisplay::setExtraDetectDisplay(bool bShow)
{
    // One flag serves both heads; the shapes keep their data and are only shown or hidden.
    m_bExtraShown = bShow;
    for (CRtdCrossTrackSh *po : m_apoShapes[P::kExtra])
        if (po)
            po->setVisible(bShow);
}

void CRtdCrossTrackDisplay::setDepthTextColor(std::uint32_t nColor)
{
    m_nDepthTextColor = nColor;
    if (m_poDepthText)
        m_poDepthText->setColorPacked(nColor);
}

void CRtdCrossTrackDisplay::setColorMap(CGfxSbHSVColorMap *const *ppColorMap)
{
    m_ppColorMap = ppColorMap;
    for (auto &apoKind : m_apoShapes) {
        for (CRtdCrossTrackSh *po : apoKind) {
            if (po) {
                // The shapes get the address of the owner's slot rather than the map, so the owner
                // can swap maps without calling here again.
                po->getShapeNode()->m_ppColorMap = ppColorMap;
                // Writing a plain member notifies nobody in Open Inventor; touch() marks the node
                // as changed so that the scene is redrawn.
                po->getShapeNode()->touch();
            }
        }
    }
    // The colour scale takes its map and range by value of the slot now, so it has to be refreshed
    // separately.
    updateColorScaleRange();
}
