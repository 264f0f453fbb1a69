#pragma once

#include <cstdint>

// One single-beam depth ('E').
class CRtdSingleDepthRecord
{
public:
    virtual ~CRtdSingleDepthRecord() = default;
    void reset() { *this = CRtdSingleDepthRecord(); }

    uint16_t m_nModel = 0;
    uint32_t m_nDate = 0;
    uint32_t m_nTime = 0;
    uint16_t m_nSeqCount = 0;
    uint16_t m_nSerial = 0;
    uint32_t m_nDateInput = 0; // not delivered by the datagram
    uint32_t m_nTimeInput = 0; // not delivered by the datagram
    uint32_t m_nDepth = 0;     // cm
    uint8_t m_nSourceId = 0;
    uint32_t m_nConsumerBits = 0;
};
