/*
 * Keeps a duplicate-free list of receiver pointers and calls each in turn for a posted message,
 * one mutex covering registration, removal and delivery.
 */
#include "OrvidClient/MessageReceiverList.h"

#include <algorithm>

namespace Vorn {
namespace Orvid {
namespace QtClient {

void MessageReceiverList::add(IMessageReceiver *poReceiver)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::find(m_vecReceivers.begin(), m_vecReceivers.end(), poReceiver) == m_vecReceivers.end())
        m_vecReceivers.push_back(poReceiver);
}

void MessageReceiverList::remove(IMessageReceiver *poReceiver)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = std::find(m_vecReceivers.begin(), m_vecReceivers.end(), poReceiver);
    // A pointer that is not in the list is ignored.
    if (it != m_vecReceivers.end())
        m_vecReceivers.erase(it);
}

void MessageReceiverList::post(const std::shared_ptr<const IMessage> &ptrMessage)
{
    // Because remove() needs this lock too, no delivery to a receiver is running once its removal
    // returns.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (IMessageReceiver *poReceiver : m_vecReceivers) {
        std::shared_ptr<const IMessage> ptrCopy = ptrMessage;
        poReceiver->messageReceived(ptrCopy);
    }
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
