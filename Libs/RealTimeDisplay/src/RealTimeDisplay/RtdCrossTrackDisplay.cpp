#include "RealTimeDisplay/RtdCrossTrackDisplay.h"

#include "Graphics/GclAxisStyle.h"
#include "Graphics/GclColorScale.h"
#include "Graphics/GclLegend.h"
#include "Graphics/GfxSbHSVColorMap.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxVwPixelOverlay.h"
#include "RealTimeDisplay/RtdChartFrame.h"
#include "RealTimeDisplay/RtdCrossTrackData.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackLegendEntry.h"
#include "RealTimeDisplay/RtdCrossTrackSh.h"
#include "RealTimeDisplay/RtdCrossTrackSo.h"
#include "RealTimeDisplay/RtdDepthAlarm.h"
#include "RealTimeDisplay/RtdDepthText.h"
#include "RealTimeDisplay/RtdGuardedRender.h"
#include "RealTimeDisplay/RtdInactiveOverlay.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdPipeTracker.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SoPath.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoAsciiText.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <mutex>

namespace {

using P = CRtdCrossTrackPoints;

// Held wherever the display reads the record data: a resize, a setting or a pick reads it
// at any time, while the worker of the next ping may be rewriting it.
struct SRecordLock {
    std::lock_guard<std::recursive_mutex> oLock{CRtdCrossTrackDecoder::recordDataMutex()};
};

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

bool finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

} // namespace

namespace {
// Red (0xRRGGBB00) goes on the graph's own background only, so the display keeps the
// operator's background and the end of an alarm puts back whatever is current then.
constexpr std::uint32_t kAlarmRed = 0xFF000000u;

class CCrossTrackAlarmView : public IRtdDepthAlarmView
{
public:
    explicit CCrossTrackAlarmView(CRtdCrossTrackDisplay &oDisplay) : m_oDisplay(oDisplay) {}
    void showAlarmBackground(bool bAlarm) override
    {
        m_oDisplay.setBackgroundColor(bAlarm ? kAlarmRed : m_oDisplay.CRtdDisplay::getBackground());
    }
    bool depthTextVisible() const override { return m_oDisplay.getDepthTextVisible(); }
    void setDepthTextVisible(bool bVisible) override { m_oDisplay.setDepthTextVisible(bVisible); }

private:
    CRtdCrossTrackDisplay &m_oDisplay;
};
} // namespace

CRtdCrossTrackDisplay::CRtdCrossTrackDisplay(gcn::ILogger *poLogger)
    : CRtdDisplay(poLogger), CGclGraph(true), m_poPoints(new CRtdCrossTrackPoints),
      m_poAlarmView(new CCrossTrackAlarmView(*this)), m_poAlarm(new CRtdDepthAlarm(*m_poAlarmView)),
      m_poPipeTracker(new CRtdPipeTracker)
{
    m_poAlarm->loadFromTokens();
    m_nConsumerBit = 0x004;
    const float fScale = rtdFontScale();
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

    CGclGraph::setLegendVisible(false, 0);
    setColorScaleVisible(false, false);
    forEachShape([](CRtdCrossTrackSh *s, long) { s->setOffsetIndex(0); }, 0);
    setDepthLabel();
    setLabelVisible(5, false, true);
}

CRtdCrossTrackDisplay::~CRtdCrossTrackDisplay()
{
    for (unsigned h = 0; h < 2; ++h)
        removeHeadShapes(h);
    for (auto &apoRow : m_apoLegendRows)
        for (CRtdCrossTrackLegendEntry *po : apoRow)
            if (po)
                po->unref();
    for (SoBase *po : std::initializer_list<SoBase *>{m_poLegend, m_poZeroMark, m_poZeroLabel,
                                                      m_poDepthText, m_poColorScale})
        if (po)
            po->unref();
}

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
    setAxisReversed(kDepthAxis, true, false);
    setAxisRange(kDepthAxis, 0.0f, 50.0f, false);
    CGclGraph::setGridVisible(kDepthAxis, m_bGridShown);
    setGridLinePattern(kDepthAxis, kGridPattern);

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
            po->ref();
            po->setVisible(false);
            m_apoLegendRows[h][r] = po;
            m_poLegend->addEntry(po, false);
        }
    }
    m_poLegend->relayout();
    setLegend(m_poLegend, 0);
    setLegendPosition(2, false, 0);
    setLegendOffset(-4.0f, -4.0f, false, 0);
}

void CRtdCrossTrackDisplay::buildAnnotations()
{
    CGfxVwPixelOverlay *poAnnotation = getAnnotationViewport();
    m_poZeroMark = new CGfxShLineSet;
    m_poZeroMark->ref();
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
    SoPath *poPath = oSearch.getPath();
    if (poPath && poPath->getLength() >= 2
        && poPath->getNodeFromTail(1)->isOfType(SoGroup::getClassTypeId())) {
        auto *poParent = static_cast<SoGroup *>(poPath->getNodeFromTail(1));
        poParent->insertChild(m_poDepthText, poParent->findChild(poLayer));
    } else {
        poPlot->addNode(m_poDepthText);
    }
}

