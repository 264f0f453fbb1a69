/*
 * Turns "#MPD" datagrams into depth records in a ring and reports value ranges and dumps over
 * them. store checks the datagram and hands it to storeLocked, which fills a new record or
 * recycles the oldest one. A single-head ping is published at once; a dual-head one stays in
 * m_poPending until a datagram arrives that does not join it, so that both halves land in one
 * record. Consumer bits of all ones hide a record while it is filled, and publish clears them. The
 * range methods merge the ranges that the records work out for themselves.
 */
#include "RealTimeDisplay/RtdDepthBuffer.h"

#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdDgmLayout.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <QtGlobal>

#include <algorithm>
#include <string>

// The environment variable is looked up once, here: any value, even an empty one, turns the store
// log on, and a later change has no effect on this buffer.
CRtdDepthBuffer::CRtdDepthBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger,
                                 int nDebugFlags, int bNdf)
    : CRtdRecordBuffer(nCapacity, szName, poLogger, nDebugFlags), m_bNdf(bNdf ? 1 : 0),
      m_bStoreLog(qEnvironmentVariableIsSet("NPD_DEPTHBUF_LOG") ? 1 : 0)
{
    m_oSonarConfig.reset();
}

CRtdDepthBuffer::~CRtdDepthBuffer()
{
    // The pending record is either a recycled one that still sits in the ring, which then owns it,
    // or a new one that only this pointer knows. Just the second kind may be deleted here.
    if (m_poPending && !holds(m_poPending))
        delete m_poPending;
}

void CRtdDepthBuffer::clearLocked()
{
    // The question has to be put while the ring still has its records, so this comes before the
    // base class clears it. The pointer is dropped in both cases, or the next datagram could join
    // a record that is gone.
    if (m_poPending && !holds(m_poPending))
        delete m_poPending;
    m_poPending = nullptr;
    CRtdRecordBuffer::clearLocked();
}

// Every path returns true, also for a null pointer, a datagram that is turned down or an
// exception, so the result does not tell whether a record was stored.
bool CRtdDepthBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const unsigned nSize = rtdStoreLength(nLen);
    // The entries start after a fixed block; a shorter datagram has nothing to read.
    if (!acceptNdf(isNdfDgm("#MPD", pData, nSize), pData, nSize, kFixedSize))
        return true;
    const CRtdByteReader oDgm(pData, nSize);
    return guardedLocked(RTD_SITE, true, [&] { return storeLocked(oDgm); });
}

bool CRtdDepthBuffer::hasValidHeads(const CRtdByteReader &oDgm)
{
    // fill uses the receiver index of a dual-head datagram as the head index, so 2 or more would
    // reach past the record's two heads. With a head count of 0 or 1 the index is not looked at,
    // since the data goes to head 0.
    const uint8_t nHeads = oDgm.u8(SRtdMpdLayout::kNumHeadsAt);
    return nHeads < 2 || (nHeads == 2 && oDgm.u8(SRtdMpdLayout::kRxIndexAt) <= 1);
}

// Needs a pending record; the caller checks that. Exactly one of its heads must be filled, with
// the same ping counter and the other receiver. If receiver 0 of ping 500 is pending, receiver 1
// of ping 500 joins it; receiver 0 of ping 500 again, or anything of ping 501, gets null and
// starts a record of its own.
CRtdDepthRecord *CRtdDepthBuffer::joinablePending(const CRtdByteReader &oDgm) const
{
    if (oDgm.u8(SRtdMpdLayout::kNumHeadsAt) != 2)
        return nullptr;
    const bool b0 = !m_poPending->getHead(0).bEmpty, b1 = !m_poPending->getHead(1).bEmpty;
    if (b0 == b1)
        return nullptr;
    const SRtdDepthHead &oHead = m_poPending->getHead(b0 ? 0 : 1);
    if (oHead.nPingCounter == oDgm.u16(SRtdMpdLayout::kPingCounterAt)
        && oHead.nRxIndex != oDgm.u8(SRtdMpdLayout::kRxIndexAt))
        return m_poPending;
    return nullptr;
}

