/*
 * Carries the decoded values of one height datagram; reset assigns a default-built record, so the
 * consumer bits return to zero too.
 */
#pragma once

#include <cstdint>

// One legacy height datagram ('h').
class CRtdHeightRecord
{
public:
    virtual ~CRtdHeightRecord() = default;
    void reset() { *this = CRtdHeightRecord(); }

    uint16_t m_nModel = 0;
    uint32_t m_nDate = 0;
    uint32_t m_nTime = 0;
    uint16_t m_nCounter = 0;
    uint16_t m_nSerial = 0;
    int32_t m_nHeight = 0;
    uint8_t m_nHeightType = 0;
    uint32_t m_nConsumerBits = 0;
};
