#pragma once

#include <QString>

// How long the token lock is tried for. The defaults are the station's; tests shorten them.
struct STokenLockTiming {
    int nMaxTries = 100;
    int nRetryIntervalMs = 100;
};

// Exclusive lock on bytes 0..255 of the token lock file, held for the lifetime of the
// object. Open-file-description locks are used so that the lock excludes other threads of
// this process (each lock opens its own description) as well as other processes.
class CTokenFileLock
{
public:
    // Opens (creating) the lock file and tries to lock it nMaxTries times, nRetryIntervalMs
    // apart, logging as it goes. isLocked() tells whether it succeeded.
    explicit CTokenFileLock(const QString &strPath,
                            const STokenLockTiming &oTiming = STokenLockTiming());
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
