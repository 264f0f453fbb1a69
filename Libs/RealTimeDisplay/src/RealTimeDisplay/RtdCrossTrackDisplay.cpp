// The display built: axes, legend rows, annotations and margins, and what they are
// laid out from.

#include "RealTimeDisplay/RtdCrossTrackDisplay.h"

#include "Graphics/GclAxisStyle.h"
#include "Graphics/GclColorScale.h"
#include "Graphics/GclLegend.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxVwPixelOverlay.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackLegendEntry.h"
#include "RealTimeDisplay/RtdCrossTrackSh.h"
#include "RealTimeDisplay/RtdDepthAlarm.h"
#include "RealTimeDisplay/RtdInactiveOverlay.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdPipeTracker.h"

#include <Inventor/SoPath.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoSeparator.h>

#include <initializer_list>

namespace {

// Indexed by head, then by row. buildLegend adds the row number to P::kAmplitude to get the
// colour, so the texts must keep the order of the kinds in P: row 1 is phase, row 2 is extra.
constexpr const char *kRowTexts[2][CRtdCrossTrackDisplay::kLegendRows]
    = {{"Ampli", "Phase", "Extra"}, {"Ampli 2", "Phase 2", "Extra 2"}};

// A bare axis line: no ticks, no labels.
void bareAxisStyle(CGclAxisStyle &s)
{
    s.m_bShowMajorTicks = false;
    s.m_bShowMinorTicks = false;
    s.m_bLabelsVisible = false;
    s.m_nLabelFormat = 0;
    s.m_nLabelSide = 2;
    s.m_nMajorIntervals = 1;
}

} // namespace

// Works in two stages. Up to updateGraphics the axes, legend, annotations and colours are built;
// after it the starting view is set, with two heads, the axes shown and the legend and colour
// scale hidden. The alarm is made from *m_poAlarmView, and members are initialised in the order of
// their declaration, so the view must be declared before the alarm. Virtual calls made here reach
// this class's versions, not those of a class derived from it.
CRtdCrossTrackDisplay::CRtdCrossTrackDisplay(gcn::ILogger *poLogger)
    : CRtdDisplay(poLogger), CGclGraph(true), m_poPoints(new CRtdCrossTrackPoints),
      m_poAlarmView(newAlarmView()), m_poAlarm(new CRtdDepthAlarm(*m_poAlarmView)),
      m_poPipeTracker(new CRtdPipeTracker)
{
    m_poAlarm->loadFromTokens();
    m_nConsumerBit = 0x004;
    const float fScale = rtdFontScale();
    // Only the second margin of each pair, the one for shown axes, grows with the font: 15 at a
    // scale of 1.5 becomes 22. This has to precede applyMargins, which reads the pairs.
    for (auto &anPair : m_aanMargins)
        anPair[1] = int(float(anPair[1]) * fScale);
    applyMargins();
    buildAxes();
    setLabelVisible(4, true, false);
    setLabelText(4, "Depth", false);
    setLabelVisible(5, true, false);
    setLabelText(5, "Axis Y2", false);
    buildLegend();
    buildAnnotations();
    setScheme(1, m_fBrightness);
    if (m_poOverlay) {
        m_poOverlay->setViewport(getAnnotationViewport());
        getAnnotationViewport()->addNode(m_poOverlay);
        getAnnotationViewport()->setTransparencyType(5);
    }
    setInactive();
    updateGraphics();

    setNumHeads(2);
    m_bAxesShown = true;
    for (int nAxis : {0, 2, 1, 3})
        setAxisVisible(nAxis, true, true);
    setLabelVisible(4, true, false);
    setLabelVisible(5, m_nDepthValueMode == 1, false);
    layoutZeroMark();
    applyMargins();

    // The qualified name runs the graph's own function, not one of the same name in this class.
    CGclGraph::setLegendVisible(false, 0);
    setColorScaleVisible(false, false);
    forEachShape([](CRtdCrossTrackSh *s, long) { s->setOffsetIndex(0); }, 0);
    setDepthLabel();
    setLabelVisible(5, false, true);
}

// Gives back the references this class took with ref() while building. A node that the scene still
// holds lives on until the scene releases it too, so these must be unref() calls and not deletes.
CRtdCrossTrackDisplay::~CRtdCrossTrackDisplay()
{
    for (unsigned h = 0; h < 2; ++h)
        removeHeadShapes(h);
    for (auto &apoRow : m_apoLegendRows)
        for (CRtdCrossTrackLegendEntry *po : apoRow)
            if (po)
                po->unref();
    // The colour scale can be missing, since buildAnnotations returns before creating it when
    // there is no annotation viewport.
    for (SoBase *po : std::initializer_list<SoBase *>{m_poLegend, m_poZeroMark, m_poZeroLabel,
                                                      m_poDepthText, m_poColorScale})
        if (po)
            po->unref();
}