void CRtdCrossTrackDisplay::applyMargins()
{
    const int a = m_bAxesShown ? 1 : 0;
    setMargin(kLeft, m_aanMargins[2][a], false);
    setMargin(kRight, m_aanMargins[3][a], false);
    setMargin(kTop, m_aanMargins[0][a], false);
    setMargin(kBottom, m_aanMargins[1][a], true);
}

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

float CRtdCrossTrackDisplay::plotWidth() const
{
    return float(getPixelWidth() - getMargin(kLeft) - getMargin(kRight));
}

float CRtdCrossTrackDisplay::plotHeight() const
{
    return float(getPixelHeight() - getMargin(kTop) - getMargin(kBottom));
}

// ---- shapes

CRtdCrossTrackSh *CRtdCrossTrackDisplay::getShape(int nKind, unsigned nHead) const
{
    return nKind >= 0 && nKind < P::kNumKinds && nHead < 2 ? m_apoShapes[nKind][nHead] : nullptr;
}

CRtdCrossTrackLegendEntry *CRtdCrossTrackDisplay::getLegendRow(unsigned nHead, int nRow) const
{
    return nHead < 2 && nRow >= 0 && nRow < kLegendRows ? m_apoLegendRows[nHead][nRow] : nullptr;
}

void CRtdCrossTrackDisplay::forEachShape(void (*pf)(CRtdCrossTrackSh *, long), long nValue)
{
    for (auto &apoKind : m_apoShapes)
        for (CRtdCrossTrackSh *po : apoKind)
            if (po)
                pf(po, nValue);
}

void CRtdCrossTrackDisplay::removeHeadShapes(unsigned nHead)
{
    for (auto &apoKind : m_apoShapes) {
        if (CRtdCrossTrackSh *&po = apoKind[nHead]) {
            removeShape(0, po);
            po->unref();
            po = nullptr;
        }
    }
    for (CRtdCrossTrackLegendEntry *po : m_apoLegendRows[nHead])
        if (po)
            po->setVisible(false);
}

void CRtdCrossTrackDisplay::createHeadShapes(unsigned nHead)
{
    for (int k = 0; k < P::kNumKinds; ++k) {
        auto *po = new CRtdCrossTrackSh;
        po->ref();
        const bool bLine = k == P::kLineA || k == P::kLineB;
        po->setColorPacked(headColor(k, nHead));
        po->setDrawStyle(bLine ? CRtdCrossTrackSo::kLineOnly : CRtdCrossTrackSo::kPointsOnly);
        if (bLine)
            po->setLineWidth(m_nPointSize);
        else
            po->setPointSize(m_nPointSize);
        po->setLightModel(0);
        po->setColorCoding(0);
        po->getShapeNode()->m_ppColorMap = m_ppColorMap;
        po->getShapeNode()->setData(nullptr, 0);
        po->setOffsetIndex(m_nDepthValueMode == 1 ? 1 : 0);
        po->setVisible(k != P::kExtra || m_bExtraShown);
        m_apoShapes[k][nHead] = po;
        addShape(0, po);
    }
    for (CRtdCrossTrackLegendEntry *po : m_apoLegendRows[nHead])
        po->setVisible(true);
}

void CRtdCrossTrackDisplay::setNumHeads(unsigned n)
{
    if (n == m_nNumHeads)
        return;
    for (unsigned h = 0; h < m_nNumHeads; ++h)
        removeHeadShapes(h);
    m_nNumHeads = n == 2 ? 2 : 1;
    for (unsigned h = 0; h < m_nNumHeads; ++h)
        createHeadShapes(h);
    setAcrossStyle(m_nAcrossStyle);
    if (m_poLegend)
        m_poLegend->relayout();
    setAcrossUnits(m_nAcrossUnits, true);
}

void CRtdCrossTrackDisplay::positionShapes()
{
    const float x = m_nAcrossUnits == 0 ? 1.5f : 0.0f;
    for (auto &apoKind : m_apoShapes)
        for (CRtdCrossTrackSh *po : apoKind)
            if (po)
                po->setPosition(x, 0.0f, 0.0f);
}

float CRtdCrossTrackDisplay::lineOffset() const
{
    float f = 0.0f;
    int nIndex = 0;
    if (CRtdCrossTrackSh *po = m_apoShapes[P::kLineA][0]) {
        po->getOffsetIndex(nIndex);
        po->getOffset(nIndex, f);
    }
    return f;
}

// ---- update protocol

bool CRtdCrossTrackDisplay::update(bool bForce)
{
    if (bForce) {
        const SRecordLock oRecord;
        guarded(RTD_SITE, [&] {
            CRtdCrossTrackData *poData = CRtdCrossTrackDecoder::getRecordData();
            updateData(poData);
            updateView(poData);
            updateGraphics();
        });
        return true;
    }
    if (!m_poDecoder)
        return false;
    bool bResult = false;
    guarded(RTD_SITE, [&] { bResult = updateData(m_poDecoder); });
    if (bResult && m_poDecoder)
        guarded(RTD_SITE, [&] { updateView(m_poDecoder); });
    return bResult;
}

bool CRtdCrossTrackDisplay::updateData(CRtdCrossTrackDecoder *poDecoder)
{
    if (!poDecoder)
        return false;
    lock();
    const bool bResult
        = decodeNewest(RTD_SITE, *poDecoder, [&] { updateData(CRtdCrossTrackDecoder::getData()); });
    unlock();
    return bResult;
}

