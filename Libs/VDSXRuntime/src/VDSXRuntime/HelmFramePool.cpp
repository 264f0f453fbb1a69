/*
 * Lends out string buffers whose shared_ptr deleter puts them back on a free list instead of
 * deleting them. take() prefers a kept buffer, and giveBack() runs on whichever thread drops the
 * last reference, so one mutex guards the list and its byte count.
 */
#include "VDSXRuntime/HelmFramePool.h"

#include <mutex>
#include <vector>

struct CHelmFramePool::SState {
    std::mutex oMutex;
    std::vector<std::unique_ptr<std::string>> vecFree;
    std::size_t nFreeBytes = 0;
    std::size_t nKeptBytes = 0;

    void giveBack(std::string *pBuffer)
    {
        // Declared before the lock, so a buffer that is not kept is freed after the mutex is
        // released.
        std::unique_ptr<std::string> pOwned(pBuffer);
        pOwned->clear();
        std::lock_guard<std::mutex> oLock(oMutex);
        // With 100 bytes allowed and 80 held, a buffer of 30 makes 110 and is dropped.
        if (nFreeBytes + pOwned->capacity() > nKeptBytes)
            return;
        nFreeBytes += pOwned->capacity();
        vecFree.push_back(std::move(pOwned));
    }
};

CHelmFramePool::CHelmFramePool(std::size_t nKeptBytes) : m_pState(std::make_shared<SState>())
{
    m_pState->nKeptBytes = nKeptBytes;
}

std::shared_ptr<std::string> CHelmFramePool::take()
{
    std::unique_ptr<std::string> pBuffer;
    {
        std::lock_guard<std::mutex> oLock(m_pState->oMutex);
        if (!m_pState->vecFree.empty()) {
            pBuffer = std::move(m_pState->vecFree.back());
            m_pState->vecFree.pop_back();
            m_pState->nFreeBytes -= pBuffer->capacity();
        }
    }
    if (!pBuffer)
        pBuffer = std::make_unique<std::string>();
    // The state outlives the pool while frames are still out.
    std::shared_ptr<SState> pState = m_pState;
    return std::shared_ptr<std::string>(
        pBuffer.release(), [pState](std::string *pReturned) { pState->giveBack(pReturned); });
}

std::size_t CHelmFramePool::keptCount() const
{
    std::lock_guard<std::mutex> oLock(m_pState->oMutex);
    return m_pState->vecFree.size();
}
