#include "OrvidClient/MessageDispatcher.h"

#include "OrvidClient/MessageWaitFor.h"
#include "OrvidClient/OrvidSchema.h"

namespace Vorn {
namespace Orvid {
namespace QtClient {

namespace {
using namespace ::Vantrel::Vorn::Orvid;
namespace Quarn = ::Vantrel::Vorn::Orvid::Extensions::Quarn;

uint32_t toWait(std::chrono::milliseconds ms)
{
    return ms.count() <= 0 ? 0u : static_cast<uint32_t>(ms.count());
}
} // namespace

MessageDispatcher::MessageDispatcher(std::shared_ptr<IWriter> ptrWriter,
                                     std::shared_ptr<MessageReader> ptrReader,
                                     uint16_t nProtocolVersion, const SShutdownWaits &oWaits)
    : m_ptrWriter(std::move(ptrWriter)), m_ptrReader(std::move(ptrReader)),
      m_ptrMessageWriter(std::make_shared<MessageWriter>(m_ptrWriter, 1)),
      m_nProtocolVersion(nProtocolVersion), m_oWaits(oWaits)
{
    OrvidVersionMessage oVersion;
    oVersion.ProtocolVersion = kProtocolVersion;
    send(oVersion);
}

MessageDispatcher::~MessageDispatcher()
{
    {
        const auto ptrWait = MessageWaitFor::forTypes<TerminatedMessage>(m_ptrReader);
        send(TerminateMessage{});
        // A viewer whose pipe has ended answers nothing: no wait for it. A dead viewer's
        // connection goes on the window's thread, when a new viewer takes its place.
        const auto fnEnded = [this] { return m_ptrReader && m_ptrReader->hasStopped(); };
        if (!fnEnded() && !ptrWait->wait(toWait(m_oWaits.first)) && !fnEnded())
            ptrWait->wait(toWait(m_oWaits.second));
    }
    send(TerminatedMessage{});
    m_ptrMessageWriter.reset();
    m_ptrReader.reset();
    m_ptrWriterThread.reset();
    m_ptrWriter.reset();
}

void MessageDispatcher::startWriterThread()
{
    std::unique_ptr<IMessageWriterThread> ptrNew
        = std::make_unique<MessageWriterThread>(m_ptrMessageWriter);
    std::swap(m_ptrWriterThread, ptrNew);
    // ptrNew, the old thread if any, drains and joins here.
}

void MessageDispatcher::addErrorReceiver(IMessageReceiver *poReceiver)
{
    m_ptrMessageWriter->addErrorReceiver(poReceiver);
}

void MessageDispatcher::removeErrorReceiver(IMessageReceiver *poReceiver)
{
    m_ptrMessageWriter->removeErrorReceiver(poReceiver);
}

void registerQuarnFactories(MessageDispatcher &oDispatcher, MessageReader &oReader)
{
    // The factories go in before the request: the viewer may report a survey at once, and
    // a report of a type the reader does not know yet would end the reader.
    oReader.registerFactory<Quarn::SurveyStaticMetaInfoMessage>();
    oReader.registerFactory<Quarn::SurveyExtentUpdatedMessage>();
    oReader.registerFactory<Quarn::SurveyZRangeUpdatedMessage>();
    oReader.registerFactory<Quarn::SurveyPropertyRangeUpdatedMessage>();
    LoadExtensionMessage oLoad;
    oLoad.Name = "Quarn";
    oDispatcher.sendNamed(wireTypeName<LoadExtensionMessage>(), oLoad);
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
