#pragma once

#include "OrvidClient/MessageDispatcher.h"
#include "OrvidClient/MessageReader.h"
#include "OrvidClient/Pipes.h"

#include <memory>
#include <string>

namespace Vorn {
namespace Orvid {
namespace QtClient {

// One connection to the viewer process, built from its pipe name: the command pipe's
// writer, and, only when that pipe opened, the reader over the reply pipe and the
// dispatcher over both. There is no reconnect; an unconnected client stays so.
class MessageClient
{
public:
    explicit MessageClient(const std::string &strName, const SPipeTimings &oTimings = {},
                           const SShutdownWaits &oWaits = {});
    ~MessageClient();
    MessageClient(const MessageClient &) = delete;
    MessageClient &operator=(const MessageClient &) = delete;

    // Always present; test isOpen() to know whether the viewer was there.
    std::shared_ptr<IWriter> writer() const { return m_ptrWriter; }
    // Null when the command pipe did not open.
    std::shared_ptr<MessageDispatcher> dispatcher() const { return m_ptrDispatcher; }
    std::shared_ptr<MessageReader> reader() const { return m_ptrReader; }

private:
    std::shared_ptr<IWriter> m_ptrWriter;
    std::shared_ptr<MessageDispatcher> m_ptrDispatcher;
    std::shared_ptr<MessageReader> m_ptrReader;
};

// Readies a connected client for the survey-grid extension (see the overload on the
// dispatcher and reader).
void registerQuarnFactories(MessageClient &oClient);

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
