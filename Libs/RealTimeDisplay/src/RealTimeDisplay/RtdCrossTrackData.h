#pragma once

#include <cstdint>
#include <vector>

// One ping's across-track profile per head in use; slot 0 is the first head present.
// Each slot's extra detections follow its beams in the same arrays.
class CRtdCrossTrackData
{
public:
    enum EClass : int32_t { kAmplitude = 0, kPhase = 1, kExtra = 2, kNone = 3 };

    CRtdCrossTrackData(uint32_t nHeads, uint32_t nBeams);
    virtual ~CRtdCrossTrackData() = default;

    void clear();
    // Nothing when a count is 0; rebuilds existing arrays, creates missing ones only when
    // bAllocate is set.
    void resize(uint32_t nHeads, uint32_t nBeams, bool bAllocate);
    uint32_t getNumBeams() const;
    uint32_t getNumDetections() const;
    void getRangeAcross(float &fMin, float &fMax) const;
    void getValueRange(float &fMin, float &fMax) const;

    // Entries of slot h (beams and extra detections), bounded by the arrays.
    uint32_t getNumEntries(uint32_t h) const;

    uint32_t m_nMaxBeams;
    uint32_t m_nMaxHeads;
    uint32_t m_anNumBeams[2] = {0, 0};
    uint32_t m_anNumExtra[2] = {0, 0};
    uint32_t m_nNumHeads = 0;
    std::vector<float> m_aafDepth[2];
    std::vector<float> m_aafAcross[2];
    std::vector<int32_t> m_aanClass[2];
    // The two nadir depths hold a sounding only with m_bHasNadir: a ping whose beams all
    // lack a detection has none, and its depths stay 0.
    float m_fNadirDepth = 0.0f;
    float m_fNadirDepthBelowTx = 0.0f;
    uint8_t m_bHasNadir = 0;
    // The tide the sounder's information brings; not finite when it brought none usable.
    float m_fPingValue = 0.0f;
    // Pipe-tracker receivers: across positions and depth offsets (metres). Nothing fills
    // them yet, so bearings and ranges are taken from the transducer.
    float m_fRxPos1 = 0.0f;
    float m_fRxPos2 = 0.0f;
    float m_fRxOffset1 = 0.0f;
    float m_fRxOffset2 = 0.0f;
    uint8_t m_bAllocated = 0;
    uint8_t m_bFlag = 1;

private:
    void allocate();
    template <typename F>
    void forDetections(F &&f) const;
};
