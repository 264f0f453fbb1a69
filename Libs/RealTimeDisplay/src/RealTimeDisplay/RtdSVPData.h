#pragma once

#include "RealTimeDisplay/RtdCoordsS2F.h"

#include <cstdint>

// A sound-velocity profile as a curve of points (speed m/s, depth m).
class CRtdSVPData
{
public:
    explicit CRtdSVPData(uint32_t nCapacity) : m_nCapacity(nCapacity), m_oProfile(nCapacity) {}
    virtual ~CRtdSVPData() = default;

    void clear()
    {
        m_nDate = m_nTime = 0;
        m_nNumSamples = m_nDepthResolution = 0;
        m_oProfile.setCount(0);
    }
    // The speeds around the depth window [fFrom, fTo]; always true.
    bool getSpeedRange(float fFrom, float fTo, float &fMin, float &fMax) const;

    uint32_t m_nCapacity;
    uint32_t m_nDate = 0; // yyyymmdd
    uint32_t m_nTime = 0; // ms of the day
    uint16_t m_nNumSamples = 0;
    uint16_t m_nDepthResolution = 0;
    CRtdCoordsS2F m_oProfile;
};
