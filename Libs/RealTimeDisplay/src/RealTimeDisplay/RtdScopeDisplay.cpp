/*
 * Draws one scope record as curves over range and lets the user zoom the range axis with the
 * mouse. The constructor builds axes, legends and lines in that order; after that, update decodes
 * a new record into the lines and the marker through updateData, and updateView then sets the
 * range axis and the info texts. The two mode members say for each end of the axis whether it
 * follows the record or holds the value in m_oRange, and updateRangeAndTexts resolves them. A drag
 * writes m_oRange and fixes both modes, and resetZoom puts back what mousePressed saved.
 */
#include "RealTimeDisplay/RtdScopeDisplay.h"

#include "Graphics/GclAxisStyle.h"
#include "Graphics/GclLegend.h"
#include "Graphics/GclLineStyle.h"
#include "Graphics/GclPlotLegendEntry.h"
#include "Graphics/GclTextLegendEntry.h"
#include "Graphics/GfxShLine.h"
#include "Graphics/GfxVwPixelOverlay.h"
#include "RealTimeDisplay/RtdAxisSetup.h"
#include "RealTimeDisplay/RtdScopeDecoder.h"
#include "RealTimeDisplay/RtdZoomBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kRangeAxis = 0, kTopAxis = 1, kPhaseAxis = 2, kAmplAxis = 3;
// Packed colours carry red in the top byte, then green, then blue, so 0xFF000000 is pure red and
// 0x1E90FF00 is red 0x1E, green 0x90 and blue 0xFF.
constexpr std::uint32_t kPhaseMarker = 0xFF000000u;
constexpr std::uint32_t kAmplitudeMarker = 0x1E90FF00u;
// The three curve entry arrays are indexed alike, in the order kAmplitude, kFiltAmplitude, kPhase,
// and buildLegends walks them together.
constexpr const char *kCurveTexts[] = {"Ampl.", "Filt. Ampl.", "Phase"};
constexpr std::uint32_t kCurveEntryColors[] = {0x0000FF00u, 0x1E90FF00u, 0xFF000000u};
constexpr int kCurveEntryWidths[] = {2, 1, 1};
constexpr const char *kInfoTexts[] = {"Ping Num: ", "Beam Num: ", "Echo Len: ", "Phas Var: "};
// The amplitude curves belong to the right axis, phase and marker to the left one.
constexpr int kLineLayers[] = {1, 1, 0, 0};
constexpr SRtdPlotLayout kScopeLayout{{22, 24, 40, 34},
                                      {kRangeAxis, kPhaseAxis, kTopAxis, kAmplAxis},
                                      {4, 5},
                                      2,
                                      {kPhaseAxis, kRangeAxis, kTopAxis},
                                      3,
                                      2};

} // namespace

CRtdScopeDisplay::CRtdScopeDisplay(gcn::ILogger *poLogger)
    : CRtdPlotDisplay(poLogger, "CRtdScopeDisplay", kScopeLayout, true)
{
    m_nConsumerBit = 16;
    m_oRange.m_fMin1 = 0.0f;
    m_oRange.m_fMax1 = 10.0f;
    m_oSavedRange = m_oRange;
    m_oFrame.apply(*this, true, false);
    buildAxes();
    setLabelText(0, "PAUSED", false);
    setLabelOffset(0, 2, false);
    setLabelColor(0, 0xFF000000u);
    setLabelVisible(0, false, false);
    setLabelText(4, "Phase", false);
    setLabelVisible(4, true, false);
    setLabelText(5, "Ampl.", false);
    setLabelVisible(5, true, false);
    buildLegends();
    CRtdDisplay::setScheme(1, m_fBrightness);
    CRtdChartFrame::attachOverlay(*this, *this);
    setInactive();
    updateGraphics();
    // The line pointers are null until this call, so code that must reach the lines, such as
    // setDataAsPoints below, has to come after it.
    buildLines();
    showAxes(true);
    m_oFrame.apply(*this, true, true);
    for (int nAxis : {kPhaseAxis, kRangeAxis, kTopAxis})
        CGclGraph::setGridVisible(nAxis, true);
    setDataAsPoints(0);
    CGclGraph::setLegendVisible(false, 0);
    CGclGraph::setLegendVisible(false, 1);
}

