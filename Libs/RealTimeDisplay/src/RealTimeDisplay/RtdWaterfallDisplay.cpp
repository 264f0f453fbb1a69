/*
 * Draws the waterfall data as a grid surface in a 3-D viewer, with a colour bar in the annotation
 * layer. A forced update shows the record-path data; an ordinary one first has the decoder move
 * buffered pings into the buffer-path data. Either way updateData points the grid at the arrays
 * and updateView then fits scales, colours and position to what the grid holds. The grid keeps raw
 * pointers into the data, so render holds the record mutex and calls followData before it draws.
 */
#include "RealTimeDisplay/RtdWaterfallDisplay.h"

#include "Graphics/GclColorScale.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxVwFullViewer.h"
#include "Graphics/GfxVwPixelOverlay.h"
#include "RealTimeDisplay/RtdGuardedRender.h"
#include "RealTimeDisplay/RtdInactiveOverlay.h"
#include "RealTimeDisplay/RtdWaterfallData.h"
#include "RealTimeDisplay/RtdWaterfallDecoder.h"
#include "RealTimeDisplay/RtdWaterfallGridSh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

// Held wherever the display reads the data sets: the worker of the next ping may be
// rewriting the record-path set on its own thread.
struct SRecordLock {
    std::lock_guard<std::recursive_mutex> oLock{CRtdWaterfallDecoder::recordDataMutex()};
};

constexpr std::uint32_t kSurfaceGrey = 0xE7E7E700u;
constexpr float kFactors[4] = {1.0f, 2.0f, 5.0f, 10.0f};
constexpr float kHeightRatio = 1.4f;
// This ratio and the half width match those CRtdWaterfallData lays its grid out with. Changed on
// one side alone, the fitted measurements would no longer span the same width as the layout.
constexpr float kAcrossRatio = 1.25f;
constexpr float kHalfWidth = 10000.0f;

struct SViewPoint {
    float afRotations[2][2]; // (axis, degrees) pairs; axis -1 for none
    bool bPan;
    int nPanX, nPanY;
};
constexpr SViewPoint kViewPoints[4] = {
    {{{2, 30.0f}, {0, -70.0f}}, true, 65, 125},
    {{{0, -75.0f}, {-1, 0.0f}}, true, 100, 120},
    {{{2, -30.0f}, {0, -70.0f}}, true, 135, 125},
    {{{0, -87.5f}, {-1, 0.0f}}, false, 0, 0},
};

// The colour bar in the annotation layer: its distance from the sides and, below it, the
// room of its labels, and its thickness, in pixels.
constexpr int kBarMargin = 10;
constexpr int kBarBottom = 15;
constexpr int kBarThickness = 6;

// Both maps start from the same settings, so that the surface and its bar can show the same
// colours.
void initMap(CGfxSbHSVColorMap &oMap)
{
    oMap.setHueRange(0.0f, 240.0f);
    oMap.setDirection(1);
    oMap.setBelowRangeMode(0);
    oMap.setAboveRangeMode(0);
}

} // namespace