unsigned CRtdCrossTrackDisplay::updateData(CRtdCrossTrackData *poData)
{
    if (!poData)
        return 0;
    unsigned nHeads = 0;
    lock();
    guarded(RTD_SITE, [&] {
        nHeads = m_poPoints->fill(*poData, m_nNumHeads, m_nAcrossUnits == 1);
        for (unsigned h = 0; h < m_nNumHeads; ++h) {
            for (int k = 0; k < P::kNumKinds; ++k) {
                CRtdCrossTrackSh *po = m_apoShapes[k][h];
                if (!po)
                    continue;
                const int n = m_poPoints->count(k, int(h));
                const bool bLine = k == P::kLineA || k == P::kLineB;
                const bool bSome = bLine ? n >= 2 : n > 0;
                po->getShapeNode()->setData(bSome ? m_poPoints->points(k, int(h)) : nullptr,
                                            bSome ? n : 0);
                po->setOffset(1, poData->m_fPingValue);
            }
        }
    });
    unlock();
    return nHeads;
}

void CRtdCrossTrackDisplay::updateView(CRtdCrossTrackDecoder *poDecoder)
{
    if (!poDecoder)
        return;
    lock();
    guarded(RTD_SITE, [&] { updateView(CRtdCrossTrackDecoder::getData()); });
    unlock();
}

void CRtdCrossTrackDisplay::updateView(CRtdCrossTrackData *poData)
{
    if (!poData)
        return;
    lock();
    guarded(RTD_SITE, [&] {
        if (m_nAcrossUnits == 1) {
            scaleAcrossAxis(*poData);
        } else if (poData->getNumBeams() != m_nBeamsInView) {
            m_nBeamsInView = poData->getNumBeams();
            m_afSavedAcrossMax[0] = float(m_nBeamsInView);
            setAxisRange(kAcrossAxis, 1.0f, float(m_nBeamsInView), false);
        }
        scaleDepthAxis(*poData);
        if (m_bAxesShown) {
            const int nNeeded = int(getAxisMargin(kLeft) * rtdFontScale());
            if (std::abs(nNeeded - m_aanMargins[2][1]) >= 2) {
                m_aanMargins[2][1] = nNeeded;
                setMargin(kLeft, nNeeded, false);
            }
        }
        updateDepthText();
        layoutZeroMark();
        updateTideLabel();
    });
    updateColorScaleRange();
    checkDepthAlarms();
    updateGraphics();
    unlock();
}

void CRtdCrossTrackDisplay::setDepthAlarms(bool bEnabled, int nMinimum, int nMaximum, int nSwath)
{
    m_poAlarm->setDepthAlarms(bEnabled, nMinimum, nMaximum, nSwath);
}

void CRtdCrossTrackDisplay::checkDepthAlarms()
{
    const SRecordLock oRecord;
    const CRtdCrossTrackData *poData = CRtdCrossTrackDecoder::getRecordData();
    if (!m_poDecoder || !poData) {
        m_poAlarm->checkDepthAlarms(nullptr);
        return;
    }
    SRtdAlarmPing oPing;
    oPing.bHasDetection = poData->getNumDetections() > 0;
    oPing.fNadirBelowTx = poData->m_fNadirDepthBelowTx;
    oPing.fShallowestBelowTx = m_poDecoder->m_fMinDepthBelowTx;
    m_poAlarm->checkDepthAlarms(&oPing);
}

bool CRtdCrossTrackDisplay::sendPBAR(float fDepth, float fAcross, bool bSubtract)
{
    SRtdReceiverGeometry oGeometry;
    const SRecordLock oRecord;
    if (const CRtdCrossTrackData *poData = CRtdCrossTrackDecoder::getRecordData()) {
        oGeometry.fPos1 = poData->m_fRxPos1;
        oGeometry.fPos2 = poData->m_fRxPos2;
        oGeometry.fOffset1 = poData->m_fRxOffset1;
        oGeometry.fOffset2 = poData->m_fRxOffset2;
    }
    const float fTxDepth = m_poDecoder ? m_poDecoder->m_fTxDepth : 0.0f;
    return m_poPipeTracker->sendPBAR(fDepth, fAcross, bSubtract, fTxDepth, oGeometry);
}

void CRtdCrossTrackDisplay::render()
{
    rtdGuardedRender("CRtdCrossTrackDisplay", [this] { renderChart(); });
}

void CRtdCrossTrackDisplay::setWindowRegion(int x, int y, int w, int h)
{
    if (x < 0 || y < 0 || w < 2 || h < 2)
        return;
    setWindowRegion(unsigned(x), unsigned(y), unsigned(w), unsigned(h));
}

