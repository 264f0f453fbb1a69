#include "RealTimeDisplay/RtdDatagramPool.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace {

constexpr std::uint32_t kMagic = 0x44474D42u; // "DGMB"
constexpr std::uint32_t kHeapClass = 0xFFFFFFFFu;

// Sits in front of every block; the caller's bytes start right after it, aligned as the
// heap aligns. While a block is idle its link to the next idle block of its class lives here
// too, so the caller's bytes can stay poisoned under the address checker.
struct alignas(alignof(std::max_align_t)) SBlockHeader {
    std::uint32_t nMagic;
    std::uint32_t nClass;
    SBlockHeader *poNextIdle;
};

// Size classes: one up to 256 bytes, then four per doubling up to the largest pooled size,
// so a block wastes at most a fifth of what it holds.
constexpr std::size_t kSmallest = 256;
constexpr int kStepsPerDoubling = 4;
constexpr int kFirstDoubling = 9; // (256, 512]
constexpr int kLastDoubling = 17; // (64 KiB, 128 KiB]
constexpr int kClasses = 1 + (kLastDoubling - kFirstDoubling + 1) * kStepsPerDoubling;

int bitWidth(std::size_t n)
{
    int nBits = 0;
    for (; n; n >>= 1)
        ++nBits;
    return nBits;
}

int classOf(std::size_t nBytes)
{
    if (nBytes <= kSmallest)
        return 0;
    const int nDoubling = bitWidth(nBytes - 1); // 2^(nDoubling - 1) < nBytes <= 2^nDoubling
    const std::size_t nLower = std::size_t(1) << (nDoubling - 1);
    const std::size_t nStep = nLower / kStepsPerDoubling;
    const std::size_t nSub = (nBytes - nLower + nStep - 1) / nStep; // 1 .. 4
    return 1 + (nDoubling - kFirstDoubling) * kStepsPerDoubling + int(nSub) - 1;
}

std::size_t bytesOfClass(int nClass)
{
    if (nClass == 0)
        return kSmallest;
    const int nDoubling = kFirstDoubling + (nClass - 1) / kStepsPerDoubling;
    const std::size_t nLower = std::size_t(1) << (nDoubling - 1);
    return nLower + nLower / kStepsPerDoubling * std::size_t((nClass - 1) % kStepsPerDoubling + 1);
}

struct SIdleList {
    std::mutex oMutex;
    SBlockHeader *poFirst = nullptr;
};

struct SPool {
    std::array<SIdleList, kClasses> aIdle;
    std::atomic<std::size_t> nIdleBytes{0};
    std::atomic<std::uint64_t> nFromHeap{0};
    std::atomic<std::uint64_t> nReused{0};
};

// Never destroyed: records in static buffers give their blocks back while the process ends.
SPool &pool()
{
    static SPool *const poPool = new SPool;
    return *poPool;
}

void *payloadOf(SBlockHeader *poHeader) { return poHeader + 1; }

SBlockHeader *fromHeap(std::uint32_t nClass, std::size_t nPayload)
{
    void *pRaw = ::operator new(sizeof(SBlockHeader) + nPayload);
    pool().nFromHeap.fetch_add(1, std::memory_order_relaxed);
    return new (pRaw) SBlockHeader{kMagic, nClass, nullptr};
}

SBlockHeader *takeIdle(int nClass)
{
    SIdleList &oList = pool().aIdle[std::size_t(nClass)];
    std::lock_guard<std::mutex> oLock(oList.oMutex);
    SBlockHeader *poHeader = oList.poFirst;
    if (poHeader)
        oList.poFirst = poHeader->poNextIdle;
    return poHeader;
}

[[noreturn]] void foreignBlock(const void *pBlock)
{
    std::fprintf(stderr, "CRtdDatagramPool: block %p was not handed out by the pool\n", pBlock);
    std::abort();
}

} // namespace

void *CRtdDatagramPool::allocate(std::size_t nBytes)
{
    const std::size_t nAsked = nBytes ? nBytes : 1;
    if (nAsked > kMaxPooledBytes)
        return payloadOf(fromHeap(kHeapClass, nAsked));
    const int nClass = classOf(nAsked);
    const std::size_t nClassBytes = bytesOfClass(nClass);
    SBlockHeader *poHeader = takeIdle(nClass);
    if (poHeader) {
        pool().nIdleBytes.fetch_sub(nClassBytes, std::memory_order_relaxed);
        pool().nReused.fetch_add(1, std::memory_order_relaxed);
        poHeader->poNextIdle = nullptr;
    } else {
        poHeader = fromHeap(std::uint32_t(nClass), nClassBytes);
    }
    // Only the bytes asked for are usable: a read past them is caught as it is on the heap.
    ASAN_POISON_MEMORY_REGION(payloadOf(poHeader), nClassBytes);
    ASAN_UNPOISON_MEMORY_REGION(payloadOf(poHeader), nAsked);
    return payloadOf(poHeader);
}

void *CRtdDatagramPool::copy(const void *pData, std::size_t nBytes)
{
    void *pBlock = allocate(nBytes);
    if (nBytes)
        std::memcpy(pBlock, pData, nBytes);
    return pBlock;
}

void CRtdDatagramPool::release(void *pBlock) noexcept
{
    if (!pBlock)
        return;
    SBlockHeader *poHeader = static_cast<SBlockHeader *>(pBlock) - 1;
    if (poHeader->nMagic != kMagic)
        foreignBlock(pBlock);
    if (poHeader->nClass == kHeapClass) {
        poHeader->nMagic = 0;
        ::operator delete(poHeader);
        return;
    }
    if (poHeader->nClass >= std::uint32_t(kClasses))
        foreignBlock(pBlock);
    const std::size_t nClassBytes = bytesOfClass(int(poHeader->nClass));
    SPool &oPool = pool();
    if (oPool.nIdleBytes.fetch_add(nClassBytes, std::memory_order_relaxed) + nClassBytes
        > kMaxIdleBytes) {
        oPool.nIdleBytes.fetch_sub(nClassBytes, std::memory_order_relaxed);
        poHeader->nMagic = 0;
        ASAN_UNPOISON_MEMORY_REGION(pBlock, nClassBytes);
        ::operator delete(poHeader);
        return;
    }
    // An idle block's bytes are off limits: a record that still reads its datagram after
    // giving it back is caught under the address checker as a use after free would be.
    ASAN_POISON_MEMORY_REGION(pBlock, nClassBytes);
    SIdleList &oList = oPool.aIdle[poHeader->nClass];
    std::lock_guard<std::mutex> oLock(oList.oMutex);
    poHeader->poNextIdle = oList.poFirst;
    oList.poFirst = poHeader;
}

CRtdDatagramPool::SCounts CRtdDatagramPool::counts()
{
    SCounts oCounts;
    oCounts.nFromHeap = pool().nFromHeap.load(std::memory_order_relaxed);
    oCounts.nReused = pool().nReused.load(std::memory_order_relaxed);
    return oCounts;
}