CRtdWaterfallDisplay::CRtdWaterfallDisplay(gcn::ILogger *poLogger) : CRtdDisplay(poLogger)
{
    initMap(m_oSurfaceMap);
    // The surface is coloured by height and the bar by depth, which run in opposite directions.
    // Reversing one of the two maps keeps a given depth the same colour in both.
    m_oSurfaceMap.reverse();
    initMap(m_oBarMap);
    // The decoder marks the records it has pushed with this bit, so another consumer of the same
    // records needs a bit of its own.
    m_nConsumerBit = 0x200;
    CGfxVwFullViewer *poViewer = viewer();
    if (poViewer)
        poViewer->setAmbientIntensity(0.25f);
    if (CGfxVwPixelOverlay *poAnnotation = getAnnotationViewport()) {
        m_poColorScale = new CGclColorScale(0, poAnnotation);
        // This reference keeps the node alive for the member pointer, and the destructor gives it
        // back. The cube and the grid are held the same way.
        m_poColorScale->ref();
        poAnnotation->addNode(m_poColorScale);
        m_poColorScale->setVisible(m_bColorScaleVisible);
        m_poColorScale->setForegroundColor(0xFFFFFF00u);
        m_poColorScale->setFixedColor(kSurfaceGrey, false);
        m_poColorScale->setThickness(float(kBarThickness), false);
        m_poColorScale->setLength(100.0f, false);
        m_poColorScale->setPosition(float(kBarMargin), float(kBarBottom), 0.0f);
        m_poColorScale->setFrameVisible(true);
        m_poColorScale->setColorMap(&m_oBarMap, false);
        m_poColorScale->setValueRange(0.0f, 12000.0f, false);
        m_poColorScale->updateNow();
    }
    m_oSurfaceMap.setValueScale(m_fBrightness);
    m_oBarMap.setValueScale(m_fBrightness);
    // The base version is called by name, so the override's rescaling of colours already stored
    // does not run here.
    CRtdDisplay::setScheme(1, m_fBrightness);
    if (m_poOverlay && getAnnotationViewport()) {
        m_poOverlay->setViewport(getAnnotationViewport());
        getAnnotationViewport()->addNode(m_poOverlay);
        getAnnotationViewport()->setTransparencyType(5);
    }
    setInactive();

    // Without a viewer neither cube nor grid exists, which is why later methods test m_poGrid
    // before using it.
    if (poViewer) {
        m_poCube = new CGfxShCube;
        m_poCube->ref();
        m_poCube->setFillMode(1);
        m_poCube->setScale(kHalfWidth, kHalfWidth, kHalfWidth);
        m_poCube->setColorPacked(kSurfaceGrey);
        poViewer->addNode(m_poCube);
        // Fitted while it still counts, then hidden: the camera frames the cube's space.
        poViewer->viewAll(m_poCube, 1.0f, false);
        m_poCube->setVisible(false);

        m_poGrid = new CRtdWaterfallGridSh;
        m_poGrid->ref();
        poViewer->addNode(m_poGrid);
        m_poGrid->setLineWidth(1);
        m_poGrid->setPointSize(2);
        m_poGrid->setLightModel(1);
        m_poGrid->setFillMode(0);
        m_poGrid->setVisible(true);
        m_poGrid->setColorPacked(kSurfaceGrey);
        m_poGrid->getShapeNode()->setColorMap(&m_oSurfaceMap);
        m_poGrid->setCoordinateSet(1);
        m_poGrid->setHeightScale(1.0f, false);
        m_poGrid->setValueKind(0);
        m_poGrid->setColoringMode(1);

        poViewer->setLightPosition(1);
        poViewer->setRotationSpeed(2);
    }
    setWaterStyle(m_nWaterStyle);
    // The default code is saved, then sent through the setter, because only the setter applies its
    // rotation and pan to the viewer.
    const int nViewPoint = m_nViewPoint;
    m_nViewPoint = -1;
    setViewPoint(nViewPoint);
    m_nScaleFactorCode = 0;
    m_fFactor = 1.0f;
    if (m_poGrid) {
        // Sets the height scale for factor 1 before rangeStep, which reads that scale back from
        // the grid.
        m_poGrid->setHeightScale(m_fBaseScale * kHeightRatio, true);
        rangeStep();
    }
}

// Gives back the constructor's references; a null pointer means that the node was never built. The
// decoder and the data sets are not owned here and are left alone.
CRtdWaterfallDisplay::~CRtdWaterfallDisplay()
{
    if (m_poGrid)
        m_poGrid->unref();
    if (m_poCube)
        m_poCube->unref();
    if (m_poColorScale)
        m_poColorScale->unref();
}

// ---- update protocol

bool CRtdWaterfallDisplay::update(bool bForce)
{
    if (bForce) {
        // One lock spans both steps, so the worker cannot lay the data out again between pointing
        // the grid at them and measuring them.
        const SRecordLock oRecord;
        guarded(RTD_SITE, [&] {
            CRtdWaterfallData *poData = CRtdWaterfallDecoder::getData(true);
            updateData(poData);
            updateView(poData);
        });
        return true;
    }
    // Nothing is decoded during a drag, so the decoder's last count stays put and pings that
    // arrive meanwhile still count as new afterwards.
    if (m_bDragging || !m_poDecoder)
        return false;
    bool bResult = false;
    guarded(RTD_SITE, [&] { bResult = updateData(m_poDecoder); });
    if (bResult && m_poDecoder)
        guarded(RTD_SITE, [&] { updateView(m_poDecoder); });
    return bResult;
}

