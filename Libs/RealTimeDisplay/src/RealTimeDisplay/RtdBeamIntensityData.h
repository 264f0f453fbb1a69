#pragma once

#include <cstdint>
#include <vector>

// One ping's per-beam values, head 1's beams then head 2's.
class CRtdBeamIntensityData
{
public:
    explicit CRtdBeamIntensityData(uint32_t nMaxBeams);
    virtual ~CRtdBeamIntensityData() = default;

    void clear();
    // Over beams with a detection; starts from 65535 and 0.
    void getQualityRange(uint16_t &nMin, uint16_t &nMax) const;
    // Over beams with a detection; starts from 100000 and -100000.
    void getReflectivityRange(float &fMin, float &fMax) const;

    uint32_t m_nMaxBeams;
    uint32_t m_nNumBeams;
    std::vector<float> m_afReflectivity;    // dB
    std::vector<int16_t> m_anQualityFactor; // -1 when cleared
    std::vector<float> m_afIfremerQuality;
    std::vector<int32_t> m_anDetection; // 1 amplitude, 2 phase, 0 other
};
