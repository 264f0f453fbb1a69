/*
 * Holds small helpers shared by the viewer's sources: two ways to log, a range check, a path cut
 * and a colour conversion.
 */
#include "OrvidViewer/ViewerShared.h"

#include "OrvidClient/ColorBuilders.h"
#include "VDSXRuntime/NetworkLog.h"

#include <log4cplus/logger.h>

#include <algorithm>
#include <cmath>

namespace orvidviewer {

log4cplus::Logger viewerLogger()
{
    static const log4cplus::Logger s_oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("COrvidViewer"));
    return s_oLogger;
}

void logDynamicObjects(bool bWarning, const QString &strKind, const QString &strLine)
{
    // Allocated once and never deleted, so calls made while the program shuts down still find it.
    static CNetworkLog &s_oLog = *new CNetworkLog("OrvidViewer", 1);
    s_oLog.write(bWarning ? CNetworkLog::Warn : CNetworkLog::Info,
                 QStringLiteral("the dynamic objects"), strKind, strLine);
}

// Just below the limit, 21474836 m make 2147483600 cm, under the int maximum of 2147483647. NaN
// and infinity fail the first test.
bool fitsCentimetres(double d) { return std::isfinite(d) && std::fabs(d) < kMaxCentimetreMetres; }

QString lastPathComponent(const QString &strPath)
{
    // lastIndexOf gives -1 when there is no separator, so mid(0) returns the whole text;
    // "a\b/c.tif" gives "c.tif".
    const int nCut
        = std::max(strPath.lastIndexOf(QLatin1Char('/')), strPath.lastIndexOf(QLatin1Char('\\')));
    return strPath.mid(nCut + 1);
}

::Vantrel::Vorn::Orvid::Color toColor(const QColor &oColor)
{
    return Vorn::Orvid::QtClient::makeColor(float(oColor.redF()), float(oColor.greenF()),
                                            float(oColor.blueF()), float(oColor.alphaF()));
}

} // namespace orvidviewer
