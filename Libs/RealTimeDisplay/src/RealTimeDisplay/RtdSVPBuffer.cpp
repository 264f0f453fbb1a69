#include "RealTimeDisplay/RtdSVPBuffer.h"

#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"

#include <QDebug>

#include <algorithm>
#include <atomic>

namespace {

// Numbers the tagged profiles of every profile buffer in the process.
std::atomic<uint16_t> g_nSvpSeqCount{0};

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

CRtdSVPBuffer::CRtdSVPBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger,
                             int nDebugFlags, int bNdf)
    : CRtdRecordBuffer(nCapacity, szName, poLogger, nDebugFlags), m_bNdf(bNdf ? 1 : 0)
{}

bool CRtdSVPBuffer::store(void *pData, long nLen)
{
    qDebug("SVP Data recevied");
    if (!pData)
        return true;
    const unsigned nSize = lenOf(nLen);
    if (isLegacyDgm(0x55, pData, nSize))
        return storeMxxFmt(pData, nLen);
    if (isNdfDgm("#SVP", pData, nSize))
        return storeNDF(pData, nLen);
    return true;
}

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
    CRtdSVPRecord *r = nextRecord(CRtdSVPRecord::kDefaultSamples);
    add(r);
    return r;
}

bool CRtdSVPBuffer::storeMxxFmt(void *pData, long nLen)
{
    const unsigned nSize = lenOf(nLen);
    if (m_bCheckDgm && !checkLegacyChecksum(pData, int(nSize))) {
        refuse(kBadChecksum);
        return true;
    }
    const CRtdByteReader oDgm(pData, nSize);
    const unsigned n = oDgm.u16(24);
    if (nSize < kLegacyFixedSize || nSize < 8u * n + kLegacyFixedSize) {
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
        r->m_nSvpDate = oDgm.u32(16);
        r->m_nSvpTime = oDgm.u32(20);
        r->m_nNumSamples = static_cast<uint16_t>(n);
        r->m_nDepthResolution = oDgm.u16(26);
        for (unsigned i = 0; i < std::min<unsigned>(n, r->m_nCapacity); ++i) {
            r->m_anDepth[i] = oDgm.i32(kLegacyFixedSize + 8 * size_t(i));
            r->m_anSpeed[i] = oDgm.i32(kLegacyFixedSize + 8 * size_t(i) + 4);
        }
        ++m_nStoreCount;
        m_nLastTime = h.nTime;
    });
    return true;
}

bool CRtdSVPBuffer::storeNDF(void *pData, long nLen)
{
    const unsigned nSize = lenOf(nLen);
    if (m_bCheckDgm && !checkNdfLength(pData, int(nSize))) {
        refuse(kBadSize);
        qDebug("SVP Data is not valid");
        return true;
    }
    qDebug("SVP Data is valid");
    const CRtdByteReader oDgm(pData, nSize);
    const unsigned n = oDgm.u16(22);
    bool bBad = true;
    guardedLockedVoid(RTD_SITE, [&] {
        if (nSize < 30) {
            qDebug("SVP Data Size wrong");
            return;
        }
        qDebug("SVP Data Size is OK");
        if (nSize < 20u * n + kNdfFixedSize) {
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
        r->m_nSeqCount = ++g_nSvpSeqCount;
        r->m_nSerial = h.nSystemId;
        const uint32_t nProfileTime = oDgm.u32(28);
        rtdNdfToLegacyTime(nProfileTime ? nProfileTime : h.nSeconds, 0, false, r->m_nSvpDate,
                           r->m_nSvpTime);
        r->m_nNumSamples = static_cast<uint16_t>(n);
        r->m_nDepthResolution = 1;
        for (unsigned i = 0; i < std::min<unsigned>(n, r->m_nCapacity); ++i) {
            const size_t at = kNdfFixedSize + 20 * size_t(i);
            r->m_anDepth[i]
                = int32_t(rtdTruncate(double(oDgm.f32(at)) * 100.0, INT32_MIN, INT32_MAX));
            r->m_anSpeed[i]
                = int32_t(rtdTruncate(double(oDgm.f32(at + 4)) * 10.0, INT32_MIN, INT32_MAX));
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