// Lines, entries and legends were each referenced once when built, so each is released once here.
// A line leaves its layer first, while this reference still keeps it alive, and the layer must be
// the one buildLines added it to.
CRtdScopeDisplay::~CRtdScopeDisplay()
{
    for (int k = 0; k < kNumLines; ++k) {
        if (m_apoLines[k]) {
            removeShape(kLineLayers[k], m_apoLines[k]);
            m_apoLines[k]->unref();
        }
    }
    for (CGclPlotLegendEntry *po : m_apoCurveEntries)
        if (po)
            po->unref();
    for (CGclTextLegendEntry *po : m_apoInfoEntries)
        if (po)
            po->unref();
    for (CGclLegend *po : m_apoLegends)
        if (po)
            po->unref();
}

void CRtdScopeDisplay::buildAxes()
{
    CRtdAxisSetup(kPhaseAxis).ticks(8).labels(0, 1).range(-180.0f, 180.0f).grid(true).build(*this);
    CRtdAxisSetup(kAmplAxis).created(true).ticks(8).labels(0, 2).range(-64.0f, 0.0f).build(*this);
    CRtdAxisSetup(kRangeAxis).ticks(10).labels(2, 1).range(0.0f, 10.0f).grid(true).build(*this);
    CRtdAxisSetup(kTopAxis)
        .created(true)
        .ticks(1, false)
        .labels(1, 2)
        .noLabels()
        .range(0.0f, 10.0f)
        .grid(true)
        .build(*this);
}

void CRtdScopeDisplay::buildLegends()
{
    for (int i = 0; i < 2; ++i) {
        m_apoLegends[i] = new CGclLegend(getAnnotationViewport(), 0xBFBFBF00u, 0x00000000u, true);
        // This reference belongs to the member pointer, so the legend stays alive until the
        // destructor whatever its other holders release.
        m_apoLegends[i]->ref();
    }
    for (int k = 0; k < 3; ++k) {
        CGclLineStyle oStyle;
        oStyle.m_nColor = kCurveEntryColors[k];
        oStyle.m_nLineWidth = kCurveEntryWidths[k];
        auto *po = new CGclPlotLegendEntry(kCurveTexts[k], 0xF0F0F000u, oStyle, false);
        po->ref();
        m_apoCurveEntries[k] = po;
        m_apoLegends[0]->addEntry(po, false);
    }
    for (int k = 0; k < kNumInfo; ++k) {
        m_astrInfo[k] = kInfoTexts[k];
        auto *po = new CGclTextLegendEntry(kInfoTexts[k], 0xF0F0F000u);
        po->ref();
        m_apoInfoEntries[k] = po;
        m_apoLegends[1]->addEntry(po, false);
    }
    // The layout is computed once the entries are in. The two legends get mirrored horizontal
    // offsets, -4 and 4.
    for (int i = 0; i < 2; ++i) {
        m_apoLegends[i]->relayout();
        setLegend(m_apoLegends[i], i);
        setLegendPosition(i == 0 ? 2 : 0, false, i);
        setLegendOffset(i == 0 ? -4.0f : 4.0f, -4.0f, false, i);
    }
}

void CRtdScopeDisplay::buildLines()
{
    for (int k = 0; k < kNumLines; ++k) {
        auto *po = new CGfxShLine2f;
        po->ref();
        po->setColorPacked(m_anLineColor[k]);
        po->setLineWidth(1);
        po->setPointSize(2);
        po->setFillMode(1);
        po->setLightModel(0);
        // A line starts without points, so it shows nothing until updateData hands it a record.
        po->getShapeNode()->setPoints(nullptr, 0);
        po->setVisible(true);
        // The bits of 0x3333 are 0011 repeated four times, two on and two off, which gives the
        // marker its dashes.
        if (k == kMarker)
            po->setLinePattern(0x3333);
        m_apoLines[k] = po;
        addShape(kLineLayers[k], po);
    }
    m_nMarkerColor = m_anLineColor[kMarker];
}

void CRtdScopeDisplay::setAxesVisible(bool bVisible, bool bRedraw)
{
    showFrame(bVisible, false);
    if (bRedraw && m_poDecoder)
        updateView(m_poDecoder);
}

void CRtdScopeDisplay::setDataAsPoints(int nMode)
{
    m_nDataAsPoints = nMode;
    if (nMode != 0 && nMode != 1)
        return;
    for (int k : {kAmplitude, kFiltAmplitude, kPhase}) {
        if (!m_apoLines[k])
            continue;
        // Fill mode 1 draws lines and 2 draws points. The marker is left out of the loop, so it
        // stays a line in both modes.
        m_apoLines[k]->setFillMode(nMode == 0 ? 1 : 2);
        if (nMode == 1)
            m_apoLines[k]->setPointSize(2);
    }
}

