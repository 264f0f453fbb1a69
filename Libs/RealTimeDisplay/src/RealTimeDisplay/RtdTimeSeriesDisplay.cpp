/*
 * Draws two y axes over one time axis, each showing one data type at a time out of a fixed table.
 * A type groups curves, and each curve is fed by one kind of the decoder. An update asks the
 * decoder whether the types shown have new data, has it decode just those kinds, hands the series
 * to the plot, and then sets the time range, the y ranges, the margins and the legends in that
 * order, since each builds on the one before. Layer 0 belongs to the first y axis and layer 1 to
 * the second, and both hold every type, hidden until chosen.
 */
#include "RealTimeDisplay/RtdTimeSeriesDisplay.h"

#include "Graphics/GclAxisStyle.h"
#include "Graphics/GclLegend.h"
#include "Graphics/GclLineStyle.h"
#include "Graphics/GfxVwPixelOverlay.h"
#include "RealTimeDisplay/RtdCoordsS2F.h"
#include "RealTimeDisplay/RtdGuardedRender.h"
#include "RealTimeDisplay/RtdInactiveOverlay.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdLineStyle.h"
#include "RealTimeDisplay/RtdTimeSeriesDecoder.h"
#include "RealTimeDisplay/RtdTimeSeriesLegendEntry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using D = CRtdTimeSeriesDisplay;

// Each row gives the number of curves, the curves, the decoder kind behind each curve (paired by
// position), the kinds asked for new data, the title label, the title and the initial range; -1
// stands for none. One kind is asked on behalf of the whole type, except in type 3, whose two
// curves come from the depth buffer and the single-beam buffer and can change separately.
const D::SDataType kTypes[D::kNumTypes] = {
    {4, {0, 1, 2, 3}, {9, 10, 11, 12}, {9, -1}, 0, "Depth", 0.0f, 5.0f},
    {1, {4}, {13}, {13, -1}, 0, "Depth", 0.0f, 5.0f},
    {1, {5}, {14}, {14, -1}, 0, "Depth", 0.0f, 5.0f},
    {2, {7, 6}, {16, 15}, {16, 15}, 0, "Depth", 0.0f, 5.0f},
    {1, {8}, {17}, {17, -1}, 0, "Active Sensor", -0.5f, 0.5f},
    {1, {9}, {18}, {18, -1}, 0, "Inctive Sensor", -0.5f, 0.5f},
    {4, {10, 11, 12, 13}, {0, 1, 2, 3}, {0, -1}, 1, "Across", 0.0f, 2.5f},
    {4, {14, 15, 16, 17}, {4, 5, 6, 7}, {4, -1}, 1, "Backscatter", -80.0f, 0.0f},
    {1, {18}, {8}, {8, -1}, 1, "Backscatter", -80.0f, 0.0f},
    {1, {19}, {19}, {19, -1}, -1, nullptr, -2.0f, 2.0f},
    {2, {20, 22}, {20, 22}, {20, -1}, 1, "Active Sensor", -1.0f, 1.0f},
    {2, {21, 23}, {21, 23}, {21, -1}, 1, "Inactive Sensor", -1.0f, 1.0f},
    {1, {24}, {24}, {24, -1}, 1, "Sv. at Tr.", 1400.0f, 1700.0f},
};

struct SCurve {
    const char *szName; // null: a beam curve named from its beam number
    std::uint32_t nColor;
    int nPattern;
};
// Indexed by curve, which is not the decoder's kind: curve 4, for instance, is fed by kind 13.
const SCurve kCurves[D::kNumCurves] = {
    {nullptr, 0x00FFFF00u, 0xFFFF},
    {nullptr, 0x00CFFF00u, 0xAAAA},
    {nullptr, 0x009FFF00u, 0xFFFF},
    {nullptr, 0x006FFF00u, 0xFFFF},
    {"Depth Below Keel", 0x1E90FF00u, 0xFFFF},
    {"Depth Center Beam", 0x1E90FF00u, 0xFFFF},
    {"Depth SX", 0x00FFFF00u, 0xFFFF},
    {"Depth MX", 0x009FFF00u, 0xFFFF},
    {"Heave (active)", 0xFFFF0000u, 0xFFFF},
    {"Heave (inactive)", 0xBFBF0000u, 0xFFFF},
    {nullptr, 0xFF000000u, 0xFFFF},
    {nullptr, 0xFF7F0000u, 0xFFFF},
    {nullptr, 0xFFFF0000u, 0xFFFF},
    {nullptr, 0x7FFF0000u, 0xFFFF},
    {nullptr, 0xBF00FF00u, 0xFFFF},
    {nullptr, 0xFF00FF00u, 0xFFFF},
    {nullptr, 0xFF00BF00u, 0xFFFF},
    {nullptr, 0xBF00BF00u, 0xFFFF},
    {"Backscatter Center Beam", 0xFF00FF00u, 0xFFFF},
    {"Height", 0xFF7F0000u, 0xFFFF},
    {"Pitch (active)", 0xFF000000u, 0xFFFF},
    {"Pitch (inactive)", 0xBF000000u, 0xFFFF},
    {"Roll  (active)", 0x00FF0000u, 0xFFFF},
    {"Roll (inactive)", 0x00BF0000u, 0xFFFF},
    {"SvAtTr", 0xFF7F0000u, 0xFFFF},
};