void CRtdDepthBuffer::publish(CRtdDepthRecord *poRecord)
{
    poRecord->m_nConsumerBits = 0;
    add(poRecord);
    ++m_nStoreCount;
}

bool CRtdDepthBuffer::storeLocked(const CRtdByteReader &oDgm)
{
    if (oDgm.u8(SRtdMpdLayout::kMustBeZeroAt) != 0)
        return true;
    // A head this buffer cannot place would write its beams over another datagram's head.
    if (!hasValidHeads(oDgm)) {
        refuse(kBadFormat);
        return true;
    }
    const uint16_t nPing = oDgm.u16(SRtdMpdLayout::kPingCounterAt);
    if (m_bNdf)
        m_nLastTime = oDgm.u32(SRtdNdfDgmHeader::kSecondsAt);

    CRtdDepthRecord *poRecord = nullptr;
    // A pending record that the datagram does not join is finished and goes out first. This keeps
    // the pings in order, and it has to happen before a record is chosen below: the pending one
    // may be the ring's oldest, which getOldest would otherwise hand out a second time.
    if (m_poPending) {
        poRecord = joinablePending(oDgm);
        if (!poRecord) {
            CRtdDepthRecord *poDone = m_poPending;
            m_poPending = nullptr;
            publish(poDone);
            if (m_bStoreLog) {
                const SRtdDepthHead &a = poDone->getHead(0), &b = poDone->getHead(1);
                const std::string strLine
                    = "Store record: ping " + std::to_string(nPing)
                      + (oDgm.u8(SRtdMpdLayout::kNumHeadsAt) > 1 ? ", Dual head" : ", Single head")
                      + ", IsEmpty " + std::to_string(a.bEmpty) + "/" + std::to_string(b.bEmpty)
                      + ", RXTransIndex " + std::to_string(a.nRxIndex) + "/"
                      + std::to_string(b.nRxIndex) + ", NumBeamsValid "
                      + std::to_string(a.nNumValidBeams) + "/" + std::to_string(b.nNumValidBeams);
                logStore(strLine.c_str());
            }
        }
    }
    if (!poRecord) {
        // A full ring reuses its oldest record together with the beam arrays, so new ones are
        // allocated only until the ring has filled up.
        if (isFull()) {
            poRecord = getOldest();
            poRecord->resetForRefill();
            // Still in the ring while it is refilled: no consumer may take it for new.
            poRecord->m_nConsumerBits = 0xFFFFFFFFu;
        } else {
            poRecord = new CRtdDepthRecord(CRtdDepthRecord::kDefaultBeams,
                                           CRtdDepthRecord::kDefaultBeams);
            poRecord->m_nConsumerBits = 0xFFFFFFFFu;
        }
    }
    if (m_bNdf)
        poRecord->fill(oDgm);
    // Overwrites what the previous ping left beyond the entries just filled. For the second half
    // of a pair there is nothing left to clear, as the first call already dealt with both heads.
    poRecord->finishRefill();
    // Even a completed pair waits here. The next datagram finds both heads filled, cannot join and
    // publishes it, so a dual-head ping becomes visible only when the next ping begins.
    if (oDgm.u8(SRtdMpdLayout::kNumHeadsAt) == 2) {
        m_poPending = poRecord;
        return true;
    }
    publish(poRecord);
    if (m_bStoreLog) {
        const std::string strLine = "Store record: ping "
                                    + std::to_string(poRecord->getHead(0).nPingCounter)
                                    + " *Single head";
        logStore(strLine.c_str());
    }
    return true;
}

void CRtdDepthBuffer::logStore(const char *szText) const
{
    // Looked up on the first call and kept for the process. The text appears only if this logger
    // also lets DEBUG through.
    static log4cplus::Logger oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("RTDPINGDISP_BUF"));
    LOG4CPLUS_DEBUG(oLogger, szText);
}

