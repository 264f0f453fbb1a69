#pragma once

#include "RealTimeDisplay/RtdDecoder.h"

class CRtdAttitudeBuffer;
class CRtdBuffer;
class CRtdCoordsS2F;
class CRtdDepthBuffer;
class CRtdHeightBuffer;
class CRtdSingleDepthBuffer;

// Twenty-five scrolling series against time: beam values of the depth records, the
// single-beam depth, the height, and heave, pitch and roll. The display selects the series
// to update with a mask of kind bits and asks per series whether new data arrived. The
// records carry the time of day; the series keep it carried across midnight (x in seconds:
// whole days and the time of day, the day the one nearest the sample that came before), so
// that samples either side of midnight lie side by side and the axis labels read the time
// of day. Every series shares that base, which moves by a day when a sample would fall
// before it or three days after it.
class CRtdTimeSeriesDecoder : public CRtdDecoder
{
public:
    static constexpr unsigned kNumSeries = 25;
    static constexpr unsigned kPoints = 1800;
    static constexpr int32_t kMinSpacingMs = 100;
    // The consumer bit the decoder adds for itself to mark the records it read.
    static constexpr uint32_t kOwnBit = 0x1000;

    CRtdTimeSeriesDecoder(const char *szName, gcn::ILogger *poLogger, uint32_t nDebugFlags);

    void reset() override;
    // Updates every series whose kind bit is set in nSelect; always false.
    bool decode(uint32_t nConsumerBit, uint32_t nSelect) override;
    bool isSeriesUpdated(unsigned nKind);
    // The beam number of kinds 0-7 and 9-12; other kinds are ignored.
    void setSeriesParameter(unsigned nKind, int32_t nValue);
    // The series of a kind; the scratch series for any other index.
    static CRtdCoordsS2F *getSeries(unsigned nKind);

    CRtdAttitudeBuffer *m_poAttitudeBuffer = nullptr;
    CRtdDepthBuffer *m_poDepthBuffer = nullptr;
    CRtdHeightBuffer *m_poHeightBuffer = nullptr;
    CRtdSingleDepthBuffer *m_poSingleDepthBuffer = nullptr;
    uint32_t m_anSeriesStamp[kNumSeries] = {};
    int32_t m_anBeamNumber[12] = {25, 50, 75, 100, 25, 50, 75, 100, 25, 50, 75, 100};
    float m_fNadirCone = 2.0f;
    uint32_t m_anAttitudeCount[8] = {};
    // The last sample taken of each source, in ms on the series' time base.
    int64_t m_anLastAttitudeTime[8] = {};
    int64_t m_nLastDepthTime = 0;
    int64_t m_nLastSingleTime = 0;
    int64_t m_nLastNadirTime = 0;
    int64_t m_nLastHeightTime = 0;

private:
    uint32_t updateSeries(unsigned nKind, uint32_t nMark);
    uint32_t updateDepth(unsigned nKind, uint32_t nMark);
    uint32_t updateSingle(uint32_t nMark);
    uint32_t updateHeight(uint32_t nMark);
    uint32_t updateAttitude(unsigned nKind, uint32_t nMark);
    // A record's time (its time of day is what counts) on the series' time base.
    int64_t carriedTime(uint64_t nTimeMs);
    // Moves the time base by nMs: every series and every last time.
    void shiftBase(int64_t nMs);
    // Takes a sample at t when it lies far enough from the last one (or before it).
    void take(int64_t t, int64_t &nLast, bool bHasValue, float fValue);
    void merge(unsigned nKind);
    CRtdBuffer *sourceOf(unsigned nKind) const;

    // The time of the sample carried last, in ms on the series' time base.
    int64_t m_nCarriedMs = 0;
    bool m_bCarried = false;
};
