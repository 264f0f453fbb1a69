#include "Platform/SafeSave.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name beside strPath that no other save of this process or another one uses.
QString sideName(const QString &strPath, const char *szTag)
{
    static std::atomic<unsigned> s_nCounter{0};
    return QStringLiteral("%1.%2-%3-%4")
        .arg(strPath, QLatin1String(szTag))
        .arg(QCoreApplication::applicationPid())
        .arg(++s_nCounter);
}

bool hardLink(const QString &strFrom, const QString &strTo)
{
    return ::link(QFile::encodeName(strFrom).constData(), QFile::encodeName(strTo).constData())
           == 0;
}

// The old file, kept without copying its bytes (a full disk has no room for a copy): a
// second name for it, or its contents when the file system has no hard links.
class CKeptFile
{
public:
    explicit CKeptFile(const QString &strPath) : m_strPath(strPath)
    {
        if (!QFile::exists(strPath))
            return;
        m_bExisted = true;
        m_strLink = sideName(strPath, "keep");
        if (hardLink(strPath, m_strLink))
            return;
        m_strLink.clear();
        QFile oFile(strPath);
        if (oFile.open(QIODevice::ReadOnly))
            m_oBytes = oFile.readAll();
    }
    ~CKeptFile()
    {
        if (!m_strLink.isEmpty())
            QFile::remove(m_strLink);
    }
    CKeptFile(const CKeptFile &) = delete;
    CKeptFile &operator=(const CKeptFile &) = delete;

    void restore()
    {
        if (!m_bExisted) {
            QFile::remove(m_strPath);
        } else if (!m_strLink.isEmpty()) {
            // A rename needs no free space.
            if (::rename(QFile::encodeName(m_strLink).constData(),
                         QFile::encodeName(m_strPath).constData())
                == 0)
                m_strLink.clear();
        } else {
            CSafeSave::writeFile(m_strPath, m_oBytes);
        }
    }

private:
    QString m_strPath;
    QString m_strLink;
    QByteArray m_oBytes;
    bool m_bExisted = false;
};

// An INI file gives a list of one entry back as a plain text and an empty list as no value.
bool sameValue(const QVariant &vOnDisk, const QVariant &vHeld)
{
    if (vOnDisk == vHeld)
        return true;
    const auto isList = [](const QVariant &v) {
        return v.userType() == QMetaType::QStringList || v.userType() == QMetaType::QVariantList;
    };
    return (isList(vOnDisk) || isList(vHeld)) && vOnDisk.toStringList() == vHeld.toStringList();
}

ino_t inodeOf(const QString &strPath)
{
    struct stat oStat {};
    return ::stat(QFile::encodeName(strPath).constData(), &oStat) == 0 ? oStat.st_ino : 0;
}

// Whether the file on disk holds every key and value the object holds below its group (keys
// another program added meanwhile do not count against it). nInode: the file checked.
bool fileHoldsSettings(QSettings &oSettings, ino_t &nInode)
{
    const QString strPath = oSettings.fileName();
    // Read through a name of its own: the settings class caches parsed files by name and
    // would answer from what it believes it wrote.
    const QString strCheck = sideName(strPath, "check");
    if (!hardLink(strPath, strCheck))
        return QFile::exists(strPath) || oSettings.allKeys().isEmpty();
    nInode = inodeOf(strCheck);
    bool bHeld = true;
    {
        QSettings oOnDisk(strCheck, oSettings.format());
        oOnDisk.beginGroup(oSettings.group());
        const QStringList lstExpected = oSettings.allKeys();
        bHeld = oOnDisk.status() == QSettings::NoError;
        for (int i = 0; bHeld && i < lstExpected.size(); ++i)
            bHeld = oOnDisk.contains(lstExpected.at(i))
                    && sameValue(oOnDisk.value(lstExpected.at(i)),
                                 oSettings.value(lstExpected.at(i)));
    }
    QFile::remove(strCheck);
    return bHeld;
}

} // namespace

bool CSafeSave::writeFile(const QString &strPath, const QByteArray &oData, QString *pstrError)
{
    QSaveFile oFile(strPath);
    if (!oFile.open(QIODevice::WriteOnly)) {
        if (pstrError)
            *pstrError = oFile.errorString();
        return false;
    }
    if (writeAndCommit(oFile, oData))
        return true;
    if (pstrError)
        *pstrError = oFile.errorString();
    return false;
}

bool CSafeSave::writeAndCommit(QSaveFile &oFile, const QByteArray &oData)
{
    // Each step is checked: the bytes may sit in a buffer until the flush finds no room.
    if (oFile.write(oData) == oData.size() && oFile.flush() && oFile.commit())
        return true;
    oFile.cancelWriting();
    return false;
}

bool CSafeSave::syncSettings(QSettings &oSettings)
{
    CKeptFile oKept(oSettings.fileName());
    oSettings.sync();
    if (oSettings.status() != QSettings::NoError)
        return false;
    ino_t nWritten = 0;
    if (fileHoldsSettings(oSettings, nWritten))
        return true;
    // The old file goes back only over the file this save wrote, never over a newer one.
    if (nWritten != 0 && inodeOf(oSettings.fileName()) == nWritten)
        oKept.restore();
    return false;
}