// The fixed legend texts of the types that do not show beam numbers.
const char *const kLegendTexts[D::kNumTypes][2] = {
    {nullptr, nullptr},  {"Below Keel", nullptr}, {"Center Beam", nullptr},
    {"MX", " SX"},       {"Heave", nullptr},      {"Heave", nullptr},
    {nullptr, nullptr},  {nullptr, nullptr},      {"Backscatter Center Beam", nullptr},
    {"Height", nullptr}, {"Pitch", " Roll"},      {"Pitch", " Roll"},
    {"SvAtTr", nullptr},
};

// The half ranges an axis centred on zero may take, in rising order; symmetricStep relies on that
// order.
constexpr float kHeaveSteps[] = {1.0f, 2.5f, 5.0f, 7.5f, 10.0f};
constexpr float kAttitudeSteps[] = {1.0f, 2.5f, 5.0f, 10.0f, 25.0f, 50.0f, 100.0f, 200.0f};

bool validType(int nType) { return nType >= 0 && nType < D::kNumTypes; }
// Heave (4, 5) and pitch with roll (10, 11) swing about zero, so their axis runs from -s to s.
bool isSymmetricType(int nType) { return nType == 4 || nType == 5 || nType == 10 || nType == 11; }

// The beam curves' groups: first curve, name and the legend's beam label.
struct SBeamGroup {
    int nFirst;
    const char *szName;
    const char *szLabel;
};
const SBeamGroup kBeamGroups[] = {{0, "Depth", "Depth  Beam"},
                                  {10, "Across", "Across Beam"},
                                  {14, "Backscatter", "Backscatter Beam"}};

// Each group covers four curves in a row, so curves 0 to 3, 10 to 13 and 14 to 17 have a beam
// number; for the others the result is null.
const SBeamGroup *beamGroupOf(int nCurve)
{
    for (const SBeamGroup &g : kBeamGroups)
        if (nCurve >= g.nFirst && nCurve < g.nFirst + 4)
            return &g;
    return nullptr;
}

} // namespace

// A type out of range gives type 0 rather than an error.
const D::SDataType &CRtdTimeSeriesDisplay::dataType(int nType)
{
    return kTypes[validType(nType) ? nType : 0];
}

// The curve's column in its type's legend row. Curves 6, 22 and 23 come second in types 3, 10 and
// 11, and the texts in kLegendTexts are laid out to match.
int CRtdTimeSeriesDisplay::legendColumnOf(int nCurve)
{
    if (const SBeamGroup *g = beamGroupOf(nCurve))
        return nCurve - g->nFirst;
    return nCurve == 6 || nCurve == 22 || nCurve == 23 ? 1 : 0;
}

int CRtdTimeSeriesDisplay::marginWithHysteresis(int nStored, float fNeed)
{
    if (fNeed < 0.9f * float(nStored) || fNeed > 1.1f * float(nStored))
        return int(fNeed);
    return nStored;
}

// h is the half range the data needs, m the one the axis has now. The present step is kept until h
// exceeds it or falls below 0.9 of the next smaller step: a heave axis at 5 stays there for h =
// 2.3, as 0.9 * 2.5 is 2.25, but goes to 2.5 for h = 2.2.
float CRtdTimeSeriesDisplay::symmetricStep(bool bHeave, float h, float m)
{
    const float *pSteps = bHeave ? kHeaveSteps : kAttitudeSteps;
    const int n = bHeave ? int(std::size(kHeaveSteps)) : int(std::size(kAttitudeSteps));
    for (int i = 0; i < n; ++i) {
        // An exact comparison works because a step set earlier came from this same table. A range
        // from elsewhere, such as the initial 0.5 for heave, matches none and goes on to the
        // search below.
        if (m != pSteps[i])
            continue;
        const bool bAboveFloor = i == 0 || h >= 0.9f * pSteps[i - 1];
        const bool bBelowCeiling = i == n - 1 || h <= pSteps[i];
        if (bAboveFloor && bBelowCeiling)
            return m;
    }
    for (int i = 0; i < n; ++i)
        if (pSteps[i] >= h)
            return pSteps[i];
    // Data beyond the largest step gets that step, so a heave of 12 runs off an axis of 10.
    return pSteps[n - 1];
}

