/*
 * Finds a viewable window by its exact title and asks the window manager to bring it forward. Both
 * public functions open a connection for the one call, walk the window tree breadth first from the
 * root and close the connection on return, so calls share no state. Each lookup waits for the
 * server's reply, and a missing reply counts as no name, no children or not viewable, so a window
 * that vanishes during the walk is passed over.
 */
#include "Platform/X11Activate.h"

#include "Platform/XcbHandles.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using platform::xcb::ConnectionPtr;
using platform::xcb::SFree;

// Window managers reparent clients below a frame or two; deeper windows are not top-level.
constexpr int kFrameDepth = 3;
// Bounds the walk: once this many windows are queued, no further one is looked at.
constexpr int kMaxWindows = 4096;

xcb_atom_t atom(xcb_connection_t *poConnection, const char *pszName)
{
    // The 0 lets the server create an atom that does not exist yet, so NONE means that the request
    // failed.
    const std::unique_ptr<xcb_intern_atom_reply_t, SFree> ptrReply(xcb_intern_atom_reply(
        poConnection, xcb_intern_atom(poConnection, 0, uint16_t(std::strlen(pszName)), pszName),
        nullptr));
    return ptrReply ? ptrReply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray property(xcb_connection_t *poConnection, xcb_window_t nWindow, xcb_atom_t nAtom)
{
    if (nAtom == XCB_ATOM_NONE)
        return QByteArray();
    // The length counts 4-byte units, so at most 1024 bytes are read and a longer title never
    // equals its full text.
    const std::unique_ptr<xcb_get_property_reply_t, SFree> ptrReply(xcb_get_property_reply(
        poConnection,
        xcb_get_property(poConnection, 0, nWindow, nAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr));
    if (!ptrReply || ptrReply->format != 8)
        return QByteArray();
    return QByteArray(static_cast<const char *>(xcb_get_property_value(ptrReply.get())),
                      xcb_get_property_value_length(ptrReply.get()));
}

bool isViewable(xcb_connection_t *poConnection, xcb_window_t nWindow)
{
    const std::unique_ptr<xcb_get_window_attributes_reply_t, SFree> ptrReply(
        xcb_get_window_attributes_reply(poConnection,
                                        xcb_get_window_attributes(poConnection, nWindow), nullptr));
    // Viewable means that the window and all its ancestors are mapped, so a client in an unmapped
    // frame does not count.
    return ptrReply && ptrReply->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<xcb_window_t> children(xcb_connection_t *poConnection, xcb_window_t nWindow)
{
    const std::unique_ptr<xcb_query_tree_reply_t, SFree> ptrReply(
        xcb_query_tree_reply(poConnection, xcb_query_tree(poConnection, nWindow), nullptr));
    if (!ptrReply)
        return {};
    const xcb_window_t *pnChildren = xcb_query_tree_children(ptrReply.get());
    return std::vector<xcb_window_t>(pnChildren,
                                     pnChildren + xcb_query_tree_children_length(ptrReply.get()));
}

xcb_window_t findTitled(xcb_connection_t *poConnection, xcb_window_t nRoot,
                        const QByteArray &baTitle)
{
    const xcb_atom_t nNetName = atom(poConnection, "_NET_WM_NAME");
    std::vector<std::pair<xcb_window_t, int>> vecQueue{{nRoot, 0}};
    for (size_t i = 0; i < vecQueue.size() && vecQueue.size() < size_t(kMaxWindows); ++i) {
        // Copied, not referenced, because emplace_back below may move the queue's storage. With a
        // frame, the root is at depth 0, the frame at 1 and its client at 2.
        const auto [nWindow, nDepth] = vecQueue[i];
        if (nWindow != nRoot) {
            QByteArray baName = property(poConnection, nWindow, nNetName);
            if (baName.isEmpty())
                baName = property(poConnection, nWindow, XCB_ATOM_WM_NAME);
            if (baName == baTitle && isViewable(poConnection, nWindow))
                return nWindow;
        }
        if (nDepth < kFrameDepth)
            for (xcb_window_t nChild : children(poConnection, nWindow))
                vecQueue.emplace_back(nChild, nDepth + 1);
    }
    return XCB_WINDOW_NONE;
}

ConnectionPtr connectDisplay(xcb_window_t *pnRoot)
{
    if (!std::getenv("DISPLAY"))
        return nullptr;
    int nScreen = 0;
    ConnectionPtr ptrConnection(xcb_connect(nullptr, &nScreen));
    // A failed xcb_connect() still hands out a connection object, in an error state, that has to
    // be closed; ptrConnection does so on this return.
    if (!ptrConnection || xcb_connection_has_error(ptrConnection.get()))
        return nullptr;
    // $DISPLAY may name a screen: for :0.1 nScreen is 1, and the iterator moves one step to the
    // second root.
    xcb_screen_iterator_t oIter = xcb_setup_roots_iterator(xcb_get_setup(ptrConnection.get()));
    for (int i = 0; i < nScreen && oIter.rem; ++i)
        xcb_screen_next(&oIter);
    if (!oIter.rem)
        return nullptr;
    *pnRoot = oIter.data->root;
    return ptrConnection;
}

} // namespace

quint32 platform::findTopLevelWindow(const QString &strTitle)
{
    xcb_window_t nRoot = XCB_WINDOW_NONE;
    const ConnectionPtr ptrConnection = connectDisplay(&nRoot);
    if (!ptrConnection || strTitle.isEmpty())
        return 0;
    return findTitled(ptrConnection.get(), nRoot, strTitle.toUtf8());
}

bool platform::activateTopLevelWindow(const QString &strTitle)
{
    xcb_window_t nRoot = XCB_WINDOW_NONE;
    const ConnectionPtr ptrConnection = connectDisplay(&nRoot);
    if (!ptrConnection || strTitle.isEmpty())
        return false;
    xcb_connection_t *poConnection = ptrConnection.get();
    const xcb_window_t nWindow = findTitled(poConnection, nRoot, strTitle.toUtf8());
    if (nWindow == XCB_WINDOW_NONE)
        return false;
    xcb_client_message_event_t oEvent;
    // All 32 bytes go to the server, so the data words not set below must be zero.
    std::memset(&oEvent, 0, sizeof(oEvent));
    oEvent.response_type = XCB_CLIENT_MESSAGE;
    oEvent.format = 32;
    oEvent.window = nWindow;
    oEvent.type = atom(poConnection, "_NET_ACTIVE_WINDOW");
    oEvent.data.data32[0] = 2; // from a pager: the request is the user's own
    oEvent.data.data32[1] = XCB_CURRENT_TIME;
    // The message goes to the root with the substructure masks, which is where a window manager
    // listens for such requests.
    xcb_send_event(poConnection, 0, nRoot,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&oEvent));
    // Without a window manager nobody acts on the request; raising it is what remains.
    const uint32_t nStack = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(poConnection, nWindow, XCB_CONFIG_WINDOW_STACK_MODE, &nStack);
    // xcb buffers requests and the connection closes on return, so without the flush they could be
    // lost. True means asked, not activated.
    xcb_flush(poConnection);
    return true;
}
