#pragma once

// Tests that act on something of the whole machine (processes found and ended by name, the
// viewer's fixed pipe name) take turns with their copies in other test programs, which ctest
// runs side by side, and in other builds. The lock file is in the system's temporary folder
// on purpose: every test program's own temporary folder is in its sandbox, where no other
// program would see it.
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vdsxtest {

class CMachineTurn
{
public:
    // Waits for the turn of the lock /tmp/<strName>.
    explicit CMachineTurn(const QString &strName)
        // Read-only is all flock needs, so a lock file another user made serves every user.
        : m_nLock(::open(QStringLiteral("/tmp/%1").arg(strName).toLocal8Bit().constData(),
                         O_RDONLY | O_CREAT | O_CLOEXEC, 0644))
    {
        m_bHeld = m_nLock >= 0 && ::flock(m_nLock, LOCK_EX) == 0;
    }
    ~CMachineTurn()
    {
        if (m_nLock >= 0)
            ::close(m_nLock);
    }
    CMachineTurn(const CMachineTurn &) = delete;
    CMachineTurn &operator=(const CMachineTurn &) = delete;

    bool held() const { return m_bHeld; }

private:
    int m_nLock;
    bool m_bHeld = false;
};

} // namespace vdsxtest
