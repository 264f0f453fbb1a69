#pragma once

#include <map>

// The records and commands an input machine keeps under each datagram id, one body for every
// machine: one entry per object and id however often it is registered.
namespace pingDgmRegistry {

template <typename T>
void addOnce(std::multimap<int, T *> &oMap, int nId, T *poObject)
{
    auto oRange = oMap.equal_range(nId);
    for (auto it = oRange.first; it != oRange.second; ++it)
        if (it->second == poObject)
            return;
    oMap.emplace(nId, poObject);
}

// Offers the datagram to every record under its id (see CPingDgmKeepers).
template <typename TKeepers, typename T>
void offerAll(TKeepers &oKeepers, const std::multimap<int, T *> &oMap, int nId)
{
    auto oRange = oMap.equal_range(nId);
    for (auto it = oRange.first; it != oRange.second; ++it)
        oKeepers.offer(it->second);
}

// Runs every command under the id, in registration order.
template <typename T>
void executeAll(const std::multimap<int, T *> &oMap, int nId)
{
    auto oRange = oMap.equal_range(nId);
    for (auto it = oRange.first; it != oRange.second; ++it)
        it->second->execute();
}

} // namespace pingDgmRegistry