bool CRtdWaterfallDisplay::updateData(CRtdWaterfallDecoder *poDecoder)
{
    // A pause stops the decoding as well as the drawing, so waiting records are not marked as
    // taken by this display.
    if (m_bPaused || !poDecoder)
        return false;
    bool bResult = false;
    // The steps up to unlock each run in guarded, so that a failure in one does not leave the
    // display locked.
    lock();
    bool bDirty = false;
    if (guarded(RTD_SITE, [&] { bDirty = poDecoder->isDirty(m_nConsumerBit, 0xFFFFFFFFu); })
        && bDirty) {
        // No record: the buffered pings, into the buffer-path data.
        guarded(RTD_SITE,
                [&] { bResult = poDecoder->decode(m_nConsumerBit, 0xFFFFFFFFu, nullptr); });
        guarded(RTD_SITE, [&] { poDecoder->dump(); });
        // The overload called here takes lock() again while it is still held, so that lock has to
        // be re-entrant.
        if (bResult)
            guarded(RTD_SITE, [&] { updateData(CRtdWaterfallDecoder::getData(false)); });
    }
    unlock();
    return bResult;
}

void CRtdWaterfallDisplay::updateData(CRtdWaterfallData *poData)
{
    if (m_bPaused || !poData)
        return;
    lock();
    guarded(RTD_SITE, [&] {
        if (m_poGrid) {
            // Remembers which set the grid points into, so followData can tell later whether its
            // arrays have moved.
            m_poShown = poData;
            m_poGrid->setData(poData->m_aoCells.data(), int(poData->m_nBeams), int(poData->m_nRows),
                              poData->m_anIndex.data(), false);
        }
        if (m_poColorScale && m_bColorScaleVisible)
            m_poColorScale->updateNow();
    });
    unlock();
}

// The decoder only serves as a null check: its buffer-path data are static and shared by all
// decoders of this class.
void CRtdWaterfallDisplay::updateView(CRtdWaterfallDecoder *poDecoder)
{
    if (!poDecoder)
        return;
    guarded(RTD_SITE, [&] { updateView(CRtdWaterfallDecoder::getData(false)); });
}

// Fits the view to what the grid already holds, which is why the data argument is unused and
// updateData must have run first. The height and across scales come first, because the value range
// read after them depends on the height scale.
void CRtdWaterfallDisplay::updateView(CRtdWaterfallData *)
{
    lock();
    guarded(RTD_SITE, [&] {
        if (m_poGrid) {
            int nLo = 0;
            int nHi = 0;
            m_poGrid->getAcrossRange(1, nLo, nHi);
            // Takes the farther side from the centre. A range of -4000 to 5000 gives 5000 and a
            // base scale of 2, so the across scale is 2.5 and the outermost point lands at 12500,
            // the edge of the layout. Going through double avoids the overflow of negating the
            // smallest int.
            const float m = float(std::max(std::abs(double(nLo)), std::abs(double(nHi))));
            // Without a valid point there is no width to fit: the last scales stay.
            if (m > 0.0f)
                m_fBaseScale = kHalfWidth / m;
            const float h = m_fBaseScale * m_fFactor * kHeightRatio;
            m_poGrid->setHeightScale(h, false);
            m_poGrid->setAcrossScale(m_fBaseScale * kAcrossRatio, true);
            float fMin = 0.0f;
            float fMax = 0.0f;
            m_poGrid->getValueRange(0, fMin, fMax);
            // A flat or empty surface has no range to spread colours over, so the previous ranges
            // and position stay.
            if (fMax - fMin > 0.0f) {
                m_oSurfaceMap.setRange(fMin, fMax);
                // Dividing by the height scale and changing the sign turns drawn heights back into
                // depths. With h = 2.8, heights from -5600 to -2800 give a bar from 1000 to 2000;
                // the two ends swap places to keep the lower value first.
                m_oBarMap.setRange(-fMax / h, -fMin / h);
                if (m_poColorScale)
                    m_poColorScale->setValueRange(-fMax / h, -fMin / h, false);
                // Moves the middle of the height range to zero: -5600 to -2800 is raised by 4200
                // and then runs from -1400 to 1400.
                m_poGrid->setPosition(0.0f, 0.0f, -(fMin + fMax) / 2.0f);
            }
        }
        if (m_poColorScale && m_bColorScaleVisible)
            m_poColorScale->updateNow();
    });
    unlock();
}