// The order matters: colours and stored ranges are filled before the series and axes use them, the
// legends exist before the rows are added to them, and all types are hidden before the two current
// ones are shown.
CRtdTimeSeriesDisplay::CRtdTimeSeriesDisplay(gcn::ILogger *poLogger) : CRtdDisplay(poLogger)
{
    m_nConsumerBit = 0x100;
    const float fScale = rtdFontScale();
    m_aanMargins[0][0] = int(34.0f * fScale);
    // The second value of each pair is the margin with the axes shown, the first the one without
    // them.
    for (auto &anPair : m_aanMargins)
        anPair[1] = int(float(anPair[1]) * fScale);
    for (int l = 0; l < 2; ++l) {
        for (int c = 0; c < kNumCurves; ++c)
            m_aanSeriesColor[l][c] = kCurves[c].nColor;
        for (int t = 0; t < kNumTypes; ++t) {
            m_aaafStoredRange[l][t][0] = kTypes[t].fInitialMin;
            m_aaafStoredRange[l][t][1] = kTypes[t].fInitialMax;
        }
    }
    setLabelOffset(4, 17, false);
    setLabelOffset(5, 17, false);
    applyMargins(false);
    buildAxes();
    setLabelVisible(4, true, false);
    setLabelText(4, "Y1", false);
    setLabelVisible(5, true, false);
    setLabelText(5, "Y2", false);
    buildLegends();
    // The brightness is the present one, so the factor is 1 and the curve colours keep their
    // level.
    setScheme(1, m_fBrightness);
    if (m_poOverlay && getAnnotationViewport()) {
        m_poOverlay->setViewport(getAnnotationViewport());
        getAnnotationViewport()->addNode(m_poOverlay);
        getAnnotationViewport()->setTransparencyType(5);
    }
    setInactive();

    for (int l = 0; l < 2; ++l)
        for (int t = 0; t < kNumTypes; ++t) {
            createDataTypeSeries(l, t);
            m_aabCreated[l][t] = true;
        }
    // Until an axis shows a type, its curves, plot legend entries and row stay hidden.
    for (int l = 0; l < 2; ++l)
        for (int t = 0; t < kNumTypes; ++t)
            showDataType(l, t, false);

    setUpAxis(0, m_anDataType[0]);
    setUpAxis(1, m_anDataType[1]);

    for (CGclLegend *po : m_apoLegends) {
        po->setFrameVisible(false);
        po->setBackgroundVisible(false);
        po->setBackgroundTransparency(1.0f);
        po->setSpacing(0.0f, true);
    }

    placeLegends();
    for (int nAxis = 0; nAxis < 4; ++nAxis)
        setAxisVisible(nAxis, m_bAxesShown, false);
    setLabelVisible(4, true, false);
    setLabelVisible(5, true, false);
    applyMargins(true);
    // Legend positions are worked out from the margins, so they are set again once the final
    // margins are in place.
    placeLegends();
    setGridVisible(m_bGridShown);
    CGclGraph::setLegendVisible(false, 0);
    CGclGraph::setLegendVisible(false, 1);
}

CRtdTimeSeriesDisplay::~CRtdTimeSeriesDisplay() = default;

// Only the last of the four calls passes bRelayout on, when the other three margins are already
// stored.
void CRtdTimeSeriesDisplay::applyMargins(bool bRelayout)
{
    const int nPick = m_bAxesShown ? 1 : 0;
    setMargin(kLeft, m_aanMargins[kLeft][nPick], false);
    setMargin(kRight, m_aanMargins[kRight][nPick], false);
    setMargin(kTop, m_aanMargins[kTop][nPick], false);
    setMargin(kBottom, m_aanMargins[kBottom][nPick], bRelayout);
}

void CRtdTimeSeriesDisplay::buildAxes()
{
    CGclAxisStyle s;
    // Y1 is there already; Y2 has to be created before its style can be read. The ranges set here
    // are only a start, which setUpAxis and later the data replace.
    for (int nAxis : {int(kY1Axis), int(kY2Axis)}) {
        if (nAxis == kY2Axis)
            createAxis(kY2Axis, true);
        setAxisVisible(nAxis, true, false);
        getAxisStyle(nAxis, s);
        s.m_bShowMajorTicks = true;
        s.m_bShowMinorTicks = false;
        s.m_nMajorIntervals = 4;
        s.m_nLabelFormat = 2;
        s.m_nLabelSide = nAxis == kY1Axis ? 1 : 0;
        setAxisStyle(nAxis, s, false);
        setAxisRange(nAxis, nAxis == kY1Axis ? -2.0f : -10.0f, nAxis == kY1Axis ? 2.0f : 10.0f,
                     false);
        CGclGraph::setGridVisible(nAxis, true);
        CGclGraph::setGridColor(nAxis, CRtdDisplay::kLightGrid);
        setGridLinePattern(nAxis, kGridPattern);
    }

    setAxisVisible(kTimeAxis, true, false);
    getAxisStyle(kTimeAxis, s);
    s.m_bShowMajorTicks = true;
    s.m_bShowMinorTicks = false;
    s.m_nMinorTicks = 10;
    s.m_nMajorIntervals = 1;
    s.m_nLabelFormat = 4;
    s.m_nLabelSide = 1;
    s.m_fLabelGap = 7.0f;
    setAxisStyle(kTimeAxis, s, false);
    // A placeholder until setTimeRange has data to go by.
    setAxisRange(kTimeAxis, 0.0f, 1.0f, false);

    createAxis(kTopAxis, true);
    getAxisStyle(kTopAxis, s);
    s.m_bShowMajorTicks = true;
    s.m_bShowMinorTicks = false;
    s.m_nMajorIntervals = 1;
    // The top axis has no labels, as the time axis below carries them; it serves for its ticks and
    // the vertical grid.
    s.m_bLabelsVisible = false;
    setAxisStyle(kTopAxis, s, false);
    setAxisVisible(kTopAxis, true, false);
    CGclGraph::setGridVisible(kTopAxis, true);
    CGclGraph::setGridColor(kTopAxis, CRtdDisplay::kLightGrid);
    setGridLinePattern(kTopAxis, kGridPattern);
}

void CRtdTimeSeriesDisplay::buildLegends()
{
    for (int i = 0; i < 2; ++i) {
        auto *po = new CGclLegend(getAnnotationViewport(), 0xBFBFBF00u, 0x00000000u, true);
        m_apoLegends[i] = po;
        // Each legend is a child of its own y axis group, not of the plot.
        getAxisGroup(i == 0 ? kY1Axis : kY2Axis)->addChild(po);
        po->setVisible(true);
    }
}

