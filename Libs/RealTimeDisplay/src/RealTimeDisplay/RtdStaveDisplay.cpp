/*
 * Draws the stave images of two heads with a TVG curve over them, and keeps the axes, colour bar
 * and info legend in step with the data. New data pass through two stages: updateData has the
 * decoder decode and gives the grids and curve points to the shapes, then updateView sets the axis
 * ranges, places head 1's image and refreshes the legend. Both stages read the heads through the
 * static CRtdStaveDecoder::getData and take lock() again in their inner overloads, so the lock has
 * to nest. Objects kept in members are ref'ed by the build methods and unref'ed in the destructor.
 */
#include "RealTimeDisplay/RtdStaveDisplay.h"

#include "Graphics/GclAxisStyle.h"
#include "Graphics/GclColorScale.h"
#include "Graphics/GclLegend.h"
#include "Graphics/GclTextLegendEntry.h"
#include "Graphics/GfxSbHSVColorMap.h"
#include "Graphics/GfxShLine.h"
#include "Graphics/GfxVwPixelOverlay.h"
#include "RealTimeDisplay/RtdAxisSetup.h"
#include "RealTimeDisplay/RtdChartFrame.h"
#include "RealTimeDisplay/RtdStaveData.h"
#include "RealTimeDisplay/RtdStaveDataSh.h"
#include "RealTimeDisplay/RtdStaveDecoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kStaveAxis = 0, kRangeAxis = 2, kSampleAxis = 3;
constexpr int kRangeLabel = 4, kSampleLabel = 5;
constexpr int kImageLayer = 1;
constexpr std::uint32_t kConsumerBit = 32;
// Column index into m_nMargin: the second entry of a side holds while its axis is shown, the first
// while it is hidden.
constexpr int kShown = 1, kHidden = 0;
// Equals the x of the colour bar's position, so taking it off the window width twice leaves the
// same gap on the left and the right.
constexpr float kBarInset = 15.0f;
// Padded to 13 characters, the length of the lines showCellInfo writes for values of up to five
// characters, so the legend keeps its text width when the first cell is shown.
constexpr const char *kInfoTexts[4]
    = {"Sample:      ", "Stave:       ", "TVG:         ", "Level:       "};

// A cleared head may still hold numbers from earlier data, so updateView, computeSampleRange and
// showCellInfo ask this before they use a head's start, stave count or rate.
bool counts(const CRtdStaveData &d) { return d.m_bCleared == 0; }

// The decoder never raises head 1's flag, so two heads with data would otherwise share the
// same staves and head 1 would hide head 0.
bool headsBeside(const CRtdStaveData &d0, const CRtdStaveData &d1)
{
    // The flag on head 1 is enough by itself, even while one of the heads is cleared.
    return d1.m_bHeadsBeside || (counts(d0) && counts(d1));
}

// One decimal with a point whatever the process's locale: the legend's texts are the
// system's own.
void formatTenths(char *szOut, size_t nSize, const char *szLabel, float f)
{
    // The last byte is kept back for the terminator: to_chars returns at most that position, also
    // when the number doesn't fit, so the write through oEnd.ptr stays inside the array.
    char acNumber[32] = {};
    const auto oEnd = std::to_chars(acNumber, acNumber + sizeof acNumber - 1, double(f),
                                    std::chars_format::fixed, 1);
    *oEnd.ptr = '\0';
    // Right-aligned to five characters like the %5d lines: 12.34 becomes "12.3" and is printed as
    // " 12.3".
    std::snprintf(szOut, nSize, "%s%5s", szLabel, acNumber);
}

} // namespace

