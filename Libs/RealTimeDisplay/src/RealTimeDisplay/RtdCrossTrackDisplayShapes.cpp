// The per-head profile and point shapes and their legend rows.

#include "RealTimeDisplay/RtdCrossTrackDisplay.h"

#include "Graphics/GclLegend.h"
#include "RealTimeDisplay/RtdCrossTrackLegendEntry.h"
#include "RealTimeDisplay/RtdCrossTrackSh.h"
#include "RealTimeDisplay/RtdCrossTrackSo.h"

// Returns null for a kind or head out of range, and also for a slot that is empty, such as head 1
// on a single-head display.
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

// Undoes createHeadShapes(): the shape leaves the graph before the reference taken there is given
// up. Clearing the slot matters because the other loops skip null entries. Legend rows are hidden,
// not released, so they can be shown again.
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
        // The array holds its own reference, which removeHeadShapes() gives back.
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
        // The shape starts without points and stays empty until updateData() fills it.
        po->getShapeNode()->setData(nullptr, 0);
        po->setOffsetIndex(m_nDepthValueMode == 1 ? 1 : 0);
        po->setVisible(k != P::kExtra || m_bExtraShown);
        m_apoShapes[k][nHead] = po;
        addShape(0, po);
    }
    for (CRtdCrossTrackLegendEntry *po : m_apoLegendRows[nHead])
        po->setVisible(true);
}

// A change of head count rebuilds the shapes. The old ones go first, while m_nNumHeads still tells
// how many heads to clear. A count other than 2 becomes 1, so 3 gives one head.
void CRtdCrossTrackDisplay::setNumHeads(unsigned n)
{
    if (n == m_nNumHeads)
        return;
    for (unsigned h = 0; h < m_nNumHeads; ++h)
        removeHeadShapes(h);
    m_nNumHeads = n == 2 ? 2 : 1;
    for (unsigned h = 0; h < m_nNumHeads; ++h)
        createHeadShapes(h);
    // New line shapes are created visible, so the across style has to be applied again.
    setAcrossStyle(m_nAcrossStyle);
    if (m_poLegend)
        m_poLegend->relayout();
    // The units are unchanged, so the axis range is kept; the call serves to position the new
    // shapes and redraw them with data.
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

// Reading one shape is enough, as updateData() gives the same tide to the shapes of both heads.
// The result is 0 when line A of head 0 does not exist.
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
