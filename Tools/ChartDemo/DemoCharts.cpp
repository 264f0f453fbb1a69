/*
 * Draws two charts from made-up data that moves on with each refresh. Both constructors size their
 * sample buffers once, hand the buffers' addresses to the chart shapes, fill them and draw. From
 * then on refresh() advances a time or a phase, lets fill() overwrite the same buffers in place
 * and calls updateGraphics(); the points are not handed over again, so the buffers must keep their
 * size and address. The colour setters can be called between refreshes, as they leave the samples
 * alone.
 */
#include "DemoCharts.h"

#include "Graphics/GclAxis.h"
#include "Graphics/GclColorScale.h"
#include "Graphics/GclLegend.h"
#include "Graphics/GclLineStyle.h"
#include "Graphics/GfxShLine.h"
#include "Graphics/GfxVwPixelOverlay.h"

#include <cmath>
#include <string>

namespace {
// Packed as 0xRRGGBBAA: red, green and blue are 0xDF each, the low byte is 0.
const std::uint32_t kWhite = 0xDFDFDF00u;
} // namespace

CDemoPlot::CDemoPlot(int nSeries, int nPoints) : m_nPoints(nPoints), m_aFlags(std::size_t(nPoints))
{
    // Axis 0 carries time, 2 heave and 3 roll. Axis 3 gets no grid, as its lines would fall
    // between those of axis 2, which has another scale.
    for (int nAxis : {0, 2, 3}) {
        createAxis(nAxis, true);
        setAxisVisible(nAxis, true, false);
        setGridVisible(nAxis, nAxis != 3);
        setGridColor(nAxis, 0x40404000u);
    }
    CGclAxisStyle oClock;
    oClock.m_nLabelFormat = 4;
    oClock.m_nMajorIntervals = 5;
    setAxisStyle(0, oClock, false);
    CGclAxisStyle oOneDecimal;
    oOneDecimal.m_nLabelFormat = 1;
    setAxisStyle(2, oOneDecimal, false);
    setLabelText(4, "Heave", false);
    setLabelText(5, "Roll", false);
    setLabelVisible(4, true, false);
    setLabelVisible(5, true, false);
    setMargin(kLeft, 50, false);
    setMargin(kRight, 50, false);
    for (int i = 0; i < nSeries; ++i) {
        // Held by pointer, so a buffer stays where it is while the vector grows.
        m_vpoCoords.push_back(std::make_unique<CGclCoordsS2F>(unsigned(nPoints)));
        const std::string strName = "Heave " + std::to_string(i + 1);
        addSeries(0, i, strName.c_str(), kLine2f, nullptr, true);
        CGclLineStyle oStyle;
        // The step goes into the red byte: series 0 gets 0x30C0FF00, series 1 gets 0x3BC0FF00.
        oStyle.m_nColor = 0x30C0FF00u + std::uint32_t(i * 0x0B000000u);
        setSeriesStyle(0, i, oStyle);
    }
    addSeries(1, 100, "Roll", kFlagLine2f, nullptr, true);
    CGclLineStyle oFlagStyle;
    oFlagStyle.m_nColor = 0xFFB03000u;
    oFlagStyle.m_nFillMode = 0;
    setSeriesStyle(1, 100, oFlagStyle);
    // The cast holds only because series 100 was added just above as kFlagLine2f; change both
    // together.
    auto *poFlags = static_cast<CGfxShFlagLine2f *>(getShape(1, 100));
    poFlags->getShapeNode()->setPoints(m_aFlags.data(), nPoints);
    poFlags->getShapeNode()->m_clShowFlags.setValue(TRUE);
    poFlags->getShapeNode()->m_clSelectedColor.setValue(1.0f, 1.0f, 0.2f);
    for (int i = 0; i < 2; ++i) {
        setLegendVisible(true, i);
        getLegend(i)->setForegroundColor(kWhite);
    }
    // Runs before the series get their data, so they start with real samples.
    fill();
    for (int i = 0; i < nSeries; ++i)
        setSeriesData(0, i, m_vpoCoords[std::size_t(i)]->data(), nPoints);
    updateGraphics();
}

// Writes m_nPoints samples one second apart, starting at m_fTime. Each further heave series is
// shifted by one radian, and heave stays within -1.9 to 1.9 (1.5 + 0.4).
void CDemoPlot::fill()
{
    for (std::size_t s = 0; s < m_vpoCoords.size(); ++s) {
        CGclCoordsS2F &rCoords = *m_vpoCoords[s];
        for (int i = 0; i < m_nPoints; ++i) {
            const double t = m_fTime + i;
            rCoords[unsigned(i)] = SGfxSbPoint2f{
                float(t), float(1.5 * std::sin(t / 40.0 + double(s)) + 0.4 * std::sin(t / 7.0))};
        }
    }
    // The selection depends on the time, not on the index, so the marks travel with the curve: at
    // m_fTime 36001 the first selected point is i = 9, time 36010.
    for (int i = 0; i < m_nPoints; ++i) {
        const double t = m_fTime + i;
        m_aFlags[std::size_t(i)].x = float(t);
        m_aFlags[std::size_t(i)].y = float(4.0 * std::sin(t / 25.0));
        // Every tenth point is selected (top bit of its flag).
        m_aFlags[std::size_t(i)].flag = (int(t) % 10 == 0) ? std::int8_t(-128) : std::int8_t(0);
    }
}

