#include "VDSXMainApp/LogFileFallback.h"

#include "Platform/PrintableText.h"
#include "Platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <log4cplus/consoleappender.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/helpers/timehelper.h>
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
#include <type_traits>

#include <fcntl.h>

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

// A name for the file behind a descriptor: what log4cplus opens by it is the file checked,
// whatever has taken the file's own name since.
std::string procPathOf(int nFd) { return "/proc/self/fd/" + std::to_string(nFd); }

// Says nothing: what the appender cannot write goes to standard error with a line that says
// so (see CFallbackAppender), not with log4cplus's own note besides.
class CQuietErrorHandler : public log4cplus::ErrorHandler
{
public:
    void error(const log4cplus::tstring &) override {}
    void reset() override {}
};

// The appender's properties for its construction, which opens its file before anything of
// the station's can check it: its file is /dev/null there (never waits, takes nothing), and
// its lock file (UseLockFile) one this object opened checked. The station's appender then
// opens the configured file itself, checked. Constructed before the appender (a base listed
// first), so that the appender takes them.
class CCheckedConstruction
{
protected:
    explicit CCheckedConstruction(const log4cplus::helpers::Properties &oProperties)
        : m_oProperties(oProperties), m_strFile(oProperties.getProperty(LOG4CPLUS_TEXT("File"))),
          m_strLockFile(oProperties.getProperty(LOG4CPLUS_TEXT("LockFile")))
    {
        m_oProperties.setProperty(LOG4CPLUS_TEXT("File"), LOG4CPLUS_TEXT("/dev/null"));
        bool bUseLockFile = false;
        oProperties.getBool(bUseLockFile, LOG4CPLUS_TEXT("UseLockFile"));
        if (!bUseLockFile)
            return;
        // A time-based log named by its pattern alone has no name to put its lock beside: a
        // lock named ".lock" would be made in whatever folder the station was started from.
        if (m_strLockFile.empty() && m_strFile.empty()) {
            m_oProperties.setProperty(LOG4CPLUS_TEXT("UseLockFile"), LOG4CPLUS_TEXT("false"));
            tellOnStderr("The log's lock file has no name (neither LockFile nor File is given), "
                         "the log is written without it\n");
            return;
        }
        const log4cplus::tstring strLock
            = m_strLockFile.empty() ? m_strFile + LOG4CPLUS_TEXT(".lock") : m_strLockFile;
        QString strWhy;
        m_nLockFd = CRegularFile::openToWrite(
            QString::fromStdString(LOG4CPLUS_TSTRING_TO_STRING(strLock)), O_RDWR, &strWhy);
        if (m_nLockFd >= 0) {
            m_oProperties.setProperty(LOG4CPLUS_TEXT("LockFile"),
                                      LOG4CPLUS_STRING_TO_TSTRING(procPathOf(m_nLockFd)));
            return;
        }
        // Without its lock the log is written as by one process: lines of two may mix.
        m_oProperties.setProperty(LOG4CPLUS_TEXT("UseLockFile"), LOG4CPLUS_TEXT("false"));
        tellOnStderr("Lock file " + LOG4CPLUS_TSTRING_TO_STRING(strLock) + " of the log refused ("
                     + strWhy.toStdString() + "), the log is written without it\n");
    }
    ~CCheckedConstruction()
    {
        if (m_nLockFd >= 0)
            ::close(m_nLockFd);
    }
    CCheckedConstruction(const CCheckedConstruction &) = delete;
    CCheckedConstruction &operator=(const CCheckedConstruction &) = delete;

    // The appender has its own descriptor of the lock file once constructed.
    void releaseLock()
    {
        if (m_nLockFd >= 0)
            ::close(m_nLockFd);
        m_nLockFd = -1;
    }

    log4cplus::helpers::Properties m_oProperties;
    log4cplus::tstring m_strFile;
    log4cplus::tstring m_strLockFile;

private:
    int m_nLockFd = -1;
};

