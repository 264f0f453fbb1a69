#include "VDSXMainApp/LogFileFallback.h"

#include "Platform/PrintableText.h"

#include <log4cplus/consoleappender.h>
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

// Bytes that would end a log line, move the cursor of a terminal or hide what follows: a
// sender's text in any message must not forge the next line. UTF-8 lead bytes 0xc2 (C1
// controls) and 0xe2 (line and paragraph separators) only make the text worth a closer look.
bool mayHoldControls(const std::string &strText)
{
    return std::any_of(strText.cbegin(), strText.cend(), [](char c) {
        const auto n = static_cast<unsigned char>(c);
        return n < 0x20 || n == 0x7f || n == 0xc2 || n == 0xe2;
    });
}

// The event with its message as one printable line; time, thread and level as they were.
class CPrintableEvent : public log4cplus::spi::InternalLoggingEvent
{
public:
    explicit CPrintableEvent(const log4cplus::spi::InternalLoggingEvent &oEvent)
        : log4cplus::spi::InternalLoggingEvent(oEvent)
    {
        const std::string strRaw = LOG4CPLUS_TSTRING_TO_STRING(oEvent.getMessage());
        if (!mayHoldControls(strRaw))
            return;
        // A message made printable before (a sender's text quoted by the network log) holds
        // no control, only escapes: escaped again its backslashes would be doubled.
        const QString strText = QString::fromStdString(strRaw);
        if (platform::holdsControls(strText))
            message = LOG4CPLUS_STRING_TO_TSTRING(
                platform::printableText(strText, INT_MAX).toStdString());
    }
};

// Every line an appender writes is printable, whoever logged it and whatever it quotes.
template <class TAppender>
class CPrintableAppender : public TAppender
{
public:
    explicit CPrintableAppender(const log4cplus::helpers::Properties &oProperties)
        : TAppender(oProperties)
    {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent &oEvent) override
    {
        TAppender::append(CPrintableEvent(oEvent));
    }
};

// The file appender as configured, its lines printable; what it could not put in its file
// goes to standard error.
template <class TFileAppender>
class CFallbackAppender : public TFileAppender
{
public:
    explicit CFallbackAppender(const log4cplus::helpers::Properties &oProperties)
        : TFileAppender(oProperties)
    {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent &oRawEvent) override
    {
        const CPrintableEvent oEvent(oRawEvent);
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

const char *const kStationClassPrefix = "vdsx::Printable";

struct SAppenderKind {
    const char *pszName;
    std::unique_ptr<log4cplus::spi::AppenderFactory> (*fnFactory)(const log4cplus::tstring &);
};

template <class TStationAppender>
std::unique_ptr<log4cplus::spi::AppenderFactory> factoryOf(const log4cplus::tstring &strName)
{
    return std::make_unique<
        log4cplus::spi::FactoryTempl<TStationAppender, log4cplus::spi::AppenderFactory>>(
        strName.c_str());
}

const SAppenderKind kAppenderKinds[] = {
    {"log4cplus::FileAppender", factoryOf<CFallbackAppender<log4cplus::FileAppender>>},
    {"log4cplus::RollingFileAppender",
     factoryOf<CFallbackAppender<log4cplus::RollingFileAppender>>},
    {"log4cplus::DailyRollingFileAppender",
     factoryOf<CFallbackAppender<log4cplus::DailyRollingFileAppender>>},
    {"log4cplus::TimeBasedRollingFileAppender",
     factoryOf<CFallbackAppender<log4cplus::TimeBasedRollingFileAppender>>},
    {"log4cplus::ConsoleAppender", factoryOf<CPrintableAppender<log4cplus::ConsoleAppender>>},
};

log4cplus::tstring stationClassName(const char *pszKind)
{
    return LOG4CPLUS_STRING_TO_TSTRING(std::string(kStationClassPrefix) + "::" + pszKind);
}

void registerStationFactories()
{
    static std::once_flag s_oOnce;
    std::call_once(s_oOnce, [] {
        for (const SAppenderKind &oKind : kAppenderKinds)
            log4cplus::spi::getAppenderFactoryRegistry().put(
                oKind.fnFactory(stationClassName(oKind.pszName)));
    });
}

} // namespace

log4cplus::helpers::Properties
CLogFileFallback::withFallback(const log4cplus::helpers::Properties &oProperties)
{
    registerStationFactories();
    log4cplus::helpers::Properties oResult = oProperties;
    const log4cplus::tstring strAppender = LOG4CPLUS_TEXT("log4cplus.appender.");
    for (const log4cplus::tstring &strKey : oProperties.propertyNames()) {
        // An appender's class, not one of its settings ("log4cplus.appender.A.File").
        if (strKey.compare(0, strAppender.size(), strAppender) != 0
            || strKey.find(LOG4CPLUS_TEXT('.'), strAppender.size()) != log4cplus::tstring::npos)
            continue;
        const log4cplus::tstring strClass = oProperties.getProperty(strKey);
        for (const SAppenderKind &oKind : kAppenderKinds)
            if (strClass == LOG4CPLUS_STRING_TO_TSTRING(oKind.pszName))
                oResult.setProperty(strKey, stationClassName(oKind.pszName));
    }
    return oResult;
}
