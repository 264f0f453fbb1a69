/*
 * Shows the water-column images of up to two heads in one chart of across distance against depth,
 * with a bottom-detection curve and extra detections per head, a colour scale and two banners. A
 * normal refresh asks the decoder whether it is dirty, lets it decode, hands each head's image to
 * its shapes and then works out the axis ranges. A forced refresh skips decoding and takes the
 * record path's images under their mutex. The range code keeps the ends found in the data apart
 * from those widened for the aspect ratio, so resizing and zooming can start again from them.
 */
#include "RealTimeDisplay/RtdWaterColDisplay.h"

#include "Graphics/GclAxisStyle.h"
#include "Graphics/GclColorScale.h"
#include "Graphics/GclLegend.h"
#include "Graphics/GclTextLegendEntry.h"
#include "Graphics/GfxSbHSVColorMap.h"
#include "Graphics/GfxShLine.h"
#include "Graphics/GfxVwPixelOverlay.h"
#include "RealTimeDisplay/RtdAxisSetup.h"
#include "RealTimeDisplay/RtdChartFrame.h"
#include "RealTimeDisplay/RtdCrossTrackSh.h"
#include "RealTimeDisplay/RtdGuardedRender.h"
#include "RealTimeDisplay/RtdWaterColDataSh.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdZoomBox.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <mutex>

namespace {

constexpr std::uint32_t kLegendFrame = 0xBFBFBF00u;
// Counted on both sides of the bar: setWindowRegion makes a window 800 pixels wide carry a bar of
// 800 - 2 * 15 = 770.
constexpr float kBarMargin = 15.0f;

// One refresh at a time over all water-column displays: a display that finds another one
// drawing skips its refresh rather than wait in the GUI thread.
std::mutex &refreshMutex()
{
    // A function-local static gives every display the same mutex, and its first construction is
    // thread-safe.
    static std::mutex s_oMutex;
    return s_oMutex;
}

// An image without rows has no extent to offer, so the range code leaves it out and updateView
// hides its curve and extra detections.
bool isEmpty(const CRtdWaterColData &d) { return d.m_nRowsAdded == 0; }

// Image depths and data-viewport transparency of each overlap mode.
struct SOverlap {
    float fHead1Z;
    float fHead2Z;
    float fTransparency;
    int nViewportType;
};

// The head with the front depth covers the other one: mode 3 puts head 1 in front, mode 4 head 2.
// Modes 1 and 2 also put head 1 in front but give the images a transparency of 0.01 and differ
// only in the viewport type. Any number outside 0 to 4 leaves both images at the back depth with
// viewport type 0.
SOverlap overlapOf(int nMode)
{
    const float kBack = CRtdWaterColDisplay::kImageDepth;
    const float kFront = CRtdWaterColDisplay::kImageFrontDepth;
    switch (nMode) {
    case 0:
        return {kBack, kBack, 0.0f, 6};
    case 1:
        return {kFront, kBack, 0.01f, 2};
    case 2:
        return {kFront, kBack, 0.01f, 6};
    case 3:
        return {kFront, kBack, 0.0f, 6};
    case 4:
        return {kBack, kFront, 0.0f, 6};
    default:
        return {kBack, kBack, 0.0f, 0};
    }
}

} // namespace

CRtdWaterColDisplay::CRtdWaterColDisplay(gcn::ILogger *poLogger)
    : CRtdChartDisplay(poLogger, "CRtdWaterColDisplay", true)
{
    // The bit under which this display asks the decoder whether it is dirty, decodes and marks it
    // dirty again.
    m_nConsumerBit = 0x400;
    m_fixedRange.m_fMin1 = -50.0f;
    m_fixedRange.m_fMax1 = 50.0f;
    m_fixedRange.m_fMin2 = 0.0f;
    m_fixedRange.m_fMax2 = 50.0f;
    // Until a head has data, the automatic ends fall back on this held range, which matches the
    // ranges buildAxes gives the axes.
    keepDataRange(-100.0f, 100.0f, 0.0f, 100.0f);
    m_savedRange = m_fixedRange;
    buildColorScale();
    applyMargins(false);
    buildAxes();
    buildLegends();
    m_nDepthCurveColor = scaleColor(m_nDepthCurveColor, 1.0f);
    CRtdDisplay::setScheme(1, m_fBrightness);
    setAxesVisible(m_bAxesVisible);
    CRtdChartFrame::attachOverlay(*this, *this);
    if (CGfxVwPixelOverlay *poPlot = getPlotViewport())
        poPlot->setTransparencyType(6);
    setInactive();
    updateGraphics();
    // All four ends follow the data from here on, so the fixed range set above has no effect until
    // an end changes to kFixed.
    m_nXMinMode = m_nXMaxMode = m_nYMinMode = m_nYMaxMode = kAuto;
    createImageShapes();
    createCurves();
    createExtraDetections();
    for (CRtdWaterColDataSh *po : m_pImage)
        po->setDrawMode(1);
    // This has to follow createImageShapes, because it places the image shapes in depth. It also
    // replaces the transparency type given to the plot viewport above.
    setOverlapMode(m_settings.m_nOverlapMode);
}

CRtdWaterColDisplay::~CRtdWaterColDisplay()
{
    for (unsigned h = 0; h < 2; ++h) {
        for (CGfxShShape *po :
             std::initializer_list<CGfxShShape *>{m_pImage[h], m_pDepthCurve[h], m_pExtraDetect[h]})
            if (po) {
                // The shape leaves the scene while this object's own reference still keeps it
                // alive; the unref after it may delete it.
                removeShape(0, po);
                po->unref();
            }
    }
    for (SoBase *po :
         std::initializer_list<SoBase *>{m_pColorScale, m_pNotLoggingLegend, m_pPausedLegend})
        if (po)
            po->unref();
}

