/*
 * Draws one ping as three series of bars over the beam number: reflectivity of amplitude
 * detections, reflectivity of phase detections, and quality against the right axis. The normal
 * update lets the decoder fetch the newest ping, rebuilds the bar vertices and then redraws; a
 * forced update draws the separately kept record data instead. Bars and outlines share the same
 * vertices. The graph's lock covers the changes to the shapes, and recordDataMutex covers the
 * record data.
 */
#include "RealTimeDisplay/RtdBeamIntensityDisplay.h"

#include "Graphics/GclLegend.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxVwPixelOverlay.h"
#include "RealTimeDisplay/RtdAxisSetup.h"
#include "RealTimeDisplay/RtdBeamIntensityData.h"
#include "RealTimeDisplay/RtdBeamIntensityDecoder.h"
#include "RealTimeDisplay/RtdBeamIntensityLegendEntry.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

constexpr int kBottomAxis = 0, kTopAxis = 1, kLeftAxis = 2, kRightAxis = 3;
constexpr std::uint32_t kOutlineColor = 0x17171700u;
constexpr float kBarZ = -1.5f;
// Foot of the intensity bars, below the left axis's lower end of -60, so the foot itself stays out
// of view.
constexpr float kHangFrom = -70.0f;
constexpr const char *kEntryTexts[] = {"Ampl. Detect", "Phase Detect", "Qual. Factor"};
// Data layer and z of each series' bars and outlines.
constexpr int kLayers[] = {0, 0, 1};
// Outlines lie 0.1 away from their bars in z, so the two are not drawn in one plane.
constexpr float kBarZs[] = {0.0f, 0.0f, 0.2f};
constexpr float kOutlineZs[] = {0.1f, 0.1f, 0.3f};
constexpr SRtdPlotLayout kBeamLayout{{22, 20, 32, 32},
                                     {kBottomAxis, kLeftAxis, kTopAxis, kRightAxis},
                                     {4, 5},
                                     2,
                                     {kBottomAxis, kLeftAxis, kRightAxis},
                                     3,
                                     1};

// Lets the bar code fall back to a default where the beam count exceeds an array's length.
template <typename T>
bool has(const std::vector<T> &v, unsigned j)
{
    return j < v.size();
}

} // namespace

CRtdBeamIntensityDisplay::CRtdBeamIntensityDisplay(gcn::ILogger *poLogger)
    : CRtdPlotDisplay(poLogger, "CRtdBeamIntensityDisplay", kBeamLayout, true)
{
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("RTDPINGDISP")),
                   LOG4CPLUS_TEXT("CRtdBeamIntensityDisplay::CRtdBeamIntensityDisplay"));
    m_nConsumerBit = 1;
    // Each beam is one rectangle, so each polygon has four vertices.
    std::fill(std::begin(m_anVertexCounts), std::end(m_anVertexCounts), 4);
    m_oFrame.apply(*this, true, false);
    buildAxes();
    buildLegend();
    // Runs after the legend is built, so the entries take the scaled colours, and before
    // buildBars, which reads m_anColor for the bars.
    for (int s = 0; s < kNumSeries; ++s)
        setSeriesColor(s, scaleColor(m_anColor[s], 1.0f));
    CRtdDisplay::setScheme(1, m_fBrightness);
    CRtdChartFrame::attachOverlay(*this, *this);
    setInactive();
    updateGraphics();
    buildBars();
    showAxes(true);
    m_oFrame.apply(*this, true, true);
    CGclGraph::setLegendVisible(false, 0);
    setAxisRange(kLeftAxis, -60.0f, 0.0f, false);
    setAxisRange(kRightAxis, 0.0f, 128.0f, true);
}

CRtdBeamIntensityDisplay::~CRtdBeamIntensityDisplay()
{
    for (int s = 0; s < kNumSeries; ++s) {
        for (CGfxShFaceSet *po : {m_apoBars[s], m_apoOutlines[s]}) {
            if (po) {
                // Taken out of the same layer buildBars put it in, then the reference taken there
                // is given back.
                removeShape(kLayers[s], po);
                po->unref();
            }
        }
        if (m_apoEntries[s])
            m_apoEntries[s]->unref();
    }
    if (m_poLegend)
        m_poLegend->unref();
}

void CRtdBeamIntensityDisplay::buildAxes()
{
    CRtdAxisSetup(kLeftAxis).ticks(4).labels(0, 1).range(-60.0f, 0.0f).grid(true).build(*this);
    setLabelText(4, "Intensity", false);
    setLabelVisible(4, true, false);
    CRtdAxisSetup(kRightAxis)
        .created(true)
        .ticks(4)
        .labels(0, 2)
        .range(0.0f, 128.0f)
        .grid(true)
        .build(*this);
    setLabelText(5, "Quality", false);
    setLabelVisible(5, true, false);
    // The range up to kMaxBars is a placeholder until updateData sets the axis to the ping's beam
    // count.
    CRtdAxisSetup(kBottomAxis)
        .ticks(1)
        .labels(0, 1)
        .labelGap(5.0f)
        .range(1.0f, float(kMaxBars))
        .grid(true)
        .build(*this);
    // Given no range, so this axis shows no labels although it is created with them.
    CRtdAxisSetup(kTopAxis).created(true).ticks(1).build(*this);
}

