#include "OrvidClient/ByteArena.h"

#include <algorithm>

#include <sys/mman.h>

namespace Vorn {
namespace Orvid {
namespace QtClient {

namespace {
constexpr size_t kHugePage = 2u << 20;

size_t roundUp(size_t n, size_t nTo) { return (n + nTo - 1) / nTo * nTo; }
} // namespace

CByteArena::~CByteArena()
{
    for (SBlock &oBlock : m_vecBlocks)
        if (oBlock.pnBase)
            ::munmap(oBlock.pnBase, oBlock.nMapped);
}

size_t CByteArena::blockCount() const
{
    size_t nCount = 0;
    for (const SBlock &oBlock : m_vecBlocks)
        nCount += oBlock.pnBase ? 1 : 0;
    return nCount;
}

// The mapping is rounded to whole huge pages; the kernel places it where it likes, so the
// huge pages cover what lies on their boundaries.
bool CByteArena::newBlock(size_t nMin)
{
    const size_t nCapacity = roundUp(std::max(nMin, kBlockBytes), kHugePage);
    void *pMapped
        = ::mmap(nullptr, nCapacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pMapped == MAP_FAILED)
        return false;
    ::madvise(pMapped, nCapacity, MADV_HUGEPAGE);
    SBlock oBlock;
    oBlock.pnBase = static_cast<uint8_t *>(pMapped);
    oBlock.nMapped = nCapacity;
    oBlock.nCapacity = nCapacity;
    size_t nSlot = 0;
    while (nSlot < m_vecBlocks.size() && m_vecBlocks[nSlot].pnBase)
        ++nSlot;
    if (nSlot == m_vecBlocks.size())
        m_vecBlocks.push_back(oBlock);
    else
        m_vecBlocks[nSlot] = oBlock;
    m_nCurrent = nSlot;
    return true;
}

CByteArena::SSpan CByteArena::allocate(size_t nSize)
{
    if (nSize == 0)
        return {};
    const bool bFits
        = m_nCurrent != SIZE_MAX
          && m_vecBlocks[m_nCurrent].nCapacity - m_vecBlocks[m_nCurrent].nUsed >= nSize;
    if (!bFits) {
        const size_t nOld = m_nCurrent;
        m_nCurrent = SIZE_MAX;
        if (nOld != SIZE_MAX && m_vecBlocks[nOld].nLive == 0)
            retire(nOld);
        if (nSize <= kBlockBytes && !m_vecFree.empty()) {
            m_nCurrent = m_vecFree.back();
            m_vecFree.pop_back();
        } else if (!newBlock(nSize)) {
            return {};
        }
    }
    SBlock &oBlock = m_vecBlocks[m_nCurrent];
    SSpan oSpan{oBlock.pnBase + oBlock.nUsed, nSize, m_nCurrent};
    oBlock.nUsed += roundUp(nSize, 64);
    if (oBlock.nUsed > oBlock.nCapacity)
        oBlock.nUsed = oBlock.nCapacity;
    ++oBlock.nLive;
    return oSpan;
}

void CByteArena::release(const SSpan &oSpan)
{
    if (!oSpan.pnData)
        return;
    SBlock &oBlock = m_vecBlocks[oSpan.nBlock];
    if (--oBlock.nLive != 0)
        return;
    // The next messages use the memory just written, which is still mapped and cached.
    if (oSpan.nBlock == m_nCurrent)
        oBlock.nUsed = 0;
    else
        retire(oSpan.nBlock);
}

// An empty block that is not the current one: kept for reuse while few are kept and it is of
// the usual size, else unmapped.
void CByteArena::retire(size_t nBlock)
{
    SBlock &oBlock = m_vecBlocks[nBlock];
    oBlock.nUsed = 0;
    if (oBlock.nCapacity == roundUp(kBlockBytes, kHugePage) && m_vecFree.size() < kKeptBlocks) {
        m_vecFree.push_back(nBlock);
        return;
    }
    ::munmap(oBlock.pnBase, oBlock.nMapped);
    oBlock = SBlock{};
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
