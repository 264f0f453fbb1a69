#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace Vorn {
namespace Orvid {
namespace QtClient {

// Hands out integer ids from base upwards and takes them back; a released id comes back
// into use only after reuseDelay further ids were released, so a late message about an
// old object cannot be mistaken for one about its successor. Safe from any thread.
class ObjectIdAllocator
{
public:
    ObjectIdAllocator(uint64_t nBase, uint64_t nReuseDelay);

    uint64_t allocate();
    // Raises std::invalid_argument for an id never handed out or already released.
    void release(uint64_t nId);

private:
    uint64_t m_nBase;
    uint64_t m_nReuseDelay;
    uint64_t m_nInUse = 0;
    std::vector<uint64_t> m_vecReleased;
    std::mutex m_mutex;
};

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
