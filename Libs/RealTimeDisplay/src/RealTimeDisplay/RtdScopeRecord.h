/*
 * Holds the header values and the three sample arrays of one scope record. The constructor sizes
 * each array to the capacity, so samples can be written by index, and reset zeroes the contents
 * without changing the sizes.
 */
#pragma once

#include <cstdint>
#include <vector>

// The raw samples of one beam: amplitude, filtered amplitude and phase.
class CRtdScopeRecord
{
public:
    static constexpr unsigned kDefaultSamples = 1024;

    explicit CRtdScopeRecord(uint16_t nCapacity = kDefaultSamples);
    virtual ~CRtdScopeRecord() = default;

    void reset();
    void getRangeAmplitude(char &nMin, char &nMax) const;
    void getRangeFiltAmplitude(char &nMin, char &nMax) const;
    void getRangePhase(short &nMin, short &nMax) const;

    uint16_t m_nCapacity;
    uint16_t m_nModel = 0;
    uint32_t m_nDate = 0;
    uint32_t m_nTime = 0;
    uint16_t m_nSeqCount = 0;
    uint16_t m_nSerial = 0;
    uint16_t m_nBeamNumber = 0;
    uint16_t m_nDetectedRange = 0;
    uint16_t m_nAmplDetectFactor = 0;
    uint16_t m_nPhaseDetectFactor = 0;
    uint16_t m_nNominalSampleRange = 0;
    // Index of the first sample the getRange methods look at; earlier ones are skipped.
    uint16_t m_nStartSample = 0;
    uint16_t m_nNumSamples = 0; // as announced; may exceed the samples held
    std::vector<int8_t> m_anAmplitude;
    std::vector<int8_t> m_anFiltAmplitude;
    std::vector<int16_t> m_anPhase;
    uint32_t m_nConsumerBits = 0;
};
