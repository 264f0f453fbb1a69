/*
 * Reads messages from a source on a thread of its own and posts them, decoded, to the receivers.
 * run() calls readOne() for each message; that gathers and decodes the header, and dispatch() then
 * finds the factory for the type name, gathers the body and posts the result. Between messages the
 * loop waits while receivers still hold too much decoded memory. An exception ends the loop for
 * good and is posted as an ErrorMessage unless a stop was requested; the stop receivers are told
 * after that.
 */
#include "OrvidClient/MessageReader.h"

#include "OrvidClient/ClientException.h"
#include "OrvidClient/KeptBuffer.h"
#include "OrvidClient/MessageGatherer.h"
#include "OrvidClient/MessageTypes.h"
#include "OrvidClient/OrvidSchema.h"

#include <condition_variable>
#include <cstdio>

namespace Vorn {
namespace Orvid {
namespace QtClient {

namespace {
using namespace ::Vantrel::Vorn::Orvid;

// Each byte shown takes up to four characters once escaped, so the text stays within 512
// characters and the dots.
constexpr size_t kMaxShownNameBytes = 128;

// A header is one short string and its markers; a little room is left for fields a later
// header may add.
constexpr MessageGatherer::SLimits kHeaderLimits{MessageGatherer::kMaxTypeNameBytes + 64,
                                                 MessageGatherer::kMaxTypeNameBytes,
                                                 MessageGatherer::kMaxTypeNameBytes + 64};

// A type name without a factory ends the reader, so these are registered before its thread starts;
// types of an extension have to be added before the viewer can send them.
void registerCoreFactories(MessageReader &oReader)
{
    oReader.registerFactory<ErrorMessage>();
    oReader.registerFactory<HandshakeMessage>();
    oReader.registerFactory<KeyboardEventMessage>();
    oReader.registerFactory<ListObjectsResponseMessage>();
    oReader.registerFactory<MeasurementMessage>();
    oReader.registerFactory<MouseEventMessage>();
    oReader.registerFactory<MouseMovedMessage>();
    oReader.registerFactory<ObjectPickedMessage>();
    oReader.registerFactory<QueryNavigationStateResponseMessage>();
    oReader.registerFactory<QueryObjectDistanceResponseMessage>();
    oReader.registerFactory<QueryInteractionActionsResponseMessage>();
    oReader.registerFactory<QueryProjectedCoordinatesResponseMessage>();
    oReader.registerFactory<ShowContextMenuMessage>();
    oReader.registerFactory<TerminatedMessage>();
    oReader.registerFactory<ViewerCreatedMessage>();
    oReader.registerFactory<ViewerDestroyedMessage>();
    oReader.registerFactory<ExtensionLoadedMessage>();
    oReader.registerFactory<RasterCreatedMessage>();
    oReader.registerFactory<QueryTerrainColorsResponseMessage>();
    oReader.registerFactory<QueryTerrainElevationsResponseMessage>();
}
} // namespace

// Decoded memory of the messages delivered and not yet let go by every receiver; a message
// reports its release from whichever thread drops it last, possibly after the reader is gone.
class MessageReader::UnhandledMessages
{
public:
    void add(size_t nBytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nBytes += nBytes;
    }
    // The lock is dropped before the notification, so the woken reader does not run straight into
    // a mutex still held here.
    void release(size_t nBytes)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_nBytes -= nBytes;
        }
        m_cond.notify_all();
    }
    // Waits until at most nBound bytes are held; false when stop() ended the wait.
    bool waitAtMost(size_t nBound)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The bound is tested before a message is read, not against its size, so the total may
        // pass it by one message: with a bound of 100 and 90 held, a message of 50 is still read,
        // and the next waits until the 140 have fallen to 100.
        const auto fnMayRead = [&] { return m_bStopped || m_nBytes <= nBound; };
        // Only a loop that really has to wait counts as held back.
        if (!fnMayRead()) {
            m_bWaiting = true;
            m_cond.wait(lock, fnMayRead);
            m_bWaiting = false;
        }
        // A stop wins even when the memory is within the bound.
        return !m_bStopped;
    }
    // There is no way back from this: every later wait returns false at once.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStopped = true;
        }
        m_cond.notify_all();
    }
    bool isWaiting() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bWaiting;
    }

private:
    // Guards the three values below, which the reading thread shares with the threads that release
    // messages or ask for the state.
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    // Each message is added and released with the same number, so the sum returns to zero once all
    // are let go.
    size_t m_nBytes = 0;
    bool m_bWaiting = false;
    bool m_bStopped = false;
};

// Makes a name from the stream fit for an error text: a line feed becomes \x0A, and the backslash
// itself \x5C, so an escape cannot be confused with the name's own characters.
std::string unknownTypeText(const std::string &strTypeName)
{
    std::string strText;
    const size_t nShown = std::min(strTypeName.size(), kMaxShownNameBytes);
    for (size_t i = 0; i < nShown; ++i) {
        // Without the unsigned type a byte over 0x7F could turn negative and print as more than
        // two hex digits.
        const auto n = static_cast<unsigned char>(strTypeName[i]);
        if (n >= 0x20 && n < 0x7F && n != '\\') {
            strText += static_cast<char>(n);
        } else {
            char aEscape[5];
            std::snprintf(aEscape, sizeof aEscape, "\\x%02X", n);
            strText += aEscape;
        }
    }
    if (nShown < strTypeName.size())
        strText += "...";
    return strText;
}

