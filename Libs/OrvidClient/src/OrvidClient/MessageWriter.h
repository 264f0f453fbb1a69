#pragma once

#include "OrvidClient/MessageReceiverList.h"
#include "OrvidClient/MessageWrappers.h"
#include "OrvidClient/Pipes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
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
    // The messages in order, each in one IWriter::write.
    void writeAll(const std::vector<std::unique_ptr<IMessageSerialize>> &vecMessages);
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
    // Serialised messages on their way out; its memory is used again for the next ones.
    std::vector<uint8_t> m_vecBuffer;
};

// A message already turned into bytes (its header, then its record) by the sender, so that
// the writer hands them to the pipe as they are.
class SerializedMessage : public IMessageSerialize
{
public:
    explicit SerializedMessage(std::vector<uint8_t> vecBytes) : m_vecBytes(std::move(vecBytes)) {}
    void serialize(Codec::CCompactWriter &oWriter) const override;
    std::vector<uint8_t> &bytes() { return m_vecBytes; }

private:
    std::vector<uint8_t> m_vecBytes;
};

class IMessageWriterThread
{
public:
    virtual ~IMessageWriterThread() = default;
    virtual void post(std::unique_ptr<IMessageSerialize> ptrMessage) = 0;
    // An empty buffer, with the memory of one already written where there is one.
    virtual std::vector<uint8_t> spareBuffer() { return {}; }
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
    std::vector<uint8_t> spareBuffer() override;

private:
    void run();
    // Keeps the written messages' buffers for the next sends; under the mutex.
    void recycleLocked(std::vector<std::unique_ptr<IMessageSerialize>> &vecWritten);

    std::shared_ptr<MessageWriter> m_ptrMessageWriter;
    bool m_bStopRequested = false;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<std::unique_ptr<IMessageSerialize>> m_vecPending;
    std::vector<std::vector<uint8_t>> m_vecSpare;
    size_t m_nSpareBytes = 0;
    std::thread m_thread; // last: started when everything above exists
};

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