void CRtdCrossTrackDisplay::setWindowRegion(unsigned x, unsigned y, unsigned nWidth,
                                            unsigned nHeight)
{
    if (nWidth < 2 || nHeight < 2)
        return;
    CRtdDisplay::setWindowRegion(x, y, nWidth, nHeight);
    CGclGraph::setWindowRegion(int(x), int(y), int(nWidth), int(nHeight));
    if (m_bAxesShown) {
        m_aanMargins[2][1] = int(getAxisMargin(kLeft) * rtdFontScale());
        setMargin(kLeft, m_aanMargins[2][1], true);
    }
    const SRecordLock oRecord;
    if (m_poDecoder)
        updateData(CRtdCrossTrackDecoder::getRecordData());
    updateDepthText();
    if (m_poDecoder)
        updateView(m_poDecoder);
    if (m_poColorScale)
        m_poColorScale->setLength(float(nWidth) - 7.0f, true);
}

// ---- colours

void CRtdCrossTrackDisplay::setScheme(int nType, float fBrightness)
{
    if (!(fBrightness > 0.0f) || !std::isfinite(fBrightness)) {
        CRtdDisplay::setScheme(nType, fBrightness); // refuses and warns
        return;
    }
    const float fFactor = fBrightness / m_fBrightness;
    for (unsigned h = 0; h < 2; ++h) {
        setAmplitudeColor(h, scaleColor(m_anAmplitudeColor[h], fFactor));
        setPhaseColor(h, scaleColor(m_anPhaseColor[h], fFactor));
        m_anExtraColor[h] = scaleColor(m_anExtraColor[h], fFactor);
        for (CRtdCrossTrackSh *po : {m_apoShapes[P::kExtra][h]})
            if (po)
                po->setColorPacked(m_anExtraColor[h]);
        if (m_apoLegendRows[h][2])
            m_apoLegendRows[h][2]->setLineColor(m_anExtraColor[h]);
    }
    setDepthTextColor(scaleColor(m_nDepthTextColor, fFactor));
    CRtdDisplay::setScheme(nType, fBrightness);
}

void CRtdCrossTrackDisplay::setForeground(std::uint32_t nColor)
{
    CRtdDisplay::setForeground(nColor);
    CRtdChartFrame::setAxisColor(*this, nColor);
    setLabelColor(4, nColor);
    setLabelColor(5, nColor);
    if (m_poZeroMark)
        m_poZeroMark->setColorPacked(nColor);
    if (m_poZeroLabel)
        m_poZeroLabel->setColorPacked(nColor);
    if (m_poLegend)
        m_poLegend->setForegroundColor(nColor);
    if (m_poColorScale)
        m_poColorScale->setForegroundColor(nColor);
}

void CRtdCrossTrackDisplay::setBackground(std::uint32_t nColor)
{
    CRtdDisplay::setBackground(nColor);
    // A colour applied during an alarm waits under the red for the alarm's end.
    const bool bRed = m_poAlarm && m_poAlarm->isAlarmShown();
    setBackgroundColor(bRed ? kAlarmRed : nColor);
    if (m_poLegend)
        m_poLegend->setBackgroundColor(nColor);
    m_nAlarmRestoreColor = nColor;
}

void CRtdCrossTrackDisplay::setMarginColor(std::uint32_t nColor)
{
    CRtdDisplay::setMarginColor(nColor);
    setClearColor(nColor);
}

void CRtdCrossTrackDisplay::setGridColor(std::uint32_t nColor)
{
    CRtdDisplay::setGridColor(nColor);
    CGclGraph::setGridColor(kTopAxis, nColor);
    CGclGraph::setGridColor(kDepthAxis, nColor);
}

void CRtdCrossTrackDisplay::setAmplitudeColor(unsigned nHead, std::uint32_t nColor)
{
    if (nHead > 1)
        return;
    m_anAmplitudeColor[nHead] = nColor;
    for (int k : {int(P::kLineA), int(P::kAmplitude)})
        if (CRtdCrossTrackSh *po = m_apoShapes[k][nHead])
            po->setColorPacked(nColor);
    if (m_apoLegendRows[nHead][0])
        m_apoLegendRows[nHead][0]->setLineColor(nColor);
}

void CRtdCrossTrackDisplay::setPhaseColor(unsigned nHead, std::uint32_t nColor)
{
    if (nHead > 1)
        return;
    m_anPhaseColor[nHead] = nColor;
    for (int k : {int(P::kLineB), int(P::kPhase)})
        if (CRtdCrossTrackSh *po = m_apoShapes[k][nHead])
            po->setColorPacked(nColor);
    if (m_apoLegendRows[nHead][1])
        m_apoLegendRows[nHead][1]->setLineColor(nColor);
}

void CRtdCrossTrackDisplay::setExtraDetectColor(std::uint32_t nColor)
{
    m_anExtraColor[0] = nColor;
    if (CRtdCrossTrackSh *po = m_apoShapes[P::kExtra][0])
        po->setColorPacked(nColor);
    if (m_apoLegendRows[0][2])
        m_apoLegendRows[0][2]->setLineColor(nColor);
}

void CRtdCrossTrackDisplay::setExtraDetectDisplay(bool bShow)
{
    m_bExtraShown = bShow;
    for (CRtdCrossTrackSh *po : m_apoShapes[P::kExtra])
        if (po)
            po->setVisible(bShow);
}

void CRtdCrossTrackDisplay::setDepthTextColor(std::uint32_t nColor)
{
    m_nDepthTextColor = nColor;
    if (m_poDepthText)
        m_poDepthText->setColorPacked(nColor);
}

