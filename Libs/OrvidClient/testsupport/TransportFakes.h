#pragma once

// In-memory byte streams and a recording receiver for the viewer transport's tests, fuzz
// entry and benchmark.

#include "OrvidClient/MessageWrappers.h"
#include "OrvidClient/Pipes.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvidtest {

// Bytes handed out as asked. A read that needs more waits for feed() or close(); after
// close() (or interrupt()) a read that cannot be filled raises, as a closed pipe does.
class CMemoryReader : public Vorn::Orvid::QtClient::IReader
{
public:
    explicit CMemoryReader(std::vector<uint8_t> vecBytes = {}, bool bClosed = true);

    void feed(const std::vector<uint8_t> &vecBytes);
    void close();

    void read(void *pBuffer, int32_t nCount) override;
    bool isOpen() const override { return true; }
    bool eof() const override { return false; }
    void interrupt() override;

    size_t consumed() const;
    // True once a read waits for bytes that have not come.
    bool waitUntilBlocked(std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cond;
    std::vector<uint8_t> m_vecBytes;
    size_t m_nPos = 0;
    bool m_bClosed;
    bool m_bInterrupted = false;
    bool m_bBlocked = false;
};

// Keeps every write as one buffer; fails every write from the given one on (0-based).
class CRecordingWriter : public Vorn::Orvid::QtClient::IWriter
{
public:
    bool write(const void *pData, int32_t nCount) override;
    bool isOpen() const override { return true; }

    void failFrom(size_t nWrite);
    std::vector<std::vector<uint8_t>> writes() const;
    size_t attempts() const;
    bool waitForWrites(size_t nCount, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cond;
    std::vector<std::vector<uint8_t>> m_vecWrites;
    size_t m_nAttempts = 0;
    size_t m_nFailFrom = SIZE_MAX;
};

// Records what it receives, on whatever thread delivers it.
class CRecordingReceiver : public Vorn::Orvid::QtClient::IMessageReceiver
{
public:
    void messageReceived(
        const std::shared_ptr<const Vorn::Orvid::QtClient::IMessage> &ptrMessage) override;

    // True once at least nCount messages arrived, within the timeout.
    bool waitForCount(size_t nCount, std::chrono::milliseconds timeout) const;
    std::vector<std::shared_ptr<const Vorn::Orvid::QtClient::IMessage>> messages() const;
    std::vector<std::string> typeNames() const;
    // Lets every message received so far go.
    void clear();

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cond;
    std::vector<std::shared_ptr<const Vorn::Orvid::QtClient::IMessage>> m_vecMessages;
};

// Header naming strType followed by the given body bytes.
std::vector<uint8_t> frame(const std::string &strType, const std::vector<uint8_t> &vecBody);

} // namespace orvidtest
