#include "OrvidClient/MessageReader.h"

#include "OrvidClient/ClientException.h"
#include "OrvidClient/MessageGatherer.h"
#include "OrvidClient/MessageTypes.h"
#include "OrvidClient/OrvidSchema.h"

#include <cstdio>

namespace Vorn {
namespace Orvid {
namespace QtClient {

namespace {
using namespace ::Vantrel::Vorn::Orvid;

constexpr size_t kMaxShownNameBytes = 128;
constexpr size_t kKeptBufferBytes = 4 * 1024 * 1024;

// A header is one short string and its markers; a little room is left for fields a later
// header may add.
constexpr MessageGatherer::SLimits kHeaderLimits{MessageGatherer::kMaxTypeNameBytes + 64,
                                                 MessageGatherer::kMaxTypeNameBytes,
                                                 MessageGatherer::kMaxTypeNameBytes + 64};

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

std::string unknownTypeText(const std::string &strTypeName)
{
    std::string strText;
    const size_t nShown = std::min(strTypeName.size(), kMaxShownNameBytes);
    for (size_t i = 0; i < nShown; ++i) {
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

MessageReader::MessageReader(std::unique_ptr<IReader> ptrSource, uint16_t nProtocolVersion)
    : m_ptrSource(std::move(ptrSource)), m_nProtocolVersion(nProtocolVersion)
{
    registerCoreFactories(*this);
    m_thread = std::thread([this] { run(); });
}

MessageReader::~MessageReader()
{
    m_bStopRequested = true;
    m_ptrSource->interrupt();
    if (m_thread.joinable())
        m_thread.join();
}

void MessageReader::registerFactory(const std::string &strTypeName,
                                    std::unique_ptr<IFactory> ptrFactory)
{
    std::shared_ptr<IFactory> ptrShared(std::move(ptrFactory));
    std::lock_guard<std::mutex> lock(m_mutexFactories);
    m_mapFactories[strTypeName] = std::move(ptrShared);
}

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
        while (!m_bStopRequested && !ptrSource->eof())
            readOne();
    } catch (const std::exception &oFailure) {
        m_failure = std::current_exception();
        // A read cut short by the destructor is no failure of the viewer's.
        if (!m_bStopRequested) {
            ErrorMessage oError;
            oError.Message = std::string(kFailurePrefix) + oFailure.what();
            oError.Code = 999;
            m_oErrorReceivers.post(std::make_shared<const Message<ErrorMessage>>(oError));
        }
    }
    m_bStopped = true;
}

void MessageReader::readOne()
{
    // A rare large message does not pin its memory for the rest of the connection.
    if (m_vecMessage.capacity() > kKeptBufferBytes)
        std::vector<uint8_t>().swap(m_vecMessage);
    m_vecMessage.clear();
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
    const MessageGatherer::SLimits oBodyLimits{MessageGatherer::kMaxMessageBytes - nHeaderBytes,
                                               MessageGatherer::kMaxMessageBytes,
                                               MessageGatherer::kMaxMessageBytes};
    MessageGatherer(*m_ptrSource, m_vecMessage, oBodyLimits).gather();
    Codec::CCompactReader oBodyReader(m_vecMessage.data(), m_vecMessage.size());
    const std::shared_ptr<const IMessage> ptrMessage = ptrFactory->create(oBodyReader);
    m_oMessageReceivers.post(ptrMessage);
    if (ptrMessage->typeName() == wireTypeName<TerminatedMessage>())
        m_bStopRequested = true;
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