// Clipped to the plot area: a sample window shorter than the data would otherwise let the
// image run over the margins, the axis numbers and the colour bar.
CRtdStaveDisplay::CRtdStaveDisplay(gcn::ILogger *poLogger)
    : CRtdChartDisplay(poLogger, "CRtdStaveDisplay", true)
{
    m_nConsumerBit = kConsumerBit;
    buildColorScale();
    applyMargins(false);
    buildAxes();
    buildLegends();
    CRtdDisplay::setScheme(1, m_fBrightness);
    setAxesVisible(m_bAxesVisible);
    CGclGraph::setGridVisible(kStaveAxis, m_bGridVisible);
    CGclGraph::setGridVisible(kSampleAxis, m_bGridVisible);
    CRtdChartFrame::attachOverlay(*this, *this);
    setInactive();
    updateGraphics();
    // Replaces the header's defaults of 3 and 2, so both ends of the sample axis follow the data
    // until another mode is written. m_pendingRange keeps its own 3 and 2, which take effect
    // through applyPendingRange.
    m_nSampleMinMode = 0;
    m_nSampleMaxMode = 0;
    buildShapes();
}

// Gives back the references taken in the build methods. The text entry of the "NOT LOGGING" legend
// is missing here because no member keeps it and no reference was taken.
CRtdStaveDisplay::~CRtdStaveDisplay()
{
    for (int h = 0; h < 2; ++h) {
        if (m_pImage[h])
            m_pImage[h]->unref();
        if (m_pTvgCurve[h])
            m_pTvgCurve[h]->unref();
    }
    for (CGclTextLegendEntry *po : m_apInfo)
        if (po)
            po->unref();
    for (CGclLegend *po : {m_pInfoLegend, m_pNotLoggingLegend})
        if (po)
            po->unref();
    if (m_pColorScale)
        m_pColorScale->unref();
}

// Without an annotation viewport there is no colour bar and m_pColorScale stays null, which is why
// the other methods test it before use.
void CRtdStaveDisplay::buildColorScale()
{
    CGfxVwPixelOverlay *poAnnotation = getAnnotationViewport();
    if (!poAnnotation)
        return;
    m_pColorScale = new CGclColorScale(0, poAnnotation);
    m_pColorScale->ref();
    poAnnotation->addNode(m_pColorScale);
    m_pColorScale->setForegroundColor(0xFFFFFF00u);
    m_pColorScale->setFixedColor(0xB3B3B300u, false);
    m_pColorScale->setThickness(6.0f, false);
    // A provisional length; setWindowRegion replaces it once the window's width is known.
    m_pColorScale->setLength(100.0f, false);
    m_pColorScale->setPosition(15.0f, 15.0f, 0.0f);
    m_pColorScale->m_fScaleFactor = 1.0f;
    m_pColorScale->m_nDecimals = 0;
    m_pColorScale->setFrameVisible(true);
    m_pColorScale->setVisible(m_bColorScaleVisible);
}

// The two vertical axes are reversed so that samples and metres grow downwards like the image
// rows. The ranges given here are starting values that updateView replaces when a head has data.
// Grid lines belong to the stave and sample axes; the range axis shows the same extent in metres
// and has none.
void CRtdStaveDisplay::buildAxes()
{
    CRtdAxisSetup(kRangeAxis).reversed().ticks(1).labels(0, 1).range(0.0f, 12000.0f).build(*this);
    CRtdAxisSetup(kSampleAxis)
        .created(true)
        .reversed()
        .ticks(1)
        .labels(0, 2)
        .range(0.0f, 9000.0f)
        .grid(true)
        .build(*this);
    CRtdAxisSetup(kStaveAxis)
        .ticks(1)
        .labels(0, 1)
        .labelGap(6.0f)
        .range(0.0f, 256.0f)
        .grid(true)
        .build(*this);
    setLabelText(kRangeLabel, "Range (m)", false);
    setLabelText(kSampleLabel, "Sample", false);
}