// Without an annotation viewport no scale is made, which is why the other methods test
// m_pColorScale before they use it.
void CRtdWaterColDisplay::buildColorScale()
{
    CGfxVwPixelOverlay *poAnnotation = getAnnotationViewport();
    if (!poAnnotation)
        return;
    m_pColorScale = new CGclColorScale(0, poAnnotation);
    // The display holds its own reference, given back in the destructor, so the node does not
    // depend on the scene alone to stay alive.
    m_pColorScale->ref();
    m_pColorScale->setForegroundColor(0xFFFFFF00u);
    m_pColorScale->setFixedColor(0xB3B3B300u, false);
    m_pColorScale->setThickness(6.0f, false);
    // A starting length only; setWindowRegion fits the bar to the window's width.
    m_pColorScale->setLength(100.0f, false);
    m_pColorScale->setPosition(kBarMargin, kBarMargin, 0.0f);
    m_pColorScale->m_fScaleFactor = 1.0f;
    m_pColorScale->m_nDecimals = 0;
    m_pColorScale->setFrameVisible(true);
    m_pColorScale->setValueRange(-50.0f, 0.0f, false);
    m_pColorScale->setVisible(m_bColorScaleVisible);
    poAnnotation->addNode(m_pColorScale);
}

// The depth axis is reversed so that depth grows downwards like the window's y. zoomAxis and
// pixelToValue rely on this when they map the top pixel to the low end of the range.
void CRtdWaterColDisplay::buildAxes()
{
    CRtdAxisSetup(kDepthAxis)
        .reversed()
        .ticks(1)
        .labels(1, -1)
        .range(0.0f, 100.0f)
        .grid(false)
        .build(*this);
    CRtdAxisSetup(kRightAxis).created(false).ticks(1).build(*this);
    CRtdAxisSetup(kAcrossAxis)
        .ticks(1)
        .labels(0, -1)
        .labelGap(6.0f)
        .range(-100.0f, 100.0f)
        .grid(false)
        .build(*this);
    CRtdAxisSetup(kTopAxis).created(false).ticks(1).build(*this);
    // Labels 4 and 5 belong to the axes: setAxesVisible switches them together and setForeground
    // colours them alike.
    setLabelText(4, "Port", false);
    setLabelVisible(4, true, false);
    setLabelText(5, "Stbd", false);
    setLabelVisible(5, true, false);
}

void CRtdWaterColDisplay::buildLegends()
{
    CGfxVwPixelOverlay *poAnnotation = getAnnotationViewport();
    if (!poAnnotation)
        return;
    struct SBanner {
        // A reference to the member pointer, so that the loop below fills m_pNotLoggingLegend and
        // m_pPausedLegend themselves.
        CGclLegend *&poLegend;
        const char *szText;
        std::uint32_t nText;
        float afBackground[3];
        float fTransparency;
        bool bShown;
        int nAnchor;
    };
    // "Paused" stands centred above the plot: anchored at the top centre, so that its offset
    // does not grow with the width (the dock's minimum size counts a banner's offset).
    SBanner aoBanners[2]
        = {{m_pNotLoggingLegend, "NOT LOGGING", 0x00000000u, {1, 1, 0}, 0.5f, true, 0},
           {m_pPausedLegend, "Paused", 0xFFFFFF00u, {1, 0, 0}, 0.0f, false, 1}};
    for (int i = 0; i < 2; ++i) {
        SBanner &b = aoBanners[i];
        b.poLegend = new CGclLegend(poAnnotation, kLegendFrame, 0x00000000u, true);
        b.poLegend->ref();
        b.poLegend->addEntry(new CGclTextLegendEntry(b.szText, b.nText), false);
        b.poLegend->setBackgroundTransparency(b.fTransparency);
        b.poLegend->setFrameVisible(false);
        b.poLegend->setSpacing(0.0f, true);
        b.poLegend->setBackgroundColorRGB(b.afBackground[0], b.afBackground[1], b.afBackground[2]);
        b.poLegend->relayout();
        // The table index is also the legend's slot: 0 for "NOT LOGGING", 1 for "Paused".
        // placePausedLegend addresses slot 1 by number, so the order of the table matters.
        setLegend(b.poLegend, i);
        setLegendPosition(b.nAnchor, false, i);
        CGclGraph::setLegendVisible(b.bShown, i);
    }
    setLegendOffset(2.0f, -2.0f, false, 0);
}

void CRtdWaterColDisplay::applyMargins(bool bRelayout)
{
    // Each margin has two values, column 0 without axes and column 1 with them. The caller's
    // relayout flag goes with the last margin alone, when the other three are already in place.
    const int n = m_bAxesVisible ? 1 : 0;
    setMargin(kTop, m_nMargin[kTop][n], false);
    setMargin(kLeft, m_nMargin[kLeft][n], false);
    setMargin(kRight, m_nMargin[kRight][n], false);
    setMargin(kBottom, m_nMargin[kBottom][n], bRelayout);
}

// Shapes from an earlier call are taken out of the scene and released first, so the images can be
// created anew. The new ones start at the back depth, fully opaque, and need setOverlapMode to get
// their final place.
void CRtdWaterColDisplay::createImageShapes()
{
    for (unsigned h = 0; h < 2; ++h) {
        if (m_pImage[h]) {
            removeShape(0, m_pImage[h]);
            m_pImage[h]->unref();
            m_pImage[h] = nullptr;
        }
        auto *po = new CRtdWaterColDataSh;
        po->ref();
        po->setLightModel(0);
        po->setPosition(0.0f, 0.0f, kImageDepth);
        po->setTransparency(0.0f);
        po->setPickable(true);
        // The id is the head number 1 or 2, one more than the array index.
        po->setId(int(h) + 1);
        m_pImage[h] = po;
        addShape(0, po);
    }
}

