/*
 * Attaches an appender to a named log4cplus logger for the lifetime of the capture object and
 * stores each event it receives. The constructor lowers the logger's level to TRACE so that no
 * level is filtered there, and the destructor detaches the appender and restores the level.
 */
#pragma once

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <memory>
#include <string>
#include <vector>

namespace rtdtest {

// Collects what one log4cplus logger writes while it lives (level name, text, function).
class CRtdLogCapture
{
public:
    struct SEntry {
        std::string strLevel;
        std::string strText;
        std::string strFunction;
    };

    explicit CRtdLogCapture(const char *szLogger)
        : m_oLogger(log4cplus::Logger::getInstance(szLogger)),
          m_pAppender(new CAppender(m_aoEntries))
    {
        // Must be read before the level is changed, or the destructor would restore TRACE.
        m_nLevel = m_oLogger.getLogLevel();
        m_oLogger.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
        m_oLogger.addAppender(m_pAppender);
    }
    ~CRtdLogCapture()
    {
        m_oLogger.removeAppender(m_pAppender);
        m_oLogger.setLogLevel(m_nLevel);
    }
    // A copy's appender would still write into the original's entries.
    CRtdLogCapture(const CRtdLogCapture &) = delete;
    CRtdLogCapture &operator=(const CRtdLogCapture &) = delete;

    // Refers to the live list, so further logging may invalidate iterators into it.
    const std::vector<SEntry> &entries() const { return m_aoEntries; }
    // The level must match exactly, the text as a substring; an entry counts once.
    int count(const std::string &strLevel, const std::string &strText) const
    {
        int n = 0;
        for (const SEntry &e : m_aoEntries)
            n += e.strLevel == strLevel && e.strText.find(strText) != std::string::npos;
        return n;
    }
    void clear() { m_aoEntries.clear(); }

private:
    class CAppender : public log4cplus::Appender
    {
    public:
        explicit CAppender(std::vector<SEntry> &aoEntries) : m_aoEntries(aoEntries) {}
        // log4cplus expects this call in the derived destructor, while close() can still be
        // dispatched.
        ~CAppender() override { destructorImpl(); }
        void close() override {}

    protected:
        void append(const log4cplus::spi::InternalLoggingEvent &e) override
        {
            m_aoEntries.push_back({log4cplus::getLogLevelManager().toString(e.getLogLevel()),
                                   e.getMessage(), e.getFunction()});
        }

    private:
        std::vector<SEntry> &m_aoEntries;
    };

    log4cplus::Logger m_oLogger;
    // Declared before the appender, which holds a reference to it.
    std::vector<SEntry> m_aoEntries;
    log4cplus::SharedAppenderPtr m_pAppender;
    log4cplus::LogLevel m_nLevel;
};

} // namespace rtdtest