// The info legend starts hidden and the "NOT LOGGING" banner starts visible, which agrees with
// m_bLogging being false at first. The four info entries are kept in members because setInfo
// rewrites them for each cell.
void CRtdStaveDisplay::buildLegends()
{
    m_pInfoLegend = new CGclLegend(getAnnotationViewport(), 0xBFBFBF00u, 0x00000000u, true);
    m_pInfoLegend->ref();
    for (int k = 0; k < 4; ++k) {
        // Fills the display's own copy too, so infoText returns the blank line before a cell has
        // been shown.
        std::snprintf(m_aacInfo[k], sizeof m_aacInfo[k], "%s", kInfoTexts[k]);
        m_apInfo[k] = new CGclTextLegendEntry(kInfoTexts[k], 0xF0F0F000u);
        m_apInfo[k]->ref();
        m_pInfoLegend->addEntry(m_apInfo[k], false);
    }
    m_pInfoLegend->setBackgroundTransparency(0.325f);
    m_pInfoLegend->setFrameVisible(false);
    m_pInfoLegend->setSpacing(0.0f, false);
    m_pInfoLegend->relayout();
    setLegend(m_pInfoLegend, 0);
    setLegendPosition(0, false, 0);
    setLegendOffset(4.0f, -4.0f, false, 0);
    setLegendVisible(false, 0);

    m_pNotLoggingLegend = new CGclLegend(getAnnotationViewport(), 0xBFBFBF00u, 0x00000000u, true);
    m_pNotLoggingLegend->ref();
    auto *poText = new CGclTextLegendEntry("NOT LOGGING", 0x00000000u);
    m_pNotLoggingLegend->addEntry(poText, false);
    m_pNotLoggingLegend->setBackgroundTransparency(0.5f);
    m_pNotLoggingLegend->setFrameVisible(false);
    m_pNotLoggingLegend->setSpacing(0.0f, false);
    m_pNotLoggingLegend->setBackgroundColorRGB(1.0f, 1.0f, 0.0f);
    m_pNotLoggingLegend->relayout();
    setLegend(m_pNotLoggingLegend, 1);
    setLegendPosition(0, false, 1);
    setLegendOffset(2.0f, -2.0f, false, 1);
    setLegendVisible(true, 1);
}

// Creates an image and a curve per head on the same layer. Images left from an earlier call are
// taken off the layer before their reference is dropped.
void CRtdStaveDisplay::buildShapes()
{
    for (int h = 0; h < 2; ++h) {
        if (m_pImage[h]) {
            removeShape(kImageLayer, m_pImage[h]);
            m_pImage[h]->unref();
        }
        m_pImage[h] = new CRtdStaveDataSh;
        m_pImage[h]->ref();
        m_pImage[h]->setLightModel(0);
        m_pImage[h]->setPosition(0.0f, 0.0f, 0.0f);
        addShape(kImageLayer, m_pImage[h]);
    }
    for (int h = 0; h < 2; ++h) {
        m_pTvgCurve[h] = new CGfxShLine2f;
        m_pTvgCurve[h]->ref();
        m_pTvgCurve[h]->setColorPacked(scaleColor(m_nTvgColor, 1.0f));
        m_pTvgCurve[h]->setLightModel(0);
        m_pTvgCurve[h]->setFillMode(1);
        m_pTvgCurve[h]->setLineWidth(3);
        // The curve starts without points; placeTvg supplies them with the first decoded data.
        m_pTvgCurve[h]->getShapeNode()->setPoints(nullptr, 0);
        m_pTvgCurve[h]->setVisible(m_bTvgCurveVisible);
        addShape(kImageLayer, m_pTvgCurve[h]);
    }
    for (CRtdStaveDataSh *po : m_pImage)
        po->setDrawMode(0);
}

// Chooses the margins from the visibility flags. The top margin grows when either vertical axis is
// shown, the bottom one depends on m_bAxesVisible alone. With the header's defaults (left axis on,
// right axis off) this gives left 40, right 15, top 22 and bottom 52. The first three calls pass
// false so that a requested layout happens once, with the last side.
void CRtdStaveDisplay::applyMargins(bool bRelayout)
{
    const bool bY = m_bAxesVisible && (m_bAxisY1Visible || m_bAxisY2Visible);
    const int nLeft = m_bAxesVisible && m_bAxisY1Visible ? kShown : kHidden;
    const int nRight = m_bAxesVisible && m_bAxisY2Visible ? kShown : kHidden;
    setMargin(kLeft, m_nMargin[kLeft][nLeft], false);
    setMargin(kRight, m_nMargin[kRight][nRight], false);
    setMargin(kTop, m_nMargin[kTop][bY ? kShown : kHidden], false);
    setMargin(kBottom, m_nMargin[kBottom][m_bAxesVisible ? kShown : kHidden], bRelayout);
}

