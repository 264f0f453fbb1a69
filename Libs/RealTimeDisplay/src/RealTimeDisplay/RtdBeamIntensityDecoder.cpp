/*
 * Turns a depth record into flat per-beam arrays for drawing. The decode path copies the newest
 * record of the depth buffer into one shared data object under the buffer's lock, while
 * decodeRecord copies a given record into a second one under recordDataMutex. Both go through fill
 * and then set a consumer bit on the record. The data objects are static, so all decoder instances
 * share them.
 */
#include "RealTimeDisplay/RtdBeamIntensityDecoder.h"

#include "RealTimeDisplay/RtdBeamIntensityData.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"

#include <algorithm>
#include <cmath>

CRtdBeamIntensityData *CRtdBeamIntensityDecoder::getData()
{
    static CRtdBeamIntensityData s_oData(kMaxBeams);
    return &s_oData;
}

CRtdBeamIntensityData *CRtdBeamIntensityDecoder::getRecordData()
{
    static CRtdBeamIntensityData s_oData(kMaxBeams);
    return &s_oData;
}

std::recursive_mutex &CRtdBeamIntensityDecoder::recordDataMutex()
{
    static std::recursive_mutex s_oMutex;
    return s_oMutex;
}

CRtdBeamIntensityDecoder::CRtdBeamIntensityDecoder(const char *szName, gcn::ILogger *poLogger,
                                                   uint32_t nDebugFlags)
    : CRtdDecoder(szName, poLogger, nDebugFlags)
{}

// The pending flag makes the next decode report a change even without a ping, so that the cleared
// values get drawn.
void CRtdBeamIntensityDecoder::reset()
{
    getData()->clear();
    m_bResetPending = 1;
}

// Beams are packed head after head by k: if head 0 has 400 beams, beam 0 of head 1 lands at 400.
// An empty head takes up no places, so the other head's beams then start at 0.
bool CRtdBeamIntensityDecoder::fill(CRtdBeamIntensityData &d, const CRtdDepthRecord &r)
{
    d.clear();
    d.m_nNumBeams = std::min(d.m_nMaxBeams, r.getNumBeams());
    uint32_t k = 0;
    for (unsigned h = 0; h < 2; ++h) {
        const SRtdDepthHead &oHead = r.getHead(h);
        if (oHead.bEmpty)
            continue;
        for (unsigned j = 0; j < oHead.nNumBeams && k < d.m_nMaxBeams; ++j, ++k) {
            // Each beam is read under its own guard, so a failing read ends the fill with false
            // instead of throwing out of it.
            const bool bOk = guarded(
                RTD_SITE, false,
                [&] {
                    d.m_afReflectivity[k] = r.getComputedReflectivity(h, j);
                    const uint16_t nQuality = r.getQualityFactor(h, j);
                    switch (r.getDetectionType(h, j)) {
                    case 1:
                        d.m_anDetection[k] = 1;
                        // Amplitude detections keep the low 7 bits, so 0x85 gives 5; phase
                        // detections below keep the low 6, so 0xC5 gives 5 as well.
                        d.m_anQualityFactor[k] = static_cast<int16_t>(nQuality & 0x7F);
                        break;
                    case 2:
                        d.m_anDetection[k] = 2;
                        d.m_anQualityFactor[k] = static_cast<int16_t>(nQuality & 0x3F);
                        break;
                    default:
                        d.m_anDetection[k] = 0;
                        d.m_anQualityFactor[k] = static_cast<int16_t>(nQuality);
                        break;
                    }
                    // Every beam's quality bar is drawn, a malformed beam's too: an empty
                    // bar, not vertices at NaN.
                    const float fQuality = r.getQualityFactorNDF(h, j);
                    d.m_afIfremerQuality[k] = std::isfinite(fQuality) ? fQuality : 0.0f;
                    return true;
                },
                " ");
            if (!bOk)
                return false;
        }
    }
    return true;
}

bool CRtdBeamIntensityDecoder::decode(uint32_t nConsumerBit, uint32_t nSelect)
{
    bool bChanged = false;
    if (m_poDepthBuffer) {
        guardedVoid(
            RTD_SITE,
            [&] {
                // Held until the values are copied and the bit is set, so the record cannot be
                // replaced in between by a writer that takes the same lock.
                CRtdBufferLock oLock(*m_poDepthBuffer);
                CRtdDepthRecord *r = m_poDepthBuffer->getNewest();
                if (r) {
                    // Leaving here skips both the consumer bit and the count, so a ping that
                    // failed to decode is not recorded as taken.
                    if (!fill(*getData(), *r))
                        return;
                    r->m_nConsumerBits |= nConsumerBit;
                    bChanged = true;
                }
                // Read under the same lock as the record, so the count belongs to the ping just
                // copied. isDirty compares against it.
                m_nLastCount = m_poDepthBuffer->getStoreCount();
            },
            " ");
    }
    if (m_bResetPending) {
        m_bResetPending = 0;
        return true;
    }
    return bChanged;
}

// The result tells whether a record was given, not whether each of its beams could be read.
bool CRtdBeamIntensityDecoder::decodeRecord(CRtdDepthRecord *poRecord)
{
    if (!poRecord)
        return false;
    const std::lock_guard<std::recursive_mutex> oLock(recordDataMutex());
    guardedVoid(RTD_SITE, [&] {
        fill(*getRecordData(), *poRecord);
        poRecord->m_nConsumerBits |= RTD_CONSUMER_BEAM_INTENSITY;
    });
    return true;
}

bool CRtdBeamIntensityDecoder::isDirty(uint32_t nConsumerBit, uint32_t nSelect)
{
    return m_poDepthBuffer && m_poDepthBuffer->isDirty(m_nLastCount);
}

void CRtdBeamIntensityDecoder::dump()
{
    // With no detected beam the ranges print their start values, 65535 and 0 for quality.
    dumpWith("Beam Intensity Data", [&] {
        const CRtdBeamIntensityData &d = *getData();
        uint16_t nMinQ, nMaxQ;
        float fMinR, fMaxR;
        d.getQualityRange(nMinQ, nMaxQ);
        d.getReflectivityRange(fMinR, fMaxR);
        writeLine("\n Num Beams Max:    %9u", d.m_nMaxBeams);
        writeLine("\n Num Beams:        %9u", d.m_nNumBeams);
        writeLine("\n Min Qual Factor:  %9u", unsigned(nMinQ));
        writeLine("\n Max Qual Factor:  %9u", unsigned(nMaxQ));
        writeLine("\n Min Reflectivity: %9.2f", double(fMinR));
        writeLine("\n Max Reflectivity: %9.2f", double(fMaxR));
    });
}
