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
};