void CRtdBeamIntensityDisplay::buildLegend()
{
    m_poLegend = new CGclLegend(getAnnotationViewport(), 0xF0F0F000u, 0x00000000u, true);
    // This reference and those on the entries keep the objects alive for later colour changes; the
    // destructor returns them.
    m_poLegend->ref();
    for (int s = 0; s < kNumSeries; ++s) {
        auto *po = new CRtdBeamIntensityLegendEntry(kEntryTexts[s], 0xF0F0F000u, m_anColor[s]);
        po->ref();
        m_apoEntries[s] = po;
        m_poLegend->addEntry(po, false);
    }
    m_poLegend->relayout();
    setLegend(m_poLegend, 0);
    setLegendPosition(2, false, 0);
    setLegendOffset(-4.0f, -4.0f, false, 0);
}

void CRtdBeamIntensityDisplay::buildBars()
{
    for (int s = 0; s < kNumSeries; ++s) {
        auto *poBars = new CGfxShFaceSet;
        poBars->ref();
        poBars->setColorPacked(m_anColor[s]);
        poBars->setFillMode(0);
        // The shift by 1 puts the first bar, built from x = 0, at the bottom axis's start of 1.
        poBars->setPosition(1.0f, 0.0f, kBarZs[s]);
        m_apoBars[s] = poBars;
        addShape(kLayers[s], poBars);
        auto *poOutlines = new CGfxShFaceSet;
        poOutlines->ref();
        poOutlines->setColorPacked(kOutlineColor);
        poOutlines->setFillMode(1);
        poOutlines->setLineWidth(1);
        poOutlines->setPosition(1.0f, 0.0f, kOutlineZs[s]);
        m_apoOutlines[s] = poOutlines;
        addShape(kLayers[s], poOutlines);
    }
}

void CRtdBeamIntensityDisplay::setAxesVisible(bool bVisible) { showFrame(bVisible, true); }

void CRtdBeamIntensityDisplay::setSeriesColor(int nSeries, std::uint32_t nColor)
{
    m_anColor[nSeries] = nColor;
    // Colours may be set before the bars exist, so a null shape is skipped; buildBars picks the
    // stored colour up later.
    if (m_apoBars[nSeries])
        m_apoBars[nSeries]->setColorPacked(nColor);
    if (m_apoEntries[nSeries])
        m_apoEntries[nSeries]->setLineColor(nColor);
}

void CRtdBeamIntensityDisplay::setAxisRangeMode(bool bQualityFactor)
{
    m_bQualityMode = bQualityFactor;
    // The left axis is left alone in this mode, as only the quality bars change their scale.
    if (bQualityFactor) {
        setAxisRange(kRightAxis, 0.0f, 4.0f, true);
    } else {
        setAxisRange(kLeftAxis, -60.0f, 0.0f, true);
        setAxisRange(kRightAxis, 0.0f, 128.0f, true);
    }
    // Bar tops depend on the mode, so the vertices have to be built again, not just the axes.
    if (m_poDecoder && updateData(m_poDecoder))
        updateView(m_poDecoder);
}

// ---- colours

void CRtdBeamIntensityDisplay::applyBrightness(int, float fBrightness)
{
    // The stored colours already contain the old brightness, so only the ratio is applied: going
    // from 0.5 to 1.0 doubles them. m_fBrightness must still hold the old value at this point.
    const float fFactor = fBrightness / m_fBrightness;
    for (int s = 0; s < kNumSeries; ++s)
        setSeriesColor(s, scaleColor(m_anColor[s], fFactor));
}

// ---- drawing

void CRtdBeamIntensityDisplay::setWindowRegion(unsigned x, unsigned y, unsigned nWidth,
                                               unsigned nHeight)
{
    // Outlines depend on the pixel width, so they are decided again whenever a region is accepted.
    if (placeRegion(x, y, nWidth, nHeight))
        applyOutlineRule(int(nWidth));
}

void CRtdBeamIntensityDisplay::applyOutlineRule(int nWindowWidth)
{
    const int nPlot = nWindowWidth - m_oFrame.margin(kLeft, m_bAxesShown)
                      - m_oFrame.margin(kRight, m_bAxesShown);
    // Outlines need at least two pixels per beam: 400 beams show them from a plot width of 800.
    // The signed 64-bit compare keeps a negative width, from a window narrower than its margins,
    // from passing as a huge one.
    const bool bShow = std::int64_t(nPlot) >= 2 * std::int64_t(m_nBeamCount);
    for (CGfxShFaceSet *po : m_apoOutlines)
        if (po)
            po->setVisible(bShow);
}