// ---- axes and legends

void CRtdStaveDisplay::setAxesVisible(bool bVisible)
{
    m_bAxesVisible = bVisible;
    setAxisVisible(kStaveAxis, bVisible, false);
    // The choices for the two vertical axes are combined with bVisible but not overwritten, so
    // switching the axes off and on again brings back the same ones.
    setAxisVisible(kRangeAxis, bVisible && m_bAxisY1Visible, false);
    setLabelVisible(kRangeLabel, bVisible && m_bAxisY1Visible, false);
    setAxisVisible(kSampleAxis, bVisible && m_bAxisY2Visible, false);
    setLabelVisible(kSampleLabel, bVisible && m_bAxisY2Visible, false);
    applyMargins(true);
}

void CRtdStaveDisplay::setAxisY1Visible(bool bVisible)
{
    m_bAxisY1Visible = bVisible;
    setAxisVisible(kRangeAxis, m_bAxesVisible && bVisible, false);
    // The last argument is true just when the axes are off as a whole; otherwise
    // applyMargins(true) below ends the change, since the left margin depends on this axis.
    setLabelVisible(kRangeLabel, m_bAxesVisible && bVisible, !m_bAxesVisible);
    if (m_bAxesVisible)
        applyMargins(true);
}

void CRtdStaveDisplay::setAxisY2Visible(bool bVisible)
{
    m_bAxisY2Visible = bVisible;
    setAxisVisible(kSampleAxis, m_bAxesVisible && bVisible, false);
    setLabelVisible(kSampleLabel, m_bAxesVisible && bVisible, !m_bAxesVisible);
    if (m_bAxesVisible)
        applyMargins(true);
}

void CRtdStaveDisplay::setColorScaleLegendVisible(bool bVisible)
{
    if (!m_pColorScale)
        return;
    m_bColorScaleVisible = bVisible;
    // The bar takes 32 units of the bottom margin: 37 and 52 with it, 5 and 20 without. Both
    // entries are rewritten so that a later applyMargins finds the right value whether the axes
    // are on or off.
    m_nMargin[kBottom][kHidden] = (bVisible ? 1 : 0) * 32 + 5;
    m_nMargin[kBottom][kShown] = (bVisible ? 1 : 0) * 32 + 20;
    setMargin(kBottom, m_nMargin[kBottom][m_bAxesVisible ? kShown : kHidden], true);
    // A hidden bar is skipped by updateColorScale and may be out of date, so it is brought up to
    // date before it appears.
    if (bVisible)
        m_pColorScale->updateNow();
    m_pColorScale->setVisible(bVisible);
}

// The colour is stored as well as applied, because applyBrightness derives the next one from the
// stored value.
void CRtdStaveDisplay::setTvgColor(std::uint32_t nColor)
{
    m_nTvgColor = nColor;
    for (CGfxShLine2f *po : m_pTvgCurve)
        if (po)
            po->setColorPacked(nColor);
}

// Takes over a range that was left in m_pendingRange, once: the flag is dropped before the redraw.
// With bRedraw false the new limits wait for the next updateView, where computeSampleRange reads
// them.
void CRtdStaveDisplay::applyPendingRange(bool bRedraw)
{
    if (!m_bRangePending)
        return;
    m_nFixedSampleMin = m_pendingRange.nMin;
    m_nFixedSampleMax = m_pendingRange.nMax;
    m_nSampleMinMode = m_pendingRange.nMinMode;
    m_nSampleMaxMode = m_pendingRange.nMaxMode;
    m_bRangePending = false;
    if (bRedraw && m_pDecoder)
        updateView(m_pDecoder);
}

// ---- decoder and colours

void CRtdStaveDisplay::setDecoder(CRtdStaveDecoder *poDecoder)
{
    // The decoder is not owned, and the colour bar is given the address of its colour map. Call
    // this with nullptr before the decoder is destroyed.
    m_pDecoder = poDecoder;
    if (m_pColorScale) {
        if (poDecoder) {
            float fMin = 0.0f, fMax = 0.0f;
            poDecoder->m_oColorMap.getRange(fMin, fMax);
            m_pColorScale->setColorMap(&poDecoder->m_oColorMap, false);
            m_pColorScale->setValueRange(fMin, fMax, false);
            m_pColorScale->updateNow();
        } else {
            m_pColorScale->setColorMap(nullptr, false);
        }
    }
    if (m_pDecoder)
        updateView(m_pDecoder);
}

