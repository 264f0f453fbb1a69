#pragma once

#include "QtPingDisplay/PingTailSink.h"

#include <QByteArray>

#include <mutex>
#include <vector>

namespace pingtest {

// Keeps every "#TLD" record handed to it, as the runtime link would receive it.
class CRecordingTailSink : public IPingTailSink
{
public:
    void processRTDepths(const QByteArray &oRecord) override
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_aRecords.push_back(oRecord);
    }
    std::vector<QByteArray> records() const
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_aRecords;
    }
    std::size_t count() const
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_aRecords.size();
    }

private:
    mutable std::mutex m_oMutex;
    std::vector<QByteArray> m_aRecords;
};

} // namespace pingtest
