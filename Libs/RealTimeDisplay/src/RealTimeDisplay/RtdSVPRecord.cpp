/*
 * Clears a sound-velocity record for reuse, keeping its capacity and array sizes, and finds the
 * depth and speed ranges.
 */
#include "RealTimeDisplay/RtdSVPRecord.h"

#include <algorithm>

namespace {

// The limits start reversed so that the first value settles both. An empty array leaves the
// minimum at 0xFFFFFFFF and the maximum at 0.
void rangeOf(const std::vector<int32_t> &a, uint32_t &nMin, uint32_t &nMax)
{
    nMin = 0xFFFFFFFFu;
    nMax = 0;
    for (int32_t v : a) {
        nMin = std::min(nMin, uint32_t(v));
        nMax = std::max(nMax, uint32_t(v));
    }
}

} // namespace

CRtdSVPRecord::CRtdSVPRecord(uint16_t nCapacity)
    : m_nCapacity(nCapacity), m_anDepth(nCapacity), m_anSpeed(nCapacity)
{}

void CRtdSVPRecord::reset()
{
    m_nModel = 0;
    m_nDate = m_nTime = 0;
    m_nSeqCount = m_nSerial = 0;
    m_nSvpDate = m_nSvpTime = 0;
    m_nNumSamples = m_nDepthResolution = 0;
    std::fill(m_anDepth.begin(), m_anDepth.end(), 0);
    std::fill(m_anSpeed.begin(), m_anSpeed.end(), 0);
    m_nConsumerBits = 0;
}

void CRtdSVPRecord::getRangeDepth(uint32_t &nMin, uint32_t &nMax) const
{
    rangeOf(m_anDepth, nMin, nMax);
}
void CRtdSVPRecord::getRangeSpeed(uint32_t &nMin, uint32_t &nMax) const
{
    rangeOf(m_anSpeed, nMin, nMax);
}
