#pragma once

#include <cstdint>
#include <vector>

// One sound-velocity profile: depths and sound speeds as integers.
class CRtdSVPRecord
{
public:
    static constexpr unsigned kDefaultSamples = 2000;

    explicit CRtdSVPRecord(uint16_t nCapacity = kDefaultSamples);
    virtual ~CRtdSVPRecord() = default;

    void reset();
    void getRangeDepth(uint32_t &nMin, uint32_t &nMax) const;
    void getRangeSpeed(uint32_t &nMin, uint32_t &nMax) const;

    uint16_t m_nCapacity;
    uint16_t m_nModel = 0;
    uint32_t m_nDate = 0;
    uint32_t m_nTime = 0;
    uint16_t m_nSeqCount = 0;
    uint16_t m_nSerial = 0;
    uint32_t m_nSvpDate = 0;
    uint32_t m_nSvpTime = 0;
    uint16_t m_nNumSamples = 0; // as announced; readers use the smaller of this and the capacity
    uint16_t m_nDepthResolution = 0;
    std::vector<int32_t> m_anDepth; // legacy: in depth-resolution units; tagged: cm
    std::vector<int32_t> m_anSpeed; // dm/s
    uint32_t m_nConsumerBits = 0;
};