void CRtdCrossTrackDisplay::setDepthTextVisible(bool bVisible)
{
    m_bDepthTextShown = bVisible;
    if (m_poDepthText)
        m_poDepthText->setVisible(bVisible);
    if (bVisible)
        updateDepthText();
}

void CRtdCrossTrackDisplay::setDepthTextRef(int nReference, bool bRedraw)
{
    m_nDepthTextRef = nReference;
    redraw(bRedraw, false);
}

void CRtdCrossTrackDisplay::setColorMap(CGfxSbHSVColorMap *const *ppColorMap)
{
    m_ppColorMap = ppColorMap;
    for (auto &apoKind : m_apoShapes) {
        for (CRtdCrossTrackSh *po : apoKind) {
            if (po) {
                po->getShapeNode()->m_ppColorMap = ppColorMap;
                po->getShapeNode()->touch();
            }
        }
    }
    updateColorScaleRange();
}

// ---- settings

void CRtdCrossTrackDisplay::redraw(bool bRedraw, bool bDataFirst)
{
    if (!bRedraw || !m_poDecoder)
        return;
    const SRecordLock oRecord;
    if (bDataFirst)
        updateData(CRtdCrossTrackDecoder::getRecordData());
    updateView(m_poDecoder);
}

void CRtdCrossTrackDisplay::setAxesVisible(bool bVisible)
{
    m_bAxesShown = bVisible;
    for (int nAxis : {0, 2, 1, 3})
        setAxisVisible(nAxis, bVisible, true);
    setLabelVisible(4, bVisible, false);
    setLabelVisible(5, bVisible && m_nDepthValueMode == 1, false);
    layoutZeroMark();
    applyMargins();
}

void CRtdCrossTrackDisplay::setGridVisible(bool bVisible)
{
    m_bGridShown = bVisible;
    CGclGraph::setGridVisible(kTopAxis, bVisible);
    CGclGraph::setGridVisible(kDepthAxis, bVisible);
}

void CRtdCrossTrackDisplay::switchLegend(bool bRedraw)
{
    if (!m_bLegendShown) {
        CGclGraph::setLegendVisible(false, 0);
        setColorScaleVisible(false, bRedraw);
        return;
    }
    if (m_nColorCoding == 0) {
        CGclGraph::setLegendVisible(true, 0);
        setColorScaleVisible(false, bRedraw);
    } else if (m_nColorCoding == 1) {
        CGclGraph::setLegendVisible(false, 0);
        setColorScaleVisible(true, bRedraw);
    }
}

void CRtdCrossTrackDisplay::setLegendVisible(bool bVisible, bool bRedraw)
{
    m_bLegendShown = bVisible;
    switchLegend(bRedraw);
    redraw(bRedraw, false);
}

void CRtdCrossTrackDisplay::setColorScaleVisible(bool bVisible, bool bRedraw)
{
    if (!m_poColorScale)
        return;
    m_bColorScaleShown = bVisible;
    m_poColorScale->setVisible(bVisible);
    m_aanMargins[1][0] = bVisible ? 36 : 4;
    m_aanMargins[1][1] = bVisible ? 54 : 22;
    setMargin(kBottom, m_aanMargins[1][m_bAxesShown ? 1 : 0], bRedraw);
    redraw(bRedraw, false);
}

void CRtdCrossTrackDisplay::setColorCoding(int nMode, bool bRedraw)
{
    m_nColorCoding = nMode;
    const long nShapeMode = nMode == 1 ? 1 : 0;
    forEachShape([](CRtdCrossTrackSh *s, long n) { s->setColorCoding(int(n)); }, nShapeMode);
    if (!m_bLegendShown)
        return;
    switchLegend(bRedraw);
    redraw(bRedraw, false);
}

void CRtdCrossTrackDisplay::setDepthLabel()
{
    char szLabel[32];
    std::snprintf(szLabel, sizeof szLabel, "%s (%s)", "Depth", m_nDepthValueMode == 1 ? "Zt" : "Z");
    setLabelText(4, szLabel, false);
    if (m_poColorScale)
        m_poColorScale->setTitle(szLabel, true);
}

void CRtdCrossTrackDisplay::updateTideLabel()
{
    if (isAxisVisible(kRightAxis) && m_nDepthValueMode == 1) {
        const std::string strLabel = std::string("Tide") + ": " + rtdFixed(lineOffset(), 2);
        setLabelText(5, strLabel.c_str(), false);
        setLabelVisible(5, true, false);
    } else {
        setLabelVisible(5, false, false);
    }
}

void CRtdCrossTrackDisplay::setDepthValueMode(int nMode, bool bRedraw)
{
    m_nDepthValueMode = nMode;
    const long nIndex = nMode == 1 ? 1 : 0;
    forEachShape([](CRtdCrossTrackSh *s, long n) { s->setOffsetIndex(int(n)); }, nIndex);
    if (m_bLegendShown)
        switchLegend(bRedraw);
    setDepthLabel();
    updateTideLabel();
    redraw(bRedraw, true);
}

void CRtdCrossTrackDisplay::setAcrossStyle(int nStyle)
{
    m_nAcrossStyle = nStyle;
    for (int k : {int(P::kLineA), int(P::kLineB)})
        for (CRtdCrossTrackSh *po : m_apoShapes[k])
            if (po)
                po->setVisible(nStyle == 1);
}

