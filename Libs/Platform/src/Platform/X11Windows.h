#pragma once

#include <QList>
#include <QtGlobal>

// The X11 window tree, read with a connection of its own to the server that $DISPLAY names.
// In place of the platform's child-window enumeration: the viewer process creates its window
// below a window of ours, and the station looks for it there.
namespace platform {

// Every window below nWindow: its children, their children and so on, each parent before its
// children. Empty without an X server, for a window the server does not know, or for 0. A
// tree larger than kMaxDescendantWindows is cut there.
QList<quint32> findDescendantWindows(quint64 nWindow);

constexpr int kMaxDescendantWindows = 4096;

// The top-level windows given, lowest first, as the server stacks them: each by the child of
// the root that holds it (a window manager's frame, or the window itself without one). Windows
// the server does not know come last; without an X server the order is the one given.
QList<quint64> stackingOrder(const QList<quint64> &lstWindows);

} // namespace platform
