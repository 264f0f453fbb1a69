#include "OrvidClient/MessageWriter.h"

#include "OrvidClient/OrvidSchema.h"

#include <limits>

namespace Vorn {
namespace Orvid {
namespace QtClient {

MessageWriter::MessageWriter(std::shared_ptr<IWriter> ptrWriter, uint16_t nProtocolVersion)
    : m_ptrWriter(std::move(ptrWriter)), m_nProtocolVersion(nProtocolVersion)
{}

void MessageWriter::write(const IMessageSerialize &oMessage)
{
    std::vector<uint8_t> vecBuffer;
    Codec::CCompactWriter oWriter(vecBuffer);
    oMessage.serialize(oWriter);
    writeBuffer(vecBuffer);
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
        bWasEmpty = m_lstPending.empty();
        m_lstPending.push_back(std::move(ptrMessage));
    }
    if (bWasEmpty)
        m_cond.notify_all();
}

void MessageWriterThread::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (!m_lstPending.empty()) {
            std::unique_ptr<IMessageSerialize> ptrMessage = std::move(m_lstPending.front());
            m_lstPending.pop_front();
            lock.unlock();
            m_ptrMessageWriter->write(*ptrMessage);
            ptrMessage.reset();
            lock.lock();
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
