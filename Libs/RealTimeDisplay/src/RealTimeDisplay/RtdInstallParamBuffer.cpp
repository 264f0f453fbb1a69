#include "RealTimeDisplay/RtdInstallParamBuffer.h"

#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"

#include <cstdlib>
#include <cstring>

CRtdInstallParamRecord::CRtdInstallParamRecord(int bNdf) : m_bNdf(bNdf ? 1 : 0) {}

CRtdInstallParamRecord::~CRtdInstallParamRecord() { reset(); }

void CRtdInstallParamRecord::reset()
{
    ::operator delete(static_cast<void *>(m_pLegacy));
    ::operator delete(static_cast<void *>(m_pNdf));
    m_pLegacy = m_pNdf = nullptr;
    m_pTextEnd = nullptr;
    m_nLength = 0;
    m_nConsumerBits = 0;
}

int CRtdInstallParamRecord::set(void *pData, int nLen)
{
    if (nLen <= 0)
        return 1;
    reset();
    if (!pData)
        return 1;
    uint8_t *p = static_cast<uint8_t *>(pData);
    if (!m_bNdf)
        m_pLegacy = p;
    else if (CRtdByteReader(p, size_t(nLen)).equals(4, "#IIP", 4))
        m_pNdf = p;
    else
        return 1;
    m_nLength = nLen;
    m_pTextEnd = p + nLen;
    p[nLen - 1] = 0;
    return 0;
}

void CRtdInstallParamRecord::setActiveReceivers(const void *pData, int nLen)
{
    const CRtdByteReader oDgm(pData, nLen < 0 ? 0 : size_t(nLen));
    std::string strText;
    for (size_t i = kIpuTextStart; i + 1 < oDgm.size() && oDgm.u8(i); ++i)
        strText += char(oDgm.u8(i));
    unsigned n = 0;
    for (const char *szKey : {"RX1:Q=", "RX2:Q="}) {
        const size_t at = strText.find(szKey);
        if (at == std::string::npos)
            continue;
        const size_t from = at + std::strlen(szKey);
        const std::string strValue = strText.substr(from, strText.find(',', from) - from);
        if (strValue.find("ON") != std::string::npos
            || strValue.find("SIMULATOR") != std::string::npos)
            ++n;
    }
    m_nActiveRx = n;
}

const uint8_t *CRtdInstallParamRecord::getDatagram() const { return m_bNdf ? m_pNdf : m_pLegacy; }

uint16_t CRtdInstallParamRecord::getModel() const
{
    const CRtdByteReader oDgm(getDatagram(), size_t(m_nLength));
    return m_bNdf ? oDgm.u16(10) : oDgm.u16(2);
}

uint16_t CRtdInstallParamRecord::getSerial() const
{
    const CRtdByteReader oDgm(getDatagram(), size_t(m_nLength));
    return m_bNdf ? oDgm.u8(9) : oDgm.u16(14);
}

uint16_t CRtdInstallParamRecord::getSerial2() const
{
    if (m_bNdf)
        return 1;
    return CRtdByteReader(getDatagram(), size_t(m_nLength)).u16(16);
}

std::string CRtdInstallParamRecord::text() const
{
    const uint8_t *p = getDatagram();
    const size_t nStart = m_bNdf ? kNdfTextStart : kLegacyTextStart;
    if (!p || nStart >= size_t(m_nLength))
        return std::string();
    // The text ends at its terminator, which set() guarantees before the datagram's end.
    const char *sz = reinterpret_cast<const char *>(p + nStart);
    return std::string(sz, strnlen(sz, size_t(m_nLength) - nStart));
}

const char *CRtdInstallParamRecord::findValue(const char *szKey) const
{
    const uint8_t *p = getDatagram();
    const size_t nStart = m_bNdf ? kNdfTextStart : kLegacyTextStart;
    if (!p || !szKey || nStart >= size_t(m_nLength))
        return nullptr;
    const char *szText = reinterpret_cast<const char *>(p + nStart);
    const char *szAt = std::strstr(szText, szKey);
    if (!szAt)
        return nullptr;
    const char *szEq = std::strchr(szAt, '=');
    if (!szEq || reinterpret_cast<const uint8_t *>(szEq + 1) >= m_pTextEnd - 1)
        return nullptr;
    return szEq + 1;
}

bool CRtdInstallParamRecord::getIntParam(const char *szKey, unsigned *pnValue) const
{
    if (pnValue)
        *pnValue = 0;
    const char *szValue = findValue(szKey);
    if (!szValue || !pnValue)
        return false;
    *pnValue = static_cast<unsigned>(std::strtol(szValue, nullptr, 10));
    return true;
}

bool CRtdInstallParamRecord::getFloatParam(const char *szKey, float *pfValue) const
{
    if (pfValue)
        *pfValue = 0;
    const char *szValue = findValue(szKey);
    if (!szValue || !pfValue)
        return false;
    *pfValue = std::strtof(szValue, nullptr);
    return true;
}

bool CRtdInstallParamRecord::getGroupFloatParam(const char *szGroup, const char *szKey,
                                                float *pfValue) const
{
    if (pfValue)
        *pfValue = 0;
    if (!szGroup || !szKey || !pfValue || !*szGroup)
        return false;
    const std::string strText = text();
    const size_t nGroup = strText.find(szGroup);
    if (nGroup == std::string::npos)
        return false;
    const size_t nKey = strText.find(szKey, nGroup + 1);
    if (nKey == std::string::npos)
        return false;
    const size_t nEq = strText.find('=', nKey);
    if (nEq == std::string::npos)
        return false;
    const size_t nEnd = strText.find(';', nEq);
    *pfValue = std::stof(
        strText.substr(nEq + 1, nEnd == std::string::npos ? std::string::npos : nEnd - nEq - 1));
    return true;
}

std::string CRtdInstallParamRecord::getVersionText() const
{
    const std::string strText = text();
    const size_t nAt = strText.find("MXXV:");
    if (nAt == std::string::npos)
        return std::string();
    const size_t nColon = strText.find(':', nAt + 1);
    if (nColon == std::string::npos)
        return std::string();
    const size_t nComma = strText.find(',', nColon);
    return strText.substr(nColon + 1,
                          nComma == std::string::npos ? std::string::npos : nComma - nColon - 1);
}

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
    const unsigned nSize = lenOf(nLen);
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
    m_nLastTime = m_bNdf ? oDgm.u32(12) : oDgm.u32(8);
    const uint16_t nModel = m_bNdf ? oDgm.u16(10) : oDgm.u16(2);
    const uint16_t nSerial = m_bNdf ? oDgm.u8(9) : oDgm.u16(14);
    // A tagged record keeps only "#IIP"; anything else would empty a record for nothing.
    if (m_bNdf && !bIpu && !oDgm.equals(4, "#IIP", 4))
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
