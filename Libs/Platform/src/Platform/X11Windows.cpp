#include "Platform/X11Windows.h"

#include "Platform/XcbHandles.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

using platform::xcb::ConnectionPtr;
using platform::xcb::SFree;

// One level below nWindow; false when the server refused (an unknown window).
bool appendChildren(xcb_connection_t *poConnection, xcb_window_t nWindow, QList<quint32> &lstOut)
{
    xcb_generic_error_t *poError = nullptr;
    const std::unique_ptr<xcb_query_tree_reply_t, SFree> ptrReply(
        xcb_query_tree_reply(poConnection, xcb_query_tree(poConnection, nWindow), &poError));
    std::free(poError);
    if (!ptrReply)
        return false;
    const xcb_window_t *pnChildren = xcb_query_tree_children(ptrReply.get());
    const int nCount = xcb_query_tree_children_length(ptrReply.get());
    for (int i = 0; i < nCount && lstOut.size() < platform::kMaxDescendantWindows; ++i)
        lstOut.append(pnChildren[i]);
    return true;
}

} // namespace

QList<quint32> platform::findDescendantWindows(quint64 nWindow)
{
    QList<quint32> lstFound;
    if (nWindow == 0 || nWindow > 0xffffffffULL || !std::getenv("DISPLAY"))
        return lstFound;
    const ConnectionPtr ptrConnection(xcb_connect(nullptr, nullptr));
    if (!ptrConnection || xcb_connection_has_error(ptrConnection.get()))
        return lstFound;
    if (!appendChildren(ptrConnection.get(), static_cast<xcb_window_t>(nWindow), lstFound))
        return lstFound;
    // Breadth first over the list itself: each window found is asked for its own children.
    for (int i = 0; i < lstFound.size(); ++i)
        appendChildren(ptrConnection.get(), lstFound.at(i), lstFound);
    return lstFound;
}
