#pragma once

#include "Graphics/GfxSbHSVColorMap.h"
#include "RealTimeDisplay/RtdDecoder.h"
#include "RealTimeDisplay/RtdStaveData.h"

#include <vector>

class CRtdStaveDoubleBuffer;
class CRtdStaveRecordNDF;

// The stave datagrams of one ping into a colour image per head: one row per sample block,
// one column per stave.
class CRtdStaveDecoder : public CRtdDecoder
{
public:
    static constexpr uint32_t kRows = 9000;
    static constexpr uint32_t kCols = 256;
    // Where the fields of a "#MST" datagram lie.
    static constexpr size_t kStartSampleAt = 30;
    static constexpr size_t kNumStavesAt = 34;
    static constexpr size_t kNumSamplesAt = 36;
    static constexpr size_t kSoundSpeedAt = 40;
    static constexpr size_t kSampleRateAt = 44;
    static constexpr size_t kBlockBytesAt = 48;
    static constexpr size_t kBlocksAt = 52;

    CRtdStaveDecoder(const char *szName, gcn::ILogger *poLogger, uint32_t nDebugFlags);

    void reset() override;
    bool decode(uint32_t nConsumerBit, uint32_t nSelect) override;
    bool isDirty(uint32_t nConsumerBit, uint32_t nSelect) override;

    // Image of head 0 or 1.
    static CRtdStaveData *getData(unsigned nHead);

    CRtdStaveDoubleBuffer *m_poStaveBuffer = nullptr;
    CGfxSbHSVColorMap m_oColorMap;
    uint32_t m_nEmptyColor = 0;
    std::vector<CRtdStaveData::SGridCell> m_aoCellRow;
    std::vector<float> m_afValueRow;
    uint32_t m_nCols = kCols;
    uint32_t m_nRows = kRows;

private:
    void drawRecord(CRtdStaveData &d, const CRtdStaveRecordNDF &r, bool bFirst, uint32_t &j);
};
