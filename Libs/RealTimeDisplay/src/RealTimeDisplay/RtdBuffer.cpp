/*
 * Gives the buffers their common ground: store counting, the tests for the two datagram forms, and
 * log output. The answer of a type test goes into acceptFraming(), which checks the size and, with
 * m_bCheckDgm set, the legacy checksum or the repeated NDF length; a failure ends in refuse().
 * Readers compare a remembered store count through isDirty(). Apart from lock(), the methods here
 * do not take the mutex, so callers that share a buffer hold it around them. Exceptions go through
 * rtdLogException(), which counts repeats before a line reaches log4cplus.
 */
#include "RealTimeDisplay/RtdBuffer.h"

#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"

#include "Platform/HeldCounts.h"
#include "Platform/RefusalLog.h"

#include <QString>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

log4cplus::Logger &bufferLogger()
{
    static log4cplus::Logger oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("RTDPINGDISP_BUF"));
    return oLogger;
}

// The caller owns the copy and frees it with delete[]. A null name stays null, which getName()
// shows as an empty string.
char *copyName(const char *szName)
{
    if (!szName)
        return nullptr;
    const size_t n = std::strlen(szName);
    char *p = new char[n + 1];
    std::memcpy(p, szName, n + 1);
    return p;
}

} // namespace

namespace {
// The site is handed to log4cplus so that the line names the guarded place, not this function. A
// count of 3 adds " (3 times)" to the text, a count of 1 adds nothing.
void writeException(ERtdGuardLog eLog, const QString &strText, int nCount, const SRtdSite &oSite)
{
    static log4cplus::Logger oDoubleBufferLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("RTDDOUBLEBUF"));
    log4cplus::Logger &oLogger
        = eLog == ERtdGuardLog::eDoubleBuffers ? oDoubleBufferLogger : bufferLogger();
    const QString strLine
        = nCount > 1 ? strText + QStringLiteral(" (%1 times)").arg(nCount) : strText;
    oLogger.log(log4cplus::WARN_LOG_LEVEL, LOG4CPLUS_STRING_TO_TSTRING(strLine.toStdString()),
                oSite.szFile, oSite.nLine, oSite.szFunc);
}
} // namespace

// A datagram that makes a buffer throw may come again and again: one line a minute for each
// place and text, with its count.
void rtdLogException(ERtdGuardLog eLog, const SRtdSite &oSite, const char *szWhat) noexcept
{
    try {
        // Allocated and never deleted, so it still exists when an exception is logged during
        // static destruction.
        static CRefusalLog &s_oRepeats = *new CRefusalLog;
        // A local static is initialised once even with several threads, so the receiver of held
        // counts is set a single time. It writes with a blank site and finds the logger again from
        // nTag, the int(eLog) given to note() below.
        static const bool s_bTold = [] {
            s_oRepeats.tellHeldTo([](const CRefusalLog::SHeld &oHeld) {
                writeException(ERtdGuardLog(oHeld.nTag), oHeld.strReason, oHeld.nCount,
                               SRtdSite{"", 0, ""});
            });
            return true;
        }();
        Q_UNUSED(s_bTold)
        QString strText = QStringLiteral("***EXCEPTION***");
        if (szWhat)
            strText += QLatin1Char(' ') + QString::fromLocal8Bit(szWhat);
        // File and line form the place, so the same text from two sites is counted apart. With a
        // result of 0 nothing is written now.
        const int nCount = s_oRepeats.note(QString::fromLatin1(oSite.szFile) + QLatin1Char(':')
                                               + QString::number(oSite.nLine),
                                           strText, CHeldCounts::nowMs(), QString(), int(eLog));
        if (nCount > 0)
            writeException(eLog, strText, nCount, oSite);
    } catch (...) {
        // Logging the failure must not raise a second one at the component's edge.
    }
}

const char *const CRtdBuffer::kBadFormat = "\n BAD FORMAT: Datagram Discarded.";
const char *const CRtdBuffer::kBadChecksum = "\n BAD CHECKSUM: Datagram Discarded.";
const char *const CRtdBuffer::kBadSize = "\n BAD SIZE: Datagram Discarded.";

CRtdBuffer::CRtdBuffer(const char *szName, gcn::ILogger *poLogger, int nDebugFlags)
    : m_pszName(copyName(szName)), m_poLogger(poLogger),
      m_nDebugFlags(static_cast<uint32_t>(nDebugFlags)), m_poMutex(new std::recursive_mutex)
{}

CRtdBuffer::~CRtdBuffer() { delete[] m_pszName; }

void CRtdBuffer::clear()
{
    m_nLastTime = 0;
    m_nStoreCount = 0;
}

// Tests for a difference, not for a larger count, so clear() is noticed too: after five stores and
// a clear, a reader that remembers 5 gets true and one that remembers 0 gets false.
bool CRtdBuffer::isDirty(unsigned nLast) { return nLast != m_nStoreCount; }

// The base ignores the bytes and just moves the counter that isDirty() compares.
bool CRtdBuffer::store(void *, long)
{
    ++m_nStoreCount;
    return true;
}

