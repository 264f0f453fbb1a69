/*
 * Turns sound-velocity datagrams of two formats into one kind of record, one per sounder. store
 * picks the format by the datagram's marker; storeMxxFmt and storeNDF check it, get an emptied
 * record from recordFor and fill it under the buffer's lock. Both leave depths and speeds as
 * integers, which CRtdSVPDecoder divides by 100 and by 10. The store count they raise tells
 * readers that something new has come, and getCurrentSVP picks the record to show.
 */
#include "RealTimeDisplay/RtdSVPBuffer.h"

#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdDgmLayout.h"

#include <QDebug>

#include <algorithm>
#include <atomic>

namespace {

// Numbers the tagged profiles of every profile buffer in the process.
std::atomic<uint16_t> g_nSvpSeqCount{0};

} // namespace

CRtdSVPBuffer::CRtdSVPBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger,
                             int nDebugFlags, int /*bNdf*/)
    : CRtdRecordBuffer(nCapacity, szName, poLogger, nDebugFlags)
{}

// The result is true on each path, because the samples are copied and the caller keeps its
// datagram. A datagram with neither marker is dropped without a refusal.
bool CRtdSVPBuffer::store(void *pData, long nLen)
{
    qDebug("SVP Data recevied");
    if (!pData)
        return true;
    const unsigned nSize = rtdStoreLength(nLen);
    if (isLegacyDgm(0x55, pData, nSize))
        return storeMxxFmt(pData, nLen);
    if (isNdfDgm("#SVP", pData, nSize))
        return storeNDF(pData, nLen);
    return true;
}

// Call it under the lock and fill the record before letting go: it is already in the ring, but
// emptied. The caller must also set m_nModel and m_nSerial again, or the next search will not find
// the sounder. bTell affects the debug lines alone.
CRtdSVPRecord *CRtdSVPBuffer::recordFor(uint16_t nModel, uint16_t nSerial, bool bTell)
{
    for (uint32_t i = 0; i < getCount(); ++i) {
        CRtdSVPRecord *r = getAt(i);
        if (r->m_nModel == nModel && r->m_nSerial == nSerial) {
            if (bTell)
                qDebug("SVP Found record");
            r->reset();
            return r;
        }
    }
    if (bTell && !isFull())
        qDebug("SVP New record");
    // The argument serves a newly built record; in a full ring the oldest one comes back emptied,
    // and add makes it the newest.
    CRtdSVPRecord *r = nextRecord(CRtdSVPRecord::kDefaultSamples);
    add(r);
    return r;
}

bool CRtdSVPBuffer::storeMxxFmt(void *pData, long nLen)
{
    const unsigned nSize = rtdStoreLength(nLen);
    // The checksum is tested when m_bCheckDgm is set; the length test below applies in either
    // case.
    if (m_bCheckDgm && !checkLegacyChecksum(pData, int(nSize))) {
        refuse(kBadChecksum);
        return true;
    }
    const CRtdByteReader oDgm(pData, nSize);
    const unsigned n = oDgm.u16(SRtdSvpLegacyLayout::kNumSamplesAt);
    // The sample count comes from the datagram, so the length must cover that many samples before
    // the loop reads them. Extra bytes at the end are accepted.
    if (nSize < kLegacyFixedSize
        || nSize < SRtdSvpLegacyLayout::kSampleSize * n + kLegacyFixedSize) {
        refuse(kBadFormat);
        return true;
    }
    guardedLockedVoid(RTD_SITE, [&] {
        const SRtdLegacyDgmHeader h = SRtdLegacyDgmHeader::read(oDgm);
        CRtdSVPRecord *r = recordFor(h.nModel, h.nSerial, false);
        r->m_nModel = h.nModel;
        r->m_nDate = h.nDate;
        r->m_nTime = h.nTime;
        r->m_nSeqCount = h.nCounter;
        r->m_nSerial = h.nSerial;
        r->m_nSvpDate = oDgm.u32(SRtdSvpLegacyLayout::kSvpDateAt);
        r->m_nSvpTime = oDgm.u32(SRtdSvpLegacyLayout::kSvpTimeAt);
        // This is the count as sent, while the loop stops at the record's capacity: 1200 samples
        // sent to a record with room for 1000 give a count of 1200 and 1000 values. Readers must
        // limit themselves to the arrays' size, as CRtdSVPDecoder::decode does.
        r->m_nNumSamples = static_cast<uint16_t>(n);
        r->m_nDepthResolution = oDgm.u16(SRtdSvpLegacyLayout::kDepthResolutionAt);
        for (unsigned i = 0; i < std::min<unsigned>(n, r->m_nCapacity); ++i) {
            r->m_anDepth[i] = oDgm.i32(kLegacyFixedSize + SRtdSvpLegacyLayout::kSampleSize * i);
            r->m_anSpeed[i] = oDgm.i32(kLegacyFixedSize + SRtdSvpLegacyLayout::kSampleSize * i
                                       + SRtdSvpLegacyLayout::kSpeedInSampleAt);
        }
        ++m_nStoreCount;
        m_nLastTime = h.nTime;
    });
    return true;
}