void CRtdCrossTrackDisplay::setAcrossUnits(int nUnits, bool bRedraw)
{
    if (nUnits == 0 || nUnits == 1) {
        CGclAxisStyle s;
        getAxisStyle(kAcrossAxis, s);
        s.m_nLabelFormat = nUnits;
        setAxisStyle(kAcrossAxis, s, false);
        // A call with the units in force keeps the range: swapping in the range saved for
        // them earlier would throw away what the scaling chose since.
        if (nUnits != m_nAcrossUnits) {
            float fMin = 0.0f, fMax = 0.0f;
            getAxisRange(kAcrossAxis, fMin, fMax);
            setAxisRange(kAcrossAxis, m_afSavedAcrossMin[nUnits], m_afSavedAcrossMax[nUnits],
                         false);
            m_afSavedAcrossMin[m_nAcrossUnits] = fMin;
            m_afSavedAcrossMax[m_nAcrossUnits] = fMax;
        }
        m_nAcrossUnits = nUnits;
        positionShapes();
    }
    redraw(bRedraw, true);
}

void CRtdCrossTrackDisplay::setPointSize(int nSize)
{
    m_nPointSize = nSize;
    for (unsigned h = 0; h < 2; ++h) {
        for (int k = 0; k < P::kNumKinds; ++k) {
            if (CRtdCrossTrackSh *po = m_apoShapes[k][h]) {
                if (k == P::kLineA || k == P::kLineB)
                    po->setLineWidth(nSize);
                else
                    po->setPointSize(nSize);
            }
        }
    }
}

// ---- depth text, zero mark, colour scale

void CRtdCrossTrackDisplay::updateDepthText()
{
    if (!m_poDepthText)
        return;
    const SRecordLock oRecord;
    const CRtdCrossTrackData *poRecord = CRtdCrossTrackDecoder::getRecordData();
    m_strDepthText = rtdDepthText(m_poDecoder != nullptr, m_nDepthTextRef, poRecord->m_fNadirDepth,
                                  poRecord->m_fNadirDepthBelowTx);
    m_poDepthText->setText(m_strDepthText.c_str());
    m_poDepthText->setScale(1.0f, 1.0f, 1.0f);
    SbBox3f oBox;
    float w = 0.0f, h = 0.0f, d = 0.0f;
    CGfxVwPixelOverlay *poAnnotation = getAnnotationViewport();
    if (poAnnotation && !poAnnotation->getBoundingBox(m_poDepthText->getShapeNode(), oBox)
        && !oBox.isEmpty())
        oBox.getSize(w, h, d);
    const float pw = plotWidth();
    const float ph = plotHeight();
    const float s
        = w > 0.0f && h > 0.0f ? std::min((pw - 20.0f) / w, (ph - 20.0f) / h / 0.75f) : 0.0f;
    // A plot too small for the text (or text that measured nothing) would get a negative
    // or infinite scale: the text is hidden until there is room again.
    if (!(s > 0.0f) || !std::isfinite(s)) {
        m_poDepthText->setVisible(false);
        return;
    }
    m_poDepthText->setVisible(m_bDepthTextShown);
    m_poDepthText->setScale(s, s, 1.0f);
    m_poDepthText->setPosition(float(getMargin(kLeft)) + pw / 2.0f,
                               float(getMargin(kBottom)) + ph / 2.0f - h * s * 0.5f * 0.75f, -1.5f);
}

void CRtdCrossTrackDisplay::layoutZeroMark()
{
    if (!m_poZeroMark || !m_poZeroLabel)
        return;
    float lo = 0.0f, hi = 0.0f;
    getAxisRange(kAcrossAxis, lo, hi);
    const bool bShown = m_bAxesShown && m_nAcrossUnits == 1 && !m_oScaling.m_bAcrossSymmetric
                        && lo < 0.0f && 0.0f < hi;
    m_poZeroMark->setVisible(bShown);
    m_poZeroLabel->setVisible(bShown);
    if (!bShown)
        return;
    const float fLeft = float(m_aanMargins[2][1]);
    const float fRight = float(m_aanMargins[3][1]);
    const float fBottom = float(m_aanMargins[1][1]);
    const float x = fLeft + (float(getPixelWidth()) - fLeft - fRight) * (-lo / (hi - lo));
    m_poZeroMark->setPosition(x, fBottom - 2.0f, 0.0f);
    float fLabelW = 0.0f, fLabelH = 0.0f;
    CGfxVwPixelOverlay *poAnnotation = getAnnotationViewport();
    if (poAnnotation)
        CGfxShTextAligned::getSizeInPixels(m_poZeroLabel, poAnnotation, fLabelW, fLabelH,
                                           poAnnotation->getWidth(0) / 2.0f,
                                           poAnnotation->getHeight(0) / 2.0f);
    CGclAxisStyle s;
    getAxisStyle(kAcrossAxis, s);
    m_poZeroLabel->setPosition(x - std::round(fLabelW) / 2.0f - 1.0f,
                               fBottom - std::round(fLabelH) - s.m_fLabelGap, 0.0f);
}