// Ignores its argument and redraws on every call.
bool CDemoPlot::refresh(bool)
{
    m_fTime += 1.0;
    fill();
    // The last sample lies m_nPoints - 1 seconds after the first: with 600 points the first
    // refresh spans 36001 to 36600.
    const float fStart = float(m_fTime), fEnd = float(m_fTime + m_nPoints - 1);
    float fMin = 0, fMax = 0;
    // Series 0 alone sets the heave range; without a series it stays 0 to 0.
    if (!m_vpoCoords.empty())
        m_vpoCoords[0]->getYRange(fMin, fMax);
    autoRange(0, fStart, fEnd, false);
    autoRange(1, fStart, fEnd, false);
    autoRange(2, fMin, fMax, false);
    // Roll is 4.0 times a sine, so its range is fixed.
    autoRange(3, -4.0f, 4.0f, false);
    // The clock axis follows the data exactly.
    setAxisRange(0, fStart, fEnd, false);
    updateGraphics();
    ++m_nRefreshes;
    return true;
}

// Index 0 means the first heave series, any other index the roll line. The style is copied first,
// so that only its colour changes.
void CDemoPlot::setSeriesColor(int nIndex, std::uint32_t nPacked)
{
    if (CGclLineStyle *poStyle = getSeriesStyle(nIndex == 0 ? 0 : 1, nIndex == 0 ? 0 : 100)) {
        CGclLineStyle oStyle = *poStyle;
        oStyle.m_nColor = nPacked;
        setSeriesStyle(nIndex == 0 ? 0 : 1, nIndex == 0 ? 0 : 100, oStyle);
    }
}

CDemoGraph::CDemoGraph() : CGclGraph(true), m_aBeams(kBeams)
{
    // The map, axis 2 and the colour scale all use 0 to 100; change them together, or the colours
    // no longer match the scale.
    m_oMap.setRange(0.0f, 100.0f);
    for (int nAxis : {0, 2}) {
        createAxis(nAxis, true);
        setAxisVisible(nAxis, true, false);
    }
    setAxisRange(0, 0, kBeams - 1, false);
    setAxisRange(2, 0, 100, false);
    setAxisReversed(2, false, false);
    setLabelText(4, "Intensity", false);
    setLabelVisible(4, true, false);
    setMargin(kLeft, 50, false);
    setMargin(kBottom, 70, false);
    auto *poLine = new CGfxShLine3f;
    CGfxSoLine3f *poNode = poLine->getShapeNode();
    poNode->m_poColorMap = &m_oMap;
    poNode->m_nColorByValue = 1;
    // The value rides in z; drawn flat.
    poNode->m_fDepthScale = 0.0f;
    poNode->setPoints(m_aBeams.data(), kBeams);
    poLine->setFillMode(0);
    poLine->setPointSize(3);
    poLine->setId(1);
    addShape(0, poLine);
    m_poScale = new CGclColorScale(0, getAnnotationViewport());
    // This reference keeps m_poScale valid until the destructor gives it back.
    m_poScale->ref();
    m_poScale->m_fScaleFactor = 1.0f;
    m_poScale->m_nDecimals = 0;
    m_poScale->setColorMap(&m_oMap, false);
    m_poScale->setValueRange(0, 100, false);
    m_poScale->setTitle("dB", false);
    m_poScale->setThickness(10, false);
    getAxisGroup(0)->addChild(m_poScale);
    fill();
    updateGraphics();
}

CDemoGraph::~CDemoGraph() { m_poScale->unref(); }

void CDemoGraph::setWindowRegion(int x, int y, int w, int h)
{
    CGclGraph::setWindowRegion(x, y, w, h);
    // Under the plot area, below the axis labels.
    const int nLeft = getMargin(kLeft);
    // The scale spans the plot area: a width of 600 with margins of 50 and 20 gives a length of
    // 530.
    m_poScale->setLength(float(getPixelWidth() - nLeft - getMargin(kRight)), false);
    m_poScale->setPosition(float(nLeft), 22.0f, 0.0f);
    m_poScale->updateNow();
}

void CDemoGraph::fill()
{
    for (int i = 0; i < kBeams; ++i) {
        // Runs from -0.5 at beam 0 to 0 at beam 128. With phase 0 that gives about 18 at beam 0
        // and 95.8 at beam 128; v always stays within 2 to 98, inside the map's range.
        const double a = (i - kBeams / 2) / double(kBeams);
        const float v = float(50.0 + 40.0 * std::cos(a * 5.0) * std::cos(m_fPhase)
                              + 8.0 * std::sin(i + m_fPhase));
        m_aBeams[std::size_t(i)] = SGfxSbPoint3f{float(i), v, v};
    }
}

bool CDemoGraph::refresh(bool)
{
    // The pattern repeats after about 42 refreshes (2 pi / 0.15).
    m_fPhase += 0.15;
    fill();
    updateGraphics();
    ++m_nRefreshes;
    return true;
}

void CDemoGraph::setLineColor(std::uint32_t nPacked)
{
    // The line is coloured by value; the colour given tints the label and scale frame.
    setLabelColor(4, nPacked);
    m_poScale->setForegroundColor(nPacked);
}
