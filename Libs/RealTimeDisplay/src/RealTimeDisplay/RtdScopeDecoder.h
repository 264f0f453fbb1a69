#pragma once

#include "RealTimeDisplay/RtdCoordsS2F.h"
#include "RealTimeDisplay/RtdDecoder.h"

class CRtdScopeBuffer;

// Amplitude, filtered amplitude and phase of the newest scope record over range, with the
// detection marker.
class CRtdScopeDecoder : public CRtdDecoder
{
public:
    static constexpr unsigned kMaxPoints = 1024;
    // The sounder whose samples are 5 cm apart whatever its nominal range says.
    static constexpr uint16_t kFixedRangeModel = 7300;

    CRtdScopeDecoder(const char *szName, gcn::ILogger *poLogger, uint32_t nDebugFlags);

    void reset() override;
    bool decode(uint32_t nConsumerBit, uint32_t nSelect) override;
    bool isDirty(uint32_t nConsumerBit, uint32_t nSelect) override;
    void dump() override;

    static CRtdCoordsS2F *getAmplitude();
    static CRtdCoordsS2F *getFiltAmplitude();
    static CRtdCoordsS2F *getPhase();

    CRtdScopeBuffer *m_poScopeBuffer = nullptr;
    uint32_t m_nLastCount = 0;
    uint8_t m_bResetPending = 0;
    float m_fDetectRange = 0.0f;
    uint8_t m_bPhaseDetect = 0;
    float m_fMinRange = 100000.0f;
    float m_fMaxRange = -100000.0f;
    uint16_t m_nBeam = 0;
    uint16_t m_nSequence = 0;
    uint16_t m_nAmplDetectFactor = 0;
    uint16_t m_nPhaseDetectFactor = 0;
};
