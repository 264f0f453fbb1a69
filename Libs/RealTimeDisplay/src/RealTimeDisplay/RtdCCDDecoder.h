/*
 * Declares the decoder and the state it carries from one decode to the next.
 */
#pragma once

#include "Graphics/GfxSbHSVColorMap.h"
#include "RealTimeDisplay/RtdDecoder.h"
#include "RealTimeDisplay/RtdGridData.h"

#include <vector>

class CRtdDepthBuffer;
class CRtdCCDData;

// Adds each new ping as a row of the colour-coded depth image.
class CRtdCCDDecoder : public CRtdDecoder
{
public:
    static constexpr uint32_t kRows = 100;
    static constexpr uint32_t kCols = 127;

    CRtdCCDDecoder(const char *szName, gcn::ILogger *poLogger, uint32_t nDebugFlags);

    void reset() override;
    bool decode(uint32_t nConsumerBit, uint32_t nSelect) override;
    bool isDirty(uint32_t nConsumerBit, uint32_t nSelect) override;

    static CRtdCCDData *getData();

    CRtdDepthBuffer *m_poDepthBuffer = nullptr;
    // Store count at the last decode; setting it to 0 makes isDirty() true for a buffer that has
    // stored something.
    uint32_t m_nLastCount = 0;
    std::vector<float> m_afDepthRow;
    uint8_t m_bResetPending = 0;
    // Scratch row handed to the grid; it can be longer than the current beam count.
    std::vector<CRtdGridData::SGridCell> m_aoCellRow;
    uint32_t m_nCols = kCols;
    uint32_t m_nRows = kRows;
    CGfxSbHSVColorMap m_oColorMap;
};