// The lock covers the whole walk, because the records' range methods are not const and may refresh
// cached values. The start values are mostly inverted, minimum high and maximum low, so a record
// without valid beams changes nothing and an empty ring returns them as they are. Records of 12 to
// 40 and 8 to 30 give 8 to 40.
template <typename V, typename F>
void CRtdDepthBuffer::rangeOverRecords(V &vMin, V &vMax, V vStartMin, V vStartMax, F &&fRecordRange)
{
    guardedLockedVoid(RTD_SITE, [&] {
        vMin = vStartMin;
        vMax = vStartMax;
        for (uint32_t i = 0; i < getCount(); ++i) {
            V a = vStartMin, b = vStartMax;
            fRecordRange(*getAt(i), a, b);
            vMin = std::min(vMin, a);
            vMax = std::max(vMax, b);
        }
    });
}

void CRtdDepthBuffer::getRangeAcross(float &fMin, float &fMax)
{
    rangeOverRecords(fMin, fMax, 100000.0f, -100000.0f,
                     [](CRtdDepthRecord &r, float &a, float &b) { r.getRangeAcross(a, b); });
}
void CRtdDepthBuffer::getRangeDepth(float &fMin, float &fMax)
{
    rangeOverRecords(fMin, fMax, 100000.0f, -100000.0f,
                     [](CRtdDepthRecord &r, float &a, float &b) { r.getRangeDepth(a, b); });
}
void CRtdDepthBuffer::getRangeQualityFactor(unsigned short &nMin, unsigned short &nMax)
{
    rangeOverRecords<unsigned short>(nMin, nMax, 65535, 0,
                                     [](CRtdDepthRecord &r, unsigned short &a, unsigned short &b) {
                                         r.getRangeQualityFactor(a, b);
                                     });
}
void CRtdDepthBuffer::getRangeQualityFactorNDF(float &fMin, float &fMax)
{
    // The maximum starts at 1e-7, as in the record, so it stays above zero even when no factor is.
    rangeOverRecords(fMin, fMax, 100000.0f, 1e-7f, [](CRtdDepthRecord &r, float &a, float &b) {
        r.getRangeQualityFactorNDF(a, b);
    });
}
void CRtdDepthBuffer::getRangeReflectivity(short &nMin, short &nMax)
{
    rangeOverRecords<short>(nMin, nMax, 32767, -32768, [](CRtdDepthRecord &r, short &a, short &b) {
        r.getRangeReflectivity(a, b);
    });
}
void CRtdDepthBuffer::getRangeReflectivity(float &fMin, float &fMax)
{
    rangeOverRecords(fMin, fMax, 2147483648.0f, -2147483648.0f,
                     [](CRtdDepthRecord &r, float &a, float &b) { r.getRangeReflectivity(a, b); });
}
void CRtdDepthBuffer::getRangeComputedAcross(float &fMin, float &fMax, bool bAbsolute)
{
    // Absolute distances cannot fall below zero, so both ends start there and the minimum stays 0:
    // beams from -45 to 38 give 0 to 45, or -45 to 38 when bAbsolute is false.
    const float fStart = bAbsolute ? 0.0f : 100000.0f;
    rangeOverRecords(
        fMin, fMax, fStart, bAbsolute ? 0.0f : -100000.0f,
        [&](CRtdDepthRecord &r, float &a, float &b) { r.getRangeComputedAcross(a, b, bAbsolute); });
}
void CRtdDepthBuffer::getRangeComputedDepth(float &fMin, float &fMax)
{
    rangeOverRecords(fMin, fMax, 100000.0f, -100000.0f,
                     [](CRtdDepthRecord &r, float &a, float &b) { r.getRangeComputedDepth(a, b); });
}
void CRtdDepthBuffer::getRangeComputedReflectivity(float &fMin, float &fMax)
{
    rangeOverRecords(fMin, fMax, 100000.0f, -100000.0f, [](CRtdDepthRecord &r, float &a, float &b) {
        r.getRangeComputedReflectivity(a, b);
    });
}