// The file appender as configured, its lines printable; what it could not put in its file
// goes to standard error. Its file is checked at each open (the first, each reopen after a
// failure, each rollover, each new file of a time-based one): a FIFO at its name held the
// start, and every thread that logs, in log4cplus's blocking open, a device took the lines,
// and a link out of the folder had them appended to whatever it leads to. A file refused
// leaves the lines on standard error, as one that cannot be written does.
template <class TFileAppender>
class CFallbackAppender : private CCheckedConstruction, public TFileAppender
{
public:
    explicit CFallbackAppender(const log4cplus::helpers::Properties &oProperties)
        : CCheckedConstruction(oProperties), TFileAppender(m_oProperties)
    {
        releaseLock();
        this->setErrorHandler(std::make_unique<CQuietErrorHandler>());
        // As configured again; the file (or, by its pattern, the first of a time-based
        // appender) is opened here, checked.
        this->filename = m_strFile;
        this->lockFileName = m_strLockFile;
        this->out.close();
        this->out.clear();
        if constexpr (std::is_base_of_v<log4cplus::DailyRollingFileAppender, TFileAppender>)
            this->scheduledFilename = this->getFilename(
                log4cplus::helpers::truncate_fractions(log4cplus::helpers::now()));
        // A time-based appender without a file name has none before its pattern is known.
        if (!m_strFile.empty() || hasPattern())
            open(this->fileOpenMode);
    }
    // Closed while this object's open is still the one called: a daily or time-based
    // appender rolls over when closed and opens its file again then.
    ~CFallbackAppender() override { this->destructorImpl(); }
    CFallbackAppender(const CFallbackAppender &) = delete;
    CFallbackAppender &operator=(const CFallbackAppender &) = delete;

protected:
    void open(std::ios_base::openmode eMode) override
    {
        const std::string strName = currentName();
        if (this->createDirs)
            QDir().mkpath(QFileInfo(QString::fromStdString(strName)).absolutePath());
        QString strWhy;
        const int nFd
            = CRegularFile::openToWrite(QString::fromStdString(strName), O_WRONLY, &strWhy);
        if (nFd < 0) {
            refuse(strName, strWhy.toStdString());
            return;
        }
        // The stream alone gets the descriptor's name: the appender's file name stays the
        // configured one, which its rollovers rename and which others read (the display names
        // the log's files from any thread).
        this->out.open(procPathOf(nFd).c_str(), eMode);
        ::close(nFd);
        m_strRefusal.clear();
    }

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
    bool hasPattern() const
    {
        if constexpr (std::is_base_of_v<log4cplus::TimeBasedRollingFileAppender, TFileAppender>)
            return !this->filenamePattern.empty();
        return false;
    }

    // The name the appender writes now: a time-based one names the file of this period by its
    // pattern (its next rollover renames the file to it) and, without a file name, writes it.
    std::string currentName()
    {
        if constexpr (std::is_base_of_v<log4cplus::TimeBasedRollingFileAppender, TFileAppender>) {
            this->scheduledFilename = log4cplus::helpers::getFormattedTime(
                this->filenamePattern, log4cplus::helpers::now(), false);
            if (this->filename.empty())
                return LOG4CPLUS_TSTRING_TO_STRING(this->scheduledFilename);
        }
        return LOG4CPLUS_TSTRING_TO_STRING(this->filename);
    }

    // The stream stays failed: each line goes to standard error, and the appender tries the
    // name again after its reopen delay. Told once, until the reason changes or the file was
    // taken in between.
    void refuse(const std::string &strName, const std::string &strWhy)
    {
        this->out.close();
        this->out.clear();
        this->out.setstate(std::ios_base::badbit);
        const std::string strRefusal = strName + " refused (" + strWhy + ")";
        if (strRefusal != m_strRefusal)
            tellOnStderr("Log file " + strRefusal + ", its lines follow here\n");
        m_strRefusal = strRefusal;
        m_bOnStderr = true;
    }

    bool m_bOnStderr = false;
    std::string m_strRefusal;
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
