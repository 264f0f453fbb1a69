#pragma once

#include "OrvidClient/MessageWrappers.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Vorn {
namespace Orvid {
namespace QtClient {

// Receivers in registration order, not owned. post() holds the lock for the whole pass:
// add() and remove() from other threads wait for it, and a receiver must not call them on
// the same list from inside messageReceived().
class MessageReceiverList
{
public:
    void add(IMessageReceiver *poReceiver);
    void remove(IMessageReceiver *poReceiver);
    void post(const std::shared_ptr<const IMessage> &ptrMessage);

private:
    std::mutex m_mutex;
    std::vector<IMessageReceiver *> m_vecReceivers;
};

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