bool CRtdSVPBuffer::storeNDF(void *pData, long nLen)
{
    const unsigned nSize = rtdStoreLength(nLen);
    if (m_bCheckDgm && !checkNdfLength(pData, int(nSize))) {
        refuse(kBadSize);
        qDebug("SVP Data is not valid");
        return true;
    }
    qDebug("SVP Data is valid");
    const CRtdByteReader oDgm(pData, nSize);
    const unsigned n = oDgm.u16(SRtdSvpLayout::kNumSamplesAt);
    // Cleared once both length tests have passed, so the refusal can be written after the locked
    // block has ended.
    bool bBad = true;
    guardedLockedVoid(RTD_SITE, [&] {
        if (nSize < 30) {
            qDebug("SVP Data Size wrong");
            return;
        }
        qDebug("SVP Data Size is OK");
        if (nSize < SRtdSvpLayout::kSampleSize * n + kNdfFixedSize) {
            qDebug("SVP Data invalid size");
            return;
        }
        qDebug("SVP Data size OK. Proceed to store");
        bBad = false;
        const SRtdNdfDgmHeader h = SRtdNdfDgmHeader::read(oDgm);
        CRtdSVPRecord *r = recordFor(h.nModel, h.nSystemId, true);
        qDebug() << "SVP store data. NumSamp:" << n;
        r->m_nModel = h.nModel;
        rtdNdfToLegacyTime(h.nSeconds, h.nNanoSeconds, false, r->m_nDate, r->m_nTime);
        // The number is counted here, not taken from the datagram: the first profile gets 1, and 0
        // follows 65535. It is atomic because each buffer locks for itself.
        r->m_nSeqCount = ++g_nSvpSeqCount;
        r->m_nSerial = h.nSystemId;
        const uint32_t nProfileTime = oDgm.u32(SRtdSvpLayout::kProfileTimeAt);
        // A profile time of 0 counts as not given, and the datagram's own time stands in for it.
        rtdNdfToLegacyTime(nProfileTime ? nProfileTime : h.nSeconds, 0, false, r->m_nSvpDate,
                           r->m_nSvpTime);
        r->m_nNumSamples = static_cast<uint16_t>(n);
        r->m_nDepthResolution = 1;
        for (unsigned i = 0; i < std::min<unsigned>(n, r->m_nCapacity); ++i) {
            const size_t at = kNdfFixedSize + SRtdSvpLayout::kSampleSize * i;
            // The scaling matches what the decoder undoes: a depth of 12.5 becomes 1250 and a
            // speed of 1500.5 becomes 15005. The int32 limits matter because casting a double
            // outside them is undefined.
            r->m_anDepth[i]
                = int32_t(rtdTruncate(double(oDgm.f32(at)) * 100.0, INT32_MIN, INT32_MAX));
            r->m_anSpeed[i]
                = int32_t(rtdTruncate(double(oDgm.f32(at + SRtdSvpLayout::kSpeedInSampleAt)) * 10.0,
                                      INT32_MIN, INT32_MAX));
        }
        ++m_nStoreCount;
        m_nLastTime = h.nSeconds;
        qDebug("SVP Data stored");
    });
    if (bBad) {
        qDebug("SVP BAD FORMAT: Datagram Discarded.");
        refuse(kBadFormat);
    }
    return true;
}

CRtdSVPRecord *CRtdSVPBuffer::getCurrentSVP()
{
    return guardedLocked(RTD_SITE, static_cast<CRtdSVPRecord *>(nullptr), [&] {
        qDebug() << "SVP Recs " << getCount();
        if (!getCount())
            return static_cast<CRtdSVPRecord *>(nullptr);
        qDebug().nospace() << "SVP Curr type/serial  " << m_oSonarConfig.m_nModel << "/"
                           << m_oSonarConfig.m_nSerial;
        // With several sounders the configured one's profile is the current one; a
        // profile of another sounder must not stand in for it while its own is known.
        CRtdSVPRecord *r = getNewest();
        // Without a match r stays the newest record, which is the sounder added last, not
        // necessarily the one updated last, since recordFor refills in place. Null comes back for
        // an empty ring.
        for (uint32_t i = 0; i < getCount(); ++i) {
            CRtdSVPRecord *p = getAt(i);
            if (p->m_nModel == m_oSonarConfig.m_nModel
                && p->m_nSerial == m_oSonarConfig.m_nSerial) {
                r = p;
                break;
            }
        }
        qDebug().nospace() << "SVP Rec model/type " << r->m_nModel << "/" << r->m_nSerial;
        return r;
    });
}

void CRtdSVPBuffer::dumpRecord(unsigned nIndex)
{
    // The depth and speed ranges are printed in the stored integer units. For an empty ring, dump
    // passes 0 - 1, which wraps to the largest unsigned value, so no record is found and nothing
    // is printed.
    dumpRecordWith(nIndex, [&](const CRtdSVPRecord &r) {
        uint32_t d0 = 0, d1 = 0, s0 = 0, s1 = 0;
        r.getRangeDepth(d0, d1);
        r.getRangeSpeed(s0, s1);
        writeLine("\n Model Number:           %9u", unsigned(r.m_nModel));
        writeLine("\n Date:                   %9u", r.m_nDate);
        writeLine("\n Time:                   %9u", r.m_nTime);
        writeLine("\n Sequential Count:       %9u", unsigned(r.m_nSeqCount));
        writeLine("\n Serial Number:          %9u", unsigned(r.m_nSerial));
        writeLine("\n SVP Date:               %9u", r.m_nSvpDate);
        writeLine("\n SVP Time:               %9u", r.m_nSvpTime);
        writeLine("\n Number of Samples:      %9u", unsigned(r.m_nNumSamples));
        writeLine("\n Depth Resolution:       %9u", unsigned(r.m_nDepthResolution));
        writeLine("\n Min Depth:              %9u", d0);
        writeLine("\n Max Depth:              %9u", d1);
        writeLine("\n Min Speed:              %9u", s0);
        writeLine("\n Max Speed:              %9u", s1);
    });
}