void CRtdTimeSeriesDisplay::beamText(char *szText, size_t nSize, int nColumn, int nBeam)
{
    // Later columns start with a space, which keeps the numbers apart: 25 50 75 100.
    std::snprintf(szText, nSize, nColumn == 0 ? "%d" : " %d", nBeam);
}

// Adds one legend row for the type and an empty series for each of its curves. All curves of the
// type point to that same row, each with its own column, so the row needs as many columns as
// legendColumnOf can return for them.
void CRtdTimeSeriesDisplay::createDataTypeSeries(int nLayer, int nType)
{
    const SDataType &t = kTypes[nType];
    const int nColumns = nType == 0 || nType == 6 || nType == 7     ? 4
                         : nType == 3 || nType == 10 || nType == 11 ? 2
                                                                    : 1;
    auto *poRow = new CRtdTimeSeriesLegendEntry(nColumns);
    m_apoLegends[nLayer]->addEntry(poRow, false);
    for (int i = 0; i < t.nCurves; ++i) {
        const int c = t.anCurves[i];
        const int nColumn = legendColumnOf(c);
        char szText[48];
        char szName[48];
        // Beam curves are named from their current beam number, such as Depth #25; the others need
        // a text in kLegendTexts for their column.
        if (const SBeamGroup *g = beamGroupOf(c)) {
            beamText(szText, sizeof szText, nColumn, getBeamNumber(c));
            std::snprintf(szName, sizeof szName, "%s #%d", g->szName, getBeamNumber(c));
        } else {
            std::snprintf(szText, sizeof szText, "%s", kLegendTexts[nType][nColumn]);
            std::snprintf(szName, sizeof szName, "%s", kCurves[c].szName);
        }
        poRow->setColumnText(szText, nColumn);
        poRow->setColumnCommonColor(false, nColumn);
        poRow->setColumnColor(m_aanSeriesColor[nLayer][c], nColumn);
        m_aapoRows[nLayer][c] = poRow;
        addSeries(nLayer, c, szName, kLine2f, nullptr, true);
        CRtdLineStyle oStyle;
        oStyle.m_nColor = m_aanSeriesColor[nLayer][c];
        oStyle.m_nFillMode = 1;
        oStyle.m_nLineWidth = 2;
        oStyle.m_nPointSize = 2;
        oStyle.m_nLinePattern = kCurves[c].nPattern;
        // Calls the base directly, since the row already has its colour.
        CGclPlot::setSeriesStyle(nLayer, c, oStyle);
    }
    m_apoLegends[nLayer]->relayout();
}

// Switches the curves, their entries in the plot legend and the shared row together, so that none
// of them stays behind alone. A curve without an entry or a row is accepted.
void CRtdTimeSeriesDisplay::showDataType(int nLayer, int nType, bool bVisible)
{
    if (!validType(nType))
        return;
    const SDataType &t = kTypes[nType];
    for (int i = 0; i < t.nCurves; ++i) {
        const int c = t.anCurves[i];
        setSeriesVisible(nLayer, c, bVisible);
        if (CGclLegendEntry *po = getSeriesLegendEntry(nLayer, c))
            po->setVisible(bVisible);
        if (m_aapoRows[nLayer][c])
            m_aapoRows[nLayer][c]->setVisible(bVisible);
    }
}

// Replaces the type shown on one axis. The old type's range is saved first, so coming back to it
// later restores the view the user left.
void CRtdTimeSeriesDisplay::setUpAxis(int nAxis, int nType)
{
    const int nLayer = nAxis;
    const int nChart = chartAxisOf(nLayer);
    const int nOld = m_anDataType[nLayer];
    // If nType is the type already shown, the range read here is also the one set again below.
    float *pfOld = m_aaafStoredRange[nLayer][nOld];
    getAxisRange(nChart, pfOld[0], pfOld[1]);
    showDataType(nLayer, nOld, false);
    // Types 0 to 3 are depths, drawn with the larger values further down.
    setAxisReversed(nChart, nType <= 3, false);
    if (!m_aabCreated[nLayer][nType]) {
        createDataTypeSeries(nLayer, nType);
        m_aabCreated[nLayer][nType] = true;
    }
    showDataType(nLayer, nType, true);
    const SDataType &t = kTypes[nType];
    // Type 9 has no title label and leaves both labels as they are.
    if (t.nTitleAxis >= 0)
        setLabelText(4 + t.nTitleAxis, t.szTitle, false);
    const float *pfNew = m_aaafStoredRange[nLayer][nType];
    setAxisRange(nChart, pfNew[0], pfNew[1], true);
    if (m_bAxesShown && isLayerVisible(nLayer)) {
        const int nSide = nLayer == 0 ? kLeft : kRight;
        setMargin(nSide, int(getAxisMargin(nSide)), true);
    }
    // Must be set before update, which reads m_anDataType to choose the kinds to decode and the
    // curves to fill.
    m_anDataType[nLayer] = nType;
    update(false);
}

void CRtdTimeSeriesDisplay::setYAxisDataType(int nAxis, int nType)
{
    if ((nAxis != 0 && nAxis != 1) || !validType(nType))
        return;
    setUpAxis(nAxis, nType);
}