void CRtdCrossTrackDisplay::updateColorScaleRange()
{
    if (!m_poColorScale)
        return;
    CGfxSbHSVColorMap *poMap = m_ppColorMap ? *m_ppColorMap : nullptr;
    m_poColorScale->setColorMap(poMap, false);
    if (poMap) {
        float fMin = 0.0f, fMax = 0.0f;
        poMap->getRange(fMin, fMax);
        m_poColorScale->setValueRange(fMin, fMax, false);
    }
    m_poColorScale->updateNow();
}

// ---- scaling

void CRtdCrossTrackDisplay::setScalingMode(int nAxis, int nMode)
{
    if (nAxis == 0) {
        m_oScaling.m_nDepthMode = nMode;
        m_oScaling.m_bDepthRescale = true;
        m_oScaling.m_bDepthRangeChanged = true;
    } else if (nAxis == 1) {
        m_oScaling.m_nAcrossMode = nMode;
        m_oScaling.m_bAcrossRangeChanged = true;
    }
}

void CRtdCrossTrackDisplay::setScaleRange(int nAxis, float fMin, float fMax)
{
    if (nAxis == 0) {
        m_oScaling.m_oDepthFixed = {fMin, fMax};
        m_oScaling.m_bDepthRangeChanged = true;
    } else if (nAxis == 1) {
        m_oScaling.m_oAcrossFixed = {fMin, fMax};
        m_oScaling.m_bAcrossRangeChanged = true;
    }
}

void CRtdCrossTrackDisplay::setScaleLimits(int nAxis, float fMin, float fMax)
{
    if (nAxis == 0) {
        m_oScaling.m_oDepthLimits = {fMin, fMax};
        m_oScaling.m_bDepthRangeChanged = true;
    } else if (nAxis == 1) {
        m_oScaling.m_oAcrossLimits = {fMin, fMax};
        m_oScaling.m_bAcrossRangeChanged = true;
    }
}

void CRtdCrossTrackDisplay::getScaleRange(int nAxis, float &fMin, float &fMax) const
{
    if (nAxis == 0 || nAxis == 1) {
        const auto &r = nAxis == 0 ? m_oScaling.m_oDepthFixed : m_oScaling.m_oAcrossFixed;
        fMin = r.fMin;
        fMax = r.fMax;
    }
}

void CRtdCrossTrackDisplay::getScaleLimits(int nAxis, float &fMin, float &fMax) const
{
    if (nAxis == 0 || nAxis == 1) {
        const auto &r = nAxis == 0 ? m_oScaling.m_oDepthLimits : m_oScaling.m_oAcrossLimits;
        fMin = r.fMin;
        fMax = r.fMax;
    }
}

void CRtdCrossTrackDisplay::setScalingFactor(float fFactor, bool bRedraw)
{
    m_oScaling.m_fFactor = fFactor;
    redraw(bRedraw, true);
}

void CRtdCrossTrackDisplay::setScalingFine(int nFine, bool bRedraw)
{
    m_oScaling.m_nScalingRange = nFine;
    if (bRedraw && m_oScaling.m_nDepthMode == 0)
        m_oScaling.m_bDepthRescale = true;
    redraw(bRedraw, false);
}

void CRtdCrossTrackDisplay::setCompress(bool bCompress, bool bRedraw)
{
    m_oScaling.m_bCompress = bCompress;
    if (bRedraw && m_oScaling.m_nDepthMode == 0)
        m_oScaling.m_bDepthRescale = true;
    redraw(bRedraw, false);
}

void CRtdCrossTrackDisplay::setAcrossSymmetric(bool bSymmetric, bool bRedraw)
{
    m_oScaling.m_bAcrossSymmetric = bSymmetric;
    if (bRedraw)
        m_oScaling.m_bAcrossRescale = true;
    redraw(bRedraw, false);
}

void CRtdCrossTrackDisplay::scaleAcrossAxis(CRtdCrossTrackData &oData)
{
    CRtdCrossTrackScaling::SAcrossInput oIn;
    oIn.nDetections = oData.getNumDetections();
    oData.getRangeAcross(oIn.oData.fMin, oIn.oData.fMax);
    oIn.bNewData = oData.m_bFlag != 0;
    float fAxisMin = 0.0f;
    getAxisRange(kAcrossAxis, fAxisMin, oIn.fAxisMax);
    const CRtdCrossTrackScaling::SAcrossResult oOut = m_oScaling.scaleAcross(oIn);
    if (oOut.bApply && finite(oOut.oRange.fMin, oOut.oRange.fMax)) {
        setAxisRange(kAcrossAxis, oOut.oRange.fMin, oOut.oRange.fMax, true);
        if (m_oScaling.m_bAcrossRescaled) {
            m_afSavedAcrossMin[1] = oOut.oRange.fMin;
            m_afSavedAcrossMax[1] = oOut.oRange.fMax;
        }
    }
    if (oOut.bClearNewData)
        oData.m_bFlag = 0;
}

