#pragma once

// Closes every box, dialog and menu that waits for the operator in an event loop of its own,
// so that a termination request of the system is never held up by one: each returns as if
// cancelled.
void closeWaitingBoxes();
