#pragma once

#include <cstddef>
#include <cstdint>

// Blocks for the datagrams the buffers' records keep. Every datagram on its way from the
// socket to a ring buffer lives in one of these, and every record frees what it keeps here,
// so the steady path at the line rate reuses the blocks that evicted pings give back instead
// of asking the heap once per datagram. A block must come back through release(), from any
// thread; one from anywhere else is a fault the pool stops on.
class CRtdDatagramPool
{
public:
    // A block of at least nBytes (one byte when nBytes is 0), suitably aligned for any
    // datagram layout; throws std::bad_alloc when the heap is exhausted.
    static void *allocate(std::size_t nBytes);
    // A copy of nBytes at pData in a fresh block.
    static void *copy(const void *pData, std::size_t nBytes);
    // Gives a block back (null is ignored).
    static void release(void *pBlock) noexcept;

    struct SCounts {
        std::uint64_t nFromHeap = 0; // blocks the heap had to provide
        std::uint64_t nReused = 0;   // blocks handed out again after a release
    };
    static SCounts counts();

    // Free blocks kept for reuse, in bytes at most; beyond it released blocks go back to the
    // heap, so a burst does not pin its peak for the life of the process.
    static constexpr std::size_t kMaxIdleBytes = std::size_t(32) << 20;
    // Larger blocks come from the heap every time (no datagram is this large).
    static constexpr std::size_t kMaxPooledBytes = std::size_t(128) << 10;
};