// Must run under the record mutex, or the worker could replace the arrays between this check and
// their use.
void CRtdWaterfallDisplay::followData()
{
    if (!m_poGrid || !m_poShown)
        return;
    const CRtdWaterfallGridSo *poNode = m_poGrid->getShapeNode();
    // The shape is compared as well as the addresses, since a new layout with the same cell count
    // keeps the arrays but changes rows and columns. Changed values need no test because the grid
    // reads them in place.
    if (poNode->getPoints() != m_poShown->m_aoCells.data()
        || poNode->getIndex() != m_poShown->m_anIndex.data()
        || poNode->getColumns() != int(m_poShown->m_nBeams)
        || poNode->getRows() != int(m_poShown->m_nRows))
        m_poGrid->setData(m_poShown->m_aoCells.data(), int(m_poShown->m_nBeams),
                          int(m_poShown->m_nRows), m_poShown->m_anIndex.data(), true);
}

void CRtdWaterfallDisplay::render()
{
    rtdGuardedRender("CRtdWaterfallDisplay", [this] {
        // Held until drawing ends, since the grid reads the vectors directly while it renders.
        const SRecordLock oRecord;
        followData();
        CGclView3D::render();
    });
}

void CRtdWaterfallDisplay::setWindowRegion(int x, int y, int w, int h)
{
    // Negative values are refused before the casts, which would turn -1 into 4294967295.
    if (x < 0 || y < 0 || w < 2 || h < 2)
        return;
    setWindowRegion(unsigned(x), unsigned(y), unsigned(w), unsigned(h));
}

void CRtdWaterfallDisplay::setWindowRegion(unsigned x, unsigned y, unsigned nWidth,
                                           unsigned nHeight)
{
    // The lower limit also keeps the aspect division below away from zero.
    if (nWidth < 2 || nHeight < 2)
        return;
    // Each base class keeps its own window region, so both must be told.
    CRtdDisplay::setWindowRegion(x, y, nWidth, nHeight);
    CGclView3D::setWindowRegion(int(x), int(y), int(nWidth), int(nHeight));
    m_fAspect = float(nWidth) / float(nHeight);
    if (viewer()) {
        // Zoom steps add to the current zoom, so it is reset first; otherwise each resize would
        // pile another aspect correction on the last. The operator's own zoom is lost with it.
        viewer()->resetZoom();
        applyAspect();
    }
    if (m_poColorScale) {
        // Leaves the margin free at both ends: a width of 800 gives a bar of 780.
        m_poColorScale->setLength(float(nWidth) - 2.0f * kBarMargin, false);
        m_poColorScale->updateNow();
    }
}

void CRtdWaterfallDisplay::getMinimumViewSize(int nMinPlot, int &nWidth, int &nHeight) const
{
    // The surface keeps a plot's room above the colour bar and its labels, which the
    // operator may show at any time, and the bar keeps that room between its side margins.
    nWidth = nMinPlot + 2 * kBarMargin;
    // For a plot of 200 pixels this asks for 220 across and 221 down.
    nHeight = nMinPlot + kBarBottom + kBarThickness;
}

void CRtdWaterfallDisplay::applyAspect()
{
    // An aspect of 1.5 zooms in by 50 percent, one of 0.75 zooms out by 25. Callers make sure that
    // there is a viewer.
    if (m_fAspect > 1.0f)
        viewer()->zoomIn((m_fAspect - 1.0f) * 100.0f);
    else
        viewer()->zoomOut((1.0f - m_fAspect) * 100.0f);
}

// ---- colours

void CRtdWaterfallDisplay::setScheme(int nType, float fBrightness)
{
    // Written as a negated test so that NaN is caught too; a refused value leaves maps and colours
    // untouched.
    if (!(fBrightness > 0.0f) || !std::isfinite(fBrightness)) {
        CRtdDisplay::setScheme(nType, fBrightness); // refuses and warns
        return;
    }
    m_oSurfaceMap.setValueScale(fBrightness);
    m_oBarMap.setValueScale(fBrightness);
    // Stored colours already carry the old brightness, so they need the ratio, while the maps take
    // the new value itself. The ratio must be formed before the base call at the end, which is
    // handed the new brightness.
    const float fRatio = fBrightness / m_fBrightness;
    if (m_poColorScale) {
        m_poColorScale->setFixedColor(scaleColor(m_poColorScale->getFixedColor(), fRatio), false);
        m_poColorScale->updateNow();
    }
    if (m_poGrid) {
        std::uint32_t nColor = 0;
        m_poGrid->getColorPacked(nColor);
        m_poGrid->setColorPacked(scaleColor(nColor, fRatio));
    }
    CRtdDisplay::setScheme(nType, fBrightness);
}

