/*
 * Records each logged text and its type number in two vectors under one mutex, and hands tests
 * copies, so a test can read them while another thread is still logging.
 */
#pragma once

#include "Logging/ILogger.h"

#include <mutex>
#include <string>
#include <vector>

// A logger that keeps every text it is given, for tests that check trace and error lines.
class CCaptureLogger : public gcn::ILogger
{
public:
    void log(const char *szText, unsigned nType) override
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_aLines.emplace_back(szText);
        m_aTypes.push_back(nType);
    }
    // Goes through the two-argument form with type 1, so both vectors grow together and an index
    // names the same entry in lines() and types().
    void log(const char *szText) override { log(szText, 1); }
    void enableOutput(unsigned) override {}
    void disableOutput(unsigned) override {}
    bool isOutputEnabled(unsigned) override { return true; }
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }

    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_aLines;
    }
    std::vector<unsigned> types()
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_aTypes;
    }
    void clear()
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_aLines.clear();
        m_aTypes.clear();
    }

private:
    std::mutex m_oMutex;
    std::vector<std::string> m_aLines;
    std::vector<unsigned> m_aTypes;
};