void CRtdScopeDisplay::setAmplitudeVisible(bool bVisible)
{
    if (m_apoLines[kAmplitude])
        m_apoLines[kAmplitude]->setVisible(bVisible);
}

void CRtdScopeDisplay::setFiltAmplitudeVisible(bool bVisible)
{
    if (m_apoLines[kFiltAmplitude])
        m_apoLines[kFiltAmplitude]->setVisible(bVisible);
}

void CRtdScopeDisplay::setPhaseVisible(bool bVisible)
{
    if (m_apoLines[kPhase])
        m_apoLines[kPhase]->setVisible(bVisible);
}

// Changes a line and its legend entry together, so the legend keeps matching the curve. The marker
// has no entry, hence the check for an index below 3.
void CRtdScopeDisplay::setCurveColor(int nCurve, std::uint32_t nColor)
{
    m_anLineColor[nCurve] = nColor;
    if (m_apoLines[nCurve])
        m_apoLines[nCurve]->setColorPacked(nColor);
    if (nCurve < 3 && m_apoCurveEntries[nCurve]) {
        CGclLineStyle oStyle;
        // The style is read back first so that the line width given in buildLegends is kept.
        m_apoCurveEntries[nCurve]->getLineStyle(oStyle);
        oStyle.m_nColor = nColor;
        m_apoCurveEntries[nCurve]->setLineStyle(oStyle);
    }
}

int CRtdScopeDisplay::getAxisDivisions(int nAxis)
{
    CGclAxisStyle s;
    getAxisStyle(nAxis, s);
    return s.m_nMajorIntervals;
}

void CRtdScopeDisplay::setAxisDivisions(int nAxis, int nCount, bool bRedraw)
{
    CGclAxisStyle s;
    // Reading the whole style first keeps its other settings, since setAxisStyle takes a complete
    // style.
    getAxisStyle(nAxis, s);
    s.m_nMajorIntervals = nCount;
    setAxisStyle(nAxis, s, false);
    if (bRedraw && m_poDecoder)
        updateView(m_poDecoder);
}

void CRtdScopeDisplay::refreshView()
{
    if (m_poDecoder)
        updateView(m_poDecoder);
}

// ---- colours

void CRtdScopeDisplay::applyBrightness(int, float fBrightness)
{
    // The stored colours are already scaled, so only the ratio of new to old brightness is
    // applied: going from 0.8 to 0.4 halves them. This needs m_fBrightness to be nonzero and to
    // hold the old value still.
    const float fFactor = fBrightness / m_fBrightness;
    for (int k : {kAmplitude, kFiltAmplitude, kPhase})
        if (m_apoLines[k])
            setCurveColor(k, scaleColor(m_anLineColor[k], fFactor));
    if (m_apoLines[kMarker]) {
        // The marker is scaled from m_nMarkerColor, because its colour depends on the last
        // detection and not on m_anLineColor.
        m_nMarkerColor = scaleColor(m_nMarkerColor, fFactor);
        m_apoLines[kMarker]->setColorPacked(m_nMarkerColor);
    }
}

// ---- drawing

bool CRtdScopeDisplay::update(bool)
{
    // No record is decoded during a drag or a pause, so the curves stay still under the zoom box.
    if (m_bDragging || m_bPaused)
        return false;
    bool bResult = false;
    guarded(RTD_SITE, [&] { bResult = updateData(m_poDecoder); });
    if (bResult)
        updateView(m_poDecoder);
    return bResult;
}

