#pragma once

#include "RealTimeDisplay/RtdDecoder.h"

#include <mutex>

class CRtdBeamIntensityData;
class CRtdDepthBuffer;
class CRtdDepthRecord;

// Per-beam reflectivity, quality and detection kind of the newest ping for the
// beam-intensity display, and of one record for its ping-image worker.
class CRtdBeamIntensityDecoder : public CRtdDecoder
{
public:
    static constexpr uint32_t kMaxBeams = 2400;

    CRtdBeamIntensityDecoder(const char *szName, gcn::ILogger *poLogger, uint32_t nDebugFlags);

    void reset() override;
    bool decode(uint32_t nConsumerBit, uint32_t nSelect) override;
    bool decodeRecord(CRtdDepthRecord *poRecord);
    bool isDirty(uint32_t nConsumerBit, uint32_t nSelect) override;
    void dump() override;

    static CRtdBeamIntensityData *getData();
    static CRtdBeamIntensityData *getRecordData();
    // The record data is rewritten by the ping-image worker while the display may redraw
    // from it on the GUI thread (a resize, a setting); both hold this lock while they
    // touch it.
    static std::recursive_mutex &recordDataMutex();

    CRtdDepthBuffer *m_poDepthBuffer = nullptr;
    uint32_t m_nLastCount = 0;
    uint8_t m_bResetPending = 0;

private:
    // False when a beam's read failed; the beams before it stay filled.
    static bool fill(CRtdBeamIntensityData &d, const CRtdDepthRecord &r);
};
