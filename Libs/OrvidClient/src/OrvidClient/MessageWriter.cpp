#include "OrvidClient/MessageWriter.h"

#include "OrvidClient/OrvidSchema.h"

#include <limits>

namespace Vorn {
namespace Orvid {
namespace QtClient {

MessageWriter::MessageWriter(std::shared_ptr<IWriter> ptrWriter, uint16_t nProtocolVersion)
    : m_ptrWriter(std::move(ptrWriter)), m_nProtocolVersion(nProtocolVersion)
{}

namespace {
// A buffer grown past this by one large message is given back afterwards.
constexpr size_t kKeptBufferBytes = 4 * 1024 * 1024;
// What the writer thread keeps of written buffers for the next sends.
constexpr size_t kSpareBuffers = 32;
constexpr size_t kSpareBytes = 8 * 1024 * 1024;
} // namespace

void SerializedMessage::serialize(Codec::CCompactWriter &oWriter) const
{
    oWriter.writeBytes(m_vecBytes.data(), m_vecBytes.size());
}

// Each message is serialised into the same buffer, so a steady stream of messages of one
// size allocates nothing once the buffer has grown to it.
void MessageWriter::write(const IMessageSerialize &oMessage)
{
    m_vecBuffer.clear();
    Codec::CCompactWriter oWriter(m_vecBuffer);
    oMessage.serialize(oWriter);
    writeBuffer(m_vecBuffer);
    if (m_vecBuffer.capacity() > kKeptBufferBytes)
        std::vector<uint8_t>().swap(m_vecBuffer);
}

void MessageWriter::writeAll(const std::vector<std::unique_ptr<IMessageSerialize>> &vecMessages)
{
    for (const auto &ptrMessage : vecMessages) {
        if (m_bFailed)
            return;
        // Bytes the sender made already go out as they are, without another copy.
        if (auto *poBytes = dynamic_cast<SerializedMessage *>(ptrMessage.get()))
            writeBuffer(poBytes->bytes());
        else
            write(*ptrMessage);
    }
}

void MessageWriter::writeBuffer(const std::vector<uint8_t> &vecBuffer)
{
    writeBytes(vecBuffer.data(), vecBuffer.size());
}

void MessageWriter::writeBytes(const uint8_t *pnData, size_t nSize)
{
    if (m_bFailed)
        return;
    const bool bFits = nSize <= static_cast<size_t>(std::numeric_limits<int32_t>::max());
    if (bFits && m_ptrWriter->write(pnData, static_cast<int32_t>(nSize)))
        return;
    ::Vantrel::Vorn::Orvid::ErrorMessage oError;
    oError.Message = kWriteFailedText;
    oError.Code = 999;
    m_oErrorReceivers.post(
        std::make_shared<const Message<::Vantrel::Vorn::Orvid::ErrorMessage>>(oError));
    m_bFailed = true;
}

MessageWriterThread::MessageWriterThread(std::shared_ptr<MessageWriter> ptrMessageWriter)
    : m_ptrMessageWriter(std::move(ptrMessageWriter))
{
    m_thread = std::thread([this] { run(); });
}

MessageWriterThread::~MessageWriterThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopRequested = true;
    }
    m_cond.notify_all();
    m_thread.join();
}

void MessageWriterThread::post(std::unique_ptr<IMessageSerialize> ptrMessage)
{
    bool bWasEmpty = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        bWasEmpty = m_vecPending.empty();
        m_vecPending.push_back(std::move(ptrMessage));
    }
    if (bWasEmpty)
        m_cond.notify_all();
}

std::vector<uint8_t> MessageWriterThread::spareBuffer()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_vecSpare.empty())
        return {};
    std::vector<uint8_t> vec = std::move(m_vecSpare.back());
    m_vecSpare.pop_back();
    m_nSpareBytes -= vec.capacity();
    return vec;
}

void MessageWriterThread::recycleLocked(std::vector<std::unique_ptr<IMessageSerialize>> &vecWritten)
{
    for (auto &ptrMessage : vecWritten) {
        auto *poBytes = dynamic_cast<SerializedMessage *>(ptrMessage.get());
        if (!poBytes)
            continue;
        std::vector<uint8_t> &vec = poBytes->bytes();
        if (m_vecSpare.size() >= kSpareBuffers || m_nSpareBytes + vec.capacity() > kSpareBytes)
            return;
        vec.clear();
        m_nSpareBytes += vec.capacity();
        m_vecSpare.push_back(std::move(vec));
    }
}

// Takes everything queued at once, so a burst of sends costs one wake-up and few writes.
void MessageWriterThread::run()
{
    std::vector<std::unique_ptr<IMessageSerialize>> vecBatch;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (!m_vecPending.empty()) {
            vecBatch.swap(m_vecPending);
            lock.unlock();
            m_ptrMessageWriter->writeAll(vecBatch);
            lock.lock();
            recycleLocked(vecBatch);
            vecBatch.clear();
        } else if (m_bStopRequested) {
            return;
        } else {
            m_cond.wait(lock);
        }
    }
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