void CRtdWaterColDisplay::createCurves()
{
    for (CGfxShLine3f *&po : m_pDepthCurve) {
        po = new CGfxShLine3f;
        po->ref();
        po->setColorPacked(m_nDepthCurveColor);
        po->setVisible(m_bDepthCurveVisible);
        po->setLineWidth(3);
        // The curve starts without points; updateData supplies them with each picture.
        po->getShapeNode()->setPoints(nullptr, 0);
        addShape(0, po);
    }
}

void CRtdWaterColDisplay::createExtraDetections()
{
    for (CRtdCrossTrackSh *&po : m_pExtraDetect) {
        po = new CRtdCrossTrackSh;
        po->ref();
        po->setColorPacked(m_nExtraDetectColor);
        po->setPointSize(m_nExtraDetectPointSize);
        po->setLineWidth(3);
        po->setDrawStyle(2);
        po->setLightModel(0);
        po->setColorCoding(0);
        po->setVisible(m_bExtraDetectVisible);
        po->getShapeNode()->setData(nullptr, 0);
        addShape(0, po);
    }
}

// ---- colours

void CRtdWaterColDisplay::applyBrightness(int, float fBrightness)
{
    // The stored colour already carries the present brightness, so it is scaled by the ratio of
    // new to old: going from 0.5 to 1.0 doubles it. m_fBrightness must therefore still hold the
    // old value when this runs.
    setDepthCurveColor(scaleColor(m_nDepthCurveColor, fBrightness / m_fBrightness));
    if (m_pDecoder) {
        m_pDecoder->m_oColorMap.setValueScale(fBrightness);
        m_pDecoder->copyColorMap(m_pDecoder->m_oColorMap);
        // The amplitudes are coloured while the image is decoded, so a new brightness needs
        // another decode and not just another drawing.
        m_pDecoder->makeDirty(m_nConsumerBit, 0xFFFFFFFFu);
        updateColorScale();
    }
}

void CRtdWaterColDisplay::setForeground(std::uint32_t nColor)
{
    CRtdDisplay::setForeground(nColor);
    CRtdChartFrame::setAxisColor(*this, nColor);
    for (int nAxis : {kAcrossAxis, kDepthAxis})
        CGclGraph::setGridColor(nAxis, nColor);
    setLabelColor(4, nColor);
    setLabelColor(5, nColor);
    if (m_pColorScale)
        m_pColorScale->setForegroundColor(nColor);
}

void CRtdWaterColDisplay::setBackground(std::uint32_t nColor)
{
    CRtdChartDisplay::setBackground(nColor);
    if (m_pDecoder)
        m_pDecoder->m_nBackgroundColor = nColor;
}

void CRtdWaterColDisplay::onClearTimer()
{
    if (m_pDecoder)
        m_pDecoder->reset();
}

void CRtdWaterColDisplay::updateColorScale()
{
    if (!m_pColorScale)
        return;
    if (m_pDecoder) {
        float fMin = 0.0f, fMax = 0.0f;
        m_pDecoder->m_oColorMap.getRange(fMin, fMax);
        m_pColorScale->setColorMap(&m_pDecoder->m_oColorMap, false);
        m_pColorScale->setValueRange(fMin, fMax, false);
    }
    m_pColorScale->updateNow();
}

// The display keeps a plain pointer and does not delete the decoder in its destructor. The
// buffered images are shown at once through updateView, without a decode.
void CRtdWaterColDisplay::setDecoder(CRtdWaterColDecoder *poDecoder)
{
    m_pDecoder = poDecoder;
    if (m_pColorScale) {
        if (poDecoder) {
            m_pColorScale->setColorMap(&poDecoder->m_oColorMap, false);
            m_pColorScale->setValueRange(-50.0f, 0.0f, false);
            poDecoder->m_bFlsEnabled = m_bFlsEnabled ? 1 : 0;
            m_pColorScale->updateNow();
        } else {
            // The scale was given the address of the previous decoder's map, so it is cleared when
            // that decoder is taken away.
            m_pColorScale->setColorMap(nullptr, false);
        }
    }
    if (m_pDecoder)
        updateView(m_pDecoder);
}

// A null map is ignored. The decoder copies the settings into its own map and is marked dirty,
// while the scale takes the map passed in together with its range, so that the bar's numbers
// belong to its colours.
void CRtdWaterColDisplay::setColorMap(CGfxSbHSVColorMap *poMap)
{
    if (!poMap)
        return;
    if (m_pDecoder) {
        m_pDecoder->copyColorMap(*poMap);
        m_pDecoder->makeDirty(m_nConsumerBit, 0xFFFFFFFFu);
    }
    if (m_pColorScale) {
        float fMin = 0.0f, fMax = 0.0f;
        poMap->getRange(fMin, fMax);
        m_pColorScale->setColorMap(poMap, false);
        m_pColorScale->setValueRange(fMin, fMax, false);
        m_pColorScale->updateNow();
    }
}

// Null without a decoder. The result points at the decoder's own map, and nothing here marks the
// decoder dirty for changes made through it.
CGfxSbHSVColorMap *CRtdWaterColDisplay::getColorMap() const
{
    return m_pDecoder ? &m_pDecoder->m_oColorMap : nullptr;
}

// ---- settings

void CRtdWaterColDisplay::setAxesVisible(bool bVisible)
{
    // The flag is set first because applyMargins picks its column of margins from it. The banner
    // is placed last, since its offset is the new top margin.
    m_bAxesVisible = bVisible;
    for (int nAxis : {kAcrossAxis, kTopAxis, kDepthAxis, kRightAxis})
        setAxisVisible(nAxis, bVisible, false);
    setLabelVisible(4, bVisible, false);
    setLabelVisible(5, bVisible, false);
    applyMargins(true);
    placePausedLegend();
}