// Copies the map into the decoder and marks it dirty, as cells coloured with the old map no longer
// match. applyBrightness passes the decoder's own map, already changed in place; the address test
// skips the copy then, but the rest must still run.
void CRtdStaveDisplay::setColorMap(const CGfxSbHSVColorMap &oMap)
{
    if (m_pDecoder) {
        if (&oMap != &m_pDecoder->m_oColorMap)
            m_pDecoder->m_oColorMap = oMap;
        m_pDecoder->makeDirty();
    }
    if (m_pColorScale) {
        // The bar gets the decoder's copy and not oMap, which belongs to the caller. Without a
        // decoder it gets no map, just the value range.
        CGfxSbHSVColorMap *poShown = m_pDecoder ? &m_pDecoder->m_oColorMap : nullptr;
        float fMin = 0.0f, fMax = 0.0f;
        oMap.getRange(fMin, fMax);
        m_pColorScale->setColorMap(poShown, false);
        m_pColorScale->setValueRange(fMin, fMax, false);
        m_pColorScale->updateNow();
    }
}

void CRtdStaveDisplay::applyBrightness(int, float fBrightness)
{
    // m_nTvgColor already contains the brightness applied before, so it is scaled by the ratio:
    // going from 0.5 to 1.0 multiplies by 2. This relies on m_fBrightness still holding the old
    // value. The colour map below takes the new value as it is.
    setTvgColor(scaleColor(m_nTvgColor, fBrightness / m_fBrightness));
    if (m_pDecoder) {
        m_pDecoder->m_oColorMap.setValueScale(fBrightness);
        setColorMap(m_pDecoder->m_oColorMap);
    }
}

void CRtdStaveDisplay::setForeground(std::uint32_t nColor)
{
    CRtdDisplay::setForeground(nColor);
    for (int nAxis : {kStaveAxis, kRangeAxis, kSampleAxis}) {
        CGclAxisStyle s;
        // The style is read first so that the change of colour keeps its other settings.
        getAxisStyle(nAxis, s);
        s.m_nColor = nColor;
        setAxisStyle(nAxis, s, true);
    }
    CGclGraph::setGridColor(kStaveAxis, nColor);
    CGclGraph::setGridColor(kSampleAxis, nColor);
    setLabelColor(kRangeLabel, nColor);
    setLabelColor(kSampleLabel, nColor);
    if (m_pInfoLegend) {
        m_pInfoLegend->setForegroundColor(nColor);
        for (CGclTextLegendEntry *po : m_apInfo)
            po->setTextColor(nColor);
    }
    if (m_pColorScale)
        m_pColorScale->setForegroundColor(nColor);
}

void CRtdStaveDisplay::setBackground(std::uint32_t nColor)
{
    CRtdChartDisplay::setBackground(nColor);
    if (m_pInfoLegend)
        m_pInfoLegend->setBackgroundColor(nColor);
    if (m_pDecoder) {
        // The decoder paints with this colour, so a new background needs a fresh decode and not
        // just a redraw.
        m_pDecoder->m_nEmptyColor = nColor;
        m_pDecoder->makeDirty();
    }
}

// ---- geometry

void CRtdStaveDisplay::setWindowRegion(unsigned x, unsigned y, unsigned nWidth, unsigned nHeight)
{
    if (!placeRegion(x, y, nWidth, nHeight))
        return;
    if (m_pColorScale) {
        // A window 800 wide gives a bar of 770.
        m_pColorScale->setLength(float(nWidth) - kBarInset - kBarInset, false);
        m_pColorScale->updateNow();
    }
}

// ---- update protocol

