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
    forget(nWindow);
    m_deqWindows.push_back(nWindow);
    while (m_deqWindows.size() > size_t(kMaxWindows))
        m_deqWindows.pop_front();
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
    return poError->error_code == XCB_WINDOW && isLetGo(poError->resource_id);
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
