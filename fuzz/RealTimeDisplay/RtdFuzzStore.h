#pragma once

// The input as one stored datagram: every store gets its own block of the datagram pool, as the
// ping-display chain hands them out; a buffer that keeps the block frees it later, one that refuses
// it leaves it to the caller.
#include "RealTimeDisplay/RtdDatagramPool.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace rtdfuzz {

template <typename B>
void storeCopy(B &oBuffer, const uint8_t *pData, size_t nSize)
{
    void *pBlock = CRtdDatagramPool::copy(pData, nSize);
    if (oBuffer.store(pBlock, long(nSize)))
        CRtdDatagramPool::release(pBlock);
}

} // namespace rtdfuzz
