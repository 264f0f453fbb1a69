/*
 * Keeps a viewer's id, client and property map from init to release, and turns property changes
 * and the viewer's end into messages for the viewer process. Init only records and allocates; the
 * concrete viewer sends the creation request itself. A property change resends the whole map, and
 * the release runs the destroy exchange before the id returns to the allocator.
 */
#include "OrvidClient/OrvidViewer.h"

#include "OrvidClient/MessageClient.h"
#include "OrvidClient/MessageTypes.h"
#include "OrvidClient/MessageWaitFor.h"
#include "OrvidClient/ObjectIdAllocator.h"
#include "OrvidClient/OrvidSchema.h"

namespace Vorn {
namespace Orvid {
namespace QtClient {

namespace {
using namespace ::Vantrel::Vorn::Orvid;
} // namespace

ObjectIdAllocator &viewerIdAllocator()
{
    static ObjectIdAllocator s_oIds(0, 5);
    return s_oIds;
}

AbstractOrvidViewer::AbstractOrvidViewer(const SDestroyWaits &oWaits)
    : AbstractOrvidViewer(viewerIdAllocator(), oWaits)
{}

AbstractOrvidViewer::AbstractOrvidViewer(ObjectIdAllocator &oIds, const SDestroyWaits &oWaits)
    : m_oIds(oIds), m_oWaits(oWaits)
{}

AbstractOrvidViewer::~AbstractOrvidViewer() { releaseViewer(); }

// The id goes back only after the exchange, which still sends and matches it. Clearing the client
// last makes a repeated call, such as the base destructor's after a derived one, return at once.
void AbstractOrvidViewer::releaseViewer()
{
    if (!m_ptrClient)
        return;
    destroyViewer();
    m_oIds.release(static_cast<uint64_t>(m_nViewerId));
    m_nViewerId = -1;
    m_ptrClient.reset();
}

void AbstractOrvidViewer::init(std::shared_ptr<MessageClient> ptrClient, PropertyMap mapProperties)
{
    m_ptrClient = std::move(ptrClient);
    m_mapProperties = std::move(mapProperties);
    m_nViewerId = static_cast<int32_t>(m_oIds.allocate());
}

std::shared_ptr<MessageDispatcher> AbstractOrvidViewer::dispatcher() const
{
    return m_ptrClient ? m_ptrClient->dispatcher() : nullptr;
}

// Before init the change is only stored, and init then replaces the whole map.
void AbstractOrvidViewer::setProperty(std::string strName, std::string strValue)
{
    m_mapProperties[std::move(strName)] = std::move(strValue);
    sendConfiguration();
}

void AbstractOrvidViewer::removeProperty(std::string strName)
{
    m_mapProperties.erase(strName);
    sendConfiguration();
}

void AbstractOrvidViewer::sendConfiguration()
{
    const auto ptrDispatcher = dispatcher();
    if (!ptrDispatcher)
        return;
    UpdateConfigurationMessage oUpdate;
    oUpdate.ViewerId = m_nViewerId;
    oUpdate.Confirmation = 1;
    oUpdate.Configuration = m_mapProperties;
    ptrDispatcher->send(oUpdate);
}

void AbstractOrvidViewer::destroyViewer()
{
    const auto ptrDispatcher = dispatcher();
    const auto ptrReader = m_ptrClient ? m_ptrClient->reader() : nullptr;
    if (!ptrDispatcher || !ptrReader)
        return;
    const int32_t nId = m_nViewerId;
    // Registered before the request goes out, so a quick reply is not missed.
    MessageWaitFor oWait(ptrReader, [nId](const IMessage *poMessage) {
        // The goodbye of another viewer on the same client must not end this wait.
        const auto *po = dynamic_cast<const Message<ViewerDestroyedMessage> *>(poMessage);
        return po && po->ViewerId == nId;
    });
    DestroyViewerMessage oDestroy;
    oDestroy.ViewerId = nId;
    oDestroy.Confirmation = 1;
    ptrDispatcher->send(oDestroy);
    // With the defaults, ten rounds of 500 ms bound the waiting to 5 s, pump time aside; after
    // that the caller goes on without a confirmation.
    for (int i = 0; i < m_oWaits.nWaits; ++i) {
        // A viewer whose pipe has ended (its process died or was ended) answers nothing, so
        // its window's end waits for nothing.
        if (ptrReader->hasStopped())
            return;
        if (oWait.wait(static_cast<uint32_t>(m_oWaits.waitEach.count())))
            return;
        if (m_fnEventPump)
            m_fnEventPump(m_oWaits.nPumpMs);
    }
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
