#pragma once

#include <cstdint>

// One legacy position datagram ('P' or 'Q') of the active positioning system.
class CRtdPositionRecord
{
public:
    virtual ~CRtdPositionRecord() = default;
    void reset() { *this = CRtdPositionRecord(); }

    uint16_t m_nModel = 0;
    uint32_t m_nDate = 0;
    uint32_t m_nTime = 0;
    uint16_t m_nCounter = 0;
    uint16_t m_nSerial = 0;
    int32_t m_nLatitude = 0;  // degrees * 20000000
    int32_t m_nLongitude = 0; // degrees * 10000000
    uint16_t m_nFixQuality = 0;
    uint16_t m_nSpeed = 0;
    uint16_t m_nCourse = 0;
    uint16_t m_nHeading = 0;
    uint32_t m_nConsumerBits = 0;
};
