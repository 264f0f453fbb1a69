/*
 * Declares the decoder a display polls with isDirty, then decode, before it reads the profile
 * through the static getData, which needs no instance. The buffer pointer and last count start
 * empty.
 */
#pragma once

#include "RealTimeDisplay/RtdDecoder.h"

class CRtdSVPBuffer;
class CRtdSVPData;

// The current sound-velocity profile as a speed-over-depth curve.
class CRtdSVPDecoder : public CRtdDecoder
{
public:
    static constexpr uint32_t kMaxPoints = 2000;

    CRtdSVPDecoder(const char *szName, gcn::ILogger *poLogger, uint32_t nDebugFlags);

    void reset() override;
    bool decode(uint32_t nConsumerBit, uint32_t nSelect) override;
    bool isDirty(uint32_t nConsumerBit, uint32_t nSelect) override;
    void dump() override;

    static CRtdSVPData *getData();

    CRtdSVPBuffer *m_poSVPBuffer = nullptr;
    uint32_t m_nLastCount = 0;
    uint8_t m_bResetPending = 0;
};
