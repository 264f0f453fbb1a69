/*
 * Stores one ping's soundings in arrays per head slot that are sized once and refilled ping by
 * ping. allocate sets the sizes, while clear resets counts and entries and leaves the sizes alone.
 * The detection count and both ranges go through forDetections, which skips entries of class
 * kNone. clear sets m_nNumHeads to 0, so a profile reads as empty until its filler sets that count
 * again.
 */
#include "RealTimeDisplay/RtdCrossTrackData.h"

#include <algorithm>

CRtdCrossTrackData::CRtdCrossTrackData(uint32_t nHeads, uint32_t nBeams)
    : m_nMaxBeams(nBeams), m_nMaxHeads(std::min(nHeads, 2u))
{
    allocate();
    clear();
}

void CRtdCrossTrackData::allocate()
{
    for (uint32_t h = 0; h < 2; ++h) {
        // A slot beyond the head limit gets empty arrays, and getNumEntries then answers 0 for it
        // whatever its counts say.
        const uint32_t n = h < m_nMaxHeads ? m_nMaxBeams : 0;
        m_aafDepth[h].assign(n, 0.0f);
        m_aafAcross[h].assign(n, 0.0f);
        m_aanClass[h].assign(n, kNone);
    }
    m_bAllocated = 1;
}

void CRtdCrossTrackData::clear()
{
    for (uint32_t h = 0; h < 2; ++h) {
        m_anNumBeams[h] = m_anNumExtra[h] = 0;
        std::fill(m_aafDepth[h].begin(), m_aafDepth[h].end(), 0.0f);
        std::fill(m_aafAcross[h].begin(), m_aafAcross[h].end(), 0.0f);
        std::fill(m_aanClass[h].begin(), m_aanClass[h].end(), int32_t(kNone));
    }
    m_nNumHeads = 0;
    m_fNadirDepth = m_fNadirDepthBelowTx = m_fPingValue = 0.0f;
    m_bHasNadir = 0;
    m_bFlag = 1;
}

void CRtdCrossTrackData::resize(uint32_t nHeads, uint32_t nBeams, bool bAllocate)
{
    if (nHeads == 0 || nBeams == 0)
        return;
    m_nMaxHeads = std::min(nHeads, 2u);
    m_nMaxBeams = nBeams;
    // Without arrays and without bAllocate only the limits change; otherwise the old soundings are
    // lost.
    if (m_bAllocated || bAllocate) {
        allocate();
        clear();
    }
}

uint32_t CRtdCrossTrackData::getNumEntries(uint32_t h) const
{
    if (h >= 2)
        return 0;
    const uint32_t n = m_anNumBeams[h] + m_anNumExtra[h];
    // The counts may add up to more than the arrays hold: 1000 beams and 300 extra detections in
    // arrays of 1200 give 1200.
    return std::min<uint32_t>(n, static_cast<uint32_t>(m_aanClass[h].size()));
}

template <typename F>
void CRtdCrossTrackData::forDetections(F &&f) const
{
    // The decoder stores the record's head count as it is, so it is limited to the two slots here.
    for (uint32_t h = 0; h < std::min(m_nNumHeads, 2u); ++h)
        for (uint32_t j = 0; j < getNumEntries(h); ++j)
            if (m_aanClass[h][j] != kNone)
                f(h, j);
}

uint32_t CRtdCrossTrackData::getNumBeams() const
{
    uint32_t n = 0;
    for (uint32_t h = 0; h < std::min(m_nNumHeads, 2u); ++h)
        n += m_anNumBeams[h];
    return n;
}

uint32_t CRtdCrossTrackData::getNumDetections() const
{
    uint32_t n = 0;
    forDetections([&](uint32_t, uint32_t) { ++n; });
    return n;
}

void CRtdCrossTrackData::getRangeAcross(float &fMin, float &fMax) const
{
    // The limits start inverted so that detections inside them replace both. With no detection
    // they come back unchanged, the minimum above the maximum, which a caller can take as an empty
    // range.
    fMin = 100000.0f;
    fMax = -100000.0f;
    forDetections([&](uint32_t h, uint32_t j) {
        fMin = std::min(fMin, m_aafAcross[h][j]);
        fMax = std::max(fMax, m_aafAcross[h][j]);
    });
}

void CRtdCrossTrackData::getValueRange(float &fMin, float &fMax) const
{
    fMin = 100000.0f;
    fMax = -100000.0f;
    forDetections([&](uint32_t h, uint32_t j) {
        fMin = std::min(fMin, m_aafDepth[h][j]);
        fMax = std::max(fMax, m_aafDepth[h][j]);
    });
}