bool CRtdStaveDisplay::update(bool)
{
    // The argument is ignored. The view is recomputed only when decoding reported new data, and
    // that report is also the return value.
    if (!m_pDecoder)
        return false;
    bool bResult = false;
    guarded(RTD_SITE, [&] { bResult = updateData(m_pDecoder); });
    if (bResult && m_pDecoder)
        guarded(RTD_SITE, [&] { updateView(m_pDecoder); });
    return bResult;
}

bool CRtdStaveDisplay::updateData(CRtdStaveDecoder *poDecoder)
{
    if (!poDecoder)
        return false;
    lock();
    const bool bResult = decodeNewest(RTD_SITE, *poDecoder, [&] {
        updateData(*CRtdStaveDecoder::getData(0), *CRtdStaveDecoder::getData(1));
    });
    unlock();
    return bResult;
}

// Fits a curve to the width of its head. With the scale applied before the shift, x lands at (x +
// 2000) * s + fOffset, so -2000 to 8000 spans the head's staves: for 256 staves s is 0.0256, -2000
// lands at 0 and 8000 at 256. The z of 1 lifts the curve above the image, which lies at 0.
void CRtdStaveDisplay::placeTvg(int nHead, CRtdStaveData &oData, float fOffset)
{
    CGfxShLine2f *poCurve = m_pTvgCurve[nHead];
    if (!poCurve)
        return;
    poCurve->getShapeNode()->setPoints(oData.m_oRowLabels.data(),
                                       int(oData.m_oRowLabels.getCount()));
    const float s = float(oData.m_nNumStaves) / 10000.0f;
    poCurve->setScale(s, 1.0f, 1.0f);
    poCurve->setPosition(2000.0f * s + fOffset, 0.0f, 1.0f);
}

void CRtdStaveDisplay::updateData(CRtdStaveData &oData0, CRtdStaveData &oData1)
{
    lock();
    guarded(RTD_SITE, [&] {
        if (m_pImage[0])
            m_pImage[0]->setData(&oData0);
        placeTvg(0, oData0, 0.0f);
        if (m_pImage[1])
            m_pImage[1]->setData(&oData1);
        // Head 1 starts after the wider head, so with 128 and 256 staves its curve is shifted by
        // 256. Just the curve is moved here; updateView moves the image, so the two line up after
        // both stages have run.
        const float fBeside = headsBeside(oData0, oData1)
                                  ? float(std::max(oData0.m_nNumStaves, oData1.m_nNumStaves))
                                  : 0.0f;
        placeTvg(1, oData1, fBeside);
        updateColorScale();
    });
    unlock();
}

void CRtdStaveDisplay::updateColorScale()
{
    if (m_pColorScale && m_bColorScaleVisible)
        m_pColorScale->updateNow();
}

void CRtdStaveDisplay::updateView(CRtdStaveDecoder *poDecoder)
{
    if (!poDecoder)
        return;
    lock();
    guarded(RTD_SITE,
            [&] { updateView(*CRtdStaveDecoder::getData(0), *CRtdStaveDecoder::getData(1)); });
    unlock();
}

void CRtdStaveDisplay::updateView(CRtdStaveData &oData0, CRtdStaveData &oData1)
{
    lock();
    guarded(RTD_SITE, [&] {
        const bool b0 = counts(oData0), b1 = counts(oData1);
        // Head 0 supplies the first stave number when it has data, head 1 otherwise. The axis
        // starts one below it: first stave 1 and 256 staves give 0 to 256, or 0 to 512 with the
        // heads side by side. Without data the axis keeps its range.
        const int nFirst = b0 ? oData0.m_nOne : b1 ? oData1.m_nOne : 1;
        int nCount = std::max(b0 ? int(oData0.m_nNumStaves) : 0, b1 ? int(oData1.m_nNumStaves) : 0);
        const int nLarger = nCount;
        const bool bBeside = headsBeside(oData0, oData1);
        if (bBeside)
            nCount *= 2;
        if (b0 || b1) {
            float fMin = 0.0f, fMax = 0.0f;
            getAxisRange(kStaveAxis, fMin, fMax);
            const float fLo = float(nFirst - 1), fHi = float(nFirst - 1 + nCount);
            if (fLo != fMin || fHi != fMax)
                setAxisRange(kStaveAxis, fLo, fHi, true);
        }
        computeSampleRange(oData0, oData1);
        if (m_pImage[1])
            m_pImage[1]->setPosition(bBeside ? float(nLarger) : 0.0f, 0.0f, 0.0f);
        if (m_pTvgCurve[0])
            m_pTvgCurve[0]->setVisible(m_bTvgCurveVisible && b0);
        if (m_pTvgCurve[1])
            m_pTvgCurve[1]->setVisible(m_bTvgCurveVisible && b1);
        updateColorScale();
        // The selected cell stays the same across pings, but its values change with the new data.
        if (isLegendVisible(0))
            showCellInfo(m_nInfoSample, m_nInfoStave);
    });
    unlock();
    updateGraphics();
}