void CRtdWaterfallDisplay::setForeground(std::uint32_t nColor)
{
    CRtdDisplay::setForeground(nColor);
    if (m_poColorScale)
        m_poColorScale->setForegroundColor(nColor);
}

void CRtdWaterfallDisplay::setBackground(std::uint32_t nColor)
{
    CRtdDisplay::setBackground(nColor);
    if (CGfxVwFullViewer *poViewer = viewer()) {
        CGfxSbColor oColor;
        oColor.setPackedValue(nColor);
        poViewer->setBackground(oColor);
        poViewer->applyBackground();
    }
}

// ---- view operations

void CRtdWaterfallDisplay::startPan(int x, int y)
{
    const SRecordLock oRecord;
    // A press outside the viewport starts no drag. Widget y counts from the top and the viewer's
    // from the bottom, so in a 600 pixel high view y = 0 becomes 599.
    if (viewer() && viewer()->containsPixel(x, flipY(y))) {
        viewer()->beginPan(x, flipY(y));
        m_bDragging = true;
    }
}

void CRtdWaterfallDisplay::pan(int x, int y)
{
    const SRecordLock oRecord;
    if (viewer())
        viewer()->panTo(x, flipY(y));
}

void CRtdWaterfallDisplay::endPan(int, int)
{
    const SRecordLock oRecord;
    if (!viewer())
        return;
    viewer()->endPan();
    // Lets ordinary updates run again, wherever the button was released.
    m_bDragging = false;
}

void CRtdWaterfallDisplay::startRotate(int x, int y)
{
    const SRecordLock oRecord;
    if (viewer() && viewer()->containsPixel(x, flipY(y))) {
        viewer()->beginTrackball(x, flipY(y));
        // Panning and rotating share this flag, so ending either one clears it.
        m_bDragging = true;
    }
}

void CRtdWaterfallDisplay::rotate(int x, int y)
{
    const SRecordLock oRecord;
    if (viewer())
        viewer()->trackballTo(x, flipY(y), 0);
}

void CRtdWaterfallDisplay::endRotate(int, int)
{
    const SRecordLock oRecord;
    if (!viewer())
        return;
    viewer()->endTrackball();
    m_bDragging = false;
}

void CRtdWaterfallDisplay::zoomIn(float fPercent)
{
    if (viewer())
        viewer()->zoomIn(fPercent);
}

void CRtdWaterfallDisplay::zoomOut(float fPercent)
{
    if (viewer())
        viewer()->zoomOut(fPercent);
}

void CRtdWaterfallDisplay::resetZoom()
{
    if (!viewer())
        return;
    viewer()->resetZoom();
    // The aspect correction is part of the home view, so it has to be put back after the reset.
    applyAspect();
}

// ---- settings

void CRtdWaterfallDisplay::setGrayScale(int nMode)
{
    // The mode is stored before the checks, so getColorMode returns the last request even when it
    // was not applied. Several setters below do the same with their codes.
    m_nColorMode = nMode;
    if (!m_poGrid || (nMode != 0 && nMode != 1))
        return;
    m_poGrid->setColoringMode(nMode);
    // The two switches run in opposite directions: mode 0 turns the bar's single colour on, mode 1
    // turns it off.
    if (m_poColorScale)
        m_poColorScale->setSingleColorMode(nMode == 0 ? 1 : 0, true);
}

void CRtdWaterfallDisplay::setLighting(bool bLit)
{
    m_bLighting = bLit;
    if (m_poGrid)
        m_poGrid->setLightModel(bLit ? 1 : 0);
}

