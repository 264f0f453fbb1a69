#pragma once

#include <QString>

#include <memory>

class CProjection;

namespace Vorn {
namespace Orvid {
namespace QtClient {
class MessageDispatcher;
}
} // namespace Orvid
} // namespace Vorn

// The planning component that draws plan lines into the viewer. Until it lands it only keeps
// what the viewer object gives it.
class CPlanningLib
{
public:
    CPlanningLib();
    virtual ~CPlanningLib();
    CPlanningLib(const CPlanningLib &) = delete;
    CPlanningLib &operator=(const CPlanningLib &) = delete;

    virtual void setDispatcher(std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> ptr);
    // A request text for the component (a planning-page action or a new projection path).
    virtual void Planning_request(const QString &) {}

    // Set by the viewer object; not owned.
    CProjection *m_poProjection = nullptr;

protected:
    std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> m_ptrDispatcher;
};
