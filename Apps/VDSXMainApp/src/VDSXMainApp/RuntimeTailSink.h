#pragma once

#include "QtPingDisplay/PingTailSink.h"

#include <mutex>

class CRuntimeLink;

// Hands the ping input's depth-tail records to the runtime link. One object for the process,
// so that the ping input, which may outlive a window, never holds a pointer to a freed sink.
// The window detaches it before the link's thread ends: once detach() returns no record
// reaches the link, and a record under way has been handed over.
class CRuntimeTailSink : public IPingTailSink
{
public:
    static CRuntimeTailSink &instance();
    void processRTDepths(const QByteArray &oRecord) override;
    void attach(CRuntimeLink *poLink);
    void detach();

private:
    CRuntimeTailSink() = default;
    std::mutex m_oMutex;
    CRuntimeLink *m_poLink = nullptr;
};
