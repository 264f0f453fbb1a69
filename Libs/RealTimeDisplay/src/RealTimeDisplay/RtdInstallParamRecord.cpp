/*
 * Keeps one installation datagram in the very buffer it arrived in and answers key look-ups by
 * searching its text. set() takes the buffer over and writes a zero on its last byte, which bounds
 * the later C string searches; reset() and the destructor give it back to the pool. The getters
 * pick the legacy or the "#IIP" layout by the flag fixed at construction. The active receiver
 * count comes from a different datagram, so neither set() nor reset() touches it.
 */
#include "RealTimeDisplay/RtdInstallParamRecord.h"

#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdDgmLayout.h"
#include "Platform/CLocale.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <stdexcept>
#include <string>

namespace {

// Reading stops at the first character that is no digit, so "12,X=3" gives 12, and text without a
// number gives 0.
long readLong(const char *szValue) { return ::strtol_l(szValue, nullptr, 10, platform::cLocale()); }

// The C locale keeps "." as the decimal point whatever locale the process runs in.
float readFloat(const char *szValue) { return ::strtof_l(szValue, nullptr, platform::cLocale()); }

// std::stof in the C locale, with its errors: no number is invalid_argument("stof"), a
// value beyond float range out_of_range("stof").
float readFloatStrict(const std::string &strValue)
{
    const char *szValue = strValue.c_str();
    char *pEnd = nullptr;
    // strtof reports a range error only through errno and never clears it, so errno is zeroed
    // before the call and the caller's value put back after it.
    const int nSavedErrno = errno;
    errno = 0;
    const float fValue = ::strtof_l(szValue, &pEnd, platform::cLocale());
    const int nErrno = errno;
    errno = nSavedErrno;
    if (pEnd == szValue)
        throw std::invalid_argument("stof");
    if (nErrno == ERANGE)
        throw std::out_of_range("stof");
    return fValue;
}

} // namespace

CRtdInstallParamRecord::CRtdInstallParamRecord(int bNdf) : m_bNdf(bNdf ? 1 : 0) {}

CRtdInstallParamRecord::~CRtdInstallParamRecord() { reset(); }

// At most one of the two pointers is set. Pointers from findValue() or getDatagram() are dead
// after this call.
void CRtdInstallParamRecord::reset()
{
    CRtdDatagramPool::release(m_pLegacy);
    CRtdDatagramPool::release(m_pNdf);
    m_pLegacy = m_pNdf = nullptr;
    m_pTextEnd = nullptr;
    m_nLength = 0;
    m_nConsumerBits = 0;
}

// A length of zero or less leaves the old datagram in place. Past that check the old one is
// released first, so a null pointer or a wrong "#IIP" type leaves the record empty. The caller
// must not pass the buffer the record already holds, since reset() would release it.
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
    else if (CRtdByteReader(p, size_t(nLen)).equals(SRtdNdfDgmHeader::kTypeAt, "#IIP", 4))
        m_pNdf = p;
    else
        return 1;
    m_nLength = nLen;
    m_pTextEnd = p + nLen;
    // The datagram's last byte is given up for the terminator: of 100 bytes, byte 99 becomes 0.
    p[nLen - 1] = 0;
    return 0;
}

// Works on a copy of the text, as this datagram stays with the caller and is not terminated here.
// Each of the two keys adds at most one: "RX1:Q=ON,RX2:Q=OFF," gives 1.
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
        // Without a comma find() returns npos; the count is then still larger than the rest of the
        // text, and substr() cuts it at the end.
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
    return m_bNdf ? oDgm.u16(SRtdNdfDgmHeader::kModelAt) : oDgm.u16(SRtdLegacyDgmHeader::kModelAt);
}

// The "#IIP" layout holds this number in one byte, so it lies in 0 to 255 there, against 16 bits
// in the legacy layout.
uint16_t CRtdInstallParamRecord::getSerial() const
{
    const CRtdByteReader oDgm(getDatagram(), size_t(m_nLength));
    return m_bNdf ? oDgm.u8(SRtdNdfDgmHeader::kSystemIdAt)
                  : oDgm.u16(SRtdLegacyDgmHeader::kSerialAt);
}

uint16_t CRtdInstallParamRecord::getSerial2() const
{
    if (m_bNdf)
        return 1;
    return CRtdByteReader(getDatagram(), size_t(m_nLength))
        .u16(SRtdInstallLegacyLayout::kSerial2At);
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

// Finds the first place the key occurs, even inside a longer name, and then the next "=" behind
// it. The result points into the held datagram and runs on to its end, so the caller's number
// parser has to stop by itself.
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
    // m_pTextEnd - 1 is the zero set() wrote; an "=" right before it has no value behind it.
    if (!szEq || reinterpret_cast<const uint8_t *>(szEq + 1) >= m_pTextEnd - 1)
        return nullptr;
    return szEq + 1;
}

// The output is zeroed before the search, so a failed look-up leaves 0 there. True means only that
// the key has a value: text that is no number also gives true, with 0. A negative number wraps,
// "-1" giving 4294967295.
bool CRtdInstallParamRecord::getIntParam(const char *szKey, unsigned *pnValue) const
{
    if (pnValue)
        *pnValue = 0;
    const char *szValue = findValue(szKey);
    if (!szValue || !pnValue)
        return false;
    *pnValue = static_cast<unsigned>(readLong(szValue));
    return true;
}

bool CRtdInstallParamRecord::getFloatParam(const char *szKey, float *pfValue) const
{
    if (pfValue)
        *pfValue = 0;
    const char *szValue = findValue(szKey);
    if (!szValue || !pfValue)
        return false;
    *pfValue = readFloat(szValue);
    return true;
}

// Unlike getFloatParam() this cuts the value out and parses it strictly. In "GPS:X=2.5;" with
// group "GPS" and key "X", the "=" is at 5 and the ";" at 9, so 9 - 5 - 1 = 3 characters, "2.5",
// are read.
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
    *pfValue = readFloatStrict(
        strText.substr(nEq + 1, nEnd == std::string::npos ? std::string::npos : nEnd - nEq - 1));
    return true;
}

std::string CRtdInstallParamRecord::getVersionText() const
{
    const std::string strText = text();
    const size_t nAt = strText.find("MXXV:");
    if (nAt == std::string::npos)
        return std::string();
    // The colon found is the one that closes the tag itself: in "MXXV:1.2," it is at 4 and the
    // comma at 8, which leaves the three characters "1.2".
    const size_t nColon = strText.find(':', nAt + 1);
    if (nColon == std::string::npos)
        return std::string();
    const size_t nComma = strText.find(',', nColon);
    return strText.substr(nColon + 1,
                          nComma == std::string::npos ? std::string::npos : nComma - nColon - 1);
}
