/*
 * Turns the newest scope record into three curves over range: amplitude, filtered amplitude and
 * phase. The curves are function-local statics, so all decoders in the process share them, and a
 * reset or decode through one changes what the others return. decode holds the buffer lock while
 * it reads the record, fills the curves and takes the store count that isDirty later compares. The
 * range limits, detection marker and beam details stay in the decoder itself.
 */
#include "RealTimeDisplay/RtdScopeDecoder.h"

#include "RealTimeDisplay/RtdScopeBuffer.h"

#include <algorithm>

CRtdCoordsS2F *CRtdScopeDecoder::getAmplitude()
{
    static CRtdCoordsS2F s_oSeries(kMaxPoints);
    return &s_oSeries;
}

CRtdCoordsS2F *CRtdScopeDecoder::getFiltAmplitude()
{
    static CRtdCoordsS2F s_oSeries(kMaxPoints);
    return &s_oSeries;
}

CRtdCoordsS2F *CRtdScopeDecoder::getPhase()
{
    static CRtdCoordsS2F s_oSeries(kMaxPoints);
    return &s_oSeries;
}

CRtdScopeDecoder::CRtdScopeDecoder(const char *szName, gcn::ILogger *poLogger, uint32_t nDebugFlags)
    : CRtdDecoder(szName, poLogger, nDebugFlags)
{}

void CRtdScopeDecoder::reset()
{
    getAmplitude()->setCount(0);
    getFiltAmplitude()->setCount(0);
    getPhase()->setCount(0);
    // Makes the next decode report a change even if there is no record, so the caller learns that
    // the curves were emptied.
    m_bResetPending = 1;
}

// A record of no samples has no step between samples: it gives no points and its marker
// sits on the start range.
bool CRtdScopeDecoder::decode(uint32_t nConsumerBit, uint32_t nSelect)
{
    bool bChanged = false;
    if (m_poScopeBuffer) {
        guardedVoid(RTD_SITE, [&] {
            CRtdBufferLock oLock(*m_poScopeBuffer);
            CRtdScopeRecord *r = m_poScopeBuffer->getNewest();
            if (r) {
                CRtdCoordsS2F &oAmpl = *getAmplitude();
                CRtdCoordsS2F &oFilt = *getFiltAmplitude();
                CRtdCoordsS2F &oPhase = *getPhase();
                // The old points go first, so a record without samples does not leave the previous
                // curves standing.
                oAmpl.setCount(0);
                oFilt.setCount(0);
                oPhase.setCount(0);
                const float fStart = r->m_nStartSample;
                const float fCount = r->m_nNumSamples;
                // One model has a fixed range per sample; for the others the stored thousandths
                // are scaled back, so 50 gives 0.05.
                const float fPerSample
                    = r->m_nModel == kFixedRangeModel ? 0.05f : r->m_nNominalSampleRange / 1000.0f;
                const float fStartRange = fStart * fPerSample;
                const float fEndRange = (fStart + fCount) * fPerSample;
                // With start sample 100, 200 samples and 0.05 per sample, the ranges run from 5 to
                // 15 and the step is 0.05. The test avoids dividing by a count of zero.
                const float fStep = r->m_nNumSamples ? (fEndRange - fStartRange) / fCount : 0.0f;
                m_fMinRange = 100000.0f;
                m_fMaxRange = -100000.0f;
                const unsigned nPoints = std::min<unsigned>(r->m_nNumSamples, kMaxPoints);
                for (unsigned i = 0; i < nPoints; ++i) {
                    const float x = static_cast<float>(i) * fStep + fStartRange;
                    m_fMinRange = std::min(m_fMinRange, x);
                    m_fMaxRange = std::max(m_fMaxRange, x);
                    // The announced count can exceed what the record's arrays hold; points past
                    // their end are drawn as zero.
                    const int8_t nAmpl = i < r->m_anAmplitude.size() ? r->m_anAmplitude[i] : 0;
                    const int8_t nFilt
                        = i < r->m_anFiltAmplitude.size() ? r->m_anFiltAmplitude[i] : 0;
                    const int16_t nPhase = i < r->m_anPhase.size() ? r->m_anPhase[i] : 0;
                    // A raw amplitude counts half a unit and a raw phase a tenth, so -40 becomes
                    // -20 and 900 becomes 90.
                    oAmpl[i] = SGfxSbPoint2f{x, nAmpl * 0.5f};
                    oFilt[i] = SGfxSbPoint2f{x, nFilt * 0.5f};
                    oPhase[i] = SGfxSbPoint2f{x, nPhase * 0.1f};
                }
                // Without points the minimum still holds its starting value of 100000, so the
                // start range is used instead.
                const float fBase = nPoints ? m_fMinRange : fStartRange;
                m_bPhaseDetect = (r->m_nPhaseDetectFactor & 0x80) ? 1 : 0;
                // The detected range is a sample number counted from the same origin as the start
                // sample: 150 with the numbers above gives 50 * 0.05 + 5 = 7.5.
                m_fDetectRange = (static_cast<float>(r->m_nDetectedRange) - fStart) * fStep + fBase;
                m_nBeam = r->m_nBeamNumber;
                m_nSequence = r->m_nSeqCount;
                m_nAmplDetectFactor = r->m_nAmplDetectFactor;
                // The low six bits count only from 0x80 up: 0x85 gives 5, while 0x05 gives 0.
                m_nPhaseDetectFactor = r->m_nPhaseDetectFactor >= 0x80
                                           ? static_cast<uint16_t>(r->m_nPhaseDetectFactor & 0x3F)
                                           : 0;
                r->m_nConsumerBits |= nConsumerBit;
                bChanged = true;
            }
            // Taken under the same lock as the record, so a datagram stored afterwards still shows
            // up as new.
            m_nLastCount = m_poScopeBuffer->getStoreCount();
        });
    }
    if (m_bResetPending) {
        m_bResetPending = 0;
        return true;
    }
    return bChanged;
}

