#include "RealTimeDisplay/RtdInstallParamBuffer.h"

#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdDgmLayout.h"

CRtdInstallParamBuffer::CRtdInstallParamBuffer(unsigned nCapacity, const char *szName,
                                               gcn::ILogger *poLogger, int nDebugFlags, int bNdf)
    : CRtdRecordBuffer(nCapacity, szName, poLogger, nDebugFlags), m_bNdf(bNdf ? 1 : 0)
{
    m_oSonarConfig.reset();
}

void CRtdInstallParamBuffer::clearLocked()
{
    CRtdRecordBuffer::clearLocked();
    m_nSelModel = m_nSelSerial = 0;
}

CRtdInstallParamRecord *CRtdInstallParamBuffer::find(uint16_t nModel, uint16_t nSerial) const
{
    for (uint32_t i = 0; i < getCount(); ++i) {
        CRtdInstallParamRecord *r = getAt(i);
        if (r->getModel() == nModel && r->getSerial() == nSerial)
            return r;
    }
    return nullptr;
}

CRtdInstallParamRecord *CRtdInstallParamBuffer::getInstallParam(unsigned short nModel,
                                                                unsigned short nSerial)
{
    return guardedLocked(RTD_SITE, static_cast<CRtdInstallParamRecord *>(nullptr),
                         [&] { return find(nModel, nSerial); });
}

bool CRtdInstallParamBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const unsigned nSize = rtdStoreLength(nLen);
    const bool bLegacy = isLegacyDgm(0x49, pData, nSize);
    const bool bIip = !bLegacy && isNdfDgm("#IIP", pData, nSize);
    const bool bIpu = !bLegacy && !bIip && isNdfDgm("#IPU", pData, nSize);
    if (!acceptFraming(bLegacy || bIpu || bIip, bLegacy, pData, nSize, 0))
        return true;
    // The text starts after a fixed block and ends before the terminator that replaces the
    // last byte; a datagram without room for both carries no installation.
    const unsigned nTextStart = m_bNdf ? (bIpu ? CRtdInstallParamRecord::kIpuTextStart
                                               : CRtdInstallParamRecord::kNdfTextStart)
                                       : CRtdInstallParamRecord::kLegacyTextStart;
    if (nSize <= nTextStart) {
        refuse(kBadFormat);
        return true;
    }
    // Kept outside the guard: once a record owns the datagram, the caller must not free it.
    bool bResult = true;
    guardedLockedVoid(RTD_SITE, [&] { bResult = storeLocked(pData, nSize, bIpu); });
    return bResult;
}

bool CRtdInstallParamBuffer::storeLocked(void *pData, unsigned nLen, bool bIpu)
{
    const CRtdByteReader oDgm(pData, nLen);
    m_nLastTime
        = m_bNdf ? oDgm.u32(SRtdNdfDgmHeader::kSecondsAt) : oDgm.u32(SRtdLegacyDgmHeader::kTimeAt);
    const uint16_t nModel
        = m_bNdf ? oDgm.u16(SRtdNdfDgmHeader::kModelAt) : oDgm.u16(SRtdLegacyDgmHeader::kModelAt);
    const uint16_t nSerial = m_bNdf ? oDgm.u8(SRtdNdfDgmHeader::kSystemIdAt)
                                    : oDgm.u16(SRtdLegacyDgmHeader::kSerialAt);
    // A tagged record keeps only "#IIP"; anything else would empty a record for nothing.
    if (m_bNdf && !bIpu && !oDgm.equals(SRtdNdfDgmHeader::kTypeAt, "#IIP", 4))
        return true;
    CRtdInstallParamRecord *r = find(nModel, nSerial);
    if (m_bNdf && bIpu) {
        // The receiver state belongs to a sounder already known; it never displaces the
        // installation text that sounder sent.
        if (!r)
            return true;
        r->setActiveReceivers(pData, int(nLen));
        ++m_nStoreCount;
        return true;
    }
    const bool bNew = r == nullptr;
    if (bNew)
        r = nextRecord(m_bNdf);
    else
        r->reset();
    const bool bKept = r->set(pData, int(nLen)) == 0;
    if (bNew)
        add(r);
    ++m_nStoreCount;
    r->m_nConsumerBits = 0;
    return !bKept;
}

void CRtdInstallParamBuffer::dump()
{
    if (m_nDebugFlags & RTD_DBG_DUMP_BUFFER)
        dumpBuffer();
}

void CRtdInstallParamBuffer::dumpBuffer()
{
    dumpRing("\n Buf Size:       %9u", "\n Buf Cap:        %9u", [&] {
        m_poLogger->log("\n");
        writeLine("\n Sel Model Num:  %9u", unsigned(m_nSelModel));
        writeLine("\n Sel Serial Num: %9u", unsigned(m_nSelSerial));
    });
}
