#pragma once

#include "RealTimeDisplay/RtdDecoder.h"
#include "RealTimeDisplay/RtdGridData.h"

#include <vector>

class CRtdSonarImageBuffer;

// Sonar-image lines, in time order, into a scrolling grey-scale seabed image with a time
// mark every few rows. A line dated more than kMaxLeadMs after the newest one drawn is taken
// for a bad clock when lines near the newest keep coming: it is dropped and counted
// (m_nRecordsAhead), so it can never hold back the lines after it; when the line after it is
// near it instead, the stream jumped and both are drawn. A line more than kMaxLeadMs older
// than the newest drawn starts a new time base (a replay from the start) instead of being
// dropped as late. A line of more cells than the image has columns is fitted into them; a
// narrower one is centred between columns of no data.
class CRtdSonarImageDecoder : public CRtdDecoder
{
public:
    static constexpr uint32_t kRows = 20;
    static constexpr uint32_t kCols = 100;
    static constexpr uint32_t kWhite = 0xFFFFFF00u;
    static constexpr int8_t kNoData = 127;
    static constexpr int64_t kMaxLeadMs = 3600 * 1000;

    CRtdSonarImageDecoder(const char *szName, gcn::ILogger *poLogger, uint32_t nDebugFlags);

    void reset() override;
    bool decode(uint32_t nConsumerBit, uint32_t nSelect) override;
    bool isDirty(uint32_t nConsumerBit, uint32_t nSelect) override;
    void dump() override;
    void resize(uint32_t nRows, uint32_t nCols);
    // 0: high intensity dark, 1: high intensity light.
    void setColorCode(int32_t nCode);
    void setBrightness(float fBrightness);
    // 0 at or above the amplitude window's top, 1 at or below its bottom and for no data.
    float intensityOf(int8_t nAmplitude) const;
    // Pings between two time marks for the current image size (at least 1).
    uint32_t markSpacing() const;

    static CRtdSonarImageData *getData();
    // The time (ms since 1970) of the newest line drawn; lowered only by reset.
    static int64_t getNewestTime();

    CRtdSonarImageBuffer *m_poSonarBuffer = nullptr;
    uint32_t m_nLastCount = 0;
    uint8_t m_bResetPending = 0;
    std::vector<float> m_afIntensity;
    int8_t m_nAmplMax = -5;
    int8_t m_nAmplMin = -75;
    float m_fBrightness = 1.0f;
    uint32_t m_nRows;
    uint32_t m_nCols;
    int32_t m_nColorCode = 0;
    uint32_t m_nPingCount = 0;
    uint32_t m_nCounterSeen = 0;
    uint32_t m_nRecordsBuffered = 0;
    uint32_t m_nRecordsProcessed = 0;
    uint32_t m_nRecordsAhead = 0;
    std::vector<CRtdGridData::SGridCell> m_aoCellRow;

private:
    uint32_t fillColor() const { return m_nColorCode == 0 ? kWhite : 0u; }
    void resetMarks();
    void keepMarks(uint32_t nOldRows, uint32_t nNewRows);
    void drawRecord(class CRtdSonarImageRecord &r, uint32_t nConsumerBit, int64_t nTime);
};
