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

} // namespace platform