void CRtdCrossTrackDisplay::scaleDepthAxis(CRtdCrossTrackData &oData)
{
    CRtdCrossTrackScaling::SDepthInput oIn;
    oIn.nDetections = oData.getNumDetections();
    oData.getValueRange(oIn.oData.fMin, oIn.oData.fMax);
    oIn.fOffset = lineOffset();
    getAxisRange(kDepthAxis, oIn.oAxis.fMin, oIn.oAxis.fMax);
    if (m_nAcrossUnits == 1)
        getAxisRange(kAcrossAxis, oIn.oAcross.fMin, oIn.oAcross.fMax);
    else
        oData.getRangeAcross(oIn.oAcross.fMin, oIn.oAcross.fMax);
    oIn.fPlotWidth = plotWidth();
    oIn.fPlotHeight = plotHeight();
    const unsigned n = oData.getNumBeams();
    const unsigned nMiddle = (n + 1) / 2;
    if (oData.m_nNumHeads == 1 && oData.m_bAllocated && nMiddle < oData.getNumEntries(0)
        && oData.m_aanClass[0][nMiddle] != CRtdCrossTrackData::kNone) {
        oIn.bMiddleValid = true;
        oIn.fMiddleDepth = oData.m_aafDepth[0][nMiddle];
    }
    oIn.fNadirDepth = m_poDecoder ? CRtdCrossTrackDecoder::getData()->m_fNadirDepth : 0.0f;
    CGclAxisStyle s;
    getAxisStyle(kDepthAxis, s);
    oIn.nMajorIntervals = s.m_nMajorIntervals;
    const CRtdCrossTrackScaling::SDepthResult oOut = m_oScaling.scaleDepth(oIn);
    if (oOut.bApply && finite(oOut.oRange.fMin, oOut.oRange.fMax))
        setAxisRange(kDepthAxis, oOut.oRange.fMin, oOut.oRange.fMax, true);
    if (oOut.bPrecision) {
        getAxisStyle(kDepthAxis, s);
        s.m_nLabelFormat = oOut.nPrecision;
        setAxisStyle(kDepthAxis, s, true);
    }
}

// ---- mouse

void CRtdCrossTrackDisplay::mousePressed(int x, int y)
{
    CGfxVwPixelOverlay *poPlot = getPlotViewport();
    if (!poPlot)
        return;
    CRtdCrossTrackScaling::SRange oAxis;
    getAxisRange(kDepthAxis, oAxis.fMin, oAxis.fMax);
    m_oScaling.press(x, y, oAxis);
    poPlot->beginZoomBox(x, int(poPlot->getHeight(0)) - y - 1);
}

void CRtdCrossTrackDisplay::mouseMove(int x, int y)
{
    if (CGfxVwPixelOverlay *poPlot = getPlotViewport())
        poPlot->moveZoomBox(x, int(poPlot->getHeight(0)) - y - 1);
}

void CRtdCrossTrackDisplay::mouseReleased(int x, int y, bool bRelative, bool bClick)
{
    CGfxVwPixelOverlay *poPlot = getPlotViewport();
    if (poPlot)
        poPlot->endZoomBox();
    CRtdCrossTrackScaling::SPlotGeometry oPlot;
    oPlot.fWidth = float(getPixelWidth());
    oPlot.fHeight = float(getPixelHeight());
    oPlot.fTop = float(getMargin(kTop));
    oPlot.fBottom = float(getMargin(kBottom));
    oPlot.fLeft = float(getMargin(kLeft));
    oPlot.fRight = float(getMargin(kRight));
    CRtdCrossTrackScaling::SRange oAxis;
    getAxisRange(kDepthAxis, oAxis.fMin, oAxis.fMax);
    const float fNadir = m_poDecoder ? CRtdCrossTrackDecoder::getData()->m_fNadirDepth : 0.0f;
    if (m_oScaling.release(x, y, bRelative, bClick, oPlot, oAxis, m_poDecoder != nullptr, fNadir))
        updateView(m_poDecoder);
}

void CRtdCrossTrackDisplay::resetZoom(bool bRedraw)
{
    if (!m_oScaling.beginResetZoom())
        return;
    if (bRedraw)
        updateView(m_poDecoder);
    m_oScaling.endResetZoom();
}

bool CRtdCrossTrackDisplay::pixelToValue(int x, int y, float &fDepth, float &fAcross,
                                         float &fTxDepth)
{
    if (!getPlotViewport() || !m_poDecoder)
        return false;
    const float W = float(getPixelWidth()), H = float(getPixelHeight());
    const float fLeft = float(getMargin(kLeft)), fRight = float(getMargin(kRight));
    const float fTop = float(getMargin(kTop)), fBottom = float(getMargin(kBottom));
    const float px = float(x + 1), py = float(y + 1);
    if (!(fLeft <= px && px < W - fRight && fTop <= py && py < H - fBottom))
        return false;
    float fDepthMin = 0.0f, fDepthMax = 0.0f, fAcrossMin = 0.0f, fAcrossMax = 0.0f;
    getAxisRange(kDepthAxis, fDepthMin, fDepthMax);
    getAxisRange(kAcrossAxis, fAcrossMin, fAcrossMax);
    fDepth = (py - fTop) / (H - fBottom - fTop) * (fDepthMax - fDepthMin) + fDepthMin;
    fAcross = (px - fLeft) / (W - fRight - fLeft) * (fAcrossMax - fAcrossMin) + fAcrossMin;
    const SRecordLock oRecord;
    fTxDepth = m_poDecoder->m_fTxDepth;
    return true;
}
