#pragma once

#include "OrvidClient/MessageReader.h"
#include "OrvidClient/MessageWriter.h"
#include "OrvidClient/MessageWrappers.h"
#include "OrvidClient/Pipes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vorn {
namespace Orvid {
namespace QtClient {

// How long the shutdown waits for the viewer's TerminatedMessage: a first wait, then one
// more before it goes on without it.
struct SShutdownWaits {
    std::chrono::milliseconds first{500};
    std::chrono::milliseconds second{1500};
};

// The sending side of one viewer connection. Its constructor writes the version message
// at once; after startWriterThread() every send is queued for the writer thread. Its
// destructor runs the shutdown exchange: TerminateMessage, a bounded wait for the
// viewer's TerminatedMessage, then TerminatedMessage as the last message.
class MessageDispatcher
{
public:
    MessageDispatcher(std::shared_ptr<IWriter> ptrWriter, std::shared_ptr<MessageReader> ptrReader,
                      uint16_t nProtocolVersion, const SShutdownWaits &oWaits = {});
    ~MessageDispatcher();
    MessageDispatcher(const MessageDispatcher &) = delete;
    MessageDispatcher &operator=(const MessageDispatcher &) = delete;

    // Sends under the record type's own wire type name. The caller may change the record
    // as soon as this returns.
    template <class T>
    void send(const T &oRecord)
    {
        sendNamed(wireTypeName<T>(), oRecord);
    }

    template <class T>
    void sendNamed(const std::string &strName, const T &oRecord)
    {
        // Set once, before other threads send; read without a lock.
        // Turned into bytes here, in a buffer the writer thread has written before: the
        // writer hands them to the pipe as they are.
        std::vector<uint8_t> vecBuffer;
        if (m_ptrWriterThread)
            vecBuffer = m_ptrWriterThread->spareBuffer();
        // Sized like the last message, so that a fresh buffer is not grown step by step.
        vecBuffer.reserve(std::min(m_nLastBytes.load(std::memory_order_relaxed), kReserveMax));
        Codec::CCompactWriter oWriter(vecBuffer);
        ::Vantrel::Vorn::Orvid::MessageHeader oHeader;
        oHeader.Type = strName;
        Codec::write(oHeader, oWriter);
        Codec::write(oRecord, oWriter);
        m_nLastBytes.store(vecBuffer.size(), std::memory_order_relaxed);
        if (m_ptrWriterThread)
            m_ptrWriterThread->post(std::make_unique<SerializedMessage>(std::move(vecBuffer)));
        else
            writeBuffer(vecBuffer);
    }

    void startWriterThread();
    void writeBuffer(const std::vector<uint8_t> &vecBuffer);

    void addErrorReceiver(IMessageReceiver *poReceiver);
    void removeErrorReceiver(IMessageReceiver *poReceiver);

    uint16_t protocolVersion() const { return m_nProtocolVersion; }

    static constexpr int32_t kProtocolVersion = 7;

private:
    std::shared_ptr<IWriter> m_ptrWriter;
    std::unique_ptr<IMessageWriterThread> m_ptrWriterThread;
    std::shared_ptr<MessageReader> m_ptrReader;
    std::shared_ptr<MessageWriter> m_ptrMessageWriter;
    uint16_t m_nProtocolVersion;
    SShutdownWaits m_oWaits;
    static constexpr size_t kReserveMax = 4 * 1024 * 1024;
    std::atomic<size_t> m_nLastBytes{256};
};

// Asks the viewer to load the survey-grid extension and registers its four reports with
// the reader.
void registerQuarnFactories(MessageDispatcher &oDispatcher, MessageReader &oReader);

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