// The style is read, changed in one field and written back, so that the axis keeps its other style
// settings.
void CRtdWaterColDisplay::setAxisDivisions(int nAxis, int nCount, bool bRedraw)
{
    CGclAxisStyle s;
    getAxisStyle(nAxis, s);
    s.m_nMajorIntervals = nCount;
    setAxisStyle(nAxis, s, false);
    if (bRedraw && m_pDecoder)
        updateView(m_pDecoder);
}

void CRtdWaterColDisplay::setColorScaleLegendVisible(bool bVisible)
{
    if (!m_pColorScale)
        return;
    m_bColorScaleVisible = bVisible;
    // The bar takes 32 pixels of bottom margin: 37 with it and 5 without when the axes are hidden,
    // 52 and 20 when they are shown. Both columns are updated so that a later setAxesVisible finds
    // the right value.
    m_nMargin[kBottom][0] = (bVisible ? 1 : 0) * 32 + 5;
    m_nMargin[kBottom][1] = (bVisible ? 1 : 0) * 32 + 20;
    setMargin(kBottom, m_nMargin[kBottom][m_bAxesVisible ? 1 : 0], true);
    if (bVisible)
        m_pColorScale->updateNow();
    m_pColorScale->setVisible(bVisible);
}

void CRtdWaterColDisplay::setDepthCurveColor(std::uint32_t nColor)
{
    // The colour is stored as it is drawn, with the brightness already in it; applyBrightness
    // rescales this value later.
    m_nDepthCurveColor = nColor;
    for (CGfxShLine3f *po : m_pDepthCurve)
        if (po)
            po->setColorPacked(nColor);
}

void CRtdWaterColDisplay::setExtraDetectDisplay(bool bVisible)
{
    // updateData loads no points while this is off. If a picture arrived meanwhile, the points
    // appear with the next updateData and not as soon as the switch is turned on.
    m_bExtraDetectVisible = bVisible;
    for (CRtdCrossTrackSh *po : m_pExtraDetect)
        if (po)
            po->setVisible(bVisible);
}

void CRtdWaterColDisplay::setExtraDetectPointSize(int nSize)
{
    m_nExtraDetectPointSize = nSize;
    for (CRtdCrossTrackSh *po : m_pExtraDetect)
        if (po)
            po->setPointSize(nSize);
}

void CRtdWaterColDisplay::setFlsEnabled(bool bEnabled)
{
    // The display keeps its own copy because computeDepthRange and adjustAspect choose by it; the
    // decoder gets the same value.
    m_bFlsEnabled = bEnabled;
    if (m_pDecoder)
        m_pDecoder->m_bFlsEnabled = bEnabled ? 1 : 0;
}

// Here h is the array index 0 or 1, not the head number 1 or 2 that updateData takes. The setting
// also decides whether the head counts for the axis ranges, and it reaches the decoder with the
// next refresh.
void CRtdWaterColDisplay::setHeadVisible(unsigned h, bool bVisible)
{
    if (!m_pImage[h])
        return;
    m_pImage[h]->setVisible(bVisible);
    (h == 0 ? m_settings.m_bShowHead1 : m_settings.m_bShowHead2) = bVisible ? 1 : 0;
}

void CRtdWaterColDisplay::setOverlapMode(int nMode)
{
    m_settings.m_nOverlapMode = nMode;
    const SOverlap o = overlapOf(nMode);
    const float afZ[2] = {o.fHead1Z, o.fHead2Z};
    for (unsigned h = 0; h < 2; ++h)
        if (m_pImage[h]) {
            m_pImage[h]->setPosition(0.0f, 0.0f, afZ[h]);
            m_pImage[h]->setTransparency(o.fTransparency);
        }
    if (CGfxVwPixelOverlay *poPlot = getPlotViewport())
        poPlot->setTransparencyType(o.nViewportType);
}

// Loads a new picture into the shapes but leaves the axis ranges and the curves' visibility alone;
// refreshView brings those up to date.
bool CRtdWaterColDisplay::refreshFromDecoder()
{
    return m_pDecoder ? updateData(m_pDecoder) : false;
}

void CRtdWaterColDisplay::refreshView()
{
    if (m_pDecoder)
        updateView(m_pDecoder);
}

// The number returned is the image's column count, or 0 when there is no image for that head.
int CRtdWaterColDisplay::getHeadPointCount(int nHead) const
{
    const CRtdWaterColDataSh *po = getImage(nHead);
    return po ? po->getColumnCount() : 0;
}

// ---- drawing

void CRtdWaterColDisplay::render()
{
    // The nodes draw the decoder's images, which the water-column worker rewrites for the next
    // picture: a picture drawn meanwhile would be torn, or read a grid a resize just freed.
    const std::lock_guard<std::recursive_mutex> oRecord(CRtdWaterColDecoder::recordDataMutex());
    // The record mutex is recursive, so a drawing started on a thread that already holds it, as
    // setWindowRegion does, does not block itself.
    rtdGuardedRender(displayName(), [this] { renderChart(); });
}

void CRtdWaterColDisplay::setWindowRegion(unsigned x, unsigned y, unsigned nWidth, unsigned nHeight)
{
    if (nWidth < 2 || nHeight < 2)
        return;
    // The images may be the record path's, which the next picture's worker rewrites.
    const std::lock_guard<std::recursive_mutex> oRecord(CRtdWaterColDecoder::recordDataMutex());
    // The comparison has to come before placeRegion, which gives the display its new size.
    const bool bResized = int(nWidth) != getPixelWidth() || int(nHeight) != getPixelHeight();
    placeRegion(x, y, nWidth, nHeight);
    if (m_pColorScale)
        m_pColorScale->setLength(float(nWidth) - 2.0f * kBarMargin, true);
    placePausedLegend();
    aspectAdjustAxisRanges();
    // Only the ranges follow the new shape. The decoder's buffered pair is not redrawn here:
    // it is not the picture the dock draws (that comes from the record path), and an old or
    // empty pair gave the axes its ranges and hid the curves of the picture on screen.
    if (m_pDecoder && bResized)
        guarded(RTD_SITE, [&] { updateGraphics(); });
}

