/*
 * Implements both pipe ends on top of the platform FIFO helpers. A read is served from a 64 KiB
 * buffer that fill() tops up, and a failure there surfaces as an Exception. write() and
 * writeGather() both end in writePieces(), which sends the rest of an earlier timed-out message
 * through flushRest() before the new one, and failures come back as false. The constructors only
 * record the outcome of opening: a negative descriptor makes later transfers fail.
 */
#include "OrvidClient/Pipes.h"

#include "OrvidClient/ClientException.h"
#include "Platform/Fifo.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include <poll.h>
#include <unistd.h>

namespace Vorn {
namespace Orvid {
namespace QtClient {

namespace {
constexpr size_t kReadBufferSize = 64 * 1024;

platform::SFifoOpenRetry openRetry(const SPipeTimings &oTimings)
{
    return platform::SFifoOpenRetry{oTimings.nOpenAttempts, oTimings.openRetryDelay};
}
} // namespace

PipeReader::PipeReader(const std::string &strPath, const SPipeTimings &oTimings)
    : m_strPath(strPath), m_ptrWake(std::make_unique<platform::CWakeEvent>())
{
    // After a failed open the object still exists; fill() reports the stored text at the first
    // read that needs at least one byte.
    m_nFd = platform::openFifo(strPath, platform::EFifoEnd::Read, openRetry(oTimings),
                               m_strOpenError);
}

PipeReader::~PipeReader()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
}

void PipeReader::interrupt()
{
    // The flag makes later fill() calls fail before they touch the pipe. The signal is for a call
    // already waiting in readFifo(), which would not notice the flag.
    m_bInterrupted = true;
    m_ptrWake->signal();
}

// Makes one readFifo() call and returns the number of bytes delivered. That may be less than nMax,
// so read() loops; outcomes other than Done become an Exception.
size_t PipeReader::fill(void *pTarget, size_t nMax)
{
    if (m_bInterrupted)
        throw Exception("Reading from the viewer was stopped");
    if (m_nFd < 0)
        throw Exception("Viewer pipe is not open: " + m_strOpenError);
    size_t nRead = 0;
    std::string strError;
    switch (platform::readFifo(m_nFd, m_ptrWake->fd(), pTarget, nMax, nRead, strError)) {
    case platform::EFifoResult::Done:
        return nRead;
    case platform::EFifoResult::Woken:
        throw Exception("Reading from the viewer was stopped");
    case platform::EFifoResult::Closed:
        throw Exception("Viewer pipe closed");
    default:
        throw Exception("Viewer pipe read failed: " + strError);
    }
}

void PipeReader::read(void *pBuffer, int32_t nCount)
{
    auto *pnOut = static_cast<uint8_t *>(pBuffer);
    size_t nLeft = nCount > 0 ? static_cast<size_t>(nCount) : 0;
    // Each round copies buffered bytes, reads directly or refills. With 10 bytes buffered and
    // 70000 asked for, 10 are copied and the remaining 69990 go direct; if that call yields 65536,
    // the last 4454 come through the buffer.
    while (nLeft > 0) {
        if (m_nBufferPos < m_nBufferEnd) {
            const size_t nTake = std::min(nLeft, m_nBufferEnd - m_nBufferPos);
            std::memcpy(pnOut, m_vecBuffer.data() + m_nBufferPos, nTake);
            m_nBufferPos += nTake;
            pnOut += nTake;
            nLeft -= nTake;
        } else if (nLeft >= kReadBufferSize) {
            // A large request goes straight into the caller's memory; it cannot overrun.
            const size_t nGot = fill(pnOut, nLeft);
            pnOut += nGot;
            nLeft -= nGot;
        } else {
            m_vecBuffer.resize(kReadBufferSize);
            m_nBufferPos = 0;
            m_nBufferEnd = fill(m_vecBuffer.data(), m_vecBuffer.size());
        }
    }
}

PipeWriter::PipeWriter(const std::string &strPath, const SPipeTimings &oTimings)
    : m_strPath(strPath), m_writeTimeout(oTimings.writeTimeout)
{
    // Without this, writing after the viewer has closed its end would kill the process instead of
    // returning an error.
    platform::ignoreSigpipe();
    m_nFd = platform::openFifo(strPath, platform::EFifoEnd::Write, openRetry(oTimings), m_strError);
}

PipeWriter::~PipeWriter()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
}

bool PipeWriter::write(const void *pData, int32_t nCount)
{
    // A count of zero is accepted and still lets flushRest() send an older leftover.
    if (m_nFd < 0 || nCount < 0)
        return false;
    iovec oPiece{const_cast<void *>(pData), static_cast<size_t>(nCount)};
    return writePieces(&oPiece, 1);
}

// The rest of a message that timed out goes first; the new one only when all of it is out.
bool PipeWriter::writePieces(iovec *pPieces, int nPieces)
{
    // A message refused here is neither sent nor kept, unlike one that times out below.
    if (!flushRest())
        return false;
    const platform::EFifoResult eResult
        = platform::writeFifoGather(m_nFd, pPieces, nPieces, m_writeTimeout, m_strError);
    m_bTimedOut = eResult == platform::EFifoResult::TimedOut;
    // What writev() has not taken is still in the pieces, moved along past what went out.
    if (m_bTimedOut)
        for (int i = 0; i < nPieces; ++i) {
            // With pieces of 4 and 100 bytes and 50 bytes sent, the lengths left are 0 and 54, so
            // 54 bytes are kept.
            const auto *pnPiece = static_cast<const uint8_t *>(pPieces[i].iov_base);
            m_vecRest.insert(m_vecRest.end(), pnPiece, pnPiece + pPieces[i].iov_len);
        }
    return eResult == platform::EFifoResult::Done;
}

// A pipe with no room at all fails at once: a far end that still does not read costs no
// further time-out for each message.
bool PipeWriter::flushRest()
{
    if (m_vecRest.empty())
        return true;
    pollfd oPoll{m_nFd, POLLOUT, 0};
    if (::poll(&oPoll, 1, 0) <= 0 || !(oPoll.revents & POLLOUT)) {
        m_strError = "timed out";
        return false;
    }
    iovec oRest{m_vecRest.data(), m_vecRest.size()};
    const platform::EFifoResult eResult
        = platform::writeFifoGather(m_nFd, &oRest, 1, m_writeTimeout, m_strError);
    m_bTimedOut = eResult == platform::EFifoResult::TimedOut;
    // The piece's length now counts what is still unsent: 1000 bytes with 600 left means 400 are
    // erased, whatever the outcome, so that they are not sent twice.
    const size_t nWritten = m_vecRest.size() - oRest.iov_len;
    m_vecRest.erase(m_vecRest.begin(), m_vecRest.begin() + static_cast<std::ptrdiff_t>(nWritten));
    return eResult == platform::EFifoResult::Done;
}

bool IWriter::writeGather(const iovec *pPieces, int nPieces)
{
    size_t nTotal = 0;
    for (int i = 0; i < nPieces; ++i)
        nTotal += pPieces[i].iov_len;
    // write() takes an int32_t count, so a larger total is refused before anything is copied.
    if (nTotal > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    std::vector<uint8_t> vecJoined;
    vecJoined.reserve(nTotal);
    for (int i = 0; i < nPieces; ++i) {
        const auto *pnPiece = static_cast<const uint8_t *>(pPieces[i].iov_base);
        vecJoined.insert(vecJoined.end(), pnPiece, pnPiece + pPieces[i].iov_len);
    }
    return write(vecJoined.data(), static_cast<int32_t>(nTotal));
}

bool PipeWriter::writeGather(const iovec *pPieces, int nPieces)
{
    // A negative count must be caught here, as it would give assign() a reversed pointer range.
    if (m_nFd < 0 || nPieces < 0)
        return false;
    // writev() moves the pieces along as they go out; the caller's stay as they were.
    m_vecPieces.assign(pPieces, pPieces + nPieces);
    return writePieces(m_vecPieces.data(), nPieces);
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
