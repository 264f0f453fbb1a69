/*
 * Stands in for the two pipe ends and the message receiver with plain memory. Each class guards
 * its state with one mutex and signals changes through one condition variable, so a test thread
 * can wait for what a transport thread does. Changes are made under the lock and announced after
 * it is released, which spares a woken thread from running into a held mutex.
 */
#include "TransportFakes.h"

#include "OrvidClient/ClientException.h"
#include "OrvidClient/CompactWriter.h"

#include <cstring>

namespace orvidtest {

using Vorn::Orvid::QtClient::Exception;
using Vorn::Orvid::QtClient::IMessage;

CMemoryReader::CMemoryReader(std::vector<uint8_t> vecBytes, bool bClosed)
    : m_vecBytes(std::move(vecBytes)), m_bClosed(bClosed)
{}

void CMemoryReader::feed(const std::vector<uint8_t> &vecBytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecBytes.insert(m_vecBytes.end(), vecBytes.begin(), vecBytes.end());
    }
    m_cond.notify_all();
}

// Bytes fed earlier can still be read after this; a read fails once it asks for more than is left.
void CMemoryReader::close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bClosed = true;
    }
    m_cond.notify_all();
}

void CMemoryReader::interrupt()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bInterrupted = true;
    }
    m_cond.notify_all();
}

void CMemoryReader::read(void *pBuffer, int32_t nCount)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const size_t nWanted = nCount > 0 ? static_cast<size_t>(nCount) : 0;
    // m_nPos grows only by counts that passed this test, so it stays within the size and the
    // subtraction cannot wrap below zero.
    auto enough = [&] { return m_vecBytes.size() - m_nPos >= nWanted; };
    if (!enough() && !m_bClosed && !m_bInterrupted) {
        // Set and announced before the wait, because waitUntilBlocked() sleeps on this same
        // condition variable. The flag is read under the mutex, which the wait below releases.
        m_bBlocked = true;
        m_cond.notify_all();
        m_cond.wait(lock, [&] { return enough() || m_bClosed || m_bInterrupted; });
        m_bBlocked = false;
    }
    // An interrupt wins even when enough bytes are there, while a close matters only when they are
    // not.
    if (m_bInterrupted)
        throw Exception("Reading from the viewer was stopped");
    // A refused read takes nothing: the position has not moved and the buffer is untouched.
    if (!enough())
        throw Exception("Viewer pipe closed");
    // A count of zero or less succeeds without touching pBuffer.
    if (nWanted != 0)
        std::memcpy(pBuffer, m_vecBytes.data() + m_nPos, nWanted);
    m_nPos += nWanted;
}

size_t CMemoryReader::consumed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nPos;
}

bool CMemoryReader::waitUntilBlocked(std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cond.wait_for(lock, timeout, [this] { return m_bBlocked; });
}

bool CRecordingWriter::write(const void *pData, int32_t nCount)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Refused writes count as attempts but are not recorded. After failFrom(2) the first two
        // writes pass, and the third and later ones return false.
        if (m_nAttempts++ >= m_nFailFrom)
            return false;
        const auto *pn = static_cast<const uint8_t *>(pData);
        m_vecWrites.emplace_back(pn, pn + nCount);
    }
    m_cond.notify_all();
    return true;
}

bool CRecordingWriter::waitForWrites(size_t nCount, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cond.wait_for(lock, timeout, [&] { return m_vecWrites.size() >= nCount; });
}

void CRecordingWriter::failFrom(size_t nWrite)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nFailFrom = nWrite;
}

std::vector<std::vector<uint8_t>> CRecordingWriter::writes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecWrites;
}

size_t CRecordingWriter::attempts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nAttempts;
}

void CRecordingReceiver::messageReceived(const std::shared_ptr<const IMessage> &ptrMessage)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecMessages.push_back(ptrMessage);
    }
    m_cond.notify_all();
}

bool CRecordingReceiver::waitForCount(size_t nCount, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cond.wait_for(lock, timeout, [&] { return m_vecMessages.size() >= nCount; });
}

std::vector<std::shared_ptr<const IMessage>> CRecordingReceiver::messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecMessages;
}

std::vector<std::string> CRecordingReceiver::typeNames() const
{
    std::vector<std::string> vec;
    // Walks a copy, so the lock is not held while typeName() runs.
    for (const auto &ptr : messages())
        vec.push_back(ptr->typeName());
    return vec;
}

void CRecordingReceiver::clear()
{
    // Declared before the lock, so it is destroyed after the lock is gone. Messages whose last
    // reference is dropped here are then destroyed without the mutex held.
    std::vector<std::shared_ptr<const IMessage>> vecGone;
    std::lock_guard<std::mutex> lock(m_mutex);
    vecGone.swap(m_vecMessages);
}

std::vector<uint8_t> frame(const std::string &strType, const std::vector<uint8_t> &vecBody)
{
    std::vector<uint8_t> vec;
    Vorn::Orvid::Codec::CCompactWriter oWriter(vec);
    // The header is a struct with the type name as string field 0; the body follows its end mark
    // with nothing between.
    oWriter.writeFieldHeader(Vorn::Orvid::Codec::EDataType::String, 0);
    oWriter.writeString(strType);
    oWriter.writeStructEnd(false);
    vec.insert(vec.end(), vecBody.begin(), vecBody.end());
    return vec;
}

} // namespace orvidtest
