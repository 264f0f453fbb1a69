#pragma once

#include "OrvidClient/CompactReader.h"
#include "OrvidClient/MessageGatherer.h"
#include "OrvidClient/MessageReceiverList.h"
#include "OrvidClient/MessageWrappers.h"
#include "OrvidClient/Pipes.h"

#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Vorn {
namespace Orvid {
namespace QtClient {

// Limits of a reader's memory. A message whose decoded values would take more than
// nDecodedBytes is refused as a decoding failure. While the messages delivered but not yet let
// go by every receiver take more than nUnhandledBytes, the thread reads nothing more (the
// viewer's writes wait in the pipe) until receivers let enough go or the reader is destroyed.
// Twice the message cap leaves room for every list of numbers the protocol has (a list of
// floats read into doubles takes twice its bytes).
struct SReaderLimits {
    size_t nDecodedBytes = 2 * MessageGatherer::kMaxMessageBytes;
    size_t nUnhandledBytes = 2 * MessageGatherer::kMaxMessageBytes;
};

// The receiving half of a viewer connection. Its thread takes each message off the byte
// source (header, then the body the header announces, under the size caps of
// MessageGatherer), has the factory of the header's type decode it from memory and hands
// it to the message receivers. A TerminatedMessage ends the loop after its delivery; any
// failure ends it after one ErrorMessage with code 999 to the error receivers.
//
// The destructor stops the thread (waking a blocked read) and joins it before anything
// the thread uses is destroyed.
class MessageReader
{
public:
    class IFactory
    {
    public:
        virtual ~IFactory() = default;
        virtual std::shared_ptr<IMessage> create(Codec::CCompactReader &oReader) = 0;
    };

    template <class T>
    class Factory : public IFactory
    {
    public:
        std::shared_ptr<IMessage> create(Codec::CCompactReader &oReader) override
        {
            oReader.chargeMemory(sizeof(Message<T>));
            auto ptr = std::make_shared<Message<T>>();
            Codec::read(oReader, static_cast<T &>(*ptr));
            return ptr;
        }
    };

    MessageReader(std::unique_ptr<IReader> ptrSource, uint16_t nProtocolVersion,
                  const SReaderLimits &oLimits = {});
    ~MessageReader();
    MessageReader(const MessageReader &) = delete;
    MessageReader &operator=(const MessageReader &) = delete;

    // Replaces an earlier factory of the same name. Safe while the thread runs.
    void registerFactory(const std::string &strTypeName, std::unique_ptr<IFactory> ptrFactory);
    template <class T>
    void registerFactory()
    {
        registerFactory(wireTypeName<T>(), std::make_unique<Factory<T>>());
    }

    void addErrorReceiver(IMessageReceiver *poReceiver) { m_oErrorReceivers.add(poReceiver); }
    void addMessageReceiver(IMessageReceiver *poReceiver) { m_oMessageReceivers.add(poReceiver); }
    void removeErrorReceiver(IMessageReceiver *poReceiver) { m_oErrorReceivers.remove(poReceiver); }
    void removeMessageReceiver(IMessageReceiver *poReceiver)
    {
        m_oMessageReceivers.remove(poReceiver);
    }
    // Told once, on the reader's thread and with no message, when the loop has ended;
    // hasStopped() is true by then, so a receiver added later looks at that instead.
    void addStopReceiver(IMessageReceiver *poReceiver) { m_oStopReceivers.add(poReceiver); }
    void removeStopReceiver(IMessageReceiver *poReceiver) { m_oStopReceivers.remove(poReceiver); }

    uint16_t protocolVersion() const { return m_nProtocolVersion; }

    // True once the loop has ended (a TerminatedMessage, end of input or a failure).
    bool hasStopped() const { return m_bStopped; }
    // True while the loop waits for receivers to let delivered messages go.
    bool isHeldBack() const;

    // The text put before every failure the loop reports.
    static constexpr const char *kFailurePrefix = "Fatal: Got exception reading from server: ";

private:
    class UnhandledMessages;

    void run();
    void readOne();
    void dispatch(const std::string &strTypeName);
    std::shared_ptr<IFactory> factoryOf(const std::string &strTypeName);

    std::shared_ptr<IReader> m_ptrSource;
    uint16_t m_nProtocolVersion;
    SReaderLimits m_oLimits;
    // Shared with every delivered message, which reports its release to it.
    std::shared_ptr<UnhandledMessages> m_ptrUnhandled;
    std::exception_ptr m_failure;
    std::atomic<bool> m_bStopRequested{false};
    std::atomic<bool> m_bStopped{false};
    MessageReceiverList m_oErrorReceivers;
    MessageReceiverList m_oMessageReceivers;
    MessageReceiverList m_oStopReceivers;
    std::mutex m_mutexFactories;
    std::map<std::string, std::shared_ptr<IFactory>> m_mapFactories;
    std::vector<uint8_t> m_vecMessage;
    std::thread m_thread; // last: started when everything above exists
};

// The text of a type name that no factory handles: at most 128 bytes of it, every byte
// outside printable ASCII written as \xNN.
std::string unknownTypeText(const std::string &strTypeName);

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
