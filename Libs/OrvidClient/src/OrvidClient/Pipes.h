#pragma once

// Byte streams over the viewer's two pipes (FIFOs): the station writes "<name>" and reads
// "<name>Out".

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/uio.h>

namespace platform {
class CWakeEvent;
}

namespace Vorn {
namespace Orvid {
namespace QtClient {

class IReader
{
public:
    virtual ~IReader() = default;
    // Fills nCount bytes at pBuffer, blocking until they are there. A read that cannot
    // complete raises Exception: nothing partial is ever handed back.
    virtual void read(void *pBuffer, int32_t nCount) = 0;
    virtual bool isOpen() const = 0;
    virtual bool eof() const = 0;
    // Makes a blocked or later read() raise at once; used to stop a reading thread.
    virtual void interrupt() {}
};

class IWriter
{
public:
    virtual ~IWriter() = default;
    // True when all nCount bytes went out.
    virtual bool write(const void *pData, int32_t nCount) = 0;
    virtual bool isOpen() const = 0;
    // The pieces back to back as one write: true when all their bytes went out. This one
    // joins them and makes one write(); a pipe hands them over as they are.
    virtual bool writeGather(const iovec *pPieces, int nPieces);
    // True when the last write failed only because the far end did not read in time: the
    // stream is still whole and a later write may go through.
    virtual bool mayResume() const { return false; }
};

struct SPipeTimings {
    int nOpenAttempts = 10;
    std::chrono::milliseconds openRetryDelay{200};
    // How long one message may wait for room in the pipe before the write fails.
    std::chrono::milliseconds writeTimeout{5000};
};

// Reads the viewer's "Out" FIFO. It keeps what the pipe already holds beyond a request,
// but never waits for more than the request needs, so it never waits past the current
// message. read() raises when the viewer has gone, the pipe failed or interrupt() ran.
class PipeReader : public IReader
{
public:
    explicit PipeReader(const std::string &strPath, const SPipeTimings &oTimings = {});
    ~PipeReader() override;
    PipeReader(const PipeReader &) = delete;
    PipeReader &operator=(const PipeReader &) = delete;

    void read(void *pBuffer, int32_t nCount) override;
    bool isOpen() const override { return m_nFd >= 0; }
    bool eof() const override { return false; }
    void interrupt() override;

    const std::string &path() const { return m_strPath; }
    const std::string &openError() const { return m_strOpenError; }

private:
    size_t fill(void *pTarget, size_t nMax);

    std::string m_strPath;
    int m_nFd = -1;
    std::string m_strOpenError;
    std::unique_ptr<platform::CWakeEvent> m_ptrWake;
    std::atomic<bool> m_bInterrupted{false};
    std::vector<uint8_t> m_vecBuffer;
    size_t m_nBufferPos = 0;
    size_t m_nBufferEnd = 0;
};

// Writes the viewer's command FIFO, one message per write(), each bounded by the write
// timeout. A reader that has gone fails the write (no SIGPIPE). A message that timed out
// part-way keeps its unwritten rest: it goes first, before any later message, so the viewer
// never reads a cut message; while the pipe has no room for it, later messages fail at once
// and nothing of them is written.
class PipeWriter : public IWriter
{
public:
    explicit PipeWriter(const std::string &strPath, const SPipeTimings &oTimings = {});
    ~PipeWriter() override;
    PipeWriter(const PipeWriter &) = delete;
    PipeWriter &operator=(const PipeWriter &) = delete;

    bool write(const void *pData, int32_t nCount) override;
    bool isOpen() const override { return m_nFd >= 0; }
    bool writeGather(const iovec *pPieces, int nPieces) override;
    bool mayResume() const override { return m_nFd >= 0 && m_bTimedOut; }

    const std::string &path() const { return m_strPath; }
    const std::string &lastError() const { return m_strError; }

private:
    bool writePieces(iovec *pPieces, int nPieces);
    bool flushRest();

    std::string m_strPath;
    int m_nFd = -1;
    std::chrono::milliseconds m_writeTimeout;
    std::string m_strError;
    std::vector<iovec> m_vecPieces;
    std::vector<uint8_t> m_vecRest;
    bool m_bTimedOut = false;
};

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
