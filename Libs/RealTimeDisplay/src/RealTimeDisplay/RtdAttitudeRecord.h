/*
 * Describes a reusable record with public sample fields that a store fills directly, and lazily
 * cached ranges over them. The range getters write the cache, so threads sharing a record must
 * exclude each other even when they only ask for ranges.
 */
#pragma once

#include <cstdint>
#include <vector>

// One attitude datagram: up to its capacity of samples of roll, pitch, heave and heading.
class CRtdAttitudeRecord
{
public:
    static constexpr unsigned kDefaultSamples = 150;

    explicit CRtdAttitudeRecord(unsigned nSamples = kDefaultSamples);
    virtual ~CRtdAttitudeRecord() = default;

    void reset();
    void getRangeHeading(float &fMin, float &fMax);
    void getRangeHeave(float &fMin, float &fMax);
    void getRangePitch(float &fMin, float &fMax);
    void getRangeRoll(float &fMin, float &fMax);
    void getRangeTime(float &fMin, float &fMax);

    // Must stay declared before the vectors: members are initialized in this order, and the
    // vectors take their size from it.
    uint16_t m_nCapacity;
    uint16_t m_nModel = 0;
    uint32_t m_nDate = 0;
    uint32_t m_nTime = 0;
    float m_fTimeSec = 0;
    uint16_t m_nCounter = 0;
    int16_t m_nSerial = 0;
    uint16_t m_nNumSamples = 0;
    uint8_t m_nDescriptor = 0;
    std::vector<uint16_t> m_anTimeOffset;
    std::vector<uint64_t> m_anSampleTime;
    std::vector<int16_t> m_anStatus;
    std::vector<float> m_afTimeOffsetSec;
    std::vector<float> m_afRoll, m_afPitch, m_afHeave, m_afHeading;
    uint8_t m_bFilled = 0;
    uint32_t m_nConsumerBits = 0;

private:
    struct SRange {
        // Minimum above maximum marks a range that has seen no sample.
        float fMin = 100000, fMax = -100000;
        bool bDirty = true;
    };
    void range(SRange &oRange, const std::vector<float> &afValues, float &fMin, float &fMax);

    SRange m_oHeave, m_oHeading, m_oPitch, m_oRoll, m_oTime;
};
