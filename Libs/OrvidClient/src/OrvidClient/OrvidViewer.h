#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Vorn {
namespace Orvid {
namespace QtClient {

class MessageClient;
class MessageDispatcher;
class ObjectIdAllocator;

using PropertyMap = std::map<std::string, std::string>;

// One viewer hosted in the viewer process.
class IOrvidViewer
{
public:
    virtual ~IOrvidViewer() = default;
    virtual void init(std::shared_ptr<MessageClient> ptrClient, PropertyMap mapProperties) = 0;
    virtual std::shared_ptr<MessageClient> client() const = 0;
    virtual std::shared_ptr<MessageDispatcher> dispatcher() const = 0;
    virtual int32_t viewerId() const = 0;
    virtual void setProperty(std::string strName, std::string strValue) = 0;
    virtual void removeProperty(std::string strName) = 0;
};

// How long the destruction waits for the viewer's confirmation: nWaits waits of waitEach,
// with the event pump given pumpMs between them.
struct SDestroyWaits {
    int nWaits = 10;
    std::chrono::milliseconds waitEach{500};
    uint32_t nPumpMs = 100;
};

// The viewer ids of the whole process: from 0, an id reused only after five more were
// released.
ObjectIdAllocator &viewerIdAllocator();

// Holds the connection, the viewer id and the viewer's properties; the concrete viewer
// creates the viewer in the viewer process. Destruction asks the viewer process to destroy
// the viewer, waits a bounded time for its confirmation and gives the id back.
class AbstractOrvidViewer : public IOrvidViewer
{
public:
    explicit AbstractOrvidViewer(const SDestroyWaits &oWaits = {});
    AbstractOrvidViewer(ObjectIdAllocator &oIds, const SDestroyWaits &oWaits);
    ~AbstractOrvidViewer() override;
    AbstractOrvidViewer(const AbstractOrvidViewer &) = delete;
    AbstractOrvidViewer &operator=(const AbstractOrvidViewer &) = delete;

    void init(std::shared_ptr<MessageClient> ptrClient, PropertyMap mapProperties) override;
    std::shared_ptr<MessageClient> client() const override { return m_ptrClient; }
    std::shared_ptr<MessageDispatcher> dispatcher() const override;
    int32_t viewerId() const override { return m_nViewerId; }
    void setProperty(std::string strName, std::string strValue) override;
    void removeProperty(std::string strName) override;

    const PropertyMap &properties() const { return m_mapProperties; }
    void setEventPump(std::function<void(uint32_t)> fnPump) { m_fnEventPump = std::move(fnPump); }
    void destroyViewer();

protected:
    // Destroys the viewer in the viewer process, gives the id back and lets go of the
    // client; does nothing the second time. A concrete viewer calls it from its own
    // destructor when the exchange needs it whole.
    void releaseViewer();

private:
    void sendConfiguration();

    std::shared_ptr<MessageClient> m_ptrClient;
    int32_t m_nViewerId = -1;
    PropertyMap m_mapProperties;
    std::function<void(uint32_t)> m_fnEventPump;
    ObjectIdAllocator &m_oIds;
    SDestroyWaits m_oWaits;
};

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