// Works out both ends of the sample axis by their modes and then sets the range axis to the same
// extent in metres. Mode 0 follows the data, mode 1 takes the data's value once and becomes a
// fixed mode, and values without a case of their own use the fixed limit. Modes that need data
// leave their end as it is while both heads are cleared.
void CRtdStaveDisplay::computeSampleRange(CRtdStaveData &oData0, CRtdStaveData &oData1)
{
    float a = 0.0f, b = 0.0f;
    getAxisRange(kSampleAxis, a, b);
    const bool b0 = counts(oData0), b1 = counts(oData1);
    const bool bAny = b0 || b1;
    auto smallest = [&](auto f) {
        // A cleared head contributes the largest int and so can't win the minimum. With both heads
        // cleared the result is meaningless, hence the bAny tests below.
        return std::min(b0 ? int(f(oData0)) : INT32_MAX, b1 ? int(f(oData1)) : INT32_MAX);
    };
    auto largest = [&](auto f) {
        return std::max(b0 ? int(f(oData0)) : INT32_MIN, b1 ? int(f(oData1)) : INT32_MIN);
    };
    bool bMin = false, bMax = false;
    float fMin = a, fMax = b;
    const int nStart = smallest([](const CRtdStaveData &d) { return d.m_nStartSample; });
    switch (m_nSampleMinMode) {
    case 0:
    case 1:
        if (bAny) {
            fMin = float(nStart);
            bMin = true;
            if (m_nSampleMinMode == 1) {
                m_nFixedSampleMin = std::uint16_t(nStart);
                // From now on the default branch returns the stored start, so the axis stays put
                // when later pings begin elsewhere.
                m_nSampleMinMode = 3;
            }
        }
        break;
    case 2:
        if (bAny) {
            const int nRef = smallest([](const CRtdStaveData &d) { return d.m_nRefSample; });
            // Starts a tenth before the smaller reference sample and drops the fraction: 1005
            // gives 904.
            fMin = float(int(0.9 * double(nRef)));
            bMin = true;
        }
        break;
    default:
        fMin = float(m_nFixedSampleMin);
        bMin = true;
        break;
    }
    const int nEnd = largest(
        [](const CRtdStaveData &d) { return int(d.m_nNumSamples) - int(d.m_nStartSample) + 1; });
    switch (m_nSampleMaxMode) {
    case 0:
    case 1:
        if (bAny) {
            fMax = float(nEnd);
            bMax = true;
            if (m_nSampleMaxMode == 1) {
                m_nFixedSampleMax = std::uint16_t(nEnd);
                m_nSampleMaxMode = 2;
            }
        }
        break;
    default:
        fMax = float(m_nFixedSampleMax);
        bMax = true;
        break;
    }
    // If just one end was decided, for example a fixed minimum without data, the other keeps the
    // value read from the axis at the top.
    if (!bMin && !bMax)
        return;
    setAxisRange(kSampleAxis, fMin, fMax, true);
    // The range in metres comes from the first head with data; a head without a usable
    // sample rate gives none (the axis keeps its range rather than going infinite).
    const CRtdStaveData *poHead = b0 ? &oData0 : b1 ? &oData1 : nullptr;
    // The negated comparison also catches NaN, which a plain test for <= 0 would let through.
    if (!poHead || !(poHead->m_fSampleRate > 0.0f) || !std::isfinite(poHead->m_fSampleRate))
        return;
    const float fLo = poHead->sampleToRange(float(int(fMin)));
    const float fHi = poHead->sampleToRange(float(int(fMax)));
    if (std::isfinite(fLo) && std::isfinite(fHi))
        setAxisRange(kRangeAxis, fLo, fHi, true);
}