bool CRtdScopeDecoder::isDirty(uint32_t nConsumerBit, uint32_t nSelect)
{
    // Compares store counts only; the consumer bit and the selection play no part.
    return m_poScopeBuffer && m_poScopeBuffer->isDirty(m_nLastCount);
}

void CRtdScopeDecoder::dump()
{
    dumpWith("Scope Data", [&] {
        struct SSeries {
            const CRtdCoordsS2F *p;
            const char *szMinX, *szMaxX, *szMinY, *szMaxY;
        };
        const SSeries aSeries[] = {
            {getAmplitude(), "\n Min Ampl. X: %9.2f", "\n Max Ampl. X: %9.2f",
             "\n Min Ampl. Y: %9.2f", "\n Max Ampl. Y: %9.2f"},
            {getFiltAmplitude(), "\n Min Filt. X: %9.2f", "\n Max Filt. X: %9.2f",
             "\n Min Filt. Y: %9.2f", "\n Max Filt. Y: %9.2f"},
            {getPhase(), "\n Min Phase X: %9.2f", "\n Max Phase X: %9.2f", "\n Min Phase Y: %9.2f",
             "\n Max Phase Y: %9.2f"},
        };
        for (const SSeries &s : aSeries) {
            // These start at zero so that defined values are printed even if a range call leaves
            // them unset.
            float fMinX = 0, fMaxX = 0, fMinY = 0, fMaxY = 0;
            s.p->getXRange(fMinX, fMaxX);
            s.p->getYRange(fMinY, fMaxY);
            writeLine(s.szMinX, double(fMinX));
            writeLine(s.szMaxX, double(fMaxX));
            writeLine(s.szMinY, double(fMinY));
            writeLine(s.szMaxY, double(fMaxY));
        }
        writeLine("\n Min Range X: %9.2f", double(m_fMinRange));
        writeLine("\n Max Range X: %9.2f", double(m_fMaxRange));
    });
}
