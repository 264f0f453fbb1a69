#pragma once

#include <QString>

// A lock that at most one process of the computer holds at a time, whichever user runs it.
// It stands for a named system-wide mutex: an abstract Unix socket bound to the lock's name,
// so the kernel drops it the moment the holding process ends, however it ends, and no file
// is left behind. The socket is close-on-exec: started helpers never inherit it.
class CInstanceLock
{
public:
    // The name the station's program entry locks.
    static QString stationLockName();

    explicit CInstanceLock(const QString &strName = stationLockName());
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock &) = delete;
    CInstanceLock &operator=(const CInstanceLock &) = delete;

    // Takes the lock; true when this object holds it now (also when it already did). False
    // when another process (or another object of this one) holds it.
    bool tryLock();
    // Gives the lock back; does nothing when it is not held.
    void unlock();
    bool isLocked() const { return m_nSocket >= 0; }

private:
    QString m_strName;
    int m_nSocket = -1;
};
