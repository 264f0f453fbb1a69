/*
 * Clears a scope record for reuse and finds the smallest and largest value of each sample series
 * from m_nStartSample on.
 */
#include "RealTimeDisplay/RtdScopeRecord.h"

#include <algorithm>

namespace {

// The first sample visited sets both ends, and the loop runs to the end of the array whatever
// m_nNumSamples says. For 9, 9, -3, 5 and nStart 2 the result is -3 to 5. If nStart is at or past
// the end, nMin and nMax keep the caller's values.
template <typename T, typename V>
void rangeFrom(const std::vector<T> &a, unsigned nStart, V &nMin, V &nMax)
{
    for (size_t i = nStart; i < a.size(); ++i) {
        const V v = static_cast<V>(a[i]);
        if (i == nStart) {
            nMin = nMax = v;
        } else {
            nMin = std::min(nMin, v);
            nMax = std::max(nMax, v);
        }
    }
}

} // namespace

CRtdScopeRecord::CRtdScopeRecord(uint16_t nCapacity)
    : m_nCapacity(nCapacity), m_anAmplitude(nCapacity), m_anFiltAmplitude(nCapacity),
      m_anPhase(nCapacity)
{}

void CRtdScopeRecord::reset()
{
    m_nModel = 0;
    m_nDate = m_nTime = 0;
    m_nSeqCount = m_nSerial = m_nBeamNumber = m_nDetectedRange = 0;
    m_nAmplDetectFactor = m_nPhaseDetectFactor = m_nNominalSampleRange = 0;
    m_nStartSample = m_nNumSamples = 0;
    // Filling, unlike clearing, keeps the arrays at their full length.
    std::fill(m_anAmplitude.begin(), m_anAmplitude.end(), int8_t(0));
    std::fill(m_anFiltAmplitude.begin(), m_anFiltAmplitude.end(), int8_t(0));
    std::fill(m_anPhase.begin(), m_anPhase.end(), int16_t(0));
    m_nConsumerBits = 0;
}

void CRtdScopeRecord::getRangeAmplitude(char &nMin, char &nMax) const
{
    rangeFrom(m_anAmplitude, m_nStartSample, nMin, nMax);
}
void CRtdScopeRecord::getRangeFiltAmplitude(char &nMin, char &nMax) const
{
    rangeFrom(m_anFiltAmplitude, m_nStartSample, nMin, nMax);
}
void CRtdScopeRecord::getRangePhase(short &nMin, short &nMax) const
{
    rangeFrom(m_anPhase, m_nStartSample, nMin, nMax);
}
