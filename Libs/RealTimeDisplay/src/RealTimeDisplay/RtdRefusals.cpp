#include "RealTimeDisplay/RtdRefusals.h"

#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdBuffer.h"

#include "Platform/HeldCounts.h"
#include "Platform/RefusalLog.h"

#include <QString>

#include <cstdio>

namespace {
// A few damaged datagrams in a row are each a block of their own, as a unit that sends some
// now and then wants them seen; a flood is ten blocks and then a count.
constexpr int kBurst = 10;
} // namespace

CRtdRefusals::CRtdRefusals() : m_ptrLog(std::make_unique<CRefusalLog>(60000, 256, kBurst))
{
    m_ptrLog->tellHeldTo([this](const CRefusalLog::SHeld &oHeld) {
        write(oHeld.strSource.toLatin1().constData(), oHeld.strReason.toLatin1().constData(),
              oHeld.nCount);
    });
}

// A buffer goes with its interface, before its logger: what it counted is told then.
CRtdRefusals::~CRtdRefusals()
{
    for (const CRefusalLog::SHeld &oHeld : m_ptrLog->takeHeld(CHeldCounts::nowMs(), true))
        write(oHeld.strSource.toLatin1().constData(), oHeld.strReason.toLatin1().constData(),
              oHeld.nCount);
}

void CRtdRefusals::refuse(gcn::ILogger *poLogger, uint32_t nDebugFlags, const char *szName,
                          const char *szWhat, const char *szReason)
{
    if (!poLogger || !(nDebugFlags & RTD_DBG_REFUSALS))
        return;
    {
        const std::lock_guard<std::mutex> oLock(m_oMutex);
        m_poLogger = poLogger;
        std::snprintf(m_szName, sizeof m_szName, "%s", szName ? szName : "");
    }
    const int nCount = (nDebugFlags & RTD_DBG_LOGDATA)
                           ? 1
                           : m_ptrLog->note(QString::fromLatin1(szWhat),
                                            QString::fromLatin1(szReason), CHeldCounts::nowMs());
    if (nCount > 0)
        write(szWhat, szReason, nCount);
}

void CRtdRefusals::write(const char *szWhat, const char *szReason, int nCount) const
{
    const std::lock_guard<std::mutex> oLock(m_oMutex);
    if (!m_poLogger)
        return;
    char szLine[256];
    m_poLogger->log("\n");
    std::snprintf(szLine, sizeof szLine, "\n*RTD: %-13.13s: %s", m_szName, szWhat);
    m_poLogger->log(szLine);
    m_poLogger->log("\n");
    m_poLogger->log(szReason);
    if (nCount > 1) {
        std::snprintf(szLine, sizeof szLine, " (%d times)", nCount);
        m_poLogger->log(szLine);
    }
}
