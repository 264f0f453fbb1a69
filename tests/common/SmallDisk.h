#pragma once

// A 1 MiB tmpfs of the test's own, filled to leave a chosen number of free pages, to see
// what a save does on a full disk. Mounting needs root (the CI runs tests as root); where
// it is refused the test skips with the reason.
#include "TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace vdsxtest {

class CSmallDisk
{
public:
    static constexpr int kPageBytes = 4096;

    CSmallDisk()
    {
        static int s_nCount = 0;
        m_strPath = sandboxDir() + QStringLiteral("/smalldisk%1").arg(++s_nCount);
        QDir().mkpath(m_strPath);
        if (::mount("tmpfs", QFile::encodeName(m_strPath).constData(), "tmpfs",
                    MS_NOSUID | MS_NODEV, "size=1m,mode=0700")
            == 0)
            m_bMounted = true;
        else
            m_strReason = QStringLiteral("cannot mount a small tmpfs (%1); run as root to test "
                                         "saves on a full disk")
                              .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~CSmallDisk()
    {
        if (m_nFiller >= 0)
            ::close(m_nFiller);
        if (m_bMounted)
            ::umount2(QFile::encodeName(m_strPath).constData(), MNT_DETACH);
    }
    CSmallDisk(const CSmallDisk &) = delete;
    CSmallDisk &operator=(const CSmallDisk &) = delete;

    bool isMounted() const { return m_bMounted; }
    const QString &skipReason() const { return m_strReason; }
    const QString &path() const { return m_strPath; }

    // Fills the disk, then frees nPages pages of the filling again (0: a full disk).
    bool leaveFreePages(int nPages)
    {
        releaseFill();
        const QByteArray oFiller = QFile::encodeName(m_strPath + QStringLiteral("/.filler"));
        m_nFiller = ::open(oFiller.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (m_nFiller < 0)
            return false;
        const QByteArray oPage(kPageBytes, 'f');
        off_t nSize = 0;
        for (;;) {
            const ssize_t n = ::write(m_nFiller, oPage.constData(), oPage.size());
            if (n <= 0)
                break;
            nSize += n;
        }
        const off_t nFreed = off_t(nPages) * kPageBytes;
        return errno == ENOSPC && nSize >= nFreed && ::ftruncate(m_nFiller, nSize - nFreed) == 0;
    }

    // Mounts the disk again read-only (bOn) or writable.
    bool setReadOnly(bool bOn)
    {
        releaseFill();
        return ::mount("tmpfs", QFile::encodeName(m_strPath).constData(), "tmpfs",
                       MS_REMOUNT | MS_NOSUID | MS_NODEV | (bOn ? MS_RDONLY : 0),
                       "size=1m,mode=0700")
               == 0;
    }

    // Gives the whole disk back.
    void releaseFill()
    {
        if (m_nFiller >= 0)
            ::close(m_nFiller);
        m_nFiller = -1;
        QFile::remove(m_strPath + QStringLiteral("/.filler"));
    }

private:
    QString m_strPath;
    QString m_strReason;
    bool m_bMounted = false;
    int m_nFiller = -1;
};

} // namespace vdsxtest
