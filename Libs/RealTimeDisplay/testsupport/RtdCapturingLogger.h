/*
 * Stands in for the logger in tests by keeping each text as a string in memory. Writers append
 * under a mutex and readers receive copies made under the same mutex. While disabled, it drops
 * what it is given.
 */
#pragma once

#include "Logging/ILogger.h"

#include <mutex>
#include <string>
#include <vector>

namespace rtdtest {

// Keeps every line written to it, so a test can compare what a buffer logged.
class CRtdCapturingLogger : public gcn::ILogger
{
public:
    // The number is ignored, so both overloads record alike.
    void log(const char *szText, unsigned) override { log(szText); }
    void log(const char *szText) override
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        // A null text is kept as an empty line, so the call still counts.
        if (m_bEnabled)
            m_astrLines.emplace_back(szText ? szText : "");
    }
    void enableOutput(unsigned) override {}
    void disableOutput(unsigned) override {}
    bool isOutputEnabled(unsigned) override { return true; }
    void enable() override { m_bEnabled = true; }
    void disable() override { m_bEnabled = false; }
    bool isEnabled() override { return m_bEnabled; }

    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_astrLines;
    }
    // Joins the lines without separators. It must not lock the mutex itself, since lines() does
    // and the mutex is not recursive.
    std::string text() const
    {
        std::string s;
        for (const std::string &l : lines())
            s += l;
        return s;
    }
    void clear()
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_astrLines.clear();
    }

private:
    mutable std::mutex m_oMutex;
    std::vector<std::string> m_astrLines;
    bool m_bEnabled = true;
};

} // namespace rtdtest
