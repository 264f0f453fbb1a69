// The update protocol: a ping decoded into the point arrays, the view scaled and laid out
// round it, and the guarded draw.

#include "RealTimeDisplay/RtdCrossTrackDisplay.h"

#include "Graphics/GclColorScale.h"
#include "RealTimeDisplay/RtdCrossTrackData.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackSh.h"
#include "RealTimeDisplay/RtdCrossTrackSo.h"
#include "RealTimeDisplay/RtdGuardedRender.h"
#include "RealTimeDisplay/RtdLibrary.h"

#include <cmath>
#include <cstdlib>

// A forced update works from the record data, needs no decoder and returns true whatever the data
// held. Otherwise the decoder is asked for a new ping, and the view follows only when updateData()
// reports one.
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
    // The callback enters the other updateData() overload, which calls lock() again, so the lock
    // has to allow nested use by its holder. updateView() nests in the same way.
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
    // Locking and unlocking stand outside the guarded body, so the unlock does not depend on that
    // body reaching its end.
    lock();
    guarded(RTD_SITE, [&] {
        nHeads = m_poPoints->fill(*poData, m_nNumHeads, m_nAcrossUnits == 1);
        // A tide that is no number shifts nothing: the profile stays at its depth, unlabelled,
        // rather than vanishing into points that are no numbers either.
        m_bTideKnown = std::isfinite(poData->m_fPingValue);
        const float fTide = m_bTideKnown ? poData->m_fPingValue : 0.0f;
        for (unsigned h = 0; h < m_nNumHeads; ++h) {
            for (int k = 0; k < P::kNumKinds; ++k) {
                CRtdCrossTrackSh *po = m_apoShapes[k][h];
                if (!po)
                    continue;
                const int n = m_poPoints->count(k, int(h));
                const bool bLine = k == P::kLineA || k == P::kLineB;
                // A line needs two vertices to draw, a point kind just one. Below that the shape
                // gets null and 0, which also clears what the previous ping left there.
                const bool bSome = bLine ? n >= 2 : n > 0;
                po->getShapeNode()->setData(bSome ? m_poPoints->points(k, int(h)) : nullptr,
                                            bSome ? n : 0);
                // The tide goes into offset 1 whatever the depth value mode; setDepthValueMode()
                // merely selects which offset a shape uses. Changing the mode thus needs no other
                // points.
                po->setOffset(1, fTide);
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
        // In metres the axis is scaled to the data. In beam units it runs from 1 to the beam count
        // and is set again when that count changes, so a range chosen in between survives pings of
        // equal size.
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
            // Differences below 2 are ignored to keep the plot from shifting as labels change
            // width: with 40 stored, a need of 41 changes nothing and 42 is taken.
            if (std::abs(nNeeded - m_aanMargins[2][1]) >= 2) {
                m_aanMargins[2][1] = nNeeded;
                setMargin(kLeft, nNeeded, false);
            }
        }
        // Text, zero mark and tide label come after both axes are scaled and the margin is set, so
        // that they are placed for the new view.
        updateDepthText();
        layoutZeroMark();
        updateTideLabel();
    });
    updateColorScaleRange();
    checkDepthAlarms();
    updateGraphics();
    unlock();
}

void CRtdCrossTrackDisplay::render()
{
    rtdGuardedRender("CRtdCrossTrackDisplay", [this] { renderChart(); });
}

void CRtdCrossTrackDisplay::setWindowRegion(int x, int y, int w, int h)
{
    // Negative values have to be refused before the conversion, since -1 would become a huge
    // unsigned number and pass the size test of the other overload.
    if (x < 0 || y < 0 || w < 2 || h < 2)
        return;
    setWindowRegion(unsigned(x), unsigned(y), unsigned(w), unsigned(h));
}

void CRtdCrossTrackDisplay::setWindowRegion(unsigned x, unsigned y, unsigned nWidth,
                                            unsigned nHeight)
{
    if (nWidth < 2 || nHeight < 2)
        return;
    // Both bases learn the new region before the margin is computed and the view laid out, as
    // those steps build on it.
    CRtdDisplay::setWindowRegion(x, y, nWidth, nHeight);
    CGclGraph::setWindowRegion(int(x), int(y), int(nWidth), int(nHeight));
    if (m_bAxesShown) {
        m_aanMargins[2][1] = int(getAxisMargin(kLeft) * rtdFontScale());
        setMargin(kLeft, m_aanMargins[2][1], true);
    }
    // The lock is held until the function ends, covering the data and view steps together.
    const SRecordLock oRecord;
    if (m_poDecoder)
        updateData(CRtdCrossTrackDecoder::getRecordData());
    updateDepthText();
    if (m_poDecoder)
        updateView(m_poDecoder);
    // The scale is kept 7 shorter than the window is wide: a width of 600 gives 593.
    if (m_poColorScale)
        m_poColorScale->setLength(float(nWidth) - 7.0f, true);
}