void CRtdBuffer::logData(const char *szFormat, ...)
{
    if (!m_poLogger || !(m_nDebugFlags & RTD_DBG_LOGDATA) || !szFormat)
        return;
    char szLine[1008];
    // The name is padded or cut to 12 characters, so the prefix takes 32 and leaves 976 bytes for
    // the message and its terminator; a longer message is cut.
    int n = std::snprintf(szLine, sizeof szLine, "\n*RTD: %-12.12s::logData(): ", getName());
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof szLine) {
        va_list args;
        va_start(args, szFormat);
        std::vsnprintf(szLine + n, sizeof szLine - static_cast<size_t>(n), szFormat, args);
        va_end(args);
    }
    m_poLogger->log(szLine);
}

// The cast of cType lets a type above 0x7F match its byte where char is signed.
bool CRtdBuffer::isLegacyDgm(char cType, const void *pData, unsigned nLen)
{
    const CRtdByteReader oDgm(pData, nLen);
    return nLen > 16 && pData && oDgm.u8(SRtdLegacyDgmHeader::kStartAt) == 0x02
           && oDgm.u8(SRtdLegacyDgmHeader::kTypeAt) == static_cast<uint8_t>(cType);
}

// Four characters are compared without a terminator, so a longer szType matches on its first four.
bool CRtdBuffer::isNdfDgm(const char *szType, const void *pData, unsigned nLen)
{
    const CRtdByteReader oDgm(pData, nLen);
    return nLen >= 21 && szType && std::strlen(szType) >= 4
           && oDgm.equals(SRtdNdfDgmHeader::kTypeAt, szType, 4);
}

// A read past the end gives 0, which would match an nValue of 0; has() rules that out.
bool CRtdBuffer::checkNdfHeaderWord(unsigned nValue, const void *pData, unsigned nLen)
{
    const CRtdByteReader oDgm(pData, nLen);
    return nLen >= 21 && oDgm.has(SRtdNdfDgmHeader::kVersionAt, 4)
           && oDgm.u32(SRtdNdfDgmHeader::kVersionAt) == nValue;
}

// Leaves out the first byte and the last three, and compares the sum with the final 16-bit word:
// with 20 bytes, bytes 1 to 16 are added and checked against the word at 18. The sum wraps at 16
// bits, so 0xFFF0 plus 0x20 gives 0x0010.
bool CRtdBuffer::checkLegacyChecksum(const void *pData, int nLen)
{
    const CRtdByteReader oDgm(pData, nLen < 0 ? 0 : static_cast<size_t>(nLen));
    if (nLen < 4 || !pData)
        return false;
    uint16_t nSum = 0;
    for (int i = 1; i <= nLen - 4; ++i)
        nSum = static_cast<uint16_t>(nSum + oDgm.u8(static_cast<size_t>(i)));
    return nSum == oDgm.u16(static_cast<size_t>(nLen - 2));
}

// Compares the two copies of the length field with each other; nLen just locates the trailing copy
// in the last four bytes.
bool CRtdBuffer::checkNdfLength(const void *pData, int nLen)
{
    const CRtdByteReader oDgm(pData, nLen < 0 ? 0 : static_cast<size_t>(nLen));
    if (nLen < 8 || !pData)
        return false;
    return oDgm.u32(static_cast<size_t>(nLen - 4)) == oDgm.u32(SRtdNdfDgmHeader::kLengthAt);
}

// Type and size come first, so the integrity check runs on a datagram of the expected form. A
// wrong repeated length is reported with the checksum text as well.
bool CRtdBuffer::acceptFraming(bool bIsType, bool bLegacy, const void *pData, unsigned nSize,
                               unsigned nMinSize)
{
    if (!bIsType || nSize < nMinSize) {
        refuse(kBadFormat);
        return false;
    }
    if (m_bCheckDgm
        && !(bLegacy ? checkLegacyChecksum(pData, int(nSize))
                     : checkNdfLength(pData, int(nSize)))) {
        refuse(kBadChecksum);
        return false;
    }
    return true;
}

void CRtdBuffer::lock()
{
    if (m_poMutex)
        m_poMutex->lock();
}

void CRtdBuffer::unlock()
{
    if (m_poMutex)
        m_poMutex->unlock();
}

// The copy is made before the old name is freed, so getName() of this same buffer may be passed
// in, and a failed allocation leaves the old name in place.
void CRtdBuffer::setName(const char *szName)
{
    char *pszNew = copyName(szName);
    delete[] m_pszName;
    m_pszName = pszNew;
}

void CRtdBuffer::refuse(const char *szReason, const char *szWhat)
{
    m_oRefusals.refuse(m_poLogger, m_nDebugFlags, getName(), szWhat, szReason);
}

void CRtdBuffer::writeLine(const char *szFormat, ...) const
{
    if (!m_poLogger)
        return;
    char szLine[256];
    va_list args;
    va_start(args, szFormat);
    std::vsnprintf(szLine, sizeof szLine, szFormat, args);
    va_end(args);
    m_poLogger->log(szLine);
}

// szFormat must take the name and, when bIndexed is set, an unsigned after it.
void CRtdBuffer::dumpTitle(const char *szFormat, unsigned nIndex, bool bIndexed) const
{
    if (!m_poLogger)
        return;
    m_poLogger->log("\n");
    if (bIndexed)
        writeLine(szFormat, getName(), nIndex);
    else
        writeLine(szFormat, getName());
    m_poLogger->log("\n");
}
