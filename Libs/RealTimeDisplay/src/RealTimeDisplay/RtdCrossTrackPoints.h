#pragma once

#include "RealTimeDisplay/RtdCrossTrackSo.h"

class CRtdCrossTrackData;

// The point arrays the cross-track display draws from, per kind and head, filled from one
// ping's profile. Line A and line B carry the same vertices with the front (z 0) and back
// (z -1) roles swapped, so the profile line takes the amplitude colour near amplitude
// soundings and the phase colour near phase soundings. A beam without a usable detection
// puts a vertex far behind the drawing plane (z -10000) into both lines, which breaks them
// there; extra detections never join the lines.
class CRtdCrossTrackPoints
{
public:
    enum EKind { kLineA = 0, kLineB, kAmplitude, kPhase, kExtra, kNumKinds };
    static constexpr int kMaxHeads = 2;
    static constexpr int kMaxPoints = 1200;
    static constexpr float kBreakZ = -10000.0f;

    // Fills head j's arrays for every j below nHeads (the display's head count); a head the
    // data does not have gets no points. bMetres: x is the across distance, else the beam
    // position n / (n + 1) x (first beam of the head + i). Returns the data's heads in use.
    unsigned fill(const CRtdCrossTrackData &oData, unsigned nHeads, bool bMetres);

    const SRtdCrossTrackPoint *points(int nKind, int nHead) const
    {
        return m_aPoints[nKind][nHead];
    }
    int count(int nKind, int nHead) const { return m_anCount[nKind][nHead]; }

private:
    void add(int nKind, int nHead, float x, float y, float z);
    void fillHead(const CRtdCrossTrackData &oData, unsigned j, bool bMetres);

    SRtdCrossTrackPoint m_aPoints[kNumKinds][kMaxHeads][kMaxPoints];
    int m_anCount[kNumKinds][kMaxHeads] = {};
};