void CRtdDepthBuffer::getRangeTime(unsigned &nMin, unsigned &nMax)
{
    rangeOverRecords<unsigned>(nMin, nMax, 4294967295u, 0u,
                               [](CRtdDepthRecord &r, unsigned &a, unsigned &b) {
                                   // One time stands for the whole record: that of head 0, or of
                                   // head 1 when only that receiver's datagram came.
                                   const SRtdDepthHead &o = r.getHead(r.getHead(0).bEmpty ? 1 : 0);
                                   a = b = o.nTime;
                               });
}

void CRtdDepthBuffer::getRangeTimeNDF(unsigned long long &nMin, unsigned long long &nMax)
{
    rangeOverRecords<unsigned long long>(
        nMin, nMax, ~0ull, 0ull,
        [](CRtdDepthRecord &r, unsigned long long &a, unsigned long long &b) {
            const SRtdDepthHead &o = r.getHead(r.getHead(0).bEmpty ? 1 : 0);
            a = b = rtdNdfTimeMs(o.nSeconds, o.nNanoSeconds);
        });
}

void CRtdDepthBuffer::dump()
{
    guardedVoid(RTD_SITE, [&] { CRtdRecordBuffer::dump(); });
}

void CRtdDepthBuffer::dumpBuffer()
{
    dumpRing("\n Buf Size:          %9u", "\n Buf Cap:           %9u", [&] {
        unsigned long long nT0 = 0, nT1 = 0;
        float d0 = 0, d1 = 0, a0 = 0, a1 = 0, r0 = 0, r1 = 0, cd0 = 0, cd1 = 0, ca0 = 0, ca1 = 0;
        float cr0 = 0, cr1 = 0, aa0 = 0, aa1 = 0;
        unsigned short q0 = 0, q1 = 0;
        short s0 = 0, s1 = 0;
        // With an empty ring the range calls would return their inverted start values; skipping
        // them leaves zeros to print.
        if (getCount()) {
            getRangeTimeNDF(nT0, nT1);
            getRangeDepth(d0, d1);
            getRangeAcross(a0, a1);
            getRangeQualityFactor(q0, q1);
            getRangeReflectivity(r0, r1);
            getRangeReflectivity(s0, s1);
            getRangeComputedDepth(cd0, cd1);
            getRangeComputedAcross(ca0, ca1, false);
            getRangeComputedReflectivity(cr0, cr1);
            getRangeComputedAcross(aa0, aa1, true);
        }
        writeLine("\n Min Time:          %9llu", nT0);
        writeLine("\n Max Time:          %9llu", nT1);
        writeLine("\n Min Depth:         %9.2f", d0);
        writeLine("\n Max Depth:         %9.2f", d1);
        writeLine("\n Min Across:        %9.2f", a0);
        writeLine("\n Max Across:        %9.2f", a1);
        writeLine("\n Min QFactor:       %9u", unsigned(q0));
        writeLine("\n Max QFactor:       %9u", unsigned(q1));
        if (m_bNdf) {
            writeLine("\n Min Reflect.:      %9.2f", r0);
            writeLine("\n Max Reflect.:      %9.2f", r1);
        } else {
            writeLine("\n Min Reflect.:      %9d", int(s0));
            writeLine("\n Max Reflect.:      %9d", int(s1));
        }
        writeLine("\n Min Calc Depth:    %9.2f", cd0);
        writeLine("\n Max Calc Depth:    %9.2f", cd1);
        writeLine("\n Min Calc Across:   %9.2f", ca0);
        writeLine("\n Max Calc Across:   %9.2f", ca1);
        writeLine("\n Min Calc Reflect.: %9.2f", cr0);
        writeLine("\n Max Calc Reflect.: %9.2f", cr1);
        writeLine("\n Min Abs  Across:   %9.2f", aa0);
        writeLine("\n Max Abs  Across:   %9.2f", aa1);
    });
}

