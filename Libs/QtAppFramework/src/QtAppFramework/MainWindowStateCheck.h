#pragma once

#include <QByteArray>

// Whether a main-window state block (as the toolkit's state save writes it) is safe to hand
// to the toolkit's state restore. The restore trusts its input: a dock-area index out of
// range or a deeply nested record would take the program down. Only the structure the
// toolkit itself writes is accepted.
bool isRestorableMainWindowState(const QByteArray &oState);
