#pragma once

#include "RealTimeDisplay/RtdDecoder.h"

#include <mutex>
#include <vector>

class CRtdDepthBuffer;
class CRtdDepthRecord;
class CRtdWaterfallData;

// Pushes each new ping as the newest row of the 3-D waterfall, for the waterfall display
// (buffer path) and its ping-image worker (record path).
class CRtdWaterfallDecoder : public CRtdDecoder
{
public:
    static constexpr uint32_t kRows = 50;
    static constexpr uint32_t kMaxBeams = 2400;

    CRtdWaterfallDecoder(const char *szName, gcn::ILogger *poLogger, uint32_t nDebugFlags);

    using CRtdDecoder::decode;
    void reset() override;
    // A null record decodes the buffered pings into the buffer-path data; a record is the
    // worker's and goes into the record-path data under recordDataMutex.
    bool decode(uint32_t nConsumerBit, uint32_t nSelect, CRtdDepthRecord *poRecord);
    bool isDirty(uint32_t nConsumerBit, uint32_t nSelect) override;
    // 1 pushes across distances with the depths, anything else depths only.
    void setAcrossUnits(int nUnits);

    static CRtdWaterfallData *getData(bool bRecordPath);
    // Held while the record-path data are written (the ping-image worker's thread) and
    // wherever the display reads them: a resize, an Apply or a view operation can come at
    // any time while the next ping is being decoded.
    static std::recursive_mutex &recordDataMutex();

    CRtdDepthBuffer *m_poDepthBuffer = nullptr;
    uint32_t m_nLastCount = 0;
    int32_t m_nAcrossUnits = 1;
    uint8_t m_bDecodeAll = 1;
    uint8_t m_bResetPending = 0;

private:
    void pushRecord(CRtdWaterfallData &d, CRtdDepthRecord &r, uint32_t nConsumerBit);

    // This decoder's own rows: the display's and the worker's decoders never share them.
    std::vector<uint8_t> m_anValid;
    std::vector<int32_t> m_anDepth;
    std::vector<int32_t> m_anAcross;
};