void CRtdTimeSeriesDisplay::setYAxisVisible(int nAxis, bool bVisible)
{
    if (nAxis != 0 && nAxis != 1)
        return;
    setAxisGroupVisible(chartAxisOf(nAxis), bVisible, true);
    setLayerVisible(nAxis, bVisible, true);
    // The vertical grid belongs to the top axis: it shows only while both y axes do.
    if (bVisible && m_bAxesShown && isLayerVisible(1 - nAxis)) {
        setAxisGroupVisible(kTopAxis, true, false);
        setAxisVisible(kTopAxis, true, true);
    } else {
        // Also reached when this axis is shown while the other is hidden or the axes are off; only
        // a hidden axis returns here without fetching data.
        setAxisGroupVisible(kTopAxis, false, true);
        if (!bVisible)
            return;
    }
    if (m_poDecoder)
        updateData(m_poDecoder, false);
}

void CRtdTimeSeriesDisplay::setGridVisible(bool bVisible)
{
    m_bGridShown = bVisible;
    // The time axis is left out because the vertical lines are drawn by the top axis.
    for (int nAxis : {int(kY1Axis), int(kY2Axis), int(kTopAxis)})
        CGclGraph::setGridVisible(nAxis, bVisible);
}

int CRtdTimeSeriesDisplay::getBeamNumber(int nCurve) const
{
    if (nCurve >= 0 && nCurve < 4)
        return m_anDepthBeam[nCurve];
    if (nCurve >= 10 && nCurve < 14)
        return m_anAcrossBeam[nCurve - 10];
    if (nCurve >= 14 && nCurve < 18)
        return m_anBackscatterBeam[nCurve - 14];
    // Zero means the curve has no beam number.
    return 0;
}

// Changes the number kept here and the texts of the given layer. The decoder is not told: its own
// beam is chosen with setSeriesParameter. The stored number is common to both layers, while the
// other layer's texts stay as they are.
void CRtdTimeSeriesDisplay::setSeriesBeam(int nLayer, int nCurve, int nBeam)
{
    const SBeamGroup *g = beamGroupOf(nCurve);
    if (!g || (nLayer != 0 && nLayer != 1))
        return;
    const int nIndex = nCurve - g->nFirst;
    int *pnBeams = g->nFirst == 0    ? m_anDepthBeam
                   : g->nFirst == 10 ? m_anAcrossBeam
                                     : m_anBackscatterBeam;
    pnBeams[nIndex] = nBeam;
    char szText[48];
    if (CRtdTimeSeriesLegendEntry *poRow = m_aapoRows[nLayer][nCurve]) {
        beamText(szText, sizeof szText, nIndex, nBeam);
        poRow->setColumnText(szText, nIndex);
    }
    if (CGclLegendEntry *poEntry = getSeriesLegendEntry(nLayer, nCurve)) {
        std::snprintf(szText, sizeof szText, "%s %d", g->szLabel, nBeam);
        poEntry->setText(szText, 1);
    }
}

// The colour is remembered only if the series exists, because it is stored together with the
// style; a legend row takes it in either case.
void CRtdTimeSeriesDisplay::setSeriesColor(int nLayer, int nCurve, std::uint32_t nColor)
{
    if ((nLayer != 0 && nLayer != 1) || !validCurve(nCurve))
        return;
    if (CGclLineStyle *poStyle = CGclPlot::getSeriesStyle(nLayer, nCurve)) {
        CGclLineStyle oStyle = *poStyle;
        oStyle.m_nColor = nColor;
        m_aanSeriesColor[nLayer][nCurve] = nColor;
        CGclPlot::setSeriesStyle(nLayer, nCurve, oStyle);
    }
    if (CRtdTimeSeriesLegendEntry *poRow = m_aapoRows[nLayer][nCurve])
        poRow->setColumnColor(nColor, legendColumnOf(nCurve));
}

std::uint32_t CRtdTimeSeriesDisplay::getSeriesColor(int nLayer, int nCurve) const
{
    if ((nLayer != 0 && nLayer != 1) || !validCurve(nCurve))
        return 0;
    return m_aanSeriesColor[nLayer][nCurve];
}

// True means that nothing was set, as for a layer or curve out of range; otherwise the result is
// that of the base.
bool CRtdTimeSeriesDisplay::setSeriesStyle(int nLayer, int nCurve, const CGclLineStyle &oStyle)
{
    if ((nLayer != 0 && nLayer != 1) || !validCurve(nCurve))
        return true;
    // The copy stays the same throughout the call, even if oStyle refers to a style the plot
    // itself holds.
    const CGclLineStyle oCopy = oStyle;
    const bool bResult = CGclPlot::setSeriesStyle(nLayer, nCurve, oCopy);
    if (CRtdTimeSeriesLegendEntry *poRow = m_aapoRows[nLayer][nCurve])
        poRow->setColumnColor(oCopy.m_nColor, legendColumnOf(nCurve));
    return bResult;
}

// True means there is no such series, and oStyle is then left untouched.
bool CRtdTimeSeriesDisplay::getSeriesStyle(int nLayer, int nCurve, CGclLineStyle &oStyle) const
{
    const CGclLineStyle *po = CGclPlot::getSeriesStyle(nLayer, nCurve);
    if (!po)
        return true;
    oStyle = *po;
    return false;
}

CRtdTimeSeriesLegendEntry *CRtdTimeSeriesDisplay::getLegendRow(int nLayer, int nCurve) const
{
    if ((nLayer != 0 && nLayer != 1) || !validCurve(nCurve))
        return nullptr;
    return m_aapoRows[nLayer][nCurve];
}