bool CRtdWaterColDisplay::update(bool bForce)
{
    if (bForce)
        return forcedUpdate();
    // On a failed try the decoder has not been asked for anything yet, so its new data still waits
    // for a later call.
    std::unique_lock<std::mutex> oRefresh(refreshMutex(), std::try_to_lock);
    if (!oRefresh.owns_lock())
        return false;
    bool bResult = false;
    if (m_pDecoder) {
        guarded(RTD_SITE, [&] { bResult = updateData(m_pDecoder); });
        if (bResult)
            guarded(RTD_SITE, [&] { updateView(m_pDecoder); });
    }
    return bResult;
}

// The result is true for any display that is not paused and has a decoder, even when the images
// hold no rows. The decoder's dirty state is neither asked nor changed here.
bool CRtdWaterColDisplay::forcedUpdate()
{
    if (m_bPaused || !m_pDecoder)
        return false;
    guarded(RTD_SITE, [&] {
        const std::lock_guard<std::recursive_mutex> oLock(CRtdWaterColDecoder::recordDataMutex());
        // The decoder gets the display's present settings on this path too, although nothing is
        // decoded here.
        m_pDecoder->m_oSettings = m_settings;
        CRtdWaterColData &o1 = *CRtdWaterColDecoder::getHeadData(1);
        CRtdWaterColData &o2 = *CRtdWaterColDecoder::getHeadData(2);
        updateData(o1, 1);
        if (m_pDecoder->m_nNumHeads == 2)
            updateData(o2, 2);
        // Both images are passed even for a single head; counts leaves out one that has no rows or
        // is switched off.
        updateView(o1, o2);
    });
    guarded(RTD_SITE, [&] { updateGraphics(); });
    return true;
}

bool CRtdWaterColDisplay::updateData(CRtdWaterColDecoder *poDecoder)
{
    if (m_bPaused || !poDecoder)
        return false;
    bool bResult = false;
    // The overload for one head calls lock() again inside this pair, so the calls nest, and each
    // lock() needs its own unlock().
    lock();
    guarded(RTD_SITE, [&] {
        if (!poDecoder->isDirty(m_nConsumerBit, 0xFFFFFFFFu))
            return;
        // The settings must be in place before decode, which uses them to tell which heads are
        // shown.
        poDecoder->m_oSettings = m_settings;
        bResult = poDecoder->decode(m_nConsumerBit, 0xFFFFFFFFu);
        poDecoder->dump();
        // When no head was drawn the shapes are not touched, and the false result keeps update
        // from recomputing the view.
        if (!bResult)
            return;
        updateData(*poDecoder->getData(1), 1);
        if (poDecoder->m_nNumHeads == 2)
            updateData(*poDecoder->getData(2), 2);
    });
    unlock();
    return bResult;
}

void CRtdWaterColDisplay::updateData(CRtdWaterColData &oData, unsigned nHead)
{
    // Both image shapes must exist, even though only one head is updated.
    if (m_bPaused || !m_pImage[0] || !m_pImage[1])
        return;
    qDebug("wc upd view");
    if (!validHead(int(nHead)))
        return;
    const unsigned h = nHead - 1;
    lock();
    guarded(RTD_SITE, [&] {
        // The shape is given the image's address, so the image must outlive its use there, and
        // whoever rewrites it must keep drawing out meanwhile.
        m_pImage[h]->setData(&oData);
        if (m_pDepthCurve[h])
            m_pDepthCurve[h]->getShapeNode()->setPoints(oData.m_oDetections.data(),
                                                        int(oData.m_oDetections.getCount()));
        CRtdCrossTrackSo *poNode = m_pExtraDetect[h] ? m_pExtraDetect[h]->getShapeNode() : nullptr;
        if (!poNode)
            return;
        // Emptied first, so that nothing of the previous ping stays in the store when the display
        // of extra detections is off.
        poNode->setData(nullptr, 0);
        if (!m_bExtraDetectVisible)
            return;
        // The store holds a fixed number a head; detections beyond it are not drawn.
        const unsigned n = std::min(oData.m_oExtraDetections.getCount(), kMaxExtraPoints);
        for (unsigned i = 0; i < n; ++i) {
            const SGfxSbPoint3f &p = oData.m_oExtraDetections.at(i);
            // The points are built in a member array and not in a local one, so they remain valid
            // after this call whether or not the node copies them.
            m_extraDetectPoints[h][i] = SRtdCrossTrackPoint{p.x, p.y, 0.0f, 0};
        }
        poNode->setData(m_extraDetectPoints[h], int(n));
    });
    unlock();
    if (m_pColorScale && m_bColorScaleVisible)
        m_pColorScale->updateNow();
}

void CRtdWaterColDisplay::updateView(CRtdWaterColDecoder *poDecoder)
{
    // While paused the axes stay as they are, just as the images do.
    if (!poDecoder || m_bPaused)
        return;
    lock();
    guarded(RTD_SITE, [&] { updateView(*poDecoder->getData(1), *poDecoder->getData(2)); });
    unlock();
}

