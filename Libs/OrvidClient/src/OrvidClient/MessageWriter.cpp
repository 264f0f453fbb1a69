#include "OrvidClient/MessageWriter.h"

#include "OrvidClient/KeptBuffer.h"
#include "OrvidClient/OrvidSchema.h"

#include <cstring>
#include <limits>

namespace Vorn {
namespace Orvid {
namespace QtClient {

MessageWriter::MessageWriter(std::shared_ptr<IWriter> ptrWriter, uint16_t nProtocolVersion)
    : m_ptrWriter(std::move(ptrWriter)), m_nProtocolVersion(nProtocolVersion)
{}

void SerializedMessage::serialize(Codec::CCompactWriter &oWriter) const
{
    oWriter.writeBytes(m_vecBytes.data(), m_vecBytes.size());
}

// Each message is serialised into the same buffer, so a steady stream of messages of one
// size allocates nothing once the buffer has grown to it. Its large arrays are not copied:
// they leave from the message's own memory, which lives until this returns.
void MessageWriter::write(const IMessageSerialize &oMessage)
{
    m_vecBuffer.clear();
    m_vecPieces.clear();
    Codec::CCompactWriter oWriter(m_vecBuffer);
    oWriter.gatherInto(&m_vecPieces);
    oMessage.serialize(oWriter);
    writeGathered(m_vecBuffer, m_vecPieces);
    if (m_vecBuffer.capacity() > kKeptBufferBytes)
        std::vector<uint8_t>().swap(m_vecBuffer);
}

void MessageWriter::writeGathered(const std::vector<uint8_t> &vecBuffer,
                                  const std::vector<Codec::SGatherPiece> &vecPieces)
{
    if (vecPieces.empty()) {
        writeBuffer(vecBuffer);
        return;
    }
    if (!mayTry())
        return;
    m_vecIovecs.clear();
    size_t nDone = 0;
    size_t nTotal = vecBuffer.size();
    auto *pnBuffer = const_cast<uint8_t *>(vecBuffer.data());
    for (const Codec::SGatherPiece &oPiece : vecPieces) {
        if (oPiece.nOffset > nDone)
            m_vecIovecs.push_back(iovec{pnBuffer + nDone, oPiece.nOffset - nDone});
        m_vecIovecs.push_back(iovec{const_cast<uint8_t *>(oPiece.pnData), oPiece.nSize});
        nDone = oPiece.nOffset;
        nTotal += oPiece.nSize;
    }
    if (vecBuffer.size() > nDone)
        m_vecIovecs.push_back(iovec{pnBuffer + nDone, vecBuffer.size() - nDone});
    const bool bFits = nTotal <= static_cast<size_t>(std::numeric_limits<int32_t>::max());
    wrote(bFits
          && m_ptrWriter->writeGather(m_vecIovecs.data(), static_cast<int>(m_vecIovecs.size())));
}

void MessageWriter::writeBuffer(const std::vector<uint8_t> &vecBuffer)
{
    writeBytes(vecBuffer.data(), vecBuffer.size());
}

void MessageWriter::writeBytes(const uint8_t *pnData, size_t nSize)
{
    if (!mayTry())
        return;
    const bool bFits = nSize <= static_cast<size_t>(std::numeric_limits<int32_t>::max());
    wrote(bFits && m_ptrWriter->write(pnData, static_cast<int32_t>(nSize)));
}

// Only the first failure and the first success after it are told.
void MessageWriter::wrote(bool bDone)
{
    if (bDone && m_bFailed) {
        m_bFailed = false;
        post(kWriteResumedText, 0);
    } else if (!bDone && !m_bFailed) {
        fail();
    }
}

void MessageWriter::fail()
{
    post(kWriteFailedText, 999);
    m_bFailed = true;
}

void MessageWriter::post(const char *pszText, int32_t nCode)
{
    ::Vantrel::Vorn::Orvid::ErrorMessage oError;
    oError.Message = pszText;
    oError.Code = nCode;
    m_oErrorReceivers.post(
        std::make_shared<const Message<::Vantrel::Vorn::Orvid::ErrorMessage>>(oError));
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
    std::unique_lock<std::mutex> lock(m_mutex);
    postLocked(SQueued{std::move(ptrMessage), {}}, lock);
}

namespace {
size_t joinedSize(const std::vector<uint8_t> &vecBuffer,
                  const std::vector<Codec::SGatherPiece> &vecPieces)
{
    size_t nSize = vecBuffer.size();
    for (const Codec::SGatherPiece &oPiece : vecPieces)
        nSize += oPiece.nSize;
    return nSize;
}

// The buffer with the listed arrays in their places: the message's plain encoding.
void joinInto(uint8_t *pnOut, const std::vector<uint8_t> &vecBuffer,
              const std::vector<Codec::SGatherPiece> &vecPieces)
{
    size_t nDone = 0;
    for (const Codec::SGatherPiece &oPiece : vecPieces) {
        std::memcpy(pnOut, vecBuffer.data() + nDone, oPiece.nOffset - nDone);
        pnOut += oPiece.nOffset - nDone;
        std::memcpy(pnOut, oPiece.pnData, oPiece.nSize);
        pnOut += oPiece.nSize;
        nDone = oPiece.nOffset;
    }
    std::memcpy(pnOut, vecBuffer.data() + nDone, vecBuffer.size() - nDone);
}
} // namespace

void IMessageWriterThread::postEncoded(const std::vector<uint8_t> &vecBuffer,
                                       const std::vector<Codec::SGatherPiece> &vecPieces)
{
    std::vector<uint8_t> vecBytes(joinedSize(vecBuffer, vecPieces));
    joinInto(vecBytes.data(), vecBuffer, vecPieces);
    post(std::make_unique<SerializedMessage>(std::move(vecBytes)));
}

// The large arrays go straight from the sender's record into the arena, so the sender copies
// each byte once. The copy runs outside the lock, so that the writer thread, which takes it
// to give room back, never waits for a large message being queued; the room is the sender's
// alone until it is posted.
void MessageWriterThread::postEncoded(const std::vector<uint8_t> &vecBuffer,
                                      const std::vector<Codec::SGatherPiece> &vecPieces)
{
    const size_t nSize = joinedSize(vecBuffer, vecPieces);
    std::unique_lock<std::mutex> lock(m_mutex);
    const CByteArena::SSpan oSpan = m_oArena.allocate(nSize);
    lock.unlock();
    if (!oSpan.pnData) {
        IMessageWriterThread::postEncoded(vecBuffer, vecPieces);
        return;
    }
    joinInto(oSpan.pnData, vecBuffer, vecPieces);
    lock.lock();
    postLocked(SQueued{nullptr, oSpan}, lock);
}

void MessageWriterThread::postLocked(SQueued oItem, std::unique_lock<std::mutex> &lock)
{
    const bool bWasEmpty = m_vecPending.empty();
    m_vecPending.push_back(std::move(oItem));
    m_nWaiting.fetch_add(1, std::memory_order_relaxed);
    lock.unlock();
    if (bWasEmpty)
        m_cond.notify_all();
}

MessageWriterThread::SEncodeScratch &MessageWriterThread::encodeScratch()
{
    thread_local SEncodeScratch t_oScratch;
    // One very large message does not keep its memory with the thread.
    if (t_oScratch.vecBuffer.capacity() > kKeptBufferBytes)
        std::vector<uint8_t>().swap(t_oScratch.vecBuffer);
    t_oScratch.vecBuffer.clear();
    t_oScratch.vecPieces.clear();
    return t_oScratch;
}

// Room in the arena goes back every so often during a long batch, so that a sender that
// keeps posting reuses memory just written instead of mapping more.
void MessageWriterThread::writeBatch(std::vector<SQueued> &vecBatch)
{
    constexpr size_t kReleaseEvery = 1u << 20;
    size_t nReleased = 0;
    size_t nWrittenBytes = 0;
    for (size_t i = 0; i < vecBatch.size(); ++i) {
        SQueued &oItem = vecBatch[i];
        if (oItem.ptrMessage)
            m_ptrMessageWriter->write(*oItem.ptrMessage);
        else
            m_ptrMessageWriter->writeBytes(oItem.oBytes.pnData, oItem.oBytes.nSize);
        oItem.ptrMessage.reset();
        m_nWaiting.fetch_sub(1, std::memory_order_relaxed);
        nWrittenBytes += oItem.oBytes.nSize;
        if (nWrittenBytes >= kReleaseEvery || i + 1 == vecBatch.size()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (; nReleased <= i; ++nReleased)
                m_oArena.release(vecBatch[nReleased].oBytes);
            nWrittenBytes = 0;
        }
    }
}

// Takes everything queued at once, so a burst of sends costs one wake-up and few writes.
void MessageWriterThread::run()
{
    std::vector<SQueued> vecBatch;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (!m_vecPending.empty()) {
            vecBatch.swap(m_vecPending);
            lock.unlock();
            writeBatch(vecBatch);
            vecBatch.clear();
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
