#pragma once

// Closes every box, dialog and menu that waits for the operator in an event loop of its own,
// so that a termination request of the system is never held up by one: each returns as if
// cancelled.
void closeWaitingBoxes();

class QWidget;

// Raises the window, then every floating dock and every box that waits for the operator above
// it again, boxes on top, each kind in the order it was stacked: without a window manager
// nothing else keeps a box or a dock over the window it belongs to, and a box hidden below the
// window holds the operator's answer back.
void raiseWindowBelowBoxes(QWidget *poWindow);

// Gives the keyboard back once a box has gone: to a box that still waits, else to the window
// that had it before (poBefore), else to the station's main window. Without a window manager the
// server hands a closed box's keyboard to the screen, where Qt holds no active window and no
// menu key works until the operator clicks a window.
void handKeyboardBack(QWidget *poBefore);

// Gives the window the keyboard (active state included), unless a box or a menu is up: those
// hold the keyboard while they wait, and the operator's answer must reach them, not a window
// that cannot take keys until they have gone.
void activateUnlessBoxWaits(QWidget *poWindow);
