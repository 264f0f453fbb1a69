/*
 * Writes rate-limited lines to a log4cplus logger found by name. A line enters through write,
 * which asks m_oLimit whether it may go out now; a line held back may come later through the
 * callback set in the constructor. Both ways end in writeLine, which makes the text printable and
 * adds the count.
 */
#include "VDSXRuntime/NetworkLog.h"

#include "Platform/HeldCounts.h"
#include "Platform/PrintableText.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {
log4cplus::LogLevel levelOf(CNetworkLog::ELevel eLevel)
{
    switch (eLevel) {
    case CNetworkLog::Debug:
        return log4cplus::DEBUG_LOG_LEVEL;
    case CNetworkLog::Info:
        return log4cplus::INFO_LOG_LEVEL;
    case CNetworkLog::Warn:
        return log4cplus::WARN_LOG_LEVEL;
    case CNetworkLog::Error:
        break;
    }
    return log4cplus::ERROR_LOG_LEVEL;
}

// A held line is written later, if at all: a sender's megabyte is not kept for it.
constexpr int kHeldChars = 1000;
} // namespace

CNetworkLog::CNetworkLog(const char *szLogger, int nBurst, qint64 nIntervalMs)
    : m_strLogger(szLogger), m_oLimit(nIntervalMs, 256, nBurst)
{
    // The callback captures this, so the object must stay at one address while m_oLimit can call
    // it.
    m_oLimit.tellHeldTo([this](const CRefusalLog::SHeld &oHeld) {
        writeLine(ELevel(oHeld.nTag), oHeld.strLast, oHeld.nCount);
    });
}

void CNetworkLog::write(ELevel eLevel, const QString &strSource, const QString &strKind,
                        const QString &strLine)
{
    const log4cplus::Logger oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_STRING_TO_TSTRING(m_strLogger));
    const log4cplus::LogLevel nLevel = levelOf(eLevel);
    // Asked before note, so that a line the logger would discard uses up none of the burst.
    if (!oLogger.isEnabledFor(nLevel))
        return;
    // Only the copy handed to the limiter is cut; a line let through now goes to writeLine whole.
    const int nCount = m_oLimit.note(
        strSource, strKind, CHeldCounts::nowMs(),
        strLine.size() > kHeldChars ? platform::cutText(strLine, kHeldChars) : strLine, eLevel);
    if (nCount > 0)
        writeLine(eLevel, strLine, nCount);
}

void CNetworkLog::writeLine(ELevel eLevel, const QString &strLine, int nCount) const
{
    const log4cplus::Logger oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_STRING_TO_TSTRING(m_strLogger));
    const log4cplus::LogLevel nLevel = levelOf(eLevel);
    if (!oLogger.isEnabledFor(nLevel))
        return;
    QString strText = platform::printableText(platform::withoutQueries(strLine));
    // nCount includes this line: 5 gives "4 more", and 1 adds nothing.
    if (nCount > 1)
        strText += QStringLiteral(" (%1 more of this kind not logged since the last line)")
                       .arg(nCount - 1);
    oLogger.forcedLog(nLevel, LOG4CPLUS_STRING_TO_TSTRING(strText.toStdString()));
}
