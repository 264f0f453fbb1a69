#pragma once

#include "RealTimeDisplay/RtdDecoder.h"

#include <mutex>

class CRtdCrossTrackData;
class CRtdDepthBuffer;
class CRtdDepthRecord;
class CRtdPingInfoBuffer;

// The across-track profile of the newest ping for the cross-track display, and of one
// record for the cross-track ping-image worker.
class CRtdCrossTrackDecoder : public CRtdDecoder
{
public:
    static constexpr uint32_t kMaxHeads = 2;
    static constexpr uint32_t kMaxBeams = 1200;

    CRtdCrossTrackDecoder(const char *szName, gcn::ILogger *poLogger, uint32_t nDebugFlags);

    void reset() override;
    bool decode(uint32_t nConsumerBit, uint32_t nSelect) override;
    // The worker's path: false for a null record.
    bool decode(CRtdDepthRecord *poRecord);
    bool isDirty(uint32_t nConsumerBit, uint32_t nSelect) override;
    void dump() override;

    static CRtdCrossTrackData *getData();
    static CRtdCrossTrackData *getRecordData();
    // The record data, with the record path's m_fTxDepth and m_fMinDepthBelowTx, is written
    // by the ping-image worker while the display may redraw from it on the GUI thread (a
    // resize, a setting); both hold this lock while they touch it.
    static std::recursive_mutex &recordDataMutex();

    CRtdDepthBuffer *m_poDepthBuffer = nullptr;
    CRtdPingInfoBuffer *m_poPingInfoBuffer = nullptr;
    uint32_t m_nLastCount = 0;
    uint8_t m_bResetPending = 0;
    float m_fMinDepthBelowTx = 12000.0f;
    float m_fTxDepth = 0.0f;

private:
    void fillProfile(CRtdCrossTrackData &d, const CRtdDepthRecord &r);
    bool decodeDepth(uint32_t nConsumerBit);
    bool decodePingInfo(uint32_t nConsumerBit);
};