// One style object serves all four axes. It is read anew from each axis before it is changed, so
// that fields not set here keep that axis's own values instead of those left from the axis before.
void CRtdCrossTrackDisplay::buildAxes()
{
    CGclAxisStyle s;
    setAxisVisible(kDepthAxis, true, false);
    getAxisStyle(kDepthAxis, s);
    s.m_nMajorIntervals = 4;
    s.m_bShowMajorTicks = true;
    s.m_bShowMinorTicks = false;
    s.m_nLabelFormat = 1;
    s.m_nLabelSide = 1;
    setAxisStyle(kDepthAxis, s, false);
    // Reversed so that depth grows down the plot, from 0 at the top to 50 at the bottom.
    setAxisReversed(kDepthAxis, true, false);
    setAxisRange(kDepthAxis, 0.0f, 50.0f, false);
    CGclGraph::setGridVisible(kDepthAxis, m_bGridShown);
    setGridLinePattern(kDepthAxis, kGridPattern);

    // The right and top axes are created explicitly, and this has to come before their style and
    // range are set.
    createAxis(kRightAxis, true);
    setAxisVisible(kRightAxis, true, false);
    getAxisStyle(kRightAxis, s);
    bareAxisStyle(s);
    setAxisStyle(kRightAxis, s, false);
    setAxisRange(kRightAxis, -1.0f, 1.0f, false);

    setAxisVisible(kAcrossAxis, true, false);
    getAxisStyle(kAcrossAxis, s);
    s.m_nMajorIntervals = 1;
    s.m_bShowMajorTicks = true;
    s.m_bShowMinorTicks = false;
    s.m_nLabelFormat = 0;
    s.m_nLabelSide = 1;
    s.m_fLabelGap = 7.0f;
    setAxisStyle(kAcrossAxis, s, false);
    // Beam numbers count from 1, so the axis starts there and not at 0.
    setAxisRange(kAcrossAxis, 1.0f, float(m_nBeamsInView), false);

    createAxis(kTopAxis, true);
    setAxisVisible(kTopAxis, true, false);
    getAxisStyle(kTopAxis, s);
    bareAxisStyle(s);
    setAxisStyle(kTopAxis, s, false);
    setAxisRange(kTopAxis, -1.0f, 1.0f, false);
    CGclGraph::setGridVisible(kTopAxis, true);
    setGridLinePattern(kTopAxis, kGridPattern);
}

void CRtdCrossTrackDisplay::buildLegend()
{
    m_poLegend = new CGclLegend(getAnnotationViewport(), 0xBFBFBF00u, 0x00000000u, true);
    m_poLegend->ref();
    for (unsigned h = 0; h < 2; ++h) {
        for (int r = 0; r < kLegendRows; ++r) {
            auto *po = new CRtdCrossTrackLegendEntry(kRowTexts[h][r], 0xF0F0F000u,
                                                     headColor(P::kAmplitude + r, h));
            // The display's own reference keeps the pointer in m_apoLegendRows valid until the
            // destructor, whatever the legend does with the row.
            po->ref();
            po->setVisible(false);
            m_apoLegendRows[h][r] = po;
            m_poLegend->addEntry(po, false);
        }
    }
    // The rows were added with false, so the legend is laid out once here, after the last of them.
    m_poLegend->relayout();
    setLegend(m_poLegend, 0);
    setLegendPosition(2, false, 0);
    setLegendOffset(-4.0f, -4.0f, false, 0);
}

// The zero mark, its label and the depth text are created and referenced before the viewport is
// tested, so they exist even without an annotation viewport. Only the colour scale needs the
// viewport for its construction and is therefore made after the test.
void CRtdCrossTrackDisplay::buildAnnotations()
{
    CGfxVwPixelOverlay *poAnnotation = getAnnotationViewport();
    m_poZeroMark = new CGfxShLineSet;
    m_poZeroMark->ref();
    // An upright tick, 5 units long, starting at the mark's own origin.
    const float aafTick[2][3] = {{0, 0, 0}, {0, 5, 0}};
    m_poZeroMark->setPoints(aafTick, 2);
    m_poZeroMark->setLightModel(0);
    m_poZeroMark->setVisible(false);
    m_poZeroLabel = new CGfxShTextAligned;
    m_poZeroLabel->ref();
    m_poZeroLabel->setText("0");
    m_poZeroLabel->setLightModel(0);
    m_poZeroLabel->setVisible(false);
    m_poDepthText = new CGfxShText2D;
    m_poDepthText->ref();
    m_poDepthText->setText(m_strDepthText.c_str());
    m_poDepthText->setLightModel(0);
    m_poDepthText->setColorPacked(m_nDepthTextColor);
    m_poDepthText->setVisible(m_bDepthTextShown);
    if (!poAnnotation)
        return;
    poAnnotation->addNode(m_poZeroMark);
    poAnnotation->addNode(m_poZeroLabel);
    placeDepthTextBehindProfiles();
    m_poColorScale = new CGclColorScale(0, poAnnotation);
    m_poColorScale->ref();
    m_poColorScale->setForegroundColor(0xFFFFFF00u);
    m_poColorScale->setFixedColor(0xE7E7E700u, false);
    m_poColorScale->setThickness(6.0f, false);
    m_poColorScale->setLength(100.0f, false);
    m_poColorScale->setPosition(2.0f, 15.0f, 0.0f);
    m_poColorScale->setFrameVisible(true);
    m_poColorScale->setValueRange(0.0f, 1200000.0f, false);
    m_poColorScale->updateNow();
    m_poColorScale->setVisible(false);
    poAnnotation->addNode(m_poColorScale);
}

