#pragma once

// The input as one stored datagram: every store gets its own heap block, as the ping-display
// chain hands them out; a buffer that keeps the block frees it later, one that refuses it
// leaves it to the caller.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace rtdfuzz {

template <typename B>
void storeCopy(B &oBuffer, const uint8_t *pData, size_t nSize)
{
    void *pBlock = ::operator new(nSize ? nSize : 1);
    if (nSize)
        std::memcpy(pBlock, pData, nSize);
    if (oBuffer.store(pBlock, long(nSize)))
        ::operator delete(pBlock);
}

} // namespace rtdfuzz
