#pragma once

#include <QString>

// Bringing another program's window to the front, the way a pager does: the window manager is
// asked through _NET_ACTIVE_WINDOW on the root window of the server that $DISPLAY names.
namespace platform {

// Looks among the top-level windows (the root's children and their children, where window
// managers put the frames) for a viewable one whose title (_NET_WM_NAME, else WM_NAME) is
// strTitle, and asks the window manager to activate the first found. False without an X
// server or such a window.
bool activateTopLevelWindow(const QString &strTitle);

// The id of that window, 0 when there is none; for tests.
quint32 findTopLevelWindow(const QString &strTitle);

} // namespace platform
