/*
 * Collects log messages in a list behind a mutex, so that a test can look at them while other
 * threads still log.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <log4cplus/appender.h>
#include <log4cplus/spi/loggingevent.h>

#include <mutex>

namespace runtimetest {

// Keeps what the runtime logs, from any thread.
class CRuntimeLog : public log4cplus::Appender
{
public:
    // log4cplus expects this call in the most derived destructor, because close() can no longer be
    // reached virtually from the base class.
    ~CRuntimeLog() override { destructorImpl(); }
    void close() override {}
    QStringList lines() const
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_lstLines;
    }
    int count(const QString &strLine) const { return lines().count(strLine); }

protected:
    void append(const log4cplus::spi::InternalLoggingEvent &oEvent) override
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_lstLines.append(QString::fromStdString(LOG4CPLUS_TSTRING_TO_STRING(oEvent.getMessage())));
    }

private:
    mutable std::mutex m_oMutex;
    QStringList m_lstLines;
};

} // namespace runtimetest
