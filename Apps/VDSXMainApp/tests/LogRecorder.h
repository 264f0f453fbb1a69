#pragma once

// What the station's "Dsx5Main" logger is given, gathered for a test.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <mutex>

namespace vdsxtest {

// Keeps what the station's logger (or, with nullptr, every logger) is given while the object
// lives.
class CLogRecorder
{
public:
    explicit CLogRecorder(const char *pszLogger = "Dsx5Main")
        : m_oLogger(pszLogger
                        ? log4cplus::Logger::getInstance(LOG4CPLUS_C_STR_TO_TSTRING(pszLogger))
                        : log4cplus::Logger::getRoot()),
          m_pAppender(new CAppender(this))
    {
        m_oLogger.addAppender(m_pAppender);
    }
    ~CLogRecorder() { m_oLogger.removeAppender(m_pAppender); }
    CLogRecorder(const CLogRecorder &) = delete;
    CLogRecorder &operator=(const CLogRecorder &) = delete;

    QString text() const
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_strText;
    }
    // Each message given at nMinLevel or above, one entry per logging call.
    QStringList lines(int nMinLevel = log4cplus::ALL_LOG_LEVEL) const
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        QStringList lst;
        for (const auto &oLine : m_lstLines)
            if (oLine.first >= nMinLevel)
                lst << oLine.second;
        return lst;
    }
    // The lines given at WARN or above only.
    QString warnings() const
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_strWarnings;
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
            const QString strLine
                = QString::fromStdString(LOG4CPLUS_TSTRING_TO_STRING(oEvent.getMessage()))
                  + QLatin1Char('\n');
            m_poOwner->m_strText += strLine;
            m_poOwner->m_lstLines.append({oEvent.getLogLevel(), strLine.chopped(1)});
            if (oEvent.getLogLevel() >= log4cplus::WARN_LOG_LEVEL)
                m_poOwner->m_strWarnings += strLine;
        }

    private:
        CLogRecorder *m_poOwner;
    };

    mutable std::mutex m_oMutex;
    QString m_strText;
    QString m_strWarnings;
    QList<QPair<int, QString>> m_lstLines;
    log4cplus::Logger m_oLogger;
    log4cplus::SharedAppenderPtr m_pAppender;
};

} // namespace vdsxtest
