#pragma once

#include "OrvidClient/MessageReader.h"
#include "OrvidClient/MessageWrappers.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Vorn {
namespace Orvid {
namespace QtClient {

// Keeps the messages a waiting thread is interested in, from its construction (it
// registers with the reader as its last step, so create it before sending the request) to
// its destruction, and hands them out oldest first.
class MessageWaitFor : public IMessageReceiver
{
public:
    using Predicate = std::function<bool(const IMessage *)>;

    // Awaits every message of the listed types.
    template <class... T>
    static std::unique_ptr<MessageWaitFor> forTypes(std::shared_ptr<MessageReader> ptrReader)
    {
        return std::unique_ptr<MessageWaitFor>(
            new MessageWaitFor(std::move(ptrReader), {}, {wireTypeName<T>()...}));
    }

    MessageWaitFor(std::shared_ptr<MessageReader> ptrReader, Predicate fnPredicate);
    ~MessageWaitFor() override;
    MessageWaitFor(const MessageWaitFor &) = delete;
    MessageWaitFor &operator=(const MessageWaitFor &) = delete;

    void messageReceived(const std::shared_ptr<const IMessage> &ptrMessage) override;

    // The oldest matching message, waiting up to nMilliseconds for one (0: only look);
    // null when none came in time, or none came before the reader ended (the viewer that
    // would have answered is gone).
    std::shared_ptr<const IMessage> wait(uint32_t nMilliseconds);

private:
    // Wakes the wait when the reader ends.
    class StopWatch : public IMessageReceiver
    {
    public:
        explicit StopWatch(MessageWaitFor &oOwner) : m_oOwner(oOwner) {}
        void messageReceived(const std::shared_ptr<const IMessage> &) override;

    private:
        MessageWaitFor &m_oOwner;
    };

    MessageWaitFor(std::shared_ptr<MessageReader> ptrReader, Predicate fnPredicate,
                   std::vector<std::string> vecTypes);

    Predicate m_fnPredicate;
    std::shared_ptr<MessageReader> m_ptrReader;
    std::vector<std::string> m_vecAwaitedTypes;
    std::mutex m_mutex;
    std::deque<std::shared_ptr<const IMessage>> m_deqReceived;
    std::condition_variable m_cond;
    StopWatch m_oStopWatch{*this};
};

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
