#include "RealTimeDisplay/RtdChartFrame.h"

#include "Graphics/GclGraph.h"
#include "Graphics/GfxVwPixelOverlay.h"
#include "RealTimeDisplay/RtdDisplay.h"
#include "RealTimeDisplay/RtdInactiveOverlay.h"
#include "RealTimeDisplay/RtdLibrary.h"

#include <exception>
#include <string>

CRtdChartFrame::CRtdChartFrame(int nTop, int nBottom, int nLeft, int nRight)
{
    const float fScale = rtdFontScale();
    const int anShown[4] = {nTop, nBottom, nLeft, nRight};
    for (int s = 0; s < 4; ++s) {
        m_aanMargins[s][0] = 4;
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
    try {
        oGraph.CGclGraph::render();
    } catch (const std::exception &e) {
        CRtdDisplay::logRenderError((std::string("Exception: ") + e.what()).c_str());
    } catch (...) {
        CRtdDisplay::logRenderError(
            (std::string("Exception caught in ") + szDisplay + "::render()").c_str());
    }
}
