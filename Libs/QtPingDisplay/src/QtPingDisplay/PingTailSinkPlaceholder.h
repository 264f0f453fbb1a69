#pragma once

#include "QtPingDisplay/PingTailSink.h"

#include <atomic>
#include <cstdint>

// Stands in for the runtime link until it takes the records: counts them and drops them.
class CPingTailSinkPlaceholder : public IPingTailSink
{
public:
    static CPingTailSinkPlaceholder &instance();
    void processRTDepths(const QByteArray &oRecord) override;
    std::uint64_t count() const { return m_nCount.load(); }

private:
    std::atomic<std::uint64_t> m_nCount{0};
};
