/*
 * Holds per-beam arrays of a fixed size and finds value ranges over the detected beams. Clearing
 * sets each detection to 0, which keeps beams not filled since then out of both ranges.
 */
#include "RealTimeDisplay/RtdBeamIntensityData.h"

#include <algorithm>

CRtdBeamIntensityData::CRtdBeamIntensityData(uint32_t nMaxBeams)
    : m_nMaxBeams(nMaxBeams), m_nNumBeams(nMaxBeams), m_afReflectivity(nMaxBeams, 100.0f),
      m_anQualityFactor(nMaxBeams, -1), m_afIfremerQuality(nMaxBeams, 0.0f),
      m_anDetection(nMaxBeams, 0)
{}

void CRtdBeamIntensityData::clear()
{
    m_nNumBeams = m_nMaxBeams;
    std::fill(m_afReflectivity.begin(), m_afReflectivity.end(), 100.0f);
    std::fill(m_anQualityFactor.begin(), m_anQualityFactor.end(), int16_t(-1));
    std::fill(m_afIfremerQuality.begin(), m_afIfremerQuality.end(), 0.0f);
    std::fill(m_anDetection.begin(), m_anDetection.end(), 0);
}

void CRtdBeamIntensityData::getQualityRange(uint16_t &nMin, uint16_t &nMax) const
{
    nMin = 65535;
    nMax = 0;
    // Runs to the maximum, not m_nNumBeams, because undetected entries drop out anyway.
    for (uint32_t i = 0; i < m_nMaxBeams; ++i) {
        if (m_anDetection[i] == 0)
            continue;
        // The unsigned cast turns a stored -1 into 65535, so a detected beam left at -1 would
        // raise the maximum.
        const auto n = static_cast<uint16_t>(m_anQualityFactor[i]);
        nMin = std::min(nMin, n);
        nMax = std::max(nMax, n);
    }
}

void CRtdBeamIntensityData::getReflectivityRange(float &fMin, float &fMax) const
{
    fMin = 100000.0f;
    fMax = -100000.0f;
    for (uint32_t i = 0; i < m_nMaxBeams; ++i) {
        if (m_anDetection[i] == 0)
            continue;
        fMin = std::min(fMin, m_afReflectivity[i]);
        fMax = std::max(fMax, m_afReflectivity[i]);
    }
}
