/*
 * Reads the X11 window tree in both directions: upwards from given windows to sort them by
 * stacking, and downwards from one window to list what lies below it. Both go through one query
 * per window, which gives its root, parent and children. Each public call has its own connection
 * and sees a tree that other programs may change between two queries, so a refused query is an
 * ordinary result and not an error.
 */
#include "Platform/X11Windows.h"

#include "Platform/XcbHandles.h"

#include <xcb/xcb.h>

#include <QHash>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

using platform::xcb::ConnectionPtr;
using platform::xcb::SFree;

// Window managers put a client a frame or two below the root; a deeper window is no top-level.
constexpr int kTopLevelSearchDepth = 4;

struct STreeLevel {
    xcb_window_t nRoot = XCB_WINDOW_NONE;
    xcb_window_t nParent = XCB_WINDOW_NONE;
    std::vector<xcb_window_t> vecChildren;
};

bool queryTree(xcb_connection_t *poConnection, xcb_window_t nWindow, STreeLevel &oLevel)
{
    xcb_generic_error_t *poError = nullptr;
    const std::unique_ptr<xcb_query_tree_reply_t, SFree> ptrReply(
        xcb_query_tree_reply(poConnection, xcb_query_tree(poConnection, nWindow), &poError));
    // Since the address of poError is passed, an error belongs to the caller; on success it is
    // null and free() does nothing.
    std::free(poError);
    if (!ptrReply)
        return false;
    oLevel.nRoot = ptrReply->root;
    oLevel.nParent = ptrReply->parent;
    const xcb_window_t *pnChildren = xcb_query_tree_children(ptrReply.get());
    oLevel.vecChildren.assign(pnChildren,
                              pnChildren + xcb_query_tree_children_length(ptrReply.get()));
    return true;
}

// One level below nWindow; false when the server refused (an unknown window).
bool appendChildren(xcb_connection_t *poConnection, xcb_window_t nWindow, QList<quint32> &lstOut)
{
    STreeLevel oLevel;
    if (!queryTree(poConnection, nWindow, oLevel))
        return false;
    // At the limit the remaining children are dropped, yet the result is still true: false is kept
    // for a refused query.
    for (size_t i = 0;
         i < oLevel.vecChildren.size() && lstOut.size() < platform::kMaxDescendantWindows; ++i)
        lstOut.append(oLevel.vecChildren[i]);
    return true;
}

// The root's child that holds nWindow, and the root; none for a window the server does not know.
std::pair<xcb_window_t, xcb_window_t> topOf(xcb_connection_t *poConnection, xcb_window_t nWindow)
{
    // Climbs parent by parent until the parent is the root. For a client in one frame, the first
    // query gives the frame and the second finds the root above it, so the frame is returned.
    // Asked for the root itself, the climb ends at once, as a root has no parent.
    xcb_window_t nAt = nWindow;
    for (int i = 0; i < kTopLevelSearchDepth; ++i) {
        STreeLevel oLevel;
        if (!queryTree(poConnection, nAt, oLevel) || oLevel.nParent == XCB_WINDOW_NONE)
            break;
        if (oLevel.nParent == oLevel.nRoot)
            return {nAt, oLevel.nRoot};
        nAt = oLevel.nParent;
    }
    return {XCB_WINDOW_NONE, XCB_WINDOW_NONE};
}

} // namespace

QList<quint64> platform::stackingOrder(const QList<quint64> &lstWindows)
{
    if (lstWindows.size() < 2 || !std::getenv("DISPLAY"))
        return lstWindows;
    const ConnectionPtr ptrConnection(xcb_connect(nullptr, nullptr));
    if (!ptrConnection || xcb_connection_has_error(ptrConnection.get()))
        return lstWindows;
    xcb_connection_t *poConnection = ptrConnection.get();
    std::vector<std::pair<int, quint64>> vecPlaced;
    QHash<xcb_window_t, int> mapLevel;
    for (quint64 nWindow : lstWindows) {
        int nLevel = INT_MAX;
        // X window ids have 32 bits; without the range check the cast would turn 0x100000001 into
        // window 1.
        const auto [nTop, nRoot] = nWindow > 0 && nWindow <= 0xffffffffULL
                                       ? topOf(poConnection, xcb_window_t(nWindow))
                                       : std::pair<xcb_window_t, xcb_window_t>();
        if (nTop != XCB_WINDOW_NONE) {
            // The root's children come lowest first.
            STreeLevel oRoot;
            // The root's children are read once, at the first window found, so all levels come
            // from the same snapshot. A top window missing from it keeps INT_MAX and sorts last.
            if (mapLevel.isEmpty() && queryTree(poConnection, nRoot, oRoot))
                for (int i = 0; i < int(oRoot.vecChildren.size()); ++i)
                    mapLevel.insert(oRoot.vecChildren[size_t(i)], i);
            nLevel = mapLevel.value(nTop, INT_MAX);
        }
        vecPlaced.emplace_back(nLevel, nWindow);
    }
    // Stable, so windows with equal levels, such as the unknown ones, keep their given order. With
    // root children 30, 10, 20 and the input 20, 99, 30, where 99 is unknown, the levels are 2,
    // INT_MAX and 0, and the result is 30, 20, 99.
    std::stable_sort(vecPlaced.begin(), vecPlaced.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<quint64> lstOrdered;
    for (const auto &oPlaced : vecPlaced)
        lstOrdered.append(oPlaced.second);
    return lstOrdered;
}

QList<quint32> platform::findDescendantWindows(quint64 nWindow)
{
    QList<quint32> lstFound;
    if (nWindow == 0 || nWindow > 0xffffffffULL || !std::getenv("DISPLAY"))
        return lstFound;
    const ConnectionPtr ptrConnection(xcb_connect(nullptr, nullptr));
    if (!ptrConnection || xcb_connection_has_error(ptrConnection.get()))
        return lstFound;
    // Only a refusal of nWindow itself ends the search here; a window that disappears later just
    // adds no children in the loop below.
    if (!appendChildren(ptrConnection.get(), static_cast<xcb_window_t>(nWindow), lstFound))
        return lstFound;
    // Breadth first over the list itself: each window found is asked for its own children.
    for (int i = 0; i < lstFound.size(); ++i)
        appendChildren(ptrConnection.get(), lstFound.at(i), lstFound);
    return lstFound;
}
