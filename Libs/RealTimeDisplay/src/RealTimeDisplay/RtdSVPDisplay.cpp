/*
 * Draws a sound-velocity profile as speed over depth and moves its depth window. update first
 * takes new data from the decoder into the series, then updateView rewrites the date label and
 * fits both speed axes to the depths in view. Scrolling, zoom steps and a mouse drag all end in
 * setDepthWindow, which sets the depth axis and runs updateView again when a decoder is set.
 * m_nZoomIndex picks the span of that window, and update returns false as long as no decoder is
 * set.
 */
#include "RealTimeDisplay/RtdSVPDisplay.h"

#include "Graphics/GclLineStyle.h"
#include "Graphics/GfxVwPixelOverlay.h"
#include "RealTimeDisplay/RtdAxisSetup.h"
#include "RealTimeDisplay/RtdLineStyle.h"
#include "RealTimeDisplay/RtdSVPData.h"
#include "RealTimeDisplay/RtdSVPDecoder.h"
#include "RealTimeDisplay/RtdZoomBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kSpeedBottomAxis = 0, kSpeedAxis = 1, kDepthAxis = 2, kRightAxis = 3;
constexpr int kDateLabel = 1;
constexpr float kSlowest = 1400.0f, kFastest = 1700.0f, kSpeedStep = 10.0f;
constexpr SRtdPlotLayout kSvpLayout{{28, 28, 46, 22},
                                    {kSpeedAxis, kDepthAxis, kSpeedBottomAxis, kRightAxis},
                                    {kDateLabel, 0},
                                    1,
                                    {kSpeedAxis, kDepthAxis, 0},
                                    2,
                                    1};

int stepSpan(int nIndex) { return g_anSvpZoomSteps[size_t(nIndex)]; }

} // namespace

std::string CRtdSVPDisplay::dateText(std::uint32_t nDate, const std::tm *poTime)
{
    // The date is split by decimal digits and the century is dropped: 20240315 gives 24, 3 and 15.
    const int nYear = int((nDate / 10000) % 100), nMonth = int((nDate / 100) % 100),
              nDay = int(nDate % 100);
    char acText[64];
    if (poTime)
        std::snprintf(acText, sizeof acText, "%02d/%02d/%02d %02d:%02d:%02d", nYear, nMonth, nDay,
                      poTime->tm_hour, poTime->tm_min, poTime->tm_sec);
    else
        std::snprintf(acText, sizeof acText, "    %02d/%02d/%02d    %02d:%02d:%02d", nYear, nMonth,
                      nDay, 0, 0, 0);
    return acText;
}

CRtdSVPDisplay::CRtdSVPDisplay(gcn::ILogger *poLogger)
    : CRtdPlotDisplay(poLogger, "CRtdSVPDisplay", kSvpLayout)
{
    m_nConsumerBit = 128;
    m_oFrame.apply(*this, true, false);
    buildAxes();
    CRtdDisplay::setScheme(1, m_fBrightness);
    CRtdChartFrame::attachOverlay(*this, *this);
    setInactive();
    addSeries(0, 0, "SVP", CGclPlot::kLine2f, nullptr, true);
    setSeriesVisible(0, 0, true);
    CRtdLineStyle oStyle;
    oStyle.m_nColor = m_nSeriesColor;
    oStyle.m_nFillMode = 0;
    oStyle.m_nLineWidth = 1;
    oStyle.m_nLinePattern = 0xFFFF;
    oStyle.m_nPointSize = 4;
    oStyle.m_bVisible = true;
    CGclPlot::setSeriesStyle(0, 0, oStyle);
    update(false);
}

CRtdSVPDisplay::~CRtdSVPDisplay() = default;

void CRtdSVPDisplay::buildAxes()
{
    // The axis is reversed so that depth grows downwards, and it starts at the widest step, 0 to
    // 12000. kScrollDivider also sets the scroll step, a tenth of the window.
    CRtdAxisSetup(kDepthAxis)
        .reversed()
        .ticks(kScrollDivider)
        .labels(0, 1)
        .range(0.0f, float(stepSpan(m_nZoomIndex)))
        .grid(true)
        .build(*this);
    CRtdAxisSetup(kRightAxis)
        .created(true)
        .ticks(1, false)
        .labels(-1, 2)
        .noLabels()
        .range(-1.0f, 1.0f)
        .build(*this);
    CRtdAxisSetup(kSpeedBottomAxis)
        .created(true)
        .ticks(1, false)
        .labels(-1, 2)
        .noLabels()
        .range(kSlowest, kFastest)
        .build(*this);
    CRtdAxisSetup(kSpeedAxis)
        .created(true)
        .ticks(2)
        .labels(0, 2)
        .labelGap(8.0f)
        .range(kSlowest, kFastest)
        .grid(true)
        .build(*this);
    setLabelText(kDateLabel, m_strDate.c_str(), false);
    setLabelOffset(kDateLabel, 6, false);
    setLabelVisible(kDateLabel, true, false);
}

void CRtdSVPDisplay::setAxesVisible(bool bVisible) { showFrame(bVisible, true); }

