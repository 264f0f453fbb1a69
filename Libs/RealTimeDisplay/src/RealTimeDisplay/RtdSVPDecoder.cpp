/*
 * Turns the current profile of a CRtdSVPBuffer into a curve of speed and depth points for display.
 * isDirty compares the buffer's store count with the one seen last, and decode copies the record
 * under the buffer's lock. The result lives in one CRtdSVPData shared by every decoder of this
 * class, so a reset or decode through one changes what the others see.
 */
#include "RealTimeDisplay/RtdSVPDecoder.h"

#include "RealTimeDisplay/RtdSVPBuffer.h"
#include "RealTimeDisplay/RtdSVPData.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>

namespace {
log4cplus::Logger decoderLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("RTDPINGDISP_DEC"));
}
} // namespace

CRtdSVPData *CRtdSVPDecoder::getData()
{
    // Lives as long as the process, freed with it (see CRtdStaveDecoder::getData).
    static CRtdSVPData *const s_poData = new CRtdSVPData(kMaxPoints);
    return s_poData;
}

CRtdSVPDecoder::CRtdSVPDecoder(const char *szName, gcn::ILogger *poLogger, uint32_t nDebugFlags)
    : CRtdDecoder(szName, poLogger, nDebugFlags)
{}

void CRtdSVPDecoder::reset()
{
    getData()->clear();
    // With 0 as the last count, a buffer whose store count is not 0 is dirty again, so its profile
    // is decoded into the emptied data.
    m_nLastCount = 0;
    m_bResetPending = 1;
}

bool CRtdSVPDecoder::decode(uint32_t nConsumerBit, uint32_t nSelect)
{
    bool bChanged = false;
    if (m_poSVPBuffer) {
        guardedVoid(RTD_SITE, [&] {
            LOG4CPLUS_DEBUG(decoderLogger(), LOG4CPLUS_TEXT("SVP Data decoding"));
            // Held to the end of the block, as r points into the ring and a store could refill the
            // record during the copy.
            CRtdBufferLock oLock(*m_poSVPBuffer);
            CRtdSVPRecord *r = m_poSVPBuffer->getCount() ? m_poSVPBuffer->getCurrentSVP() : nullptr;
            if (r) {
                LOG4CPLUS_DEBUG(decoderLogger(), LOG4CPLUS_TEXT("SVP got current profile"));
                CRtdSVPData &d = *getData();
                d.clear();
                d.m_nDate = r->m_nSvpDate;
                d.m_nTime = r->m_nSvpTime;
                d.m_nNumSamples = r->m_nNumSamples;
                d.m_nDepthResolution = r->m_nDepthResolution;
                if (r->m_nNumSamples > d.m_oProfile.getCapacity())
                    d.m_oProfile.reserve(r->m_nNumSamples);
                const size_t nHeld = std::min(r->m_anDepth.size(), r->m_anSpeed.size());
                // The count sent may exceed what the record holds: 3000 claimed with 1000 values
                // in the arrays gives at most 1000 points.
                const uint32_t n = std::min<uint32_t>(
                    {uint32_t(r->m_nNumSamples), d.m_nCapacity, static_cast<uint32_t>(nHeld)});
                // Speed is x and depth is y: 15005 becomes 1500.5 m/s and 1250 becomes 12.5 m.
                for (uint32_t i = 0; i < n; ++i)
                    d.m_oProfile[i] = SGfxSbPoint2f{static_cast<float>(r->m_anSpeed[i]) / 10.0f,
                                                    static_cast<float>(r->m_anDepth[i]) / 100.0f};
                LOG4CPLUS_DEBUG(decoderLogger(), LOG4CPLUS_TEXT("SVP Data processed. NumSamp: ")
                                                     << r->m_nNumSamples);
                bChanged = true;
            }
            // Read under the same lock as the copy, so a profile stored afterwards still shows as
            // dirty.
            m_nLastCount = m_poSVPBuffer->getStoreCount();
        });
    }
    // The first decode after a reset reports a change even without a profile, so that the emptied
    // data is noticed.
    if (m_bResetPending) {
        m_bResetPending = 0;
        return true;
    }
    return bChanged;
}

bool CRtdSVPDecoder::isDirty(uint32_t nConsumerBit, uint32_t nSelect)
{
    return m_poSVPBuffer && m_poSVPBuffer->isDirty(m_nLastCount);
}

void CRtdSVPDecoder::dump()
{
    dumpWith("SVP Data", [&] {
        const CRtdSVPData &d = *getData();
        float fMinDepth = 0, fMaxDepth = 0, fMinSpeed = 0, fMaxSpeed = 0;
        // These ranges come from the scaled curve, in metres and m/s, unlike the integers in the
        // buffer's dump.
        d.m_oProfile.getYRange(fMinDepth, fMaxDepth);
        d.m_oProfile.getXRange(fMinSpeed, fMaxSpeed);
        writeLine("\n SVP Date:          %9u", d.m_nDate);
        writeLine("\n SVP Time:          %9u", d.m_nTime);
        writeLine("\n Number of Samples: %9u", unsigned(d.m_nNumSamples));
        writeLine("\n Depth Resolution:  %9u", unsigned(d.m_nDepthResolution));
        writeLine("\n Min Depth:         %9.2f", double(fMinDepth));
        writeLine("\n Max Depth:         %9.2f", double(fMaxDepth));
        writeLine("\n Min Speed:         %9.2f", double(fMinSpeed));
        writeLine("\n Max Speed:         %9.2f", double(fMaxSpeed));
    });
}