// Empties the decoder's series, which are static, so other displays that draw from them lose their
// history too. The plot itself follows at the next update.
void CRtdTimeSeriesDisplay::clearHistory()
{
    if (m_poDecoder)
        m_poDecoder->reset();
}

// Runs an update and empties nothing itself; with bForce it decodes and assigns even when no new
// data came.
bool CRtdTimeSeriesDisplay::clearPlot(bool bForce)
{
    return m_poDecoder ? updateData(m_poDecoder, bForce) : false;
}

// ---- update protocol

bool CRtdTimeSeriesDisplay::update(bool)
{
    if (!m_poDecoder)
        return false;
    bool bResult = false;
    guarded(RTD_SITE, [&] { bResult = updateData(m_poDecoder, false); });
    return bResult;
}

// Both layers are handled in one pass, so a kind shown on both axes is decoded only once. False
// means that nothing changed on a visible layer.
bool CRtdTimeSeriesDisplay::updateData(CRtdTimeSeriesDecoder *poDecoder, bool bForce)
{
    if (!poDecoder)
        return false;
    lock();
    auto changed = [&](int nType) {
        const SDataType &t = kTypes[nType];
        return poDecoder->isSeriesUpdated(unsigned(t.anChangeKinds[0]))
               || (t.anChangeKinds[1] >= 0
                   && poDecoder->isSeriesUpdated(unsigned(t.anChangeKinds[1])));
    };
    auto maskOf = [](int nType) {
        std::uint32_t n = 0;
        for (int i = 0; i < kTypes[nType].nCurves; ++i)
            n |= 1u << kTypes[nType].anKinds[i];
        // Type 0 has the kinds 9 to 12 and so gives 0x1E00.
        return n;
    };
    bool abTakesPart[2] = {};
    std::uint32_t nMask = 0;
    for (int l = 0; l < 2; ++l) {
        // A layer without new data stays out of the decode, the assignment and the scaling, unless
        // the update is forced.
        abTakesPart[l] = bForce || changed(m_anDataType[l]);
        if (abTakesPart[l])
            nMask |= maskOf(m_anDataType[l]);
    }
    if (nMask == 0) {
        // Every early return from here on has to release the lock taken above.
        unlock();
        return false;
    }
    guarded(RTD_SITE, [&] { poDecoder->decode(m_nConsumerBit, nMask); });
    bool bResult = false;
    SExtent aoX[2];
    bool abHasData[2] = {};
    m_nSamplesAhead = 0;
    guarded(RTD_SITE, [&] {
        for (int l = 0; l < 2; ++l) {
            // A hidden layer is still decoded but gets no data, and so has no say in the time
            // range.
            if (!abTakesPart[l] || !isLayerVisible(l))
                continue;
            abHasData[l] = assignSeriesData(l, aoX[l]);
            bResult = true;
        }
    });
    guarded(RTD_SITE, [&] { setTimeRange(abHasData[0], aoX[0], abHasData[1], aoX[1]); });
    float fXMin = 0.0f, fXMax = 0.0f;
    // Read back rather than taken from the extents: the y ranges must cover just what the time
    // axis now shows, which may be a short window.
    getAxisRange(kTimeAxis, fXMin, fXMax);
    SExtent aoY[2];
    guarded(RTD_SITE, [&] {
        for (int l = 0; l < 2; ++l)
            aoY[l] = computeYExtent(l, fXMin, fXMax);
    });
    guarded(RTD_SITE, [&] {
        for (int l = 0; l < 2; ++l)
            scaleYAxis(l, abHasData[l], aoY[l]);
    });
    // The margins come after the y ranges because the width of the labels depends on them, and the
    // legends come after the margins.
    guarded(RTD_SITE, [&] {
        for (int l = 0; l < 2; ++l)
            if (abHasData[l] && m_bAxesShown && isLayerVisible(l))
                updateMargin(l);
    });
    if (bResult)
        guarded(RTD_SITE, [&] { placeLegends(); });
    unlock();
    return bResult;
}

// Gives each curve its series and gathers the time span of the layer. A series with fewer than two
// points is still handed over, but makes no line and so does not count as data.
bool CRtdTimeSeriesDisplay::assignSeriesData(int nLayer, SExtent &oX)
{
    oX = SExtent();
    bool bHasData = false;
    const SDataType &t = kTypes[m_anDataType[nLayer]];
    for (int i = 0; i < t.nCurves; ++i) {
        const CRtdCoordsS2F &s = *CRtdTimeSeriesDecoder::getSeries(t.anKinds[i]);
        setSeriesData(nLayer, t.anCurves[i], s.data(), int(s.getCount()));
        if (s.getCount() < 2)
            continue;
        // The newest sample to arrive is the last; one dated far beyond it is a bad clock,
        // and would hold the window away from the data for as long as it stays in the series.
        const float fLatest = s.at(s.getCount() - 1).x + kMaxLeadSeconds;
        // The whole series is searched, not just its ends, because samples may arrive out of order
        // in time.
        for (unsigned n = 0; n < s.getCount(); ++n) {
            const float x = s.at(n).x;
            if (x > fLatest) {
                ++m_nSamplesAhead;
                continue;
            }
            oX.fMin = std::min(oX.fMin, x);
            oX.fMax = std::max(oX.fMax, x);
        }
        bHasData = true;
    }
    return bHasData;
}

