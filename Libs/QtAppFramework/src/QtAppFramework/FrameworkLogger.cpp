/*
 * Looks the logger up once, on the first call, and returns that same object afterwards.
 */
#include "QtAppFramework/FrameworkLogger.h"

#include <log4cplus/logger.h>

namespace qtappframework {

log4cplus::Logger &frameworkLogger()
{
    static log4cplus::Logger s_oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("QtAppFamework"));
    return s_oLogger;
}

} // namespace qtappframework
