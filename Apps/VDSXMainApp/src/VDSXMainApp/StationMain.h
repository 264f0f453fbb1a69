#pragma once

#include <QString>

// The station's program: from process start to the running event loop and back. Returns the
// exit code: 0, -1 when another instance runs. Ends the process with 1 when the viewer
// process cannot be started.
int stationMain(int nArgc, char **ppArgv);

// The single-instance lock's name: "VDSX_INSTANCE_LOCK" from the environment when set (tests
// run several stations side by side), else the station's own.
QString stationInstanceLockName();

// The viewer program beside the station's installation: "../Orvid/" from the program's own
// folder, never from the working folder, which may be a folder anybody can write to.
QString defaultViewerPath();

// The viewer is embedded by its native X11 window, which a Wayland platform does not give:
// with QT_QPA_PLATFORM unset, empty or naming Wayland first, the station asks for "xcb" (the
// X server of the session). Any other choice is kept. Called before the application is built.
void chooseEmbeddablePlatform();
