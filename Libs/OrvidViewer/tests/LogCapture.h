#pragma once

// The lines a logger of the viewer's sources is given, gathered for a test.

#include <QString>
#include <QStringList>

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <mutex>

// Keeps the lines a logger is given.
class CLogLines : public log4cplus::Appender
{
public:
    ~CLogLines() override { destructorImpl(); }
    void close() override {}
    QStringList lines()
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_lstLines;
    }

protected:
    void append(const log4cplus::spi::InternalLoggingEvent &oEvent) override
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_lstLines << QString::fromStdString(LOG4CPLUS_TSTRING_TO_STRING(oEvent.getMessage()));
    }

private:
    std::mutex m_oMutex;
    QStringList m_lstLines;
};

// Adds the log capture to a logger (the viewer object's unless named) for its life.
struct SLogCapture {
    explicit SLogCapture(const char *pszLogger = "COrvidViewer")
        : oLogger(log4cplus::Logger::getInstance(LOG4CPLUS_C_STR_TO_TSTRING(pszLogger)))
    {
        oLogger.addAppender(ptrAppender);
    }
    ~SLogCapture() { oLogger.removeAppender(ptrAppender); }
    SLogCapture(const SLogCapture &) = delete;
    SLogCapture &operator=(const SLogCapture &) = delete;
    QStringList lines() { return poLines->lines(); }
    log4cplus::Logger oLogger;
    CLogLines *poLines = new CLogLines;
    log4cplus::SharedAppenderPtr ptrAppender{poLines};
};
