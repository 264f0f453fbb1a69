/*
 * Hands out ids so that those in use and those released together fill one gapless range from the
 * base; a fresh id and the range check in release both follow from the two counts.
 */
#include "OrvidClient/ObjectIdAllocator.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Vorn {
namespace Orvid {
namespace QtClient {

ObjectIdAllocator::ObjectIdAllocator(uint64_t nBase, uint64_t nReuseDelay)
    : m_nBase(nBase), m_nReuseDelay(nReuseDelay)
{}

uint64_t ObjectIdAllocator::allocate()
{
    std::lock_guard<std::mutex> oLock(m_mutex);
    const uint64_t nReleased = m_vecReleased.size();
    ++m_nInUse;
    if (nReleased > m_nReuseDelay) {
        // Released ids lie in release order; with a delay of 5 and 8 released, index 2 is taken,
        // the last one with five later releases behind it.
        const auto itReuse
            = m_vecReleased.begin() + static_cast<std::ptrdiff_t>(nReleased - 1 - m_nReuseDelay);
        const uint64_t nId = *itReuse;
        m_vecReleased.erase(itReuse);
        return nId;
    }
    // The new id is already counted above, hence the minus one: base 0, two others in use and one
    // released give 3.
    return m_nBase + (m_nInUse - 1) + nReleased;
}

void ObjectIdAllocator::release(uint64_t nId)
{
    std::lock_guard<std::mutex> oLock(m_mutex);
    if (nId < m_nBase || nId >= m_nBase + m_nInUse + m_vecReleased.size())
        throw std::invalid_argument("ObjectIdAllocator::release - objectid out of range"
                                    + std::to_string(nId));
    if (std::find(m_vecReleased.begin(), m_vecReleased.end(), nId) != m_vecReleased.end())
        throw std::invalid_argument("ObjectIdAllocator::release - objectid already released: "
                                    + std::to_string(nId));
    m_vecReleased.push_back(nId);
    --m_nInUse;
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
