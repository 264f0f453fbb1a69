#include "OrvidClient/LetGoWindows.h"

#include "Platform/XcbHandles.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <memory>

namespace Vorn {
namespace Orvid {
namespace QtClient {

namespace {

// Asked on a connection of our own, as Qt's is not ours to wait on; a server that cannot be
// asked leaves the window taken as there.
bool windowExists(quint32 nWindow)
{
    int nScreen = 0;
    const platform::xcb::ConnectionPtr ptrConnection(xcb_connect(nullptr, &nScreen));
    if (!ptrConnection || xcb_connection_has_error(ptrConnection.get()))
        return true;
    xcb_generic_error_t *poError = nullptr;
    const std::unique_ptr<xcb_get_window_attributes_reply_t, platform::xcb::SFree> ptrReply(
        xcb_get_window_attributes_reply(ptrConnection.get(),
                                        xcb_get_window_attributes(ptrConnection.get(), nWindow),
                                        &poError));
    const std::unique_ptr<xcb_generic_error_t, platform::xcb::SFree> ptrError(poError);
    return ptrReply != nullptr || !ptrError || ptrError->error_code != XCB_WINDOW;
}

} // namespace

CLetGoWindows &CLetGoWindows::instance()
{
    static CLetGoWindows s_oFilter;
    return s_oFilter;
}

void CLetGoWindows::letGo(quint32 nWindow)
{
    remember(nWindow);
    install();
}

void CLetGoWindows::remember(quint32 nWindow)
{
    m_mapWatched.erase(nWindow);
    forget(nWindow);
    m_deqWindows.push_back(nWindow);
    while (m_deqWindows.size() > size_t(kMaxWindows))
        m_deqWindows.pop_front();
}

void CLetGoWindows::watch(quint32 nWindow, QObject *poOwner, std::function<void()> fnGone)
{
    m_mapWatched[nWindow] = SWatch{poOwner, std::move(fnGone)};
    install();
}

void CLetGoWindows::install()
{
    // Again for each: an application made anew has a dispatcher without it.
    if (QCoreApplication *poApp = QCoreApplication::instance())
        poApp->installNativeEventFilter(this);
}

bool CLetGoWindows::isLetGo(quint32 nWindow) const
{
    return std::find(m_deqWindows.begin(), m_deqWindows.end(), nWindow) != m_deqWindows.end();
}

void CLetGoWindows::forget(quint32 nWindow)
{
    m_deqWindows.erase(std::remove(m_deqWindows.begin(), m_deqWindows.end(), nWindow),
                       m_deqWindows.end());
}

bool CLetGoWindows::nativeEventFilter(const QByteArray &baType, void *pMessage, long *)
{
    if (baType != "xcb_generic_event_t" || !pMessage)
        return false;
    const auto *poEvent = static_cast<const xcb_generic_event_t *>(pMessage);
    if (poEvent->response_type != 0)
        return false;
    const auto *poError = static_cast<const xcb_generic_error_t *>(pMessage);
    if (poError->error_code != XCB_WINDOW)
        return false;
    const auto it = m_mapWatched.find(poError->resource_id);
    // An id both let go and wrapped again names the old window while the new one is there: a
    // request sent before it was wrapped is being refused. Once the new one has gone too, the
    // refusal is its news.
    if (isLetGo(poError->resource_id)
        && (it == m_mapWatched.end() || windowExists(poError->resource_id)))
        return true;
    if (it == m_mapWatched.end())
        return false;
    const SWatch oWatch = it->second;
    remember(poError->resource_id);
    // Not from within the event's dispatch: the owner takes its wrapper apart.
    if (QObject *poOwner = oWatch.poOwner.data())
        QMetaObject::invokeMethod(poOwner, oWatch.fnGone, Qt::QueuedConnection);
    return true;
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
