/*
 * Gives the chart displays one way to set margins, axis colour, inactive banner and guarded
 * drawing on a graph. The constructor works out the margin pairs once from the font scale, and
 * apply later picks one pair by whether the axes are shown. The other functions are static and
 * work only on the objects passed in.
 */
#include "RealTimeDisplay/RtdChartFrame.h"

#include "Graphics/GclAxisStyle.h"
#include "Graphics/GclGraph.h"
#include "Graphics/GfxVwPixelOverlay.h"
#include "RealTimeDisplay/RtdDisplay.h"
#include "RealTimeDisplay/RtdGuardedRender.h"
#include "RealTimeDisplay/RtdInactiveOverlay.h"
#include "RealTimeDisplay/RtdLibrary.h"

CRtdChartFrame::CRtdChartFrame(int nTop, int nBottom, int nLeft, int nRight)
{
    const float fScale = rtdFontScale();
    const int anShown[4] = {nTop, nBottom, nLeft, nRight};
    for (int s = 0; s < 4; ++s) {
        m_aanMargins[s][0] = 4;
        // At a font scale of 1.5 a margin of 25 becomes 37, since the cast drops the fraction; the
        // margin for hidden axes stays at 4.
        m_aanMargins[s][1] = int(float(anShown[s]) * fScale);
    }
}

void CRtdChartFrame::apply(CGclGraph &oGraph, bool bAxesShown, bool bRelayout) const
{
    oGraph.setMargin(CGclGraph::kLeft, margin(CGclGraph::kLeft, bAxesShown), false);
    oGraph.setMargin(CGclGraph::kRight, margin(CGclGraph::kRight, bAxesShown), false);
    oGraph.setMargin(CGclGraph::kTop, margin(CGclGraph::kTop, bAxesShown), false);
    oGraph.setMargin(CGclGraph::kBottom, margin(CGclGraph::kBottom, bAxesShown), bRelayout);
}

void CRtdChartFrame::setAxisColor(CGclGraph &oGraph, std::uint32_t nColor)
{
    for (int nAxis = 0; nAxis < 4; ++nAxis) {
        CGclAxisStyle s;
        // The current style is read first so that writing it back changes the colour alone.
        oGraph.getAxisStyle(nAxis, s);
        s.m_nColor = nColor;
        oGraph.setAxisStyle(nAxis, s, true);
    }
}

void CRtdChartFrame::attachOverlay(CRtdDisplay &oDisplay, CGclGraph &oGraph)
{
    CRtdInactiveOverlay *poOverlay = oDisplay.getOverlay();
    CGfxVwPixelOverlay *poAnnotation = oGraph.getAnnotationViewport();
    if (!poOverlay || !poAnnotation)
        return;
    poOverlay->setViewport(poAnnotation);
    poAnnotation->addNode(poOverlay);
    poAnnotation->setTransparencyType(5);
}

void CRtdChartFrame::render(CGclGraph &oGraph, const char *szDisplay) noexcept
{
    // The qualified call bypasses virtual dispatch. A display's render override calls this
    // function, so a virtual call would come straight back here and recurse without end.
    rtdGuardedRender(szDisplay, [&oGraph] { oGraph.CGclGraph::render(); });
}