void CRtdBeamIntensityDisplay::updateData(const CRtdBeamIntensityData &d)
{
    // Caps the bars written to the vertex arrays; the bar width and the bottom axis still follow
    // the full beam count.
    const unsigned n = std::min(d.m_nNumBeams, kMaxBars);
    // Slightly under 1, so that the shifted bars fit the axis from 1 to the beam count: 9 beams
    // are 0.9 wide each and end at 9.1.
    const float w = float(d.m_nNumBeams) / float(d.m_nNumBeams + 1);
    for (unsigned j = 0; j < n; ++j) {
        const int nType = has(d.m_anDetection, j) ? d.m_anDetection[j] : 0;
        const float x0 = float(j) * w, x1 = x0 + w;
        const bool bIntensity = has(d.m_afReflectivity, j);
        const float fIntensity = bIntensity ? d.m_afReflectivity[j] : 100.0f;
        // A beam's reflectivity shows only in the series of its own detection kind. The other
        // series gets a bar of no height at -70, and an undetected beam ends at -80 in both, below
        // the visible axis.
        const auto intensityTop = [&](int nDetected) {
            return nType == nDetected ? fIntensity : nType == 0 ? -80.0f : kHangFrom;
        };
        float fQualityTop = 0.0f;
        // In this mode the value is drawn whatever the detection kind. Otherwise an undetected
        // beam goes to -5, below the right axis's 0, and a missing factor counts as 255, beyond
        // its end of 128.
        if (m_bQualityMode)
            fQualityTop = has(d.m_afIfremerQuality, j) ? d.m_afIfremerQuality[j] : 0.0f;
        else if (nType == 0)
            fQualityTop = -5.0f;
        else
            fQualityTop = has(d.m_anQualityFactor, j) ? float(d.m_anQualityFactor[j]) : 255.0f;
        const float afBase[kNumSeries] = {kHangFrom, kHangFrom, 0.0f};
        const float afTop[kNumSeries] = {intensityTop(1), intensityTop(2), fQualityTop};
        for (int s = 0; s < kNumSeries; ++s) {
            // Beam j owns vertices 4j to 4j+3, so beam 10 fills 40 to 43.
            float(*p)[3] = &m_aaafVertices[s][j * 4];
            const float aafCorners[4][2]
                = {{x0, afBase[s]}, {x1, afBase[s]}, {x1, afTop[s]}, {x0, afTop[s]}};
            for (int k = 0; k < 4; ++k) {
                p[k][0] = aafCorners[k][0];
                p[k][1] = aafCorners[k][1];
                p[k][2] = kBarZ;
            }
        }
    }
    // The decoder overload of updateData already holds this lock when it gets here, so the lock
    // has to allow nesting.
    lock();
    for (int s = 0; s < kNumSeries; ++s)
        for (CGfxShFaceSet *po : {m_apoBars[s], m_apoOutlines[s]})
            if (po)
                po->setPolygons(m_aaafVertices[s], m_anVertexCounts, int(n));
    // Axis and outlines are redone only when the beam count changes. The new count is stored first
    // because applyOutlineRule reads it.
    if (d.m_nNumBeams != m_nBeamCount) {
        m_nBeamCount = d.m_nNumBeams;
        setAxisRange(kBottomAxis, 1.0f, float(m_nBeamCount), true);
        applyOutlineRule(getPixelWidth());
    }
    unlock();
}

bool CRtdBeamIntensityDisplay::update(bool bForce)
{
    if (bForce) {
        // Held through the redraw as well, so the worker cannot rewrite the record data halfway.
        const std::lock_guard<std::recursive_mutex> oRecord(
            CRtdBeamIntensityDecoder::recordDataMutex());
        guarded(RTD_SITE, [&] {
            updateData(*CRtdBeamIntensityDecoder::getRecordData());
            updateGraphics();
        });
        return true;
    }
    // Stays false when the guarded call fails before assigning it, and the view is then not
    // redrawn.
    bool bResult = false;
    guarded(RTD_SITE, [&] { bResult = updateData(m_poDecoder); });
    if (bResult)
        guarded(RTD_SITE, [&] { updateView(m_poDecoder); });
    return bResult;
}

bool CRtdBeamIntensityDisplay::updateData(CRtdBeamIntensityDecoder *poDecoder)
{
    if (!poDecoder)
        return false;
    lock();
    // Vertices are rebuilt inside the callback, straight from the data the decoder has filled;
    // drawing is left to updateView.
    const bool bResult = decodeNewest(RTD_SITE, *poDecoder,
                                      [&] { updateData(*CRtdBeamIntensityDecoder::getData()); });
    unlock();
    return bResult;
}

void CRtdBeamIntensityDisplay::updateView(CRtdBeamIntensityDecoder *poDecoder)
{
    if (!poDecoder)
        return;
    lock();
    guarded(RTD_SITE, [&] { updateGraphics(); });
    unlock();
}