bool CRtdScopeDisplay::updateData(CRtdScopeDecoder *poDecoder)
{
    if (!poDecoder)
        return false;
    lock();
    const bool bResult = decodeNewest(RTD_SITE, *poDecoder, [&] {
        // The order must match ECurve, because the loop below uses one index for both the series
        // and the line.
        const CRtdCoordsS2F *apoSeries[]
            = {CRtdScopeDecoder::getAmplitude(), CRtdScopeDecoder::getFiltAmplitude(),
               CRtdScopeDecoder::getPhase()};
        for (int k : {kAmplitude, kFiltAmplitude, kPhase})
            if (m_apoLines[k])
                m_apoLines[k]->getShapeNode()->setPoints(apoSeries[k]->data(),
                                                         int(apoSeries[k]->getCount()));
        // The marker lies on the layer of the phase axis, so its height is in degrees: on an axis
        // from -180 to 180 it stops 15 short of either end.
        m_aoMarker[0] = SGfxSbPoint2f{poDecoder->m_fDetectRange, -165.0f};
        m_aoMarker[1] = SGfxSbPoint2f{poDecoder->m_fDetectRange, 165.0f};
        // The colour starts from the unscaled constant for each record, so the full brightness is
        // applied here and not a ratio as in applyBrightness.
        m_nMarkerColor = scaleColor(poDecoder->m_bPhaseDetect ? kPhaseMarker : kAmplitudeMarker,
                                    m_fBrightness);
        if (m_apoLines[kMarker]) {
            m_apoLines[kMarker]->getShapeNode()->setPoints(m_aoMarker, 2);
            m_apoLines[kMarker]->setColorPacked(m_nMarkerColor);
        }
    });
    unlock();
    return bResult;
}

void CRtdScopeDisplay::updateView(CRtdScopeDecoder *poDecoder)
{
    (void)poDecoder;
    lock();
    guarded(RTD_SITE, [&] { updateRangeAndTexts(); });
    unlock();
}

void CRtdScopeDisplay::setInfo(int nInfo, const char *szFormat, int nValue)
{
    char acText[64];
    // The text is cut at 63 characters if it is longer.
    std::snprintf(acText, sizeof acText, szFormat, nValue);
    m_astrInfo[nInfo] = acText;
    if (m_apoInfoEntries[nInfo])
        m_apoInfoEntries[nInfo]->setText(acText, 0);
}

void CRtdScopeDisplay::updateRangeAndTexts()
{
    float fLow = 0.0f, fHigh = 0.0f;
    // The current ends of the axis are the starting values, so an automatic end without a record
    // to follow stays where it is.
    getAxisRange(kRangeAxis, fLow, fHigh);
    // Before its first record the decoder's range runs from 100000 down to -100000: no ends
    // to follow yet.
    const bool bRecord = m_poDecoder && m_poDecoder->m_fMinRange <= m_poDecoder->m_fMaxRange;
    // Resolves one end of the axis. With mode 1 and a record that starts at 2.5, the axis end and
    // the held value both become 2.5 and the mode becomes 4, so later records no longer move it.
    // Without a record, mode 1 stays pending. Modes other than 0 and 1 take the held value.
    const auto end = [&](int &nMode, float &fHeld, float fRecord, float &fAxis) {
        if (nMode == kAutoMode || nMode == kAutoOnceMode) {
            if (!bRecord)
                return;
            fAxis = fRecord;
            if (nMode == kAutoOnceMode) {
                fHeld = fRecord;
                nMode = kFixedMode;
            }
        } else {
            fAxis = fHeld;
        }
    };
    const float fRecordMin = m_poDecoder ? m_poDecoder->m_fMinRange : 0.0f;
    const float fRecordMax = m_poDecoder ? m_poDecoder->m_fMaxRange : 0.0f;
    end(m_nStartRangeMode, m_oRange.m_fMin1, fRecordMin, fLow);
    end(m_nStopRangeMode, m_oRange.m_fMax1, fRecordMax, fHigh);
    setAxisRange(kRangeAxis, fLow, fHigh, true);
    if (m_poDecoder) {
        setInfo(kPingNum, "Ping Num: %d", m_poDecoder->m_nSequence);
        setInfo(kBeamNum, "Beam Num: %d", m_poDecoder->m_nBeam);
        setInfo(kEchoLen, "Echo Len: %d", m_poDecoder->m_nAmplDetectFactor);
        // The format of the other branch has no conversion, so the 0 passed with it is ignored.
        if (m_poDecoder->m_bPhaseDetect)
            setInfo(kPhasVar, "Phas Var: %d", m_poDecoder->m_nPhaseDetectFactor);
        else
            setInfo(kPhasVar, "Phas Var: n/a", 0);
        // The new texts can differ in width from the old ones, so the legend is laid out again.
        if (m_apoLegends[1])
            m_apoLegends[1]->relayout();
    }
    updateGraphics();
}

// ---- zoom by drag

