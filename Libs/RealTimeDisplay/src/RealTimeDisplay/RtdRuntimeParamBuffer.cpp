#include "RealTimeDisplay/RtdRuntimeParamBuffer.h"

#include "QtAppFramework/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"

namespace {

template <typename R>
uint16_t keyAt(R *r, unsigned nOffset)
{
    return CRtdByteReader(r->getBytes(), r->getSize()).u16(nOffset);
}

// Reuses the record of the same key in place, else a new record or the oldest one; the
// record takes the bytes over. Returns false when it did.
template <typename B, typename R>
bool keepByKey(B &oBuffer, void *pData, unsigned nLen, unsigned nModelAt, unsigned nSerialAt)
{
    const CRtdByteReader oDgm(pData, nLen);
    const uint16_t nModel = oDgm.u16(nModelAt), nSerial = oDgm.u16(nSerialAt);
    for (uint32_t i = 0; i < oBuffer.getCount(); ++i) {
        R *r = oBuffer.getAt(i);
        if (r->hasData() && keyAt(r, nModelAt) == nModel && keyAt(r, nSerialAt) == nSerial) {
            r->reset();
            r->m_nConsumerBits = 0;
            return r->set(pData, nLen);
        }
    }
    R *r = oBuffer.isFull() ? oBuffer.getOldest() : new R;
    r->reset();
    r->m_nConsumerBits = 0;
    const bool bFailed = r->set(pData, nLen);
    oBuffer.add(r);
    return bFailed;
}

} // namespace

uint16_t CRtdRuntimeParamRecord::getModel() const
{
    return CRtdByteReader(getBytes(), getSize()).u16(MxXRuntimeRec::kModelOffset);
}
uint16_t CRtdRuntimeParamRecord::getSerial() const
{
    return CRtdByteReader(getBytes(), getSize()).u16(MxXRuntimeRec::kSerialOffset);
}
uint8_t CRtdRuntimeParamRecord::getMode2() const
{
    return CRtdByteReader(getBytes(), getSize()).u8(MxXRuntimeRec::kMode2Offset);
}

CRtdRuntimeParamBuffer::CRtdRuntimeParamBuffer(unsigned nCapacity, const char *szName,
                                               gcn::ILogger *poLogger, int nDebugFlags)
    : CRtdBuffer(szName, poLogger, nDebugFlags), CRtdRingBuffer<CRtdRuntimeParamRecord>(nCapacity)
{
    m_oSonarConfig.reset();
}

CRtdRuntimeParamBuffer::~CRtdRuntimeParamBuffer() { clear(); }

void CRtdRuntimeParamBuffer::clear()
{
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        CRtdBuffer::clear();
        deleteRecords();
    });
}

bool CRtdRuntimeParamBuffer::isDirty(unsigned nLast)
{
    return guarded(RTD_SITE, false, [&] {
        CRtdBufferLock oLock(*this);
        return nLast != m_nStoreCount;
    });
}

bool CRtdRuntimeParamBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const unsigned nSize = lenOf(nLen);
    if (!isLegacyDgm(0x52, pData, nSize)) {
        refuse(kBadFormat);
        return true;
    }
    if (m_bCheckDgm && !checkLegacyChecksum(pData, int(nSize))) {
        refuse(kBadChecksum);
        return true;
    }
    if (nSize != MxXRuntimeRec::kSize) {
        refuse(kBadFormat);
        return true;
    }
    bool bResult = true;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        bResult = keepByKey<CRtdRuntimeParamBuffer, CRtdRuntimeParamRecord>(
            *this, pData, nSize, MxXRuntimeRec::kModelOffset, MxXRuntimeRec::kSerialOffset);
        ++m_nStoreCount;
    });
    return bResult;
}