CGclLineStyle *CRtdSVPDisplay::getSeriesStyle(int nId) const
{
    return CGclPlot::getSeriesStyle(0, nId);
}

void CRtdSVPDisplay::setSeriesStyle(int nId, const CGclLineStyle &oStyle)
{
    if (nId == 0)
        m_nSeriesColor = oStyle.m_nColor;
    CGclPlot::setSeriesStyle(0, nId, oStyle);
}

// ---- colours

void CRtdSVPDisplay::applyBrightness(int, float fBrightness)
{
    if (CGclLineStyle *poStyle = getSeriesStyle(0)) {
        CGclLineStyle oStyle = *poStyle;
        // The stored colour already carries the current brightness, so only the ratio is applied:
        // going from 0.5 to 1.0 scales by 2. m_fBrightness must therefore still hold the old level
        // here.
        oStyle.m_nColor = scaleColor(oStyle.m_nColor, fBrightness / m_fBrightness);
        setSeriesStyle(0, oStyle);
    }
}

// ---- drawing

bool CRtdSVPDisplay::update(bool)
{
    bool bResult = false;
    guarded(RTD_SITE, [&] { bResult = updateData(m_poDecoder); });
    if (bResult)
        guarded(RTD_SITE, [&] { updateView(*CRtdSVPDecoder::getData()); });
    return bResult;
}

bool CRtdSVPDisplay::updateData(CRtdSVPDecoder *poDecoder)
{
    if (!poDecoder)
        return false;
    bool bResult = false;
    lock();
    // The early returns leave only the lambda, so the unlock below still runs.
    guarded(RTD_SITE, [&] {
        if (!poDecoder->isDirty(m_nConsumerBit, 0xFFFFFFFFu))
            return;
        bResult = poDecoder->decode(m_nConsumerBit, 0xFFFFFFFFu);
        if (!bResult)
            return;
        const CRtdCoordsS2F &oProfile = CRtdSVPDecoder::getData()->m_oProfile;
        setSeriesData(0, 0, oProfile.data(), int(oProfile.getCount()));
    });
    unlock();
    return bResult;
}

void CRtdSVPDisplay::updateView(const CRtdSVPData &oData)
{
    lock();
    guarded(RTD_SITE, [&] {
        // Milliseconds become seconds, and only the time of day is used from the result: 45296000
        // gives 12:34:56. gmtime_r keeps the local time zone out of it, and its null on failure
        // selects the zero time in dateText.
        const std::time_t t = std::time_t(oData.m_nTime / 1000);
        std::tm oTime{};
        m_strDate = dateText(oData.m_nDate, gmtime_r(&t, &oTime));
        setLabelText(kDateLabel, m_strDate.c_str(), true);

        float m = 0.0f, M = 0.0f;
        getAxisRange(kDepthAxis, m, M);
        float lo = kSlowest, hi = kFastest;
        if (oData.getSpeedRange(m, M, lo, hi) && hi >= lo) {
            // Both ends close in by steps of 10 but stop before they pass the data: speeds of 1483
            // to 1512 give an axis of 1480 to 1520. A speed exactly on a step keeps one step of
            // margin, so 1480 gives 1470. The second loop conditions hold the lower end at 1690 or
            // less and the upper at 1410 or more. Without a valid speed range the axes keep their
            // old limits.
            float fLower = kSlowest, fUpper = kFastest;
            while (lo > fLower + kSpeedStep && fLower < kFastest - kSpeedStep)
                fLower += kSpeedStep;
            while (hi < fUpper - kSpeedStep && fUpper > kSlowest + kSpeedStep)
                fUpper -= kSpeedStep;
            setAxisRange(kSpeedBottomAxis, fLower, fUpper, false);
            setAxisRange(kSpeedAxis, fLower, fUpper, false);
        }
        updateGraphics();
    });
    unlock();
}

// ---- depth window

void CRtdSVPDisplay::redrawView()
{
    if (m_poDecoder)
        updateView(*CRtdSVPDecoder::getData());
}

void CRtdSVPDisplay::setDepthWindow(float fTop, float fBottom, bool bRelayout)
{
    // The axis has to be set first, because updateView reads the depth range back to choose the
    // speeds it fits.
    setAxisRange(kDepthAxis, fTop, fBottom, bRelayout);
    redrawView();
}

void CRtdSVPDisplay::scrollUp()
{
    float m = 0.0f, M = 0.0f;
    getAxisRange(kDepthAxis, m, M);
    if (!(m > 0.0f))
        return;
    const float fStep = (M - m) / float(kScrollDivider);
    // A step that would pass the surface is cut short and the span is kept: 50 to 1050 moves to 0
    // to 1000, not to -50.
    if (m - fStep < 0.0f)
        setDepthWindow(0.0f, M - m, true);
    else
        setDepthWindow(m - fStep, M - fStep, true);
}

