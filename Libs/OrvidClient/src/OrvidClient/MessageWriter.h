#pragma once

#include "OrvidClient/ByteArena.h"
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
// that fails it drops everything, having told its error receivers once, unless the writer
// may resume (a far end that only did not read in time): then later messages are tried
// again, and the first that goes through is told to the error receivers once as well. No
// lock: one thread at a time writes (the sender before the writer thread runs, then that
// thread).
class MessageWriter
{
public:
    static constexpr const char *kWriteFailedText
        = "Fatal: Failed to write message to server - timeout.";
    static constexpr const char *kWriteResumedText
        = "Writing messages to server resumed; those sent while it did not read were dropped.";

    MessageWriter(std::shared_ptr<IWriter> ptrWriter, uint16_t nProtocolVersion);

    void write(const IMessageSerialize &oMessage);
    void writeBuffer(const std::vector<uint8_t> &vecBuffer);
    // The buffer with the listed arrays in their places, in one IWriter::writeGather.
    void writeGathered(const std::vector<uint8_t> &vecBuffer,
                       const std::vector<Codec::SGatherPiece> &vecPieces);
    void writeBytes(const uint8_t *pnData, size_t nSize);

    void addErrorReceiver(IMessageReceiver *poReceiver) { m_oErrorReceivers.add(poReceiver); }
    void removeErrorReceiver(IMessageReceiver *poReceiver) { m_oErrorReceivers.remove(poReceiver); }

    uint16_t protocolVersion() const { return m_nProtocolVersion; }
    bool hasFailed() const { return m_bFailed; }

private:
    std::shared_ptr<IWriter> m_ptrWriter;
    uint16_t m_nProtocolVersion;
    MessageReceiverList m_oErrorReceivers;
    void fail();
    // False when the message is to be dropped untried.
    bool mayTry() const { return !m_bFailed || m_ptrWriter->mayResume(); }
    void wrote(bool bDone);
    void post(const char *pszText, int32_t nCode);

    bool m_bFailed = false;
    // Serialised messages on their way out; its memory is used again for the next ones.
    std::vector<uint8_t> m_vecBuffer;
    std::vector<Codec::SGatherPiece> m_vecPieces;
    std::vector<iovec> m_vecIovecs;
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
    // Queues a message the sender has turned into bytes (its header, then its record), its
    // large arrays listed in vecPieces rather than copied (CCompactWriter::gatherInto); all of
    // it is copied before this returns.
    virtual void postEncoded(const std::vector<uint8_t> &vecBuffer,
                             const std::vector<Codec::SGatherPiece> &vecPieces);
    // The messages posted and not yet written: read without the queue's lock.
    virtual size_t waitingMessages() const { return 0; }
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
    void postEncoded(const std::vector<uint8_t> &vecBuffer,
                     const std::vector<Codec::SGatherPiece> &vecPieces) override;

    // Where the calling thread turns a message into bytes before postEncoded(); empty.
    struct SEncodeScratch {
        std::vector<uint8_t> vecBuffer;
        std::vector<Codec::SGatherPiece> vecPieces;
    };
    static SEncodeScratch &encodeScratch();

    size_t waitingMessages() const override { return m_nWaiting.load(std::memory_order_relaxed); }

private:
    // Bytes in the arena; a message without an object of its own.
    struct SQueued {
        std::unique_ptr<IMessageSerialize> ptrMessage;
        CByteArena::SSpan oBytes;
    };

    void run();
    void postLocked(SQueued oItem, std::unique_lock<std::mutex> &lock);
    void writeBatch(std::vector<SQueued> &vecBatch);

    std::shared_ptr<MessageWriter> m_ptrMessageWriter;
    bool m_bStopRequested = false;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<SQueued> m_vecPending;
    CByteArena m_oArena; // under the mutex
    std::atomic<size_t> m_nWaiting{0};
    std::thread m_thread; // last: started when everything above exists
};

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