void CRtdWaterColDisplay::updateView(CRtdWaterColData &oData1, CRtdWaterColData &oData2)
{
    lock();
    guarded(RTD_SITE, [&] {
        float fXMin = 0, fXMax = 0, fYMin = 0, fYMax = 0;
        bool bX = false, bY = false;
        computeAcrossRange(oData1, oData2, fXMin, fXMax, bX);
        computeDepthRange(oData1, oData2, fYMin, fYMax, bY);
        // The ends are kept before adjustAspect widens them. A later resize then starts from the
        // ping's own range, and repeated resizes do not add up.
        keepDataRange(fXMin, fXMax, fYMin, fYMax);
        if (m_bKeepAspect)
            adjustAspect(fXMin, fXMax, fYMin, fYMax);
        // Automatic-once ends keep the first depths of data, never the axis's old ends.
        const bool bDepthData = counts(oData1, 0) || counts(oData2, 1);
        // Depth ends are captured after the aspect adjustment, so the fixed range equals what is
        // on screen. Across ends were already captured in computeAcrossRange, before it.
        if (m_nYMinMode == kAutoOnce && bDepthData) {
            m_fixedRange.m_fMin2 = fYMin;
            m_nYMinMode = kFixed;
        }
        if (m_nYMaxMode == kAutoOnce && bDepthData) {
            m_fixedRange.m_fMax2 = fYMax;
            m_nYMaxMode = kFixed;
        }
        // With every end automatic and no data there is nothing new to show, and the axes keep
        // their ranges.
        if (bX || bY) {
            setAxisRange(kAcrossAxis, fXMin, fXMax, false);
            setAxisRange(kDepthAxis, fYMin, fYMax, false);
        }
        CRtdWaterColData *apData[2] = {&oData1, &oData2};
        for (unsigned h = 0; h < 2; ++h) {
            const bool bData = !isEmpty(*apData[h]);
            if (m_pDepthCurve[h])
                m_pDepthCurve[h]->setVisible(m_bDepthCurveVisible && bData);
            if (m_pExtraDetect[h])
                m_pExtraDetect[h]->setVisible(m_bExtraDetectVisible && bData);
        }
        if (m_pColorScale && m_bColorScaleVisible)
            m_pColorScale->updateNow();
        placePausedLegend();
    });
    unlock();
    guarded(RTD_SITE, [&] { updateGraphics(); });
}

// ---- ranges

bool CRtdWaterColDisplay::counts(const CRtdWaterColData &oData, unsigned h) const
{
    // A head has a say in the ranges only when it is switched on and its image has rows.
    const bool bShown = h == 0 ? m_settings.m_bShowHead1 : m_settings.m_bShowHead2;
    return bShown && !isEmpty(oData);
}

// Each end is found by its own mode. With both heads counting, the range spans them: -80 to 10 and
// -12 to 75 give -80 to 75.
void CRtdWaterColDisplay::computeAcrossRange(CRtdWaterColData &oData1, CRtdWaterColData &oData2,
                                             float &fMin, float &fMax, bool &bChanged)
{
    const bool b1 = counts(oData1, 0), b2 = counts(oData2, 1);
    const bool bData = b1 || b2;
    float fDataMin = 0.0f, fDataMax = 0.0f;
    if (b1 && b2) {
        fDataMin = std::min(oData1.m_fMinAcross, oData2.m_fMinAcross);
        fDataMax = std::max(oData1.m_fMaxAcross, oData2.m_fMaxAcross);
    } else if (bData) {
        const CRtdWaterColData &o = b1 ? oData1 : oData2;
        fDataMin = o.m_fMinAcross;
        fDataMax = o.m_fMaxAcross;
    }
    // The held range is the starting value, so an automatic end without data keeps what it last
    // had.
    fMin = m_dataRange.m_fMin1;
    fMax = m_dataRange.m_fMax1;
    bool bGotMin = false, bGotMax = false;
    const auto end = [&](int &nMode, float fData, float &fFixed, float &fEnd, bool &bGot) {
        if (nMode == kAuto || nMode == kAutoOnce) {
            if (!bData)
                return;
            fEnd = fData;
            bGot = true;
            // The first ping with data freezes this end. The mode is passed by reference and
            // becomes kFixed, so later pings take the stored value through the fixed branch below.
            if (nMode == kAutoOnce) {
                fFixed = fData;
                nMode = kFixed;
            }
            return;
        }
        fEnd = fFixed;
        bGot = true;
    };
    end(m_nXMinMode, fDataMin, m_fixedRange.m_fMin1, fMin, bGotMin);
    end(m_nXMaxMode, fDataMax, m_fixedRange.m_fMax1, fMax, bGotMax);
    // True means that at least one end got a value, not that the range differs from the last one.
    bChanged = bGotMin || bGotMax;
}

void CRtdWaterColDisplay::computeDepthRange(CRtdWaterColData &oData1, CRtdWaterColData &oData2,
                                            float &fMin, float &fMax, bool &bChanged)
{
    const bool b1 = counts(oData1, 0), b2 = counts(oData2, 1);
    const bool bData = b1 || b2;
    float fDataMin = 0.0f, fDataMax = 0.0f;
    if (b1 && b2) {
        // With this option the axis covers the depths both heads share, otherwise all depths of
        // either. Heads at 2 to 40 and 5 to 60 give 5 to 40 with it and 2 to 60 without.
        if (m_bFlsEnabled) {
            fDataMin = std::max(oData1.m_fMinDepth, oData2.m_fMinDepth);
            fDataMax = std::min(oData1.m_fMaxDepth, oData2.m_fMaxDepth);
        } else {
            fDataMin = std::min(oData1.m_fMinDepth, oData2.m_fMinDepth);
            fDataMax = std::max(oData1.m_fMaxDepth, oData2.m_fMaxDepth);
        }
    } else if (bData) {
        const CRtdWaterColData &o = b1 ? oData1 : oData2;
        fDataMin = o.m_fMinDepth;
        fDataMax = o.m_fMaxDepth;
    }
    fMin = m_dataRange.m_fMin2;
    fMax = m_dataRange.m_fMax2;
    bool bGot = false;
    // The once-capture of depth ends follows the aspect adjustment (updateView).
    const auto end = [&](int nMode, float fData, float fFixed, float &fEnd) {
        if (nMode == kAuto || nMode == kAutoOnce) {
            if (bData) {
                fEnd = fData;
                bGot = true;
            }
            return;
        }
        fEnd = fFixed;
        bGot = true;
    };
    end(m_nYMinMode, fDataMin, m_fixedRange.m_fMin2, fMin);
    end(m_nYMaxMode, fDataMax, m_fixedRange.m_fMax2, fMax);
    bChanged = bGot;
}