void CRtdSVPDisplay::scrollDown()
{
    float m = 0.0f, M = 0.0f;
    getAxisRange(kDepthAxis, m, M);
    const float D = float(m_nMaxDepth);
    if (!(D > M))
        return;
    const float fStep = (M - m) / float(kScrollDivider);
    // The same holds at the deep end: 10950 to 11950 moves to 11000 to 12000.
    if (M + fStep > D)
        setDepthWindow(D - (M - m), D, true);
    else
        setDepthWindow(m + fStep, M + fStep, true);
}

// Changes the span to the current step while holding an edge that lies on a limit, and otherwise
// the middle: 1000 to 2000 zoomed out to 2000 becomes 500 to 2500. The exact comparisons work
// because the window is set to exactly 0 or the maximum depth when it reaches a limit. Only
// widening can push a centred window past a limit, so only bOut checks for that.
void CRtdSVPDisplay::zoomToStep(bool bOut)
{
    float m = 0.0f, M = 0.0f;
    getAxisRange(kDepthAxis, m, M);
    const float D = float(m_nMaxDepth);
    const float E = float(stepSpan(m_nZoomIndex));
    const float fMid = m + (M - m) / 2.0f;
    if (m == 0.0f)
        setDepthWindow(0.0f, E, true);
    else if (M == D)
        setDepthWindow(D - E, D, true);
    else if (bOut && fMid - E / 2.0f < 0.0f)
        setDepthWindow(0.0f, E, true);
    else if (bOut && fMid + E / 2.0f > D)
        setDepthWindow(D - E, D, true);
    else
        setDepthWindow(fMid - E / 2.0f, fMid + E / 2.0f, true);
}

void CRtdSVPDisplay::zoomIn()
{
    m_nZoomIndex = std::max(0, m_nZoomIndex - 1);
    zoomToStep(false);
}

void CRtdSVPDisplay::zoomOut()
{
    m_nZoomIndex = std::min(int(g_anSvpZoomSteps.size()) - 1, m_nZoomIndex + 1);
    zoomToStep(true);
}

void CRtdSVPDisplay::resetZoom()
{
    // The widest step equals the maximum depth, so zoomToStep ends at 0 to 12000 from whatever
    // window was shown.
    m_nZoomIndex = int(g_anSvpZoomSteps.size()) - 1;
    zoomToStep(true);
}

void CRtdSVPDisplay::mousePressed(int x, int y)
{
    CGfxVwPixelOverlay *poPlot = getPlotViewport();
    if (!poPlot)
        return;
    m_nPressY = y;
    CRtdZoomBox::begin(*poPlot, x, y, getPixelHeight());
}

void CRtdSVPDisplay::mouseMove(int x, int y)
{
    if (CGfxVwPixelOverlay *poPlot = getPlotViewport())
        CRtdZoomBox::move(*poPlot, x, y, getPixelHeight());
}

void CRtdSVPDisplay::mouseReleased(int x, int y, bool bClick)
{
    (void)x;
    // The box is ended before the early returns, so a click or a drag outside the plot does not
    // leave it open.
    if (CGfxVwPixelOverlay *poPlot = getPlotViewport())
        poPlot->endZoomBox();
    if (bClick || m_nPressY == y)
        return;
    int y0 = std::min(m_nPressY, y), y1 = std::max(m_nPressY, y);
    const int t = getMargin(kTop), b = getMargin(kBottom), h = getPixelHeight();
    if (!(y1 > t && y0 < h - b))
        return;
    // A plot with no height would divide by zero.
    if (h - b - t <= 0)
        return;
    y0 = std::max(y0, t);
    y1 = std::min(y1, h - b);
    float m = 0.0f, M = 0.0f;
    getAxisRange(kDepthAxis, m, M);
    // Depth per pixel of plot height. With a top margin of 40, a plot 500 pixels high and a window
    // of 0 to 1000, the scale is 2; a drag from y 140 to 240 starts at 202 and spans 200, which
    // picks the 200 step.
    const float fScale = (M - m) / float(h - b - t);
    const float a = float(y0 - t + 1) * fScale + m;
    const float fSpan = float(y1 - y0) * fScale;
    int nIndex = int(g_anSvpZoomSteps.size()) - 1;
    if (fSpan <= 20.0f) {
        nIndex = 0;
    } else {
        for (int i = 0; i < int(g_anSvpZoomSteps.size()); ++i) {
            if (float(stepSpan(i)) >= fSpan) {
                nIndex = i;
                break;
            }
        }
    }
    m_nZoomIndex = nIndex;
    const int E = stepSpan(nIndex);
    // Converting a non-finite or far too large float to int is undefined, so the value is bounded
    // first.
    const float fA = std::isfinite(a) ? std::clamp(a, 0.0f, float(m_nMaxDepth)) : 0.0f;
    // The top is rounded down to a tenth of the step: 202 with a step of 200 gives 200, so the
    // window is 200 to 400.
    int nTop = std::max(0, (int(fA) / (E / 10)) * (E / 10));
    // Moving the window up cannot take its top below zero, since no step exceeds the maximum
    // depth.
    if (nTop + E > m_nMaxDepth)
        nTop = m_nMaxDepth - E;
    setDepthWindow(float(nTop), float(nTop + E), false);
}