void CRtdScopeDisplay::mousePressed(int x, int y)
{
    CGfxVwPixelOverlay *poPlot = getPlotViewport();
    if (!poPlot)
        return;
    // The state is saved only while not zoomed, so after a second drag inside a zoom resetZoom
    // still returns to the range before the first one.
    if (!m_bZoomed) {
        if (m_nStartRangeMode == kFixedMode) {
            m_oSavedRange = m_oRange;
        } else {
            // With an automatic start, m_oRange may not be what is on screen, so the ends are
            // taken from the axis itself.
            getAxisRange(kRangeAxis, m_oSavedRange.m_fMin1, m_oSavedRange.m_fMax1);
        }
        m_nSavedStartMode = m_nStartRangeMode;
        m_nSavedStopMode = m_nStopRangeMode;
    }
    m_nPressX = x;
    m_nPressY = y;
    CRtdZoomBox::begin(*poPlot, x, y, int(poPlot->getHeight(0)));
    m_bDragging = true;
}

void CRtdScopeDisplay::mouseMove(int x, int y)
{
    if (CGfxVwPixelOverlay *poPlot = getPlotViewport())
        CRtdZoomBox::move(*poPlot, x, y, int(poPlot->getHeight(0)));
}

void CRtdScopeDisplay::mouseReleased(int x, int y, bool bClick)
{
    // Cleared ahead of the returns below, so that update resumes even when the drag selects
    // nothing.
    m_bDragging = false;
    CRtdZoomBox::SBox oBox;
    if (!CRtdZoomBox::end(getPlotViewport(), m_nPressX, m_nPressY, x, y, bClick, oBox))
        return;
    const int x0 = oBox.x0, x1 = oBox.x1, y0 = oBox.y0, y1 = oBox.y1;
    const int W = getPixelWidth(), H = getPixelHeight();
    const int nLeft = getMargin(kLeft), nRight = getMargin(kRight);
    // The box must overlap the plot area inside the margins; one that lies wholly in a margin is
    // dropped.
    if (!(y0 < H - getMargin(kBottom) && y1 > getMargin(kTop) && x0 < W - nRight && x1 > nLeft))
        return;
    const int w = W - nLeft - nRight;
    // A plot with no width would divide by zero.
    if (w <= 0)
        return;
    // An edge exactly on the frame counts as outside.
    const bool bLeftInside = x0 > nLeft;
    const bool bRightInside = x1 < W - nRight;
    // With neither edge inside the drag selects nothing; truncating the held ends then would
    // narrow the range for no reason.
    if (!bLeftInside && !bRightInside)
        return;
    float m = 0.0f, M = 0.0f;
    getAxisRange(kRangeAxis, m, M);
    const float fScale = (M - m) / float(w);
    // Pixels map linearly to range. With nLeft 40, w 400 and an axis from 0 to 10, a pixel is
    // 0.025, so a box from 140 to 240 selects 2.5 to 5. An end outside the plot keeps the shown
    // end without its fraction, 2.7 becoming 2.
    const float fLow = bLeftInside ? m + float(x0 - nLeft) * fScale : std::trunc(m);
    const float fHigh = bRightInside ? m + float(x1 - nLeft) * fScale : std::trunc(M);
    // A truncated outside end that reaches the other end would leave no range at all.
    m_oRange.m_fMin1 = !bLeftInside && fLow >= fHigh ? m : fLow;
    // With the axis ending at 2.9 and the drag starting at 2.4, truncation would give an end of 2,
    // below the start, so 2.9 is kept.
    m_oRange.m_fMax1 = !bRightInside && fHigh <= fLow ? M : fHigh;
    // Both ends must be fixed, or updateRangeAndTexts would replace the dragged values with those
    // of the record.
    m_nStartRangeMode = m_nStopRangeMode = kFixedMode;
    m_bZoomed = true;
    if (m_poDecoder)
        updateView(m_poDecoder);
}

void CRtdScopeDisplay::resetZoom(bool bRedraw)
{
    // Range, modes and redraw are handed over as separate steps because their order matters. A
    // redraw while both modes are still fixed shows the saved range itself; once the modes are
    // back, an automatic end follows the record at the next updateView.
    CRtdZoomBox::reset(
        m_bZoomed, CRtdZoomBox::kRedrawBeforeModes, [&] { m_oRange = m_oSavedRange; },
        [&] {
            m_nStartRangeMode = m_nSavedStartMode;
            m_nStopRangeMode = m_nSavedStopMode;
        },
        [&] {
            if (bRedraw && m_poDecoder)
                updateView(m_poDecoder);
        });
}
