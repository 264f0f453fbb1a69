#include "LiveObjects.h"

#include "OrvidClient/OrvidSchema.h"
#include "OrvidClient/Pipes.h"
#include "MessageCapture.h"

#include <mutex>
#include <string>

namespace orvidviewertest {

namespace {
using namespace Vantrel::Vorn::Orvid;
namespace Codec = Vorn::Orvid::Codec;
} // namespace

// Each write is one message, header first.
class CLiveObjects::CWriter : public Vorn::Orvid::QtClient::IWriter
{
public:
    bool write(const void *pData, int32_t nCount) override
    {
        Codec::CCompactReader oReader(static_cast<const uint8_t *>(pData), size_t(nCount));
        const std::string strType = Codec::read<MessageHeader>(oReader).Type;
        std::lock_guard<std::mutex> oLock(m_oMutex);
        ++m_nMessages;
        if (strType == CreateLineMessage::s_oMetadata.strQualifiedName)
            m_setAlive.insert(Codec::read<CreateLineMessage>(oReader).Id);
        else if (strType == DestroyObjectMessage::s_oMetadata.strQualifiedName)
            m_setAlive.erase(Codec::read<DestroyObjectMessage>(oReader).Id);
        return true;
    }
    bool isOpen() const override { return true; }

    mutable std::mutex m_oMutex;
    std::unordered_set<uint64_t> m_setAlive;
    size_t m_nMessages = 0;
};

CLiveObjects::CLiveObjects()
    : m_ptrWriter(std::make_shared<CWriter>()), m_ptrDispatcher(silentViewerDispatcher(m_ptrWriter))
{}

CLiveObjects::~CLiveObjects() = default;

std::unordered_set<uint64_t> CLiveObjects::alive() const
{
    std::lock_guard<std::mutex> oLock(m_ptrWriter->m_oMutex);
    return m_ptrWriter->m_setAlive;
}

size_t CLiveObjects::messages() const
{
    std::lock_guard<std::mutex> oLock(m_ptrWriter->m_oMutex);
    return m_ptrWriter->m_nMessages - 1;
}

} // namespace orvidviewertest
