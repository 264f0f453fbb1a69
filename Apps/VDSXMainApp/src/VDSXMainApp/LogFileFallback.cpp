#include "VDSXMainApp/LogFileFallback.h"

#include <log4cplus/fileappender.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/spi/factory.h>
#include <log4cplus/spi/loggingevent.h>
#include <log4cplus/tstring.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include <poll.h>
#include <unistd.h>

namespace {

// Standard error as a pipe nobody reads must not hold the thread that logs, nor every other
// one waiting on the appender: what does not fit at once is dropped. Pieces of PIPE_BUF are
// written whole once poll() has said there is room for them.
void tellOnStderr(const std::string &strText)
{
    size_t nDone = 0;
    while (nDone < strText.size()) {
        pollfd oPoll{STDERR_FILENO, POLLOUT, 0};
        if (::poll(&oPoll, 1, 0) != 1 || (oPoll.revents & POLLOUT) == 0)
            return;
        const size_t nPiece = std::min<size_t>(strText.size() - nDone, PIPE_BUF);
        const ssize_t nWritten = ::write(STDERR_FILENO, strText.data() + nDone, nPiece);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            return;
        nDone += static_cast<size_t>(nWritten);
    }
}

// The appender as configured; what it could not put in its file goes to standard error.
template <class TFileAppender>
class CFallbackAppender : public TFileAppender
{
public:
    explicit CFallbackAppender(const log4cplus::helpers::Properties &oProperties)
        : TFileAppender(oProperties)
    {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent &oEvent) override
    {
        TFileAppender::append(oEvent);
        // A refused write leaves the stream failed until the appender reopens the file.
        if (this->out.good()) {
            m_bOnStderr = false;
            return;
        }
        log4cplus::tostringstream oLine;
        this->layout->formatAndAppend(oLine, oEvent);
        if (!m_bOnStderr)
            tellOnStderr("Log file " + LOG4CPLUS_TSTRING_TO_STRING(this->filename)
                         + " cannot be written, its lines follow here\n");
        m_bOnStderr = true;
        tellOnStderr(LOG4CPLUS_TSTRING_TO_STRING(oLine.str()));
    }

private:
    bool m_bOnStderr = false;
};

const char *const kFallbackClassPrefix = "vdsx::StderrFallback";

struct SFileAppenderKind {
    const char *pszName;
    std::unique_ptr<log4cplus::spi::AppenderFactory> (*fnFactory)(const log4cplus::tstring &);
};

template <class TFileAppender>
std::unique_ptr<log4cplus::spi::AppenderFactory>
fallbackFactoryOf(const log4cplus::tstring &strName)
{
    return std::make_unique<log4cplus::spi::FactoryTempl<CFallbackAppender<TFileAppender>,
                                                         log4cplus::spi::AppenderFactory>>(
        strName.c_str());
}

const SFileAppenderKind kFileAppenderKinds[] = {
    {"log4cplus::FileAppender", fallbackFactoryOf<log4cplus::FileAppender>},
    {"log4cplus::RollingFileAppender", fallbackFactoryOf<log4cplus::RollingFileAppender>},
    {"log4cplus::DailyRollingFileAppender", fallbackFactoryOf<log4cplus::DailyRollingFileAppender>},
    {"log4cplus::TimeBasedRollingFileAppender",
     fallbackFactoryOf<log4cplus::TimeBasedRollingFileAppender>},
};

log4cplus::tstring fallbackClassName(const char *pszKind)
{
    return LOG4CPLUS_STRING_TO_TSTRING(std::string(kFallbackClassPrefix) + "::" + pszKind);
}

void registerFallbackFactories()
{
    static std::once_flag s_oOnce;
    std::call_once(s_oOnce, [] {
        for (const SFileAppenderKind &oKind : kFileAppenderKinds)
            log4cplus::spi::getAppenderFactoryRegistry().put(
                oKind.fnFactory(fallbackClassName(oKind.pszName)));
    });
}

} // namespace

log4cplus::helpers::Properties
CLogFileFallback::withFallback(const log4cplus::helpers::Properties &oProperties)
{
    registerFallbackFactories();
    log4cplus::helpers::Properties oResult = oProperties;
    const log4cplus::tstring strAppender = LOG4CPLUS_TEXT("log4cplus.appender.");
    for (const log4cplus::tstring &strKey : oProperties.propertyNames()) {
        // An appender's class, not one of its settings ("log4cplus.appender.A.File").
        if (strKey.compare(0, strAppender.size(), strAppender) != 0
            || strKey.find(LOG4CPLUS_TEXT('.'), strAppender.size()) != log4cplus::tstring::npos)
            continue;
        const log4cplus::tstring strClass = oProperties.getProperty(strKey);
        for (const SFileAppenderKind &oKind : kFileAppenderKinds)
            if (strClass == LOG4CPLUS_STRING_TO_TSTRING(oKind.pszName))
                oResult.setProperty(strKey, fallbackClassName(oKind.pszName));
    }
    return oResult;
}
