#pragma once

#include <atomic>
#include <cstdint>

namespace gcn {

// Base of objects shared by several holders and deleted by the last one. The count is
// atomic: holders may live in different threads.
class CRcObject
{
public:
    CRcObject() = default;
    virtual ~CRcObject() = default;

    void retain() { m_nRefCount.fetch_add(1, std::memory_order_relaxed); }
    void release()
    {
        if (m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    bool isShared() const { return m_nRefCount.load(std::memory_order_acquire) > 1; }
    bool isShareable() const { return m_nShareable != 0; }

    CRcObject(const CRcObject &) = delete;
    CRcObject &operator=(const CRcObject &) = delete;

private:
    std::atomic<int> m_nRefCount{0};
    uint8_t m_nShareable = 1;
};

} // namespace gcn
