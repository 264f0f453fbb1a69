#pragma once

// Closes every box, dialog and menu that waits for the operator in an event loop of its own,
// so that a termination request of the system is never held up by one: each returns as if
// cancelled.
void closeWaitingBoxes();

class QWidget;

// Raises the window, and every box that waits for the operator above it again: without a
// window manager nothing else keeps a box over the window it belongs to, and a box hidden
// below the window holds the operator's answer back.
void raiseWindowBelowBoxes(QWidget *poWindow);