// The value range of all curves of the layer between fXMin and fXMax. Series with nothing in that
// window are passed over, so the result can be empty.
CRtdTimeSeriesDisplay::SExtent CRtdTimeSeriesDisplay::computeYExtent(int nLayer, float fXMin,
                                                                     float fXMax) const
{
    SExtent oY;
    const SDataType &t = kTypes[m_anDataType[nLayer]];
    for (int i = 0; i < t.nCurves; ++i) {
        const CRtdCoordsS2F &s = *CRtdTimeSeriesDecoder::getSeries(t.anKinds[i]);
        if (s.getCount() < 2)
            continue;
        SExtent oSeries;
        s.getValueRangeInWindow(fXMin, fXMax, oSeries.fMin, oSeries.fMax);
        if (oSeries.empty())
            continue;
        oY.fMin = std::min(oY.fMin, oSeries.fMin);
        oY.fMax = std::max(oY.fMax, oSeries.fMax);
    }
    return oY;
}

// With layers spanning 100 to 200 and 150 to 260, the default shows 100 to 260, mode 1 the overlap
// 150 to 200, and mode 2 with a window of 60 the newest part, 200 to 260. If neither layer has
// data the axis stays as it is.
void CRtdTimeSeriesDisplay::setTimeRange(bool bHas0, const SExtent &o0, bool bHas1,
                                         const SExtent &o1)
{
    const bool bWindow = m_nXRangeMode == 2;
    if (bHas0 && bHas1) {
        float fMin = std::min(o0.fMin, o1.fMin);
        float fMax = std::max(o0.fMax, o1.fMax);
        if (m_nXRangeMode == 1) {
            fMin = std::max(o0.fMin, o1.fMin);
            fMax = std::min(o0.fMax, o1.fMax);
        } else if (bWindow) {
            fMin = fMax - m_fXWindow;
        }
        setAxisRange(kTimeAxis, fMin, fMax, false);
    } else if (bHas0 || bHas1) {
        const SExtent &o = bHas0 ? o0 : o1;
        // With one layer there is nothing to overlap, so mode 1 shows its full span.
        setAxisRange(kTimeAxis, bWindow ? o.fMax - m_fXWindow : o.fMin, o.fMax, !bHas0);
    }
}

void CRtdTimeSeriesDisplay::scaleYAxis(int nLayer, bool bHasData, const SExtent &oY)
{
    const int nType = m_anDataType[nLayer];
    int &rMode = m_aanYRangeMode[nLayer][nType];
    // Data, but none of it inside the time range: nothing to scale to, so the axis stays.
    if (rMode == kFixed || !bHasData || oY.empty())
        return;
    autoScaleYAxis(nLayer, oY.fMin, oY.fMax);
    // Scales one time and then holds: the mode turns to fixed and the range is stored for this
    // type on this layer.
    if (rMode == kAutoOnce) {
        rMode = kFixed;
        m_aaafStoredRange[nLayer][nType][0] = oY.fMin;
        m_aaafStoredRange[nLayer][nType][1] = oY.fMax;
    }
}

void CRtdTimeSeriesDisplay::autoScaleYAxis(int nAxis, float fMin, float fMax)
{
    const int nType = m_anDataType[nAxis];
    const int nChart = chartAxisOf(nAxis);
    if (isSymmetricType(nType)) {
        // scaleYAxis has ruled this out already; the test is for calls that come in directly.
        if (m_aanYRangeMode[nAxis][nType] == kFixed)
            return;
        // The larger distance from zero decides: -0.8 to 1.2 gives h = 1.2, and a heave axis at
        // 0.5 goes to -2.5 to 2.5.
        const float h = std::max(std::fabs(fMin), std::fabs(fMax));
        float fLow = 0.0f, m = 0.0f;
        getAxisRange(nChart, fLow, m);
        const float s = symmetricStep(nType == 4 || nType == 5, h, m);
        if (s != m)
            setAxisRange(nChart, -s, s, true);
    } else if (nType == 12) {
        // One unit is added at both ends, so that a constant sound speed still spans a range: 1500
        // throughout becomes 1499 to 1501.
        autoRange(nChart, fMin - 1.0f, fMax + 1.0f, true);
    } else {
        autoRange(nChart, fMin, fMax, true);
    }
}

// Works on the margin for shown axes, so the caller must check that they are. The stored value is
// also the reference for the next comparison.
void CRtdTimeSeriesDisplay::updateMargin(int nLayer)
{
    const int nSide = nLayer == 0 ? kLeft : kRight;
    int &rShown = m_aanMargins[nSide][1];
    const int nNew = marginWithHysteresis(rShown, getAxisMargin(nSide));
    if (nNew == rShown)
        return;
    rShown = nNew;
    setMargin(nSide, nNew, false);
}

// Placement 0 lines the legend up with the left edge of the plot, 2 with its right edge; any other
// value gives position 0, 0. In a window 800 wide with a right margin of 40, a legend of width 100
// placed right starts at 660.
void CRtdTimeSeriesDisplay::placeLegends()
{
    updateGraphics();
    const float W = float(getPixelWidth());
    const float H = float(getPixelHeight());
    float afX[2] = {}, afY[2] = {};
    for (int i = 0; i < 2; ++i) {
        CGclLegend *po = m_apoLegends[i];
        if (!po)
            continue;
        // Has to come before getWidth, as the rows shown may have changed and the right-hand
        // position depends on the width.
        po->relayout();
        if (m_anLegendPlacement[i] == 0 || m_anLegendPlacement[i] == 2) {
            afX[i] = m_anLegendPlacement[i] == 0 ? float(getMargin(kLeft))
                                                 : W - float(getMargin(kRight)) - po->getWidth();
            afY[i] = H - float(getMargin(kTop)) + 4.0f;
        }
    }
    spreadLegends(W, afX);
    for (int i = 0; i < 2; ++i) {
        if (m_apoLegends[i])
            m_apoLegends[i]->setPosition(afX[i], afY[i], 1.1f);
    }
}

