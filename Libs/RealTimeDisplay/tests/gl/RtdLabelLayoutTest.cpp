// Every chart display with texts (the CCD and sonar-image displays draw none of their own) at the
// size its dock first has, at the narrowest and at the lowest size its dock allows: no text of a
// title, legend or axis runs into another, and none is cut by the edge of the view.
#include "GfxGLRenderFixture.h"
#include "RtdTextBoxes.h"

#include "Graphics/GclGraph.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxVwPixelOverlay.h"
#include "Graphics/GfxWidget.h"
#include "RealTimeDisplay/RtdBeamIntensityDisplay.h"
#include "RealTimeDisplay/RtdCrossTrackDisplay.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdSVPDisplay.h"
#include "RealTimeDisplay/RtdScopeDisplay.h"
#include "RealTimeDisplay/RtdStaveDisplay.h"
#include "RealTimeDisplay/RtdTimeSeriesDisplay.h"
#include "RealTimeDisplay/RtdWaterColDisplay.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SShownDisplay {
    std::unique_ptr<CRtdDisplay> poDisplay;
    CGclGraph *poGraph = nullptr;
};

template <class T>
SShownDisplay makeDisplay()
{
    auto *po = new T(nullptr);
    return {std::unique_ptr<CRtdDisplay>(po), po};
}

// The sizes a dock gives its display: the chart widget's first size, and the narrowest and
// lowest the widget lets its dock make it (its margins and a strip of plot).
enum ESize { kFirst, kNarrow, kLow };

struct SLayoutCase {
    const char *szName;
    SShownDisplay (*pfMake)();
    ESize eSize;
};

std::ostream &operator<<(std::ostream &oOut, const SLayoutCase &oCase)
{
    return oOut << oCase.szName;
}

const int kFirstWidth = 320;
const int kFirstHeight = 240;

class RtdLabelLayout : public ::testing::TestWithParam<SLayoutCase>
{
protected:
    static void SetUpTestSuite()
    {
        initGfxLibrary(true);
        rtdInitClasses();
    }
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY: the gl tests need an X server (run them under Xvfb)";
    }
};

std::string describe(const SRtdTextBox &o)
{
    std::ostringstream oOut;
    oOut << '"' << o.sText << "\" at (" << o.x0 << ", " << o.y0 << ")-(" << o.x1 << ", " << o.y1
         << ')';
    return oOut.str();
}

// A text's box is its glyphs' advance wide and its font's line high: the line holds a few
// pixels of spacing above the capitals and below the descenders (13 pixels for 10 of glyphs
// in the chart font), which lines stacked close may share without their glyphs touching.
const float kSharedAlong = 1.0f;
const float kSharedLineSpacing = 4.0f;

bool overlap(const SRtdTextBox &a, const SRtdTextBox &b)
{
    const float fX = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    const float fY = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    return fX > kSharedAlong && fY > kSharedLineSpacing;
}

} // namespace

TEST_P(RtdLabelLayout, TextsApartAndInsideTheView)
{
    const SLayoutCase &oCase = GetParam();
    SShownDisplay oShown = oCase.pfMake();
    CGclGraph &oGraph = *oShown.poGraph;
    const int nMinWidth = oGraph.getMargin(CGclGraph::kLeft) + oGraph.getMargin(CGclGraph::kRight)
                          + CGfxWidget::kMinPlotPixels;
    const int nMinHeight = oGraph.getMargin(CGclGraph::kTop) + oGraph.getMargin(CGclGraph::kBottom)
                           + CGfxWidget::kMinPlotPixels;
    const int W = oCase.eSize == kNarrow ? nMinWidth : kFirstWidth;
    const int H = oCase.eSize == kLow ? nMinHeight : kFirstHeight;
    CGfxGLRenderFixture oFixture;
    QString sError;
    ASSERT_TRUE(oFixture.start(W, H, sError)) << sError.toStdString();
    oShown.poDisplay->setWindowRegion(0u, 0u, unsigned(W), unsigned(H));
    oShown.poDisplay->setActive();
    oGraph.updateGraphics();
    const QImage oImage = oFixture.render(oGraph);
    ASSERT_FALSE(oImage.isNull());
    const std::vector<SRtdTextBox> aBoxes = rtdTextBoxes(*oGraph.getAnnotationViewport());
    EXPECT_FALSE(aBoxes.empty());
    for (std::size_t i = 0; i < aBoxes.size(); ++i) {
        const SRtdTextBox &a = aBoxes[i];
        EXPECT_TRUE(a.x0 >= -1.0f && a.x1 <= float(W) + 1.0f && a.y0 >= -1.0f
                    && a.y1 <= float(H) + 1.0f)
            << describe(a) << " is cut by the edge of the " << W << " x " << H << " view";
        for (std::size_t j = i + 1; j < aBoxes.size(); ++j)
            EXPECT_FALSE(overlap(a, aBoxes[j]))
                << describe(a) << " runs into " << describe(aBoxes[j]) << " in the " << W << " x "
                << H << " view";
    }
    oFixture.release(oGraph);
}

#define RTD_LAYOUT_CASES(Name, Class)                                                              \
    SLayoutCase{Name "_First", &makeDisplay<Class>, kFirst},                                       \
        SLayoutCase{Name "_Narrow", &makeDisplay<Class>, kNarrow}, SLayoutCase                     \
    {                                                                                              \
        Name "_Low", &makeDisplay<Class>, kLow                                                     \
    }

INSTANTIATE_TEST_SUITE_P(Displays, RtdLabelLayout,
                         ::testing::Values(RTD_LAYOUT_CASES("TimeSeries", CRtdTimeSeriesDisplay),
                                           RTD_LAYOUT_CASES("Scope", CRtdScopeDisplay),
                                           RTD_LAYOUT_CASES("Svp", CRtdSVPDisplay),
                                           RTD_LAYOUT_CASES("Stave", CRtdStaveDisplay),
                                           RTD_LAYOUT_CASES("WaterColumn", CRtdWaterColDisplay),
                                           RTD_LAYOUT_CASES("BeamIntensity",
                                                            CRtdBeamIntensityDisplay),
                                           RTD_LAYOUT_CASES("CrossTrack", CRtdCrossTrackDisplay)),
                         [](const ::testing::TestParamInfo<SLayoutCase> &oInfo) {
                             return std::string(oInfo.param.szName);
                         });