// The fields ending in 1 hold the across range, those ending in 2 the depth range.
void CRtdWaterColDisplay::keepDataRange(float fXMin, float fXMax, float fYMin, float fYMax)
{
    m_dataRange.m_fMin1 = fXMin;
    m_dataRange.m_fMax1 = fXMax;
    m_dataRange.m_fMin2 = fYMin;
    m_dataRange.m_fMax2 = fYMax;
}

// In pixels. Margins wider than the window make this zero or negative, which adjustAspect tests
// for.
float CRtdWaterColDisplay::plotWidth() const
{
    return float(getPixelWidth() - getMargin(kLeft) - getMargin(kRight));
}

float CRtdWaterColDisplay::plotHeight() const
{
    return float(getPixelHeight() - getMargin(kBottom) - getMargin(kTop));
}

// Widens one axis so that a unit across takes as many pixels as a unit of depth. The other axis
// keeps its range, so nothing of the data range is cut off.
void CRtdWaterColDisplay::adjustAspect(float &fXMin, float &fXMax, float &fYMin, float &fYMax)
{
    const float W = plotWidth(), H = plotHeight();
    const float fXSpan = fXMax - fXMin, fYSpan = fYMax - fYMin;
    // A plot or a range without extent gives no ratio to keep.
    if (!(W > 0.0f) || !(H > 0.0f) || !(fXSpan > 0.0f) || !(fYSpan > 0.0f))
        return;
    // The plot is wider than the range, so the across span grows. A plot of 800 by 400 pixels with
    // 100 across and 100 in depth needs 100 / 400 * 800 = 200 across.
    if (W / H > fXSpan / fYSpan) {
        const float fSpan = fYSpan / H * W;
        const bool bMinAuto = m_nXMinMode == kAuto, bMaxAuto = m_nXMaxMode == kAuto;
        // Ends that are both fixed, as after a zoom, are kept even though the two scales then
        // differ.
        if (m_nXMinMode == kFixed && m_nXMaxMode == kFixed)
            return;
        // With one automatic end, that end alone moves. If the maximum is fixed at 50 and the span
        // must be 200, the minimum becomes -150; with both automatic the range grows evenly about
        // its centre.
        if (bMinAuto && !bMaxAuto) {
            fXMin = fXMax - fSpan;
        } else if (!bMinAuto && bMaxAuto) {
            fXMax = fXMin + fSpan;
        } else {
            const float fCentre = (fXMin + fXMax) / 2.0f;
            fXMin = fCentre - fSpan / 2.0f;
            fXMax = fCentre + fSpan / 2.0f;
        }
        return;
    }
    const float fSpan = fXSpan / W * H;
    // Automatic-once counts as automatic here, because updateView captures the depth ends only
    // after this adjustment.
    const int nMin = m_nYMinMode == kAutoOnce ? kAuto : m_nYMinMode;
    const int nMax = m_nYMaxMode == kAutoOnce ? kAuto : m_nYMaxMode;
    if (nMin == kFixed && nMax == kFixed)
        return;
    // Depth normally grows at the bottom, so the top of the picture stays put: 0 to 50 with a
    // needed span of 200 becomes 0 to 200. With the forward-looking option the deep end stays and
    // the range becomes -150 to 50.
    if (nMin == kAuto && nMax == kAuto) {
        if (m_bFlsEnabled)
            fYMin = fYMax - fSpan;
        else
            fYMax = fYMin + fSpan;
    } else if (nMin == kAuto) {
        fYMin = fYMax - fSpan;
    } else if (nMax == kAuto) {
        fYMax = fYMin + fSpan;
    } else {
        const float fCentre = (fYMin + fYMax) / 2.0f;
        fYMin = fCentre - fSpan / 2.0f;
        fYMax = fCentre + fSpan / 2.0f;
    }
}

void CRtdWaterColDisplay::aspectAdjustAxisRanges()
{
    if (!m_pDecoder)
        return;
    lock();
    guarded(RTD_SITE, [&] {
        // A new shape widens the ends of the ping on screen anew. They are not taken again
        // from the decoder's buffered image, which is not the one the dock draws and may be
        // stale, nor from the axes, which an earlier shape has widened already.
        float fXMin = m_dataRange.m_fMin1, fXMax = m_dataRange.m_fMax1;
        float fYMin = m_dataRange.m_fMin2, fYMax = m_dataRange.m_fMax2;
        if (m_bKeepAspect)
            adjustAspect(fXMin, fXMax, fYMin, fYMax);
        // The widened ends go to the axes alone and not into the held range. A range of -50 to 50
        // shown as -100 to 100 in a wide window can thus return to -50 to 50 in a narrower one.
        setAxisRange(kAcrossAxis, fXMin, fXMax, false);
        setAxisRange(kDepthAxis, fYMin, fYMax, false);
    });
    unlock();
}

void CRtdWaterColDisplay::placePausedLegend()
{
    if (!m_pPausedLegend)
        return;
    // The offset is the top margin, so this must be called again whenever that margin may have
    // changed.
    setLegendOffset(0.0f, float(getMargin(kTop)), true, 1);
}

// ---- zoom by drag

