#pragma once

// Two float ranges kept together: the cross-track display keeps its across and depth zoom
// ranges in one, the scope display uses the first range of each of two.
class CRtdRegion
{
public:
    CRtdRegion() = default;
    virtual ~CRtdRegion() = default;
    CRtdRegion(const CRtdRegion &) = default;
    CRtdRegion &operator=(const CRtdRegion &) = default;

    float m_fMin1 = 0.0f;
    float m_fMax1 = 0.0f;
    float m_fMin2 = 0.0f;
    float m_fMax2 = 0.0f;
};
