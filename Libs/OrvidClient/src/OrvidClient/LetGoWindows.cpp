#include "OrvidClient/LetGoWindows.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <algorithm>

namespace Vorn {
namespace Orvid {
namespace QtClient {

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
    // An id both let go and wrapped again names the old window here: the new one is there, so
    // only a request that reached the server before it can be refused.
    if (isLetGo(poError->resource_id))
        return true;
    const auto it = m_mapWatched.find(poError->resource_id);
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
