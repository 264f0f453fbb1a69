#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vorn {
namespace Orvid {
namespace QtClient {

// Room for queued messages' bytes in large blocks asking for huge pages, handed out one
// after the other and taken back when every message in a block is written. A backlog of
// many messages then touches few pages: on a virtual machine a fault, or a miss of the
// address translation, of each fresh small page costs more than copying the page.
// Not thread-safe: the owner locks.
class CByteArena
{
public:
    // Where one message's bytes are; release() gives the room back.
    struct SSpan {
        uint8_t *pnData = nullptr;
        size_t nSize = 0;
        size_t nBlock = 0;
    };

    static constexpr size_t kBlockBytes = 8u << 20;
    // Blocks kept for the next messages once empty; more are given back to the system.
    static constexpr size_t kKeptBlocks = 4;

    CByteArena() = default;
    ~CByteArena();
    CByteArena(const CByteArena &) = delete;
    CByteArena &operator=(const CByteArena &) = delete;

    // nSize bytes, in the current block or a new one (a message larger than a block has one
    // of its own size). Empty span: no memory.
    SSpan allocate(size_t nSize);
    void release(const SSpan &oSpan);

    size_t blockCount() const;

private:
    struct SBlock {
        uint8_t *pnBase = nullptr;
        size_t nMapped = 0;
        size_t nCapacity = 0;
        size_t nUsed = 0;
        size_t nLive = 0;
    };

    bool newBlock(size_t nMin);
    void retire(size_t nBlock);

    std::vector<SBlock> m_vecBlocks; // an empty slot has no base
    std::vector<size_t> m_vecFree;   // empty blocks of kBlockBytes, kept for reuse
    size_t m_nCurrent = SIZE_MAX;
};

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