CRtdRuntimeParamRecord *CRtdRuntimeParamBuffer::getRecord(unsigned short nModel, unsigned short nSerial)
{
    return guarded(RTD_SITE, static_cast<CRtdRuntimeParamRecord *>(nullptr), [&] {
        CRtdBufferLock oLock(*this);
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

void CRtdRuntimeParamBuffer::dump()
{
    if (m_nDebugFlags & RTD_DBG_DUMP_RECORD)
        dumpRecord(getCount() - 1);
    if (m_nDebugFlags & RTD_DBG_DUMP_BUFFER)
        dumpBuffer();
}

void CRtdRuntimeParamBuffer::dumpBuffer()
{
    if (!m_poLogger)
        return;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        dumpTitle("\n*RTD: %-12.12s: Buffer", 0, false);
        writeLine("\n Buf Size:    % 9u", getCount());
        writeLine("\n Buf Cap:     % 9u", getCapacity());
        m_poLogger->log("\n");
    });
}

void CRtdRuntimeParamBuffer::dumpRecord(unsigned nIndex)
{
    if (!m_poLogger)
        return;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        if (!getAt(nIndex))
            return;
        dumpTitle("\n*RTD: %-12.12s: Record: %u", nIndex, true);
        m_poLogger->log("\n");
    });
}

CRtdPingInfoBuffer::CRtdPingInfoBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger,
                                       int nDebugFlags)
    : CRtdBuffer(szName, poLogger, nDebugFlags), CRtdRingBuffer<CRtdGenericRecord<SRtdPingInfo>>(nCapacity)
{
}

CRtdPingInfoBuffer::~CRtdPingInfoBuffer() { clear(); }

void CRtdPingInfoBuffer::clear()
{
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        CRtdBuffer::clear();
        deleteRecords();
    });
}

bool CRtdPingInfoBuffer::isDirty(unsigned nLast)
{
    return guarded(RTD_SITE, false, [&] {
        CRtdBufferLock oLock(*this);
        return nLast != m_nStoreCount;
    });
}

bool CRtdPingInfoBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const unsigned nSize = lenOf(nLen);
    if (nSize != SRtdPingInfo::kSize) {
        refuse(kBadFormat);
        return true;
    }
    bool bResult = true;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        bResult = keepByKey<CRtdPingInfoBuffer, CRtdGenericRecord<SRtdPingInfo>>(*this, pData, nSize, 0, 2);
        ++m_nStoreCount;
    });
    return bResult;
}

CRtdGenericRecord<SRtdPingInfo> *CRtdPingInfoBuffer::getRecord()
{
    using Rec = CRtdGenericRecord<SRtdPingInfo>;
    return guarded(RTD_SITE, static_cast<Rec *>(nullptr), [&] {
        CRtdBufferLock oLock(*this);
        for (uint32_t i = 0; i < getCount(); ++i) {
            Rec *r = getAt(i);
            if (r->hasData() && keyAt(r, 0) == m_oSonarConfig.m_nModel && keyAt(r, 2) == m_oSonarConfig.m_nSerial)
                return r;
        }
        return static_cast<Rec *>(nullptr);
    });
}

void CRtdPingInfoBuffer::dump()
{
    if (m_nDebugFlags & RTD_DBG_DUMP_RECORD)
        dumpRecord(getCount() - 1);
    if (m_nDebugFlags & RTD_DBG_DUMP_BUFFER)
        dumpBuffer();
}

void CRtdPingInfoBuffer::dumpBuffer()
{
    if (!m_poLogger)
        return;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        dumpTitle("\n*RTD: %-12.12s: Buffer", 0, false);
        writeLine("\n Buf Size:    % 9u", getCount());
        writeLine("\n Buf Cap:     % 9u", getCapacity());
        m_poLogger->log("\n");
    });
}

void CRtdPingInfoBuffer::dumpRecord(unsigned nIndex)
{
    if (!m_poLogger)
        return;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        if (!getAt(nIndex))
            return;
        dumpTitle("\n*RTD: %-12.12s: Record: %u", nIndex, true);
        m_poLogger->log("\n");
    });
}