void CRtdTimeSeriesDisplay::spreadLegends(float W, float afX[2]) const
{
    // Over a narrow plot the Y1 legend at its left and the Y2 legend at its right would run
    // into each other: they move out over the axes first.
    CGclLegend *poLeft = m_apoLegends[0], *poRight = m_apoLegends[1];
    // Only a left Y1 legend and a right Y2 legend, both on visible layers, can meet in this way;
    // in other cases the positions stay as worked out.
    if (!poLeft || !poRight || m_anLegendPlacement[0] != 0 || m_anLegendPlacement[1] != 2
        || !isLayerVisible(0) || !isLayerVisible(1))
        return;
    const float kGap = 6.0f;
    spreadApart(afX[0], poLeft->getWidth(), afX[1], poRight->getWidth(), W, kGap);
}

// ---- window and colours

void CRtdTimeSeriesDisplay::render()
{
    rtdGuardedRender("CRtdTimeSeriesDisplay", [this] { renderChart(); });
}

void CRtdTimeSeriesDisplay::setWindowRegion(int x, int y, int w, int h)
{
    // Negative values are refused before the casts, which would turn them into huge unsigned
    // numbers.
    if (x < 0 || y < 0 || w < 2 || h < 2)
        return;
    setWindowRegion(unsigned(x), unsigned(y), unsigned(w), unsigned(h));
}

void CRtdTimeSeriesDisplay::setWindowRegion(unsigned x, unsigned y, unsigned nWidth,
                                            unsigned nHeight)
{
    if (nWidth < 2 || nHeight < 2)
        return;
    // Both bases keep a window region of their own and must be given the same one.
    CRtdDisplay::setWindowRegion(x, y, nWidth, nHeight);
    CGclGraph::setWindowRegion(int(x), int(y), int(nWidth), int(nHeight));
    if (!m_bAxesShown)
        return;
    bool bAnyVisible = false;
    for (int l = 0; l < 2; ++l) {
        if (!isLayerVisible(l))
            continue;
        const int nSide = l == 0 ? kLeft : kRight;
        // A new size takes the needed margin as it is, without the 10 percent tolerance that
        // updates apply.
        m_aanMargins[nSide][1] = int(getAxisMargin(nSide));
        setMargin(nSide, m_aanMargins[nSide][1], false);
        bAnyVisible = true;
    }
    if (bAnyVisible)
        placeLegends();
}

void CRtdTimeSeriesDisplay::setScheme(int nType, float fBrightness)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(fBrightness > 0.0f) || !std::isfinite(fBrightness)) {
        CRtdDisplay::setScheme(nType, fBrightness); // refuses and warns
        return;
    }
    // The stored colours already contain the present brightness, so only the ratio is applied:
    // going from 0.5 to 1 doubles them. It must be worked out before the base takes over the new
    // brightness.
    const float fFactor = fBrightness / m_fBrightness;
    for (int l = 0; l < 2; ++l)
        for (int c = 0; c < kNumCurves; ++c)
            setSeriesColor(l, c, scaleColor(m_aanSeriesColor[l][c], fFactor));
    CRtdDisplay::setScheme(nType, fBrightness);
}

void CRtdTimeSeriesDisplay::setForeground(std::uint32_t nColor)
{
    CRtdDisplay::setForeground(nColor);
    for (int nAxis = 0; nAxis < 4; ++nAxis) {
        CGclAxisStyle s;
        getAxisStyle(nAxis, s);
        s.m_nColor = nColor;
        // The flag is set only for the last axis, when all four styles are in place.
        setAxisStyle(nAxis, s, nAxis == 3);
    }
    setLabelColor(4, nColor);
    setLabelColor(5, nColor);
    for (int i = 0; i < 2; ++i)
        if (CGclLegend *po = getLegend(i))
            po->setForegroundColor(nColor);
}

void CRtdTimeSeriesDisplay::setBackground(std::uint32_t nColor)
{
    CRtdDisplay::setBackground(nColor);
    setBackgroundColor(nColor);
    // The legends are given the colour too, although their background is made invisible at
    // construction.
    for (int i = 0; i < 2; ++i)
        if (CGclLegend *po = getLegend(i))
            po->setBackgroundColor(nColor);
}

void CRtdTimeSeriesDisplay::setMarginColor(std::uint32_t nColor)
{
    CRtdDisplay::setMarginColor(nColor);
    // The margins are shown in the graph's clear colour.
    setClearColor(nColor);
}

void CRtdTimeSeriesDisplay::setGridColor(std::uint32_t nColor)
{
    CRtdDisplay::setGridColor(nColor);
    // The same three axes that setGridVisible switches; the time axis has no grid here.
    for (int nAxis : {int(kTopAxis), int(kY1Axis), int(kY2Axis)})
        CGclGraph::setGridColor(nAxis, nColor);
}
