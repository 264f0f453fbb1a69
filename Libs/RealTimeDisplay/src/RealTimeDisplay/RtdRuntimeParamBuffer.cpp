/*
 * Keeps the latest datagram of each sounder, found by model and serial, for two kinds of data:
 * runtime parameters and ping information. Both store methods check the length and then call
 * keepByKey, which refills the sounder's record in place or takes the next record of the ring. A
 * record takes over the caller's memory, so the result of store tells who has to free it. The
 * getRecord methods search the same ring under the buffer's lock.
 */
#include "RealTimeDisplay/RtdRuntimeParamBuffer.h"

#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"

namespace {

template <typename R>
uint16_t keyAt(R *r, unsigned nOffset)
{
    return CRtdByteReader(r->getBytes(), r->getSize()).u16(nOffset);
}

// Reuses the record of the same key in place, else the record fNext gives (a new one or
// the oldest); the record takes the bytes over. Returns false when it did.
template <typename B, typename F>
bool keepByKey(B &oBuffer, F &&fNext, void *pData, unsigned nLen, unsigned nModelAt,
               unsigned nSerialAt)
{
    const CRtdByteReader oDgm(pData, nLen);
    const uint16_t nModel = oDgm.u16(nModelAt), nSerial = oDgm.u16(nSerialAt);
    // A refilled record keeps its place in the ring, so its age counts from the sounder's first
    // datagram: with capacity 2 and arrivals A, B, A, a datagram of C replaces A, not B.
    for (uint32_t i = 0; i < oBuffer.getCount(); ++i) {
        auto *r = oBuffer.getAt(i);
        if (r->hasData() && keyAt(r, nModelAt) == nModel && keyAt(r, nSerialAt) == nSerial) {
            r->reset();
            r->m_nConsumerBits = 0;
            return r->set(pData, nLen);
        }
    }
    auto *r = fNext();
    r->m_nConsumerBits = 0;
    const bool bFailed = r->set(pData, nLen);
    // In a full ring this puts the recycled oldest record back into its own slot as the newest, so
    // the pointer add returns is r itself and must not be deleted. A new record is added even when
    // set failed, as the ring is what later deletes it.
    oBuffer.add(r);
    return bFailed;
}

} // namespace

CRtdRuntimeParamBuffer::CRtdRuntimeParamBuffer(unsigned nCapacity, const char *szName,
                                               gcn::ILogger *poLogger, int nDebugFlags)
    : CRtdRecordBuffer(nCapacity, szName, poLogger, nDebugFlags)
{
    m_oSonarConfig.reset();
}

bool CRtdRuntimeParamBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const unsigned nSize = rtdStoreLength(nLen);
    if (!acceptLegacy(isLegacyDgm(0x52, pData, nSize), pData, nSize, 0))
        return true;
    // The exact length puts the model at byte 2 and the serial at byte 14 inside the datagram
    // before keepByKey reads them.
    if (nSize != MxXRuntimeRec::kSize) {
        refuse(kBadFormat);
        return true;
    }
    // Kept outside the guard: once a record owns the datagram, the caller must not free it.
    bool bResult = true;
    guardedLockedVoid(RTD_SITE, [&] {
        bResult = keepByKey(
            *this, [&] { return nextRecord(); }, pData, nSize, MxXRuntimeRec::kModelOffset,
            MxXRuntimeRec::kSerialOffset);
        ++m_nStoreCount;
    });
    return bResult;
}

CRtdRuntimeParamRecord *CRtdRuntimeParamBuffer::getRecord(unsigned short nModel,
                                                          unsigned short nSerial)
{
    // The lock covers the search, not the use of the result: a later store may reset or refill the
    // record returned.
    return guardedLocked(RTD_SITE, static_cast<CRtdRuntimeParamRecord *>(nullptr), [&] {
        for (uint32_t i = 0; i < getCount(); ++i) {
            CRtdRuntimeParamRecord *r = getAt(i);
            if (r->hasData() && r->getModel() == nModel && r->getSerial() == nSerial)
                return r;
        }
        return static_cast<CRtdRuntimeParamRecord *>(nullptr);
    });
}

CRtdRuntimeParamRecord *CRtdRuntimeParamBuffer::getRecord()
{
    return getRecord(m_oSonarConfig.m_nModel, m_oSonarConfig.m_nSerial);
}

bool CRtdPingInfoBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const unsigned nSize = rtdStoreLength(nLen);
    // No marker is checked for this block, so its length of 40 bytes decides; the key is the model
    // at byte 0 and the serial at byte 2.
    if (nSize != SRtdPingInfo::kSize) {
        refuse(kBadFormat);
        return true;
    }
    // Kept outside the guard: once a record owns the datagram, the caller must not free it.
    bool bResult = true;
    guardedLockedVoid(RTD_SITE, [&] {
        bResult = keepByKey(
            *this, [&] { return nextRecord(); }, pData, nSize, 0, 2);
        ++m_nStoreCount;
    });
    return bResult;
}

CRtdGenericRecord<SRtdPingInfo> *CRtdPingInfoBuffer::getRecord()
{
    using Rec = CRtdGenericRecord<SRtdPingInfo>;
    return guardedLocked(RTD_SITE, static_cast<Rec *>(nullptr), [&] {
        for (uint32_t i = 0; i < getCount(); ++i) {
            Rec *r = getAt(i);
            if (r->hasData() && keyAt(r, 0) == m_oSonarConfig.m_nModel
                && keyAt(r, 2) == m_oSonarConfig.m_nSerial)
                return r;
        }
        return static_cast<Rec *>(nullptr);
    });
}
