#pragma once

#include "OrvidClient/MessageReceiverList.h"
#include "OrvidClient/MessageWrappers.h"
#include "OrvidClient/Pipes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Vorn {
namespace Orvid {
namespace QtClient {

// Turns messages into bytes and writes each in one IWriter::write. After the first write
// that fails it drops everything, having told its error receivers once. No lock: one
// thread at a time writes (the sender before the writer thread runs, then that thread).
class MessageWriter
{
public:
    static constexpr const char *kWriteFailedText
        = "Fatal: Failed to write message to server - timeout.";

    MessageWriter(std::shared_ptr<IWriter> ptrWriter, uint16_t nProtocolVersion);

    void write(const IMessageSerialize &oMessage);
    void writeBuffer(const std::vector<uint8_t> &vecBuffer);
    void writeBytes(const uint8_t *pnData, size_t nSize);

    void addErrorReceiver(IMessageReceiver *poReceiver) { m_oErrorReceivers.add(poReceiver); }
    void removeErrorReceiver(IMessageReceiver *poReceiver) { m_oErrorReceivers.remove(poReceiver); }

    uint16_t protocolVersion() const { return m_nProtocolVersion; }
    bool hasFailed() const { return m_bFailed; }

private:
    std::shared_ptr<IWriter> m_ptrWriter;
    uint16_t m_nProtocolVersion;
    MessageReceiverList m_oErrorReceivers;
    bool m_bFailed = false;
};

class IMessageWriterThread
{
public:
    virtual ~IMessageWriterThread() = default;
    virtual void post(std::unique_ptr<IMessageSerialize> ptrMessage) = 0;
};

// Drains queued messages into the message writer in posting order. Its destructor writes
// what is still queued, then joins; each write is bounded by the pipe's write timeout.
class MessageWriterThread : public IMessageWriterThread
{
public:
    explicit MessageWriterThread(std::shared_ptr<MessageWriter> ptrMessageWriter);
    ~MessageWriterThread() override;
    MessageWriterThread(const MessageWriterThread &) = delete;
    MessageWriterThread &operator=(const MessageWriterThread &) = delete;

    void post(std::unique_ptr<IMessageSerialize> ptrMessage) override;

private:
    void run();

    std::shared_ptr<MessageWriter> m_ptrMessageWriter;
    bool m_bStopRequested = false;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::list<std::unique_ptr<IMessageSerialize>> m_lstPending;
    std::thread m_thread; // last: started when everything above exists
};

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
