#pragma once

// What the station's "Dsx5Main" logger is given, gathered for a test.

#include <QString>

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <mutex>

namespace vdsxtest {

// Keeps what the station's logger is given while the object lives.
class CLogRecorder
{
public:
    CLogRecorder() : m_pAppender(new CAppender(this))
    {
        log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main")).addAppender(m_pAppender);
    }
    ~CLogRecorder()
    {
        log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main")).removeAppender(m_pAppender);
    }
    CLogRecorder(const CLogRecorder &) = delete;
    CLogRecorder &operator=(const CLogRecorder &) = delete;

    QString text() const
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_strText;
    }

private:
    class CAppender : public log4cplus::Appender
    {
    public:
        explicit CAppender(CLogRecorder *poOwner) : m_poOwner(poOwner) {}
        ~CAppender() override { destructorImpl(); }
        void close() override {}

    protected:
        void append(const log4cplus::spi::InternalLoggingEvent &oEvent) override
        {
            std::lock_guard<std::mutex> oLock(m_poOwner->m_oMutex);
            m_poOwner->m_strText
                += QString::fromStdString(LOG4CPLUS_TSTRING_TO_STRING(oEvent.getMessage()))
                   + QLatin1Char('\n');
        }

    private:
        CLogRecorder *m_poOwner;
    };

    mutable std::mutex m_oMutex;
    QString m_strText;
    log4cplus::SharedAppenderPtr m_pAppender;
};

} // namespace vdsxtest
