#pragma once

#include <QObject>

// The user-objects database ("userobjects.sqlite" in the configuration folder) on the Qt
// SQL connection "valty". A missing file is never created.
class CUserObjDB : public QObject
{
public:
    static const char *const kConnection;

    // True when the connection is open; the connection is added once per process.
    bool open();
    // The database file.
    static QString filePath();
    // Whether the database may not be handed to the SQLite library now: its file, or a
    // journal file beside it, is no regular file (a FIFO there would hold the thread that
    // opens or reads it). Checked before each use; a refusal is logged once.
    static bool isFileRefused();
    // Why the database may not be used now; empty when it may (a missing file is not
    // refused: it is none to open).
    static QString refusal();
};
