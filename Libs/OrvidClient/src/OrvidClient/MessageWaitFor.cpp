/*
 * Lets a thread sleep until the reader's thread delivers a message it wants. messageReceived()
 * runs during the reader's delivery and queues the matches, while wait() takes them from the
 * front; a mutex and a condition variable join the two. A second receiver, told when the reader
 * ends, wakes a wait that nothing would answer any more.
 */
#include "OrvidClient/MessageWaitFor.h"

#include <algorithm>
#include <chrono>

namespace Vorn {
namespace Orvid {
namespace QtClient {

MessageWaitFor::MessageWaitFor(std::shared_ptr<MessageReader> ptrReader, Predicate fnPredicate)
    : MessageWaitFor(std::move(ptrReader), std::move(fnPredicate), {})
{}

MessageWaitFor::MessageWaitFor(std::shared_ptr<MessageReader> ptrReader, Predicate fnPredicate,
                               std::vector<std::string> vecTypes)
    : m_fnPredicate(std::move(fnPredicate)), m_ptrReader(std::move(ptrReader)),
      m_vecAwaitedTypes(std::move(vecTypes))
{
    m_ptrReader->addMessageReceiver(this);
    m_ptrReader->addStopReceiver(&m_oStopWatch);
}

MessageWaitFor::~MessageWaitFor()
{
    // Both removals come before any member is destroyed, and each waits for a delivery in progress
    // on its list, so no callback reaches a dying object.
    m_ptrReader->removeStopReceiver(&m_oStopWatch);
    m_ptrReader->removeMessageReceiver(this);
}

void MessageWaitFor::StopWatch::messageReceived(const std::shared_ptr<const IMessage> &)
{
    // Under the lock, so that a wait between its look at the reader and its sleep still wakes.
    {
        std::lock_guard<std::mutex> lock(m_oOwner.m_mutex);
    }
    m_oOwner.m_cond.notify_all();
}

void MessageWaitFor::messageReceived(const std::shared_ptr<const IMessage> &ptrMessage)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A predicate, when set, decides alone; otherwise the type names do, and an empty list
        // matches nothing. The predicate runs under m_mutex, so it must not call wait() on this
        // object.
        const bool bMatch = m_fnPredicate
                                ? m_fnPredicate(ptrMessage.get())
                                : std::find(m_vecAwaitedTypes.begin(), m_vecAwaitedTypes.end(),
                                            ptrMessage->typeName())
                                      != m_vecAwaitedTypes.end();
        if (!bMatch)
            return;
        m_deqReceived.push_back(ptrMessage);
    }
    m_cond.notify_all();
}

std::shared_ptr<const IMessage> MessageWaitFor::wait(uint32_t nMilliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Spurious wake-ups go back to waiting: only a message, the reader's end or the deadline
    // ends the wait.
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMilliseconds);
    m_cond.wait_until(lock, deadline,
                      [this] { return !m_deqReceived.empty() || m_ptrReader->hasStopped(); });
    // The queue is checked rather than the reader's state, so matches that arrived before the
    // reader ended are still handed out afterwards.
    if (m_deqReceived.empty())
        return nullptr;
    std::shared_ptr<const IMessage> ptrMessage = std::move(m_deqReceived.front());
    m_deqReceived.pop_front();
    return ptrMessage;
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
