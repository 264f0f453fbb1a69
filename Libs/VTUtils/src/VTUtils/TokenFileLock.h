#pragma once

#include <QString>

// Exclusive lock on bytes 0..255 of the token lock file, held for the lifetime of the
// object. Open-file-description locks are used so that the lock excludes other threads of
// this process (each lock opens its own description) as well as other processes.
class CTokenFileLock
{
public:
    enum { MaxTries = 100, RetryIntervalMs = 100 };

    // Opens (creating) the lock file and tries to lock it MaxTries times, RetryIntervalMs
    // apart, logging as it goes. isLocked() tells whether it succeeded.
    explicit CTokenFileLock(const QString &strPath);
    ~CTokenFileLock();
    CTokenFileLock(const CTokenFileLock &) = delete;
    CTokenFileLock &operator=(const CTokenFileLock &) = delete;

    bool isLocked() const { return m_bLocked; }

    // The lock file of the token store: "token.lck" in the temporary folder.
    static QString defaultPath();

private:
    int m_nFd = -1;
    bool m_bLocked = false;
};