MessageReader::MessageReader(std::unique_ptr<IReader> ptrSource, uint16_t nProtocolVersion,
                             const SReaderLimits &oLimits)
    : m_ptrSource(std::move(ptrSource)), m_nProtocolVersion(nProtocolVersion), m_oLimits(oLimits),
      m_ptrUnhandled(std::make_shared<UnhandledMessages>())
{
    registerCoreFactories(*this);
    // Started last, as the thread uses the members and the factories at once.
    m_thread = std::thread([this] { run(); });
}

MessageReader::~MessageReader()
{
    // The flag goes first, so that the read failing under interrupt() is not posted as an error.
    // stop() frees a thread waiting for memory and interrupt() one waiting in a read; the join has
    // to come before the members go.
    m_bStopRequested = true;
    m_ptrUnhandled->stop();
    m_ptrSource->interrupt();
    if (m_thread.joinable())
        m_thread.join();
}

bool MessageReader::isHeldBack() const { return m_ptrUnhandled->isWaiting(); }

void MessageReader::registerFactory(const std::string &strTypeName,
                                    std::unique_ptr<IFactory> ptrFactory)
{
    // Shared, so that a factory replaced under the same name lives on while the reading thread
    // still decodes with it.
    std::shared_ptr<IFactory> ptrShared(std::move(ptrFactory));
    std::lock_guard<std::mutex> lock(m_mutexFactories);
    m_mapFactories[strTypeName] = std::move(ptrShared);
}

// Null for an unknown name. The lock covers only the lookup, so registering does not wait for a
// body to be read and decoded.
std::shared_ptr<MessageReader::IFactory> MessageReader::factoryOf(const std::string &strTypeName)
{
    std::lock_guard<std::mutex> lock(m_mutexFactories);
    const auto it = m_mapFactories.find(strTypeName);
    return it == m_mapFactories.end() ? nullptr : it->second;
}

void MessageReader::run()
{
    const std::shared_ptr<IReader> ptrSource = m_ptrSource;
    try {
        // The stop request is tested first, so the source is not asked again after the viewer's
        // last message. An end of the stream found here, between two messages, ends the loop
        // without an error.
        while (!m_bStopRequested && !ptrSource->eof()
               && m_ptrUnhandled->waitAtMost(m_oLimits.nUnhandledBytes))
            readOne();
    } catch (const std::exception &oFailure) {
        // Kept even when the destructor caused it, and stored before m_bStopped is set.
        m_failure = std::current_exception();
        // A read cut short by the destructor is no failure of the viewer's.
        if (!m_bStopRequested) {
            ErrorMessage oError;
            oError.Message = std::string(kFailurePrefix) + oFailure.what();
            oError.Code = 999;
            m_oErrorReceivers.post(std::make_shared<const Message<ErrorMessage>>(oError));
        }
    }
    // Reached after a failure as after a normal end; the flag is set first, so a receiver told of
    // the stop finds it set.
    m_bStopped = true;
    m_oStopReceivers.post(nullptr);
}

void MessageReader::readOne()
{
    // A rare large message does not pin its memory for the rest of the connection.
    if (m_vecMessage.capacity() > kKeptBufferBytes)
        std::vector<uint8_t>().swap(m_vecMessage);
    m_vecMessage.clear();
    // Gathering stops at the header's own end marker, which leaves the source at the first byte of
    // the body.
    MessageGatherer(*m_ptrSource, m_vecMessage, kHeaderLimits).gather();
    Codec::CCompactReader oHeaderReader(m_vecMessage.data(), m_vecMessage.size());
    const MessageHeader oHeader = Codec::read<MessageHeader>(oHeaderReader);
    dispatch(oHeader.Type);
}

void MessageReader::dispatch(const std::string &strTypeName)
{
    const std::shared_ptr<IFactory> ptrFactory = factoryOf(strTypeName);
    if (!ptrFactory)
        throw Exception(Codec::kUnknownMessageText + unknownTypeText(strTypeName));
    const size_t nHeaderBytes = m_vecMessage.size();
    m_vecMessage.clear();
    // Header and body share one cap: after a header of 30 bytes the body may take 67108864 - 30 =
    // 67108834.
    const MessageGatherer::SLimits oBodyLimits{MessageGatherer::kMaxMessageBytes - nHeaderBytes,
                                               MessageGatherer::kMaxMessageBytes,
                                               MessageGatherer::kMaxMessageBytes};
    MessageGatherer(*m_ptrSource, m_vecMessage, oBodyLimits).gather();
    Codec::CCompactReader oBodyReader(m_vecMessage.data(), m_vecMessage.size());
    oBodyReader.setMemoryBudget(m_oLimits.nDecodedBytes);
    std::shared_ptr<const IMessage> ptrDecoded = ptrFactory->create(oBodyReader);
    const bool bTerminated = ptrDecoded->typeName() == wireTypeName<TerminatedMessage>();
    // Receivers get the same message under an ownership of its own, whose end tells the
    // count of unhandled memory that they have let it go.
    const size_t nBytes = oBodyReader.chargedMemory();
    // Counted before the post, since a receiver may let the message go at once on another thread,
    // and a release ahead of its add would take the unsigned sum below zero.
    m_ptrUnhandled->add(nBytes);
    const std::shared_ptr<const IMessage> ptrMessage(
        ptrDecoded.get(),
        [ptrDecoded, ptrUnhandled = m_ptrUnhandled, nBytes](const IMessage *) mutable {
            // Frees the decoded message before the count drops, so the reader is not let on while
            // that memory is still in use.
            ptrDecoded.reset();
            ptrUnhandled->release(nBytes);
        });
    // Leaves the deleter with the only reference from here; otherwise its reset would not free the
    // message.
    ptrDecoded.reset();
    m_oMessageReceivers.post(ptrMessage);
    // Acted on after the post, so receivers still get the message; the loop then ends before
    // another read.
    if (bTerminated)
        m_bStopRequested = true;
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
