/*
 * Keeps one datagram's samples in arrays sized once at construction and works out each quantity's
 * minimum and maximum on demand. The first range call after a reset scans the samples and caches
 * both ends; later calls return that cache. Samples and m_nNumSamples therefore have to be in
 * place before a range is asked for, as filling them afterwards does not mark the cache dirty.
 */
#include "RealTimeDisplay/RtdAttitudeRecord.h"

#include <algorithm>

// The clamp comes before the narrowing cast, as 65536 samples would otherwise wrap to a capacity
// of 0.
CRtdAttitudeRecord::CRtdAttitudeRecord(unsigned nSamples)
    : m_nCapacity(static_cast<uint16_t>(std::min(nSamples, 65535u))), m_anTimeOffset(m_nCapacity),
      m_anSampleTime(m_nCapacity), m_anStatus(m_nCapacity), m_afTimeOffsetSec(m_nCapacity),
      m_afRoll(m_nCapacity), m_afPitch(m_nCapacity), m_afHeave(m_nCapacity),
      m_afHeading(m_nCapacity)
{}

// Zeroes the contents but leaves m_nCapacity and the array sizes alone, so a record can be
// refilled without allocating.
void CRtdAttitudeRecord::reset()
{
    m_nModel = 0;
    m_nDate = m_nTime = 0;
    m_fTimeSec = 0;
    m_nCounter = 0;
    m_nSerial = 0;
    m_nNumSamples = 0;
    m_nDescriptor = 0;
    std::fill(m_anTimeOffset.begin(), m_anTimeOffset.end(), uint16_t(0));
    std::fill(m_anSampleTime.begin(), m_anSampleTime.end(), uint64_t(0));
    std::fill(m_anStatus.begin(), m_anStatus.end(), int16_t(0));
    for (std::vector<float> *pv :
         {&m_afTimeOffsetSec, &m_afRoll, &m_afPitch, &m_afHeave, &m_afHeading})
        std::fill(pv->begin(), pv->end(), 0.0f);
    // A fresh SRange is dirty, which makes the next range calls scan again.
    m_oHeave = m_oHeading = m_oPitch = m_oRoll = m_oTime = SRange();
    m_bFilled = 0;
    m_nConsumerBits = 0;
}

void CRtdAttitudeRecord::range(SRange &oRange, const std::vector<float> &afValues, float &fMin,
                               float &fMax)
{
    if (oRange.bDirty) {
        // Bounded by the capacity, so a larger m_nNumSamples cannot index past the arrays.
        const unsigned n = std::min<unsigned>(m_nNumSamples, m_nCapacity);
        if (n) {
            oRange.fMin = oRange.fMax = afValues[0];
            for (unsigned i = 1; i < n; ++i) {
                oRange.fMin = std::min(oRange.fMin, afValues[i]);
                oRange.fMax = std::max(oRange.fMax, afValues[i]);
            }
        }
        // Cleared for an empty record too, whose ends then stay at 100000 and -100000.
        oRange.bDirty = false;
    }
    fMin = oRange.fMin;
    fMax = oRange.fMax;
}

void CRtdAttitudeRecord::getRangeHeading(float &fMin, float &fMax)
{
    range(m_oHeading, m_afHeading, fMin, fMax);
}
void CRtdAttitudeRecord::getRangeHeave(float &fMin, float &fMax)
{
    range(m_oHeave, m_afHeave, fMin, fMax);
}
void CRtdAttitudeRecord::getRangePitch(float &fMin, float &fMax)
{
    range(m_oPitch, m_afPitch, fMin, fMax);
}
void CRtdAttitudeRecord::getRangeRoll(float &fMin, float &fMax)
{
    range(m_oRoll, m_afRoll, fMin, fMax);
}

void CRtdAttitudeRecord::getRangeTime(float &fMin, float &fMax)
{
    if (m_oTime.bDirty) {
        // Tagged records keep no offsets: both ends are the record time.
        const unsigned n = std::min<unsigned>(m_nNumSamples, m_nCapacity);
        // Seeded from sample 0, not from zero: record time 10 with offsets 0.5 and 0.9 gives 10.5
        // to 10.9. Unlike the other ranges, an empty record gives its own time for both ends.
        float a = 0, b = 0;
        for (unsigned i = 0; i < n; ++i) {
            a = i ? std::min(a, m_afTimeOffsetSec[i]) : m_afTimeOffsetSec[i];
            b = i ? std::max(b, m_afTimeOffsetSec[i]) : m_afTimeOffsetSec[i];
        }
        m_oTime.fMin = a + m_fTimeSec;
        m_oTime.fMax = b + m_fTimeSec;
        m_oTime.bDirty = false;
    }
    fMin = m_oTime.fMin;
    fMax = m_oTime.fMax;
}