void CRtdDepthBuffer::dumpRecord(unsigned nIndex)
{
    // The record dump ends without an empty line.
    dumpRecordWith(
        nIndex,
        [&](CRtdDepthRecord &r) {
            const unsigned nHeads = r.getNumHeads();
            for (unsigned h = 0; h < 2; ++h) {
                const SRtdDepthHead &o = r.getHead(h);
                if (o.bEmpty)
                    continue;
                writeLine("\n Head: %d of %d", int(h + 1), int(nHeads));
                if (m_bNdf)
                    writeLine("\n Type:             %s", o.szType);
                else
                    writeLine("\n Type:             %9c", o.szType[0]);
                writeLine("\n Model Number:     %9u", unsigned(o.nModel));
                writeLine("\n Date:             %9u", o.nDate);
                writeLine("\n Time:             %9u", o.nTime);
                writeLine("\n Ping Counter:     %9u", unsigned(o.nPingCounter));
                writeLine("\n Serial Number:    %9u", unsigned(o.nSerial));
                writeLine("\n Transducer Depth: %9.2f", o.fTxDepth);
                writeLine("\n Num Beams Max:    %9u", o.nNumBeams);
                writeLine("\n Num Beams Valid:  %9u", o.nNumValidBeams);
                writeLine("\n Resolution Z  :   %9u", unsigned(o.nResolutionZ));
                writeLine("\n Resolution XY  :  %9u", unsigned(o.nResolutionXY));
                if (o.nModel >= 7303 && o.nModel <= 7308)
                    writeLine("\n Depth Difference: %9d", int(o.nDepthDiff));
                else
                    writeLine("\n Sampling Rate:    %9.2f", o.fMetersPerSample);
                writeLine("\n Trans Depth Mult: %9d", int(o.nTxDepthMult));
            }
            unsigned hc = 0, jc = 0, hn = 0, jn = 0;
            // The centre beam is found by count alone, the nadir beam among the valid ones. If
            // there are none, hn and jn stay 0 and the depth printed at the end is that of head 0,
            // beam 0.
            r.getCenterBeam(hc, jc);
            r.getNadirBeam(hn, jn);
            writeLine("\n Center Beam:      %9d %9d", int(hc), int(jc));
            writeLine("\n Vertical Beam:    %9d %9d", int(hn), int(jn));
            float a = 0, b = 0;
            unsigned short q0 = 0, q1 = 0;
            short s0 = 0, s1 = 0;
            // Each getter overwrites both variables, so they are printed before the next call. A
            // record without valid beams shows the inverted start values here, 100000 and -100000.
            r.getRangeDepth(a, b);
            writeLine("\n Min Depth:          %9.2f", a);
            writeLine("\n Max Depth:          %9.2f", b);
            r.getRangeAcross(a, b);
            writeLine("\n Min Across:         %9.2f", a);
            writeLine("\n Max Across:         %9.2f", b);
            r.getRangeQualityFactor(q0, q1);
            writeLine("\n Min QFactor:        %9u", unsigned(q0));
            writeLine("\n Max QFactor:        %9u", unsigned(q1));
            if (m_bNdf) {
                r.getRangeReflectivity(a, b);
                writeLine("\n Min Reflect.:       %9.2f", a);
                writeLine("\n Max Reflect.:       %9.2f", b);
            } else {
                r.getRangeReflectivity(s0, s1);
                writeLine("\n Min Reflect.:       %9d", int(s0));
                writeLine("\n Max Reflect.:       %9d", int(s1));
            }
            r.getRangeComputedDepth(a, b);
            writeLine("\n Min Calc Depth:     %9.2f", a);
            writeLine("\n Max Calc Depth:     %9.2f", b);
            r.getRangeComputedAcross(a, b, false);
            writeLine("\n Min Calc Across:    %9.2f", a);
            writeLine("\n Max Calc Across:    %9.2f", b);
            r.getRangeComputedReflectivity(a, b);
            writeLine("\n Min Calc Reflect.:  %9.2f", a);
            writeLine("\n Max Calc Reflect.:  %9.2f", b);
            r.getRangeComputedAcross(a, b, true);
            writeLine("\n Min Abs  Across:    %9.2f", a);
            writeLine("\n Max Abs  Across:    %9.2f", b);
            writeLine("\n Center Beam Depth:  %9.2f", r.getComputedDepth(hc, jc));
            writeLine("\n Vert.  Beam Depth:  %9.2f", r.getComputedDepth(hn, jn));
        },
        false);
}