void CRtdWaterColDisplay::mousePressed(int x, int y)
{
    CGfxVwPixelOverlay *poPlot = getPlotViewport();
    if (!poPlot)
        return;
    // The ranges and modes are saved only before the first zoom. A zoom within a zoom leaves them
    // alone, so resetZoom goes back to the view before the first one.
    if (!m_bZoomed) {
        m_savedRange = m_fixedRange;
        const int anModes[4] = {m_nXMinMode, m_nXMaxMode, m_nYMinMode, m_nYMaxMode};
        std::copy(anModes, anModes + 4, m_savedModes);
    }
    m_nPressX = x;
    m_nPressY = y;
    CRtdZoomBox::begin(*poPlot, x, y, getPixelHeight());
}

void CRtdWaterColDisplay::mouseMove(int x, int y)
{
    if (CGfxVwPixelOverlay *poPlot = getPlotViewport())
        CRtdZoomBox::move(*poPlot, x, y, getPixelHeight());
}

// One axis of a release: n0 <= n1 in pixels from the plot's low edge nLow to its high edge
// nHigh. True when either end came from the rectangle; with neither inside, the held range
// stays as it is (truncating it would narrow it for nothing).
bool CRtdWaterColDisplay::zoomAxis(int nAxis, int n0, int n1, int nLow, int nHigh, float &fMin,
                                   float &fMax)
{
    // The plot's size on this axis is the divisor below, so a plot without extent is refused here.
    const float fSize = float(nHigh - nLow);
    if (!(fSize > 0.0f))
        return false;
    const bool bLowInside = n0 > nLow, bHighInside = n1 < nHigh;
    if (!bLowInside && !bHighInside)
        return false;
    float a = 0.0f, b = 0.0f;
    getAxisRange(nAxis, a, b);
    // A pixel maps linearly onto the axis as shown. For a plot from pixel 20 to 220 and an axis of
    // 0 to 100, a box from 70 to 170 gives 25 to 75. An end outside the plot takes the axis's own
    // end, cut towards zero: 12.7 becomes 12 and -12.7 becomes -12.
    fMin = bLowInside ? a + float(n0 - nLow) / fSize * (b - a) : std::trunc(a);
    fMax = bHighInside ? a + float(n1 - nLow) / fSize * (b - a) : std::trunc(b);
    return true;
}

void CRtdWaterColDisplay::mouseReleased(int x, int y, bool bClick)
{
    CRtdZoomBox::SBox oBox;
    if (!CRtdZoomBox::end(getPlotViewport(), m_nPressX, m_nPressY, x, y, bClick, oBox))
        return;
    const int x0 = oBox.x0, x1 = oBox.x1, y0 = oBox.y0, y1 = oBox.y1;
    const int W = getPixelWidth(), H = getPixelHeight();
    const int nTop = getMargin(kTop), nBottom = H - getMargin(kBottom);
    const int nLeft = getMargin(kLeft), nRight = W - getMargin(kRight);
    // A box that lies wholly in a margin selects nothing.
    if (y0 >= nBottom || y1 <= nTop || x0 >= nRight || x1 <= nLeft)
        return;
    float fMin = 0.0f, fMax = 0.0f;
    if (zoomAxis(kDepthAxis, y0, y1, nTop, nBottom, fMin, fMax)) {
        m_fixedRange.m_fMin2 = fMin;
        m_fixedRange.m_fMax2 = fMax;
        // Both ends are fixed so that the following pings do not move the zoomed view.
        m_nYMinMode = m_nYMaxMode = kFixed;
        m_bZoomed = true;
    }
    if (zoomAxis(kAcrossAxis, x0, x1, nLeft, nRight, fMin, fMax)) {
        m_fixedRange.m_fMin1 = fMin;
        m_fixedRange.m_fMax1 = fMax;
        m_nXMinMode = m_nXMaxMode = kFixed;
        m_bZoomed = true;
    }
    // updateView still applies the aspect ratio. An axis zoomed here keeps its ends because both
    // are fixed, but an axis the box did not touch may be widened.
    if (m_pDecoder)
        updateView(m_pDecoder);
}

void CRtdWaterColDisplay::resetZoom(bool bRedraw)
{
    CRtdZoomBox::reset(
        m_bZoomed, CRtdZoomBox::kRedrawAfterModes, [&] { m_fixedRange = m_savedRange; },
        [&] {
            // The indices follow the order in which mousePressed stored the modes: across minimum
            // and maximum, then depth minimum and maximum.
            m_nXMinMode = m_savedModes[0];
            m_nXMaxMode = m_savedModes[1];
            m_nYMinMode = m_savedModes[2];
            m_nYMaxMode = m_savedModes[3];
        },
        [&] {
            // The redraw reads both the ranges and the modes, so it belongs after both are
            // restored. Without it the axes keep the zoomed ends until the next updateView.
            if (bRedraw && m_pDecoder)
                updateView(m_pDecoder);
        });
}

bool CRtdWaterColDisplay::pixelToValue(int x, int y, float &fDepth)
{
    if (!getPlotViewport())
        return false;
    const int W = getPixelWidth(), H = getPixelHeight();
    const int nTop = getMargin(kTop), nBottom = getMargin(kBottom);
    const int nLeft = getMargin(kLeft), nRight = getMargin(kRight);
    // Only pixels inside the plot pass, and fDepth is left untouched for the others. Passing this
    // test also means that the plot has a height above zero, so the division below is sound.
    if (x + 1 < nLeft || x + 1 >= W - nRight || y + 1 < nTop || y + 1 >= H - nBottom)
        return false;
    float a = 0.0f, b = 0.0f;
    getAxisRange(kDepthAxis, a, b);
    // For a window 440 pixels high with margins of 20 at the top and bottom and an axis of 0 to
    // 100, y = 119 gives (120 - 20) / 400 * 100 = 25.
    fDepth = a + float(y + 1 - nTop) / float(H - nBottom - nTop) * (b - a);
    return true;
}
