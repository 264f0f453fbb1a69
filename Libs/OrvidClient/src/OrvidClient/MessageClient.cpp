#include "OrvidClient/MessageClient.h"

#include "Platform/Fifo.h"

#include <stdexcept>

namespace Vorn {
namespace Orvid {
namespace QtClient {

MessageClient::MessageClient(const std::string &strName, const SPipeTimings &oTimings,
                             const SShutdownWaits &oWaits)
{
    auto ptrWriter = std::make_shared<PipeWriter>(platform::fifoPath(strName), oTimings);
    m_ptrWriter = ptrWriter;
    if (!ptrWriter->isOpen())
        return;
    // Whether the reply pipe opened is left to the reader: its first read fails and it
    // reports that as its one fatal error.
    auto ptrPipe = std::make_unique<PipeReader>(platform::fifoPath(strName + "Out"), oTimings);
    m_ptrReader = std::make_shared<MessageReader>(std::move(ptrPipe), 1);
    m_ptrDispatcher = std::make_shared<MessageDispatcher>(m_ptrWriter, m_ptrReader, 1, oWaits);
}

MessageClient::~MessageClient()
{
    // The dispatcher's shutdown exchange needs the reader and the writer still there.
    m_ptrDispatcher.reset();
    m_ptrReader.reset();
    m_ptrWriter.reset();
}

void registerQuarnFactories(MessageClient &oClient)
{
    if (!oClient.dispatcher() || !oClient.reader())
        throw std::logic_error("registerQuarnFactories needs a connected client");
    registerQuarnFactories(*oClient.dispatcher(), *oClient.reader());
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