// ---- info legend

void CRtdStaveDisplay::setInfo(int nLine, const char *szText)
{
    // Text beyond 31 characters is cut off. The legend entry is set from this member, so infoText
    // and the legend show the same line.
    std::snprintf(m_aacInfo[nLine], sizeof m_aacInfo[nLine], "%s", szText);
    if (m_apInfo[nLine])
        m_apInfo[nLine]->setText(m_aacInfo[nLine], 0);
}

// Writes the four legend lines for a cell, given as zero-based sample row and column counted
// across both heads. Returns false when decoder or legend is missing. A cell outside the data
// still returns true and shows the requested sample, the column plus one as stave, and 0.0 for TVG
// and level.
bool CRtdStaveDisplay::showCellInfo(std::uint16_t nSample, std::uint16_t nColumn)
{
    if (!m_pDecoder || !m_pInfoLegend)
        return false;
    CRtdStaveData &d0 = *CRtdStaveDecoder::getData(0);
    CRtdStaveData &d1 = *CRtdStaveDecoder::getData(1);
    const bool b0 = counts(d0), b1 = counts(d1);
    std::uint16_t nRows = 0, nColumns = 0, nFirst = 0, nLast = 0;
    std::uint16_t nBase = std::uint16_t(-1);
    if (b0 || b1) {
        nRows = std::uint16_t(std::max(b0 ? d0.m_nRows : 0u, b1 ? d1.m_nRows : 0u));
        nColumns = std::uint16_t((b0 ? d0.m_nCols : 0u) + (b1 ? d1.m_nCols : 0u));
        nFirst = std::uint16_t(
            std::min(b0 ? d0.m_nStartSample : 0xFFFF, b1 ? d1.m_nStartSample : 0xFFFF));
        nLast = std::uint16_t(nRows - nFirst - 1);
        nBase = std::uint16_t((b0 ? d0.m_nOne : d1.m_nOne) - 1);
    }
    char acLine[32];
    float fTvg = 0.0f, fLevel = 0.0f;
    int nShownSample = nSample, nShownStave = nColumn + 1;
    if ((b0 || b1) && nFirst <= nSample && nSample <= nLast && nBase <= nColumn
        && nColumn <= std::uint16_t(nColumns - nBase - 1)) {
        const CRtdStaveData::SGridCell *c = nullptr;
        int nStaveAdd = 0;
        // Columns past head 0 belong to head 1: with 256 columns in head 0, column 300 reads head
        // 1's column 44, and 256 is added to the stave number found there. If head 0 is cleared,
        // head 1 is read from column 0 without an addition.
        if (b0 && nColumn < d0.m_nCols) {
            c = d0.getCell(nSample, nColumn);
        } else {
            const std::uint32_t nAt = b0 ? nColumn - d0.m_nCols : nColumn;
            nStaveAdd = b0 ? int(d0.m_nCols) : 0;
            c = d1.getCell(nSample, nAt);
        }
        nShownSample = c ? c->nSample : 0;
        nShownStave = c ? c->nStave + nStaveAdd : 0;
        fTvg = c ? c->fLabel : 0.0f;
        // The raw level is in tenths, so 235 is shown as 23.5. Without a cell all four values fall
        // back to zero.
        fLevel = c ? float(c->nRaw) / 10.0f : 0.0f;
    }
    std::snprintf(acLine, sizeof acLine, "Sample: %5d", nShownSample);
    setInfo(0, acLine);
    std::snprintf(acLine, sizeof acLine, "Stave:  %5d", nShownStave);
    setInfo(1, acLine);
    formatTenths(acLine, sizeof acLine, "TVG:    ", fTvg);
    setInfo(2, acLine);
    formatTenths(acLine, sizeof acLine, "Level:  ", fLevel);
    setInfo(3, acLine);
    m_pInfoLegend->relayout();
    return true;
}
