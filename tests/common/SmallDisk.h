#pragma once

// A 1 MiB tmpfs of the test's own, filled to leave a chosen number of free pages, to see
// what a save does on a full disk. Mounting needs root (the CI runs tests as root); where
// it is refused the test skips with the reason.
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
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

// One file a full-disk test saves: the old contents first, then the new ones.
struct SFullDiskSave {
    const char *pszName;
    QString strPath;
    // Saves the old (false) or the new (true) contents; true when it reports success.
    std::function<bool(bool)> fnSave;
    std::function<bool(const QByteArray &)> fnIsNew;
};

// For each file and a few amounts of free space, a save either writes the new contents whole
// and says so, or leaves the old file exactly as it was and says that; a full disk never
// reports success, and nothing is left behind beside the file.
inline void expectWholeOrOldOnFullDisk(CSmallDisk &oDisk, const std::vector<SFullDiskSave> &aFiles)
{
    for (const SFullDiskSave &oFile : aFiles) {
        for (int nFree : {0, 1, 2, 3, 6}) {
            SCOPED_TRACE(std::string(oFile.pszName) + ", free pages " + std::to_string(nFree));
            oDisk.releaseFill();
            QFile::remove(oFile.strPath);
            ASSERT_TRUE(oFile.fnSave(false));
            const QByteArray oOld = readBytes(oFile.strPath);
            ASSERT_TRUE(oDisk.leaveFreePages(nFree));
            const bool bSaved = oFile.fnSave(true);
            const QByteArray oOnDisk = readBytes(oFile.strPath);
            oDisk.releaseFill();
            if (bSaved) {
                EXPECT_TRUE(oFile.fnIsNew(oOnDisk)) << oOnDisk.size() << " bytes";
            } else {
                EXPECT_TRUE(oOnDisk == oOld) << oOnDisk.size() << " bytes";
            }
            if (nFree == 0) {
                EXPECT_FALSE(bSaved);
            }
            const QFileInfo oInfo(oFile.strPath);
            EXPECT_EQ(QDir(oInfo.absolutePath())
                          .entryList(QDir::Files | QDir::Hidden)
                          .filter(oInfo.fileName())
                          .size(),
                      1);
        }
    }
}

} // namespace vdsxtest
