#include "VDSXMainApp/DSXProxyPlaceholder.h"

#include "NimbaraConnector/NimbaraConnector.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
// Owned by the application object, so that it goes with it; the guard then reads null.
QPointer<CDSXProxy> s_poProxy;
} // namespace

CDSXProxy::CDSXProxy(QObject *poParent)
    : QObject(poParent), m_pConnector(std::make_shared<CNimbaraConnector>())
{}

CDSXProxy *CDSXProxy::instance(int)
{
    if (!s_poProxy)
        s_poProxy = new CDSXProxy(QCoreApplication::instance());
    return s_poProxy.data();
}

CDSXProxy *CDSXProxy::instance() { return s_poProxy.data(); }

std::shared_ptr<CNimbaraConnector> CDSXProxy::getNimbaraConnectorInstance() const
{
    return m_pConnector;
}

void CDSXProxy::setNimbaraConnectorInstance(std::shared_ptr<CNimbaraConnector> pConnector)
{
    m_pConnector = std::move(pConnector);
}
