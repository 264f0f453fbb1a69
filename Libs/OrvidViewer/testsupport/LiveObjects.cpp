/*
 * Feeds a real dispatcher into a writer that decodes each message as it comes and keeps only a set
 * of living line ids and a count. The test's thread and the writing thread share that state under
 * the writer's mutex. One condition variable serves both directions: release() wakes a blocked
 * write, and a write wakes waitForWritten() once its marker has come through.
 */
#include "LiveObjects.h"

#include "OrvidClient/OrvidSchema.h"
#include "OrvidClient/Pipes.h"
#include "MessageCapture.h"
#include "TestEnvironment.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace orvidviewertest {

namespace {
using namespace Vantrel::Vorn::Orvid;
namespace Codec = Vorn::Orvid::Codec;
// The id of no object: a removal of it marks where the messages sent so far end.
constexpr uint64_t kMarkerId = ~uint64_t(0);
} // namespace

// Each write is one message, header first.
class CLiveObjects::CWriter : public Vorn::Orvid::QtClient::IWriter
{
public:
    bool write(const void *pData, int32_t nCount) override
    {
        Codec::CCompactReader oReader(static_cast<const uint8_t *>(pData), size_t(nCount));
        const std::string strType = Codec::read<MessageHeader>(oReader).Type;
        std::unique_lock<std::mutex> oLock(m_oMutex);
        // Waits before anything is applied, so a message caught by hold() shows in neither alive()
        // nor messages() until the release.
        m_oChanged.wait(oLock, [this] { return !m_bHeld; });
        if (strType == CreateLineMessage::s_oMetadata.strQualifiedName) {
            m_setAlive.insert(Codec::read<CreateLineMessage>(oReader).Id);
        } else if (strType == DestroyObjectMessage::s_oMetadata.strQualifiedName) {
            const uint64_t nId = Codec::read<DestroyObjectMessage>(oReader).Id;
            // The marker returns before the count goes up, so waitForWritten() leaves messages()
            // unchanged.
            if (nId == kMarkerId) {
                m_bMarkerSeen = true;
                m_oChanged.notify_all();
                return true;
            }
            m_setAlive.erase(nId);
        }
        ++m_nMessages;
        return true;
    }
    bool isOpen() const override { return true; }

    mutable std::mutex m_oMutex;
    std::unordered_set<uint64_t> m_setAlive;
    size_t m_nMessages = 0;
    std::condition_variable m_oChanged;
    bool m_bHeld = false;
    bool m_bMarkerSeen = false;
};

CLiveObjects::CLiveObjects()
    : m_ptrWriter(std::make_shared<CWriter>()), m_ptrDispatcher(silentViewerDispatcher(m_ptrWriter))
{}

// The dispatcher's shutdown writes to the viewer: it is never left held.
CLiveObjects::~CLiveObjects() { release(); }

std::unordered_set<uint64_t> CLiveObjects::alive() const
{
    std::lock_guard<std::mutex> oLock(m_ptrWriter->m_oMutex);
    return m_ptrWriter->m_setAlive;
}

size_t CLiveObjects::messages() const
{
    std::lock_guard<std::mutex> oLock(m_ptrWriter->m_oMutex);
    // Takes off the version message, which must have been written by now: 5 counted give 4.
    return m_ptrWriter->m_nMessages - 1;
}

void CLiveObjects::hold()
{
    // Written on a thread of its own, as the station's viewer is: the senders do not wait.
    if (!m_bThreaded)
        m_ptrDispatcher->startWriterThread();
    m_bThreaded = true;
    std::lock_guard<std::mutex> oLock(m_ptrWriter->m_oMutex);
    m_ptrWriter->m_bHeld = true;
}

void CLiveObjects::release()
{
    {
        std::lock_guard<std::mutex> oLock(m_ptrWriter->m_oMutex);
        m_ptrWriter->m_bHeld = false;
    }
    m_ptrWriter->m_oChanged.notify_all();
}

bool CLiveObjects::waitForWritten()
{
    {
        std::lock_guard<std::mutex> oLock(m_ptrWriter->m_oMutex);
        // Cleared before the send, so an earlier call's marker does not count. The lock must be
        // gone by then too, since the send may run write() on this very thread and the mutex is
        // not recursive.
        m_ptrWriter->m_bMarkerSeen = false;
    }
    DestroyObjectMessage oMarker;
    oMarker.Id = kMarkerId;
    m_ptrDispatcher->send(oMarker);
    std::unique_lock<std::mutex> oLock(m_ptrWriter->m_oMutex);
    return m_ptrWriter->m_oChanged.wait_for(
        oLock, std::chrono::milliseconds(vdsxtest::scaledMs(vdsxtest::kEventuallyMs)),
        [this] { return m_ptrWriter->m_bMarkerSeen; });
}

} // namespace orvidviewertest
