/*
 * Gives a decoder its own copy of its name and its ways of writing text. Data lines need both a
 * logger and the log-data debug flag, while the dump writers need only the logger. Exceptions take
 * another path: they go to a log4cplus logger and don't depend on a decoder object.
 */
#include "RealTimeDisplay/RtdDecoder.h"

#include "Logging/ILogger.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

log4cplus::Logger &decoderLogger()
{
    static log4cplus::Logger oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("RTDPINGDISP_DEC"));
    return oLogger;
}

} // namespace

void rtdLogDecoderException(const SRtdSite &oSite, const char *szWhat, const char *szSuffix)
{
    try {
        log4cplus::tstring strText = LOG4CPLUS_TEXT("***EXCEPTION***");
        strText += LOG4CPLUS_C_STR_TO_TSTRING(szSuffix ? szSuffix : "");
        if (szWhat) {
            strText += LOG4CPLUS_TEXT(" ");
            strText += LOG4CPLUS_C_STR_TO_TSTRING(szWhat);
        }
        // Calling log directly instead of through a macro lets the entry carry the file, line and
        // function in oSite, not those of this helper.
        decoderLogger().log(log4cplus::WARN_LOG_LEVEL, strText, oSite.szFile, oSite.nLine,
                            oSite.szFunc);
    } catch (...) {
        // Logging the failure must not raise a second one at the decoder's edge.
    }
}

CRtdDecoder::CRtdDecoder(const char *szName, gcn::ILogger *poLogger, uint32_t nDebugFlags)
    : m_poLogger(poLogger), m_nDebugFlags(nDebugFlags)
{
    if (szName) {
        const size_t n = std::strlen(szName);
        m_pszName = new char[n + 1];
        std::memcpy(m_pszName, szName, n + 1);
    }
}

CRtdDecoder::~CRtdDecoder() { delete[] m_pszName; }

// The line is cut at its buffer's size rather than refused, so a long value still shows
// its start.
void CRtdDecoder::logData(const char *szFormat, ...)
{
    if (!m_poLogger || !(m_nDebugFlags & RTD_DBG_LOGDATA) || !szFormat)
        return;
    char szLine[kLogLineSize];
    // The name is padded or cut to 12 characters, so the values line up. snprintf returns the
    // length it wanted to write, so the test below makes sure the head fitted before its length is
    // used as an offset.
    const int nHead
        = std::snprintf(szLine, sizeof szLine, "\n*RTD: %-12.12s::logData(): ", getName());
    if (nHead > 0 && static_cast<unsigned>(nHead) < sizeof szLine) {
        va_list args;
        va_start(args, szFormat);
        std::vsnprintf(szLine + nHead, sizeof szLine - static_cast<size_t>(nHead), szFormat, args);
        va_end(args);
    }
    m_poLogger->log(szLine);
}

void CRtdDecoder::dumpHead(const char *szTitle) const
{
    writeText("\n");
    writeLine("\n*RTD: %-12.12s: %s", getName(), szTitle);
    writeText("\n");
}

void CRtdDecoder::writeLine(const char *szFormat, ...) const
{
    if (!m_poLogger)
        return;
    // Text beyond 255 characters is cut, as vsnprintf keeps the last byte for the terminator.
    char szLine[256];
    va_list args;
    va_start(args, szFormat);
    std::vsnprintf(szLine, sizeof szLine, szFormat, args);
    va_end(args);
    m_poLogger->log(szLine);
}

void CRtdDecoder::writeText(const char *szText) const
{
    if (m_poLogger)
        m_poLogger->log(szText);
}
