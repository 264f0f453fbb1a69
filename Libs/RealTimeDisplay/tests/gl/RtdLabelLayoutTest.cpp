// Every chart display with texts (the CCD display draws none of its own; the seabed image writes
// the time and date of its time marks) at the size its dock first has, at the narrowest and at
// the lowest size its dock allows, at both together and at the lowest under a wide dock (the
// room a web dock docked beside or under the displays leaves them): no text of a title,
// legend, axis or time mark runs into another, none is cut by the edge of the view, and the
// banners written over the picture ("NOT LOGGING", "Paused") stay inside the plot.
#include "GfxGLRenderFixture.h"
#include "RtdTextBoxes.h"

#include "Graphics/GclGraph.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxVwPixelOverlay.h"
#include "Graphics/GfxWidget.h"
#include "RealTimeDisplay/RtdBeamIntensityDisplay.h"
#include "RealTimeDisplay/RtdCrossTrackDisplay.h"
#include "RealTimeDisplay/RtdGridData.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdSVPDisplay.h"
#include "RealTimeDisplay/RtdScopeDisplay.h"
#include "RealTimeDisplay/RtdSonarImageDisplay.h"
#include "RealTimeDisplay/RtdStaveDisplay.h"
#include "RealTimeDisplay/RtdTimeSeriesDisplay.h"
#include "RealTimeDisplay/RtdWaterColDisplay.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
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

// Three lines of the chart font above a mark's line: a line of room, the time and the date.
const int kMarkLabelsRoom = 42;

// The seabed image writes texts only with its time marks: two marks of a picture of the
// view's size, apart as the decoder opens them, each low enough for its labels to show.
void feedTimeMarks(SShownDisplay &oShown, int W, int H)
{
    auto &d = static_cast<CRtdSonarImageDisplay &>(*oShown.poDisplay);
    CRtdSonarImageData oData{static_cast<std::uint32_t>(H), static_cast<std::uint32_t>(W)};
    // A mark at the top edge has its labels above the picture until it scrolls down: the
    // marks here stand where the time, with the date a line above it, has room.
    const int anRows[2] = {H / 8, H / 8 + H / 2};
    const int nMarks = H / 2 >= kMarkLabelsRoom ? 2 : 1;
    for (int i = 0; i < nMarks; ++i) {
        CSIDTimeMark &oMark = oData.nextMark();
        oMark.m_nTime = ((12u * 60u + 34u) * 60u + 56u) * 1000u + 60000u * unsigned(i);
        oMark.m_nDate = 20240131u;
        oMark.m_nRow = std::max(1, anRows[i]);
        oMark.m_bValid = 1;
    }
    d.updateView(oData);
    d.updateTimeMarks(oData);
}

// The sizes a dock gives its display: the chart widget's first size, the narrowest and
// lowest the widget lets its dock make it (its margins and a strip of plot), both at once,
// and the lowest in a dock as wide as the bottom of the main window.
// The seabed image, which has no margins, also goes slimmer than its time and date side by side.
enum ESize { kFirst, kNarrow, kLow, kNarrowLow, kWideLow, kSlim };
const int kWideWidth = 900;
const int kSlimWidth = 100;

struct SLayoutCase {
    const char *szName;
    SShownDisplay (*pfMake)();
    ESize eSize;
    void (*pfFeed)(SShownDisplay &, int, int) = nullptr;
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

bool isBanner(const SRtdTextBox &o) { return o.sText == "NOT LOGGING" || o.sText == "Paused"; }

} // namespace

TEST_P(RtdLabelLayout, TextsApartAndInsideTheView)
{
    const SLayoutCase &oCase = GetParam();
    SShownDisplay oShown = oCase.pfMake();
    CGclGraph &oGraph = *oShown.poGraph;
    int nMinWidth = 0, nMinHeight = 0;
    oGraph.getMinimumViewSize(CGfxWidget::kMinPlotPixels, nMinWidth, nMinHeight);
    const bool bNarrow = oCase.eSize == kNarrow || oCase.eSize == kNarrowLow;
    const bool bLow = oCase.eSize == kLow || oCase.eSize == kNarrowLow || oCase.eSize == kWideLow;
    const int W = bNarrow                   ? nMinWidth
                  : oCase.eSize == kWideLow ? kWideWidth
                  : oCase.eSize == kSlim    ? kSlimWidth
                                            : kFirstWidth;
    const int H = bLow ? nMinHeight : kFirstHeight;
    CGfxGLRenderFixture oFixture;
    QString sError;
    ASSERT_TRUE(oFixture.start(W, H, sError)) << sError.toStdString();
    oShown.poDisplay->setWindowRegion(0u, 0u, unsigned(W), unsigned(H));
    oShown.poDisplay->setActive();
    if (oCase.pfFeed)
        oCase.pfFeed(oShown, W, H);
    oGraph.updateGraphics();
    const QImage oImage = oFixture.render(oGraph);
    ASSERT_FALSE(oImage.isNull());
    if (const char *szDir = std::getenv("VDSX_LAYOUT_SHOTS"))
        oImage.save(QString::fromLocal8Bit(szDir) + '/' + QString::fromLatin1(oCase.szName)
                    + ".png");
    std::vector<SRtdTextBox> aBoxes = rtdTextBoxes(*oGraph.getAnnotationViewport());
    // The data layers (the seabed image's time marks) lie in the plot's own viewport.
    for (const SRtdTextBox &o : rtdTextBoxes(*oGraph.getPlotViewport()))
        aBoxes.push_back(o);
    // A seabed image narrower than its time's label writes none rather than cut ones.
    if (!oCase.pfFeed || W >= kFirstWidth) {
        EXPECT_FALSE(aBoxes.empty());
    }
    const float fLeft = float(oGraph.getMargin(CGclGraph::kLeft));
    const float fRight = float(W - oGraph.getMargin(CGclGraph::kRight));
    const float fBottom = float(oGraph.getMargin(CGclGraph::kBottom));
    const float fTop = float(H - oGraph.getMargin(CGclGraph::kTop));
    for (std::size_t i = 0; i < aBoxes.size(); ++i) {
        const SRtdTextBox &a = aBoxes[i];
        EXPECT_TRUE(a.x0 >= -1.0f && a.x1 <= float(W) + 1.0f && a.y0 >= -1.0f
                    && a.y1 <= float(H) + 1.0f)
            << describe(a) << " is cut by the edge of the " << W << " x " << H << " view";
        if (isBanner(a)) {
            EXPECT_TRUE(a.x0 >= fLeft - 1.0f && a.x1 <= fRight + 1.0f && a.y0 >= fBottom - 1.0f
                        && a.y1 <= fTop + 1.0f)
                << describe(a) << " runs out of the plot (" << fLeft << ", " << fBottom << ")-("
                << fRight << ", " << fTop << ") of the " << W << " x " << H << " view";
        }
        for (std::size_t j = i + 1; j < aBoxes.size(); ++j)
            EXPECT_FALSE(overlap(a, aBoxes[j]))
                << describe(a) << " runs into " << describe(aBoxes[j]) << " in the " << W << " x "
                << H << " view";
    }
    oFixture.release(oGraph);
}