void CRtdWaterfallDisplay::setLightPosition(int nCode)
{
    m_nLightPosition = nCode;
    if (!viewer() || nCode < 0 || nCode > 3)
        return;
    // Codes 0..2 are the viewer's front-upper presets (left, centre, right).
    if (nCode < 3)
        viewer()->setLightPosition(nCode + 1);
    else
        viewer()->setLightDirection(0, 0.0f, -1.0f, 0.25f);
}

bool CRtdWaterfallDisplay::getAcrossUnits(int &nUnits) const
{
    if (!m_poDecoder || (m_poDecoder->m_nAcrossUnits != 0 && m_poDecoder->m_nAcrossUnits != 1))
        return true;
    // Written only on success; on failure the caller's value stays as it was.
    nUnits = m_poDecoder->m_nAcrossUnits;
    return false;
}

bool CRtdWaterfallDisplay::setAcrossUnits(int nUnits)
{
    if (!m_poDecoder || !m_poGrid || (nUnits != 0 && nUnits != 1))
        return true;
    const SRecordLock oRecord;
    m_poDecoder->setAcrossUnits(nUnits);
    return false;
}

void CRtdWaterfallDisplay::setScaleFactor(int nCode)
{
    m_nScaleFactorCode = nCode;
    if (!m_poGrid || nCode < 0 || nCode > 3)
        return;
    const SRecordLock oRecord;
    // Comes first because rangeStep below measures the data through the grid's pointers, which
    // must be current by then.
    followData();
    m_fFactor = kFactors[nCode];
    // Computed from the base scale, not from the current height scale, so factors replace one
    // another: going from x5 to x10 gives 10, not 50.
    m_poGrid->setHeightScale(m_fBaseScale * m_fFactor * kHeightRatio, true);
    rangeStep();
}

// Matches colours and position to a height scale that has just changed, without fitting the scales
// to the data again as updateView does.
void CRtdWaterfallDisplay::rangeStep()
{
    if (!m_poGrid)
        return;
    float fMin = 0.0f;
    float fMax = 0.0f;
    m_poGrid->getValueRange(0, fMin, fMax);
    // The negated comparison also stops on NaN.
    if (!(fMax - fMin > 0.0f))
        return;
    // Taken from the grid itself, so the division undoes exactly the scale that the measured
    // heights carry.
    const float h = m_poGrid->getShapeNode()->getHeightScale();
    m_oSurfaceMap.setRange(fMin, fMax);
    m_oBarMap.setRange(-fMax / h, -fMin / h);
    m_poGrid->setPosition(0.0f, 0.0f, -(fMin + fMax) / 2.0f);
}

void CRtdWaterfallDisplay::setWaterStyle(int nStyle)
{
    m_nWaterStyle = nStyle;
    if (!m_poGrid || nStyle < 0 || nStyle > 2)
        return;
    // Style codes run the other way from the kit's fill modes (0 filled, 1 lines, 2 points).
    m_poGrid->setFillMode(2 - nStyle);
}

void CRtdWaterfallDisplay::setViewPoint(int nCode)
{
    m_nViewPoint = nCode;
    CGfxVwFullViewer *poViewer = viewer();
    if (!poViewer || nCode < 0 || nCode > 3)
        return;
    const SViewPoint &v = kViewPoints[nCode];
    // Rotations build on one another, so a preset starts from the unrotated model and looks the
    // same whatever the operator did before. Its rotations are applied in table order.
    poViewer->resetModelRotation();
    for (const auto &afRotation : v.afRotations)
        if (afRotation[0] >= 0.0f)
            poViewer->rotateAboutAxis(int(afRotation[0]), afRotation[1]);
    poViewer->panHome();
    if (v.bPan) {
        // The offset is played as a short drag from pixel (100, 100): view point 0 ends at (65,
        // 125), a shift of -35 in x and 25 in y. It starts after panHome, so earlier pans do not
        // add to it.
        poViewer->beginPan(100, 100);
        poViewer->panTo(v.nPanX, v.nPanY);
        poViewer->endPan();
    }
}

void CRtdWaterfallDisplay::setColorScaleVisible(bool bVisible)
{
    if (!m_poColorScale)
        return;
    m_bColorScaleVisible = bVisible;
    // A hidden bar is skipped by updateData and updateView, so it is brought up to date before it
    // is shown.
    if (bVisible)
        m_poColorScale->updateNow();
    m_poColorScale->setVisible(bVisible);
}
