#pragma once

#include "OrvidClient/MessageReader.h"
#include "OrvidClient/MessageWriter.h"
#include "OrvidClient/MessageWrappers.h"
#include "OrvidClient/Pipes.h"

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
        if (!m_ptrWriterThread) {
            // Written at once, so the record's arrays can leave from where they are.
            m_ptrMessageWriter->write(SRecordRef<T>{strName, oRecord});
            return;
        }
        // Turned into bytes here, in this thread's buffer, which stays mapped and cached
        // from one send to the next; the large arrays are only listed, and go from the
        // record straight into the queue's arena, which the writer hands to the pipe as it is.
        MessageWriterThread::SEncodeScratch &oScratch = MessageWriterThread::encodeScratch();
        Codec::CCompactWriter oWriter(oScratch.vecBuffer);
        oWriter.gatherInto(&oScratch.vecPieces);
        SRecordRef<T>{strName, oRecord}.serialize(oWriter);
        m_ptrWriterThread->postEncoded(oScratch.vecBuffer, oScratch.vecPieces);
    }

    void startWriterThread();

    void addErrorReceiver(IMessageReceiver *poReceiver);
    void removeErrorReceiver(IMessageReceiver *poReceiver);

    // The messages sent and not yet written to the viewer, so that a sender the viewer cannot
    // keep up with can be refused before it is recorded (none wait before startWriterThread()).
    size_t waitingMessages() const
    {
        return m_ptrWriterThread ? m_ptrWriterThread->waitingMessages() : 0;
    }

    uint16_t protocolVersion() const { return m_nProtocolVersion; }

    static constexpr int32_t kProtocolVersion = 7;

private:
    // A record the caller still owns, serialised behind its header.
    template <class T>
    struct SRecordRef : IMessageSerialize {
        SRecordRef(const std::string &strName, const T &oRecord)
            : m_rstrName(strName), m_roRecord(oRecord)
        {}
        void serialize(Codec::CCompactWriter &oWriter) const override
        {
            ::Vantrel::Vorn::Orvid::MessageHeader oHeader;
            oHeader.Type = m_rstrName;
            Codec::write(oHeader, oWriter);
            Codec::write(m_roRecord, oWriter);
        }
        const std::string &m_rstrName;
        const T &m_roRecord;
    };

    std::shared_ptr<IWriter> m_ptrWriter;
    std::unique_ptr<IMessageWriterThread> m_ptrWriterThread;
    std::shared_ptr<MessageReader> m_ptrReader;
    std::shared_ptr<MessageWriter> m_ptrMessageWriter;
    uint16_t m_nProtocolVersion;
    SShutdownWaits m_oWaits;
};

// Asks the viewer to load the survey-grid extension and registers its four reports with
// the reader.
void registerQuarnFactories(MessageDispatcher &oDispatcher, MessageReader &oReader);

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