#define RTD_LAYOUT_FED_CASES(Name, Class, Feed)                                                    \
    SLayoutCase{Name "_First", &makeDisplay<Class>, kFirst, Feed},                                 \
        SLayoutCase{Name "_Narrow", &makeDisplay<Class>, kNarrow, Feed},                           \
        SLayoutCase{Name "_Low", &makeDisplay<Class>, kLow, Feed},                                 \
        SLayoutCase{Name "_NarrowLow", &makeDisplay<Class>, kNarrowLow, Feed}, SLayoutCase         \
    {                                                                                              \
        Name "_WideLow", &makeDisplay<Class>, kWideLow, Feed                                       \
    }
#define RTD_LAYOUT_CASES(Name, Class) RTD_LAYOUT_FED_CASES(Name, Class, nullptr)

INSTANTIATE_TEST_SUITE_P(
    Displays, RtdLabelLayout,
    ::testing::Values(RTD_LAYOUT_CASES("TimeSeries", CRtdTimeSeriesDisplay),
                      RTD_LAYOUT_CASES("Scope", CRtdScopeDisplay),
                      RTD_LAYOUT_CASES("Svp", CRtdSVPDisplay),
                      RTD_LAYOUT_CASES("Stave", CRtdStaveDisplay),
                      RTD_LAYOUT_CASES("WaterColumn", CRtdWaterColDisplay),
                      RTD_LAYOUT_CASES("BeamIntensity", CRtdBeamIntensityDisplay),
                      RTD_LAYOUT_CASES("CrossTrack", CRtdCrossTrackDisplay),
                      RTD_LAYOUT_FED_CASES("Seabed", CRtdSonarImageDisplay, &feedTimeMarks),
                      SLayoutCase{"Seabed_Slim", &makeDisplay<CRtdSonarImageDisplay>, kSlim,
                                  &feedTimeMarks}),
    [](const ::testing::TestParamInfo<SLayoutCase> &oInfo) {
        return std::string(oInfo.param.szName);
    });

// The beam-intensity display's top axis frames the plot without a range of its own: it
// writes no labels, where the axis's default range would put a "0" inside the plot and a
// "100" across the frame. Its other axes write theirs: one "0" on the intensity side and one
// on the quality side.
TEST_F(RtdLabelLayout, AnAxisWithoutARangeWritesNoLabels)
{
    SShownDisplay oShown = makeDisplay<CRtdBeamIntensityDisplay>();
    CGclGraph &oGraph = *oShown.poGraph;
    CGfxGLRenderFixture oFixture;
    QString sError;
    ASSERT_TRUE(oFixture.start(kFirstWidth, kFirstHeight, sError)) << sError.toStdString();
    oShown.poDisplay->setWindowRegion(0u, 0u, unsigned(kFirstWidth), unsigned(kFirstHeight));
    oShown.poDisplay->setActive();
    oGraph.updateGraphics();
    ASSERT_FALSE(oFixture.render(oGraph).isNull());
    std::vector<std::string> aTexts;
    for (const SRtdTextBox &o : rtdTextBoxes(*oGraph.getAnnotationViewport()))
        aTexts.push_back(o.sText);
    std::string sAll;
    for (const std::string &s : aTexts)
        sAll += '"' + s + "\" ";
    EXPECT_EQ(std::count(aTexts.begin(), aTexts.end(), "100"), 0) << sAll;
    EXPECT_EQ(std::count(aTexts.begin(), aTexts.end(), "0"), 2) << sAll;
    oFixture.release(oGraph);
}
