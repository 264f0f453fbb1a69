/*
 * Sorts one ping's soundings into vertex arrays by kind and head. fill() empties the arrays and
 * runs fillHead() for the heads that both the display and the data have; fillHead() classifies the
 * entries and stores them through add(). Counts and arrays belong together: entries past a count
 * are leftovers from earlier pings and must not be drawn.
 */
#include "RealTimeDisplay/RtdCrossTrackPoints.h"

#include "RealTimeDisplay/RtdCrossTrackData.h"

#include <cmath>

// Points beyond kMaxPoints are dropped silently, which keeps the write inside the array.
void CRtdCrossTrackPoints::add(int nKind, int nHead, float x, float y, float z)
{
    int &n = m_anCount[nKind][nHead];
    if (n >= kMaxPoints)
        return;
    m_aPoints[nKind][nHead][n++] = {x, y, z, 0};
}

void CRtdCrossTrackPoints::fillHead(const CRtdCrossTrackData &oData, unsigned j, bool bMetres)
{
    const unsigned n = oData.getNumBeams();
    // Head 1 continues the beam positions where head 0 ends, so the two profiles lie side by side
    // in beam units.
    const unsigned nOffset = j == 1 ? oData.m_anNumBeams[0] : 0;
    const unsigned nEntries = oData.getNumEntries(j);
    // A sounding is usable when it has a detection and finite values: a NaN or an infinity
    // must not reach a vertex.
    auto usable = [&](unsigned i) {
        // The index test comes first because it protects the array reads after it. The across
        // distance matters in metres alone, as beam units do not use it.
        return i < nEntries && oData.m_aanClass[j][i] != CRtdCrossTrackData::kNone
               && std::isfinite(oData.m_aafDepth[j][i])
               && (!bMetres || std::isfinite(oData.m_aafAcross[j][i]));
    };
    double fSum = 0.0;
    for (unsigned i = 0; i < nEntries; ++i)
        if (usable(i))
            fSum += oData.m_aafDepth[j][i];
    const float fBreakY = n > 0 ? float(fSum / n) : 0.0f;
    const unsigned nEnd = n + oData.m_anNumExtra[j];
    for (unsigned i = 0; i < nEnd && i < unsigned(kMaxPoints); ++i) {
        // With n 4 and no offset, entry 3 lies at 4 / 5 * 3 = 2.4.
        const float w = float(n) / float(n + 1) * float(nOffset + i);
        if (!usable(i)) {
            add(kLineA, int(j), w, fBreakY, kBreakZ);
            add(kLineB, int(j), w, fBreakY, kBreakZ);
            continue;
        }
        const float x = bMetres ? oData.m_aafAcross[j][i] : w;
        const float y = oData.m_aafDepth[j][i];
        switch (oData.m_aanClass[j][i]) {
        case CRtdCrossTrackData::kAmplitude:
            add(kAmplitude, int(j), x, y, 0.0f);
            add(kLineA, int(j), x, y, 0.0f);
            add(kLineB, int(j), x, y, -1.0f);
            break;
        case CRtdCrossTrackData::kPhase:
            add(kPhase, int(j), x, y, 0.0f);
            add(kLineB, int(j), x, y, 0.0f);
            add(kLineA, int(j), x, y, -1.0f);
            break;
        // No break vertex is added here, so the lines run straight on between the neighbours of
        // such a sounding.
        default:
            add(kExtra, int(j), x, y, 0.0f);
            break;
        }
    }
}

unsigned CRtdCrossTrackPoints::fill(const CRtdCrossTrackData &oData, unsigned nHeads, bool bMetres)
{
    // Both heads are emptied, even beyond nHeads, so a head that drops out leaves no old points.
    for (unsigned j = 0; j < unsigned(kMaxHeads); ++j)
        for (int k = 0; k < kNumKinds; ++k)
            m_anCount[k][j] = 0;
    for (unsigned j = 0; j < nHeads && j < unsigned(kMaxHeads); ++j)
        if (j < oData.m_nNumHeads)
            fillHead(oData, j, bMetres);
    return oData.m_nNumHeads;
}