// The figures lie behind the profiles: in the plot's scene just before the data layers, so
// they are drawn first, and at a depth behind the profiles. The annotation viewport draws
// over the plot and would hide the soundings under the figures.
void CRtdCrossTrackDisplay::placeDepthTextBehindProfiles()
{
    CGfxVwPixelOverlay *poPlot = getPlotViewport();
    SoNode *poLayer = getLayer(0);
    SoSearchAction oSearch;
    oSearch.setNode(poLayer);
    oSearch.apply(poPlot->getRoot());
    // The path runs from the plot's root down to layer 0 and is null when the layer was not found.
    // It belongs to oSearch, so it may be used only while that object lives.
    SoPath *poPath = oSearch.getPath();
    // Counted from the tail, node 0 is the layer itself and node 1 its parent, so a path shorter
    // than two nodes has no parent to insert into.
    if (poPath && poPath->getLength() >= 2
        && poPath->getNodeFromTail(1)->isOfType(SoGroup::getClassTypeId())) {
        auto *poParent = static_cast<SoGroup *>(poPath->getNodeFromTail(1));
        // Inserting at the layer's own index pushes the layer one place on. With the layer at
        // index 3 the text becomes child 3 and the layer child 4, so the text is traversed first.
        poParent->insertChild(m_poDepthText, poParent->findChild(poLayer));
    } else {
        // Without a parent group the text still gets into the plot, but a place ahead of the
        // layers is no longer ensured.
        poPlot->addNode(m_poDepthText);
    }
}

// The rows of m_aanMargins run top, bottom, left, right, hence the indices 2, 3, 0 and 1 below;
// the column is 0 for hidden axes and 1 for shown ones. Only the last call passes true, when all
// four margins are in place.
void CRtdCrossTrackDisplay::applyMargins()
{
    const int a = m_bAxesShown ? 1 : 0;
    setMargin(kLeft, m_aanMargins[2][a], false);
    setMargin(kRight, m_aanMargins[3][a], false);
    setMargin(kTop, m_aanMargins[0][a], false);
    setMargin(kBottom, m_aanMargins[1][a], true);
}

// kLineB shares the phase colour, and a kind without a case of its own gets the amplitude colour.
// nHead goes into the arrays unchecked; buildLegend passes 0 and 1.
std::uint32_t CRtdCrossTrackDisplay::headColor(int nKind, unsigned nHead) const
{
    switch (nKind) {
    case P::kLineB:
    case P::kPhase:
        return m_anPhaseColor[nHead];
    case P::kExtra:
        return m_anExtraColor[nHead];
    default:
        return m_anAmplitudeColor[nHead];
    }
}

// Uses the margins now set on the graph: 800 pixels with margins of 60 and 10 leave 730. The
// result therefore changes when applyMargins switches between hidden and shown axes.
float CRtdCrossTrackDisplay::plotWidth() const
{
    return float(getPixelWidth() - getMargin(kLeft) - getMargin(kRight));
}

float CRtdCrossTrackDisplay::plotHeight() const
{
    return float(getPixelHeight() - getMargin(kTop) - getMargin(kBottom));
}

// Holds the decoder's record-data mutex for as long as the object lives, so the lock is released
// on every way out of the scope, an exception included. The mutex is recursive, so a function
// holding this lock may call another that takes it on the same thread.
CRtdCrossTrackDisplay::SRecordLock::SRecordLock()
{
    CRtdCrossTrackDecoder::recordDataMutex().lock();
}

CRtdCrossTrackDisplay::SRecordLock::~SRecordLock()
{
    CRtdCrossTrackDecoder::recordDataMutex().unlock();
}
