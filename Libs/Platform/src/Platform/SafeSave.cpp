#include "Platform/SafeSave.h"

#include "Platform/RegularFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files of saves begun before this time are no save of this process.
const QDateTime g_oProcessStart = QDateTime::currentDateTimeUtc();

// Every name a save makes beside a file carries this marker, which no operator types: the
// start-up clean-up removes these names and no other.
const char kSideMarker[] = "~vdsxsave-";

// A name beside strPath that no other save uses: process ids repeat across PID namespaces
// and restarts, so a random part follows the process id and the counter.
QString sideName(const QString &strPath, const char *szTag)
{
    static std::atomic<unsigned> s_nCounter{0};
    return QStringLiteral("%1.%2%3-%4-%5-%6")
        .arg(strPath, QLatin1String(kSideMarker), QLatin1String(szTag))
        .arg(QCoreApplication::applicationPid())
        .arg(++s_nCounter)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

struct SFailures {
    std::mutex oMutex;
    CSafeSave::FailureHandler fnHandler;
    CSafeSave::StepHook fnStepHook;
    QStringList lstFiles;
};

SFailures &failures()
{
    static SFailures s_oFailures;
    return s_oFailures;
}

// Every save ends here: a failure is told, a success clears the file's earlier failure.
bool noteResult(const QString &strPath, bool bSaved, const QString &strReason)
{
    SFailures &rFailures = failures();
    CSafeSave::FailureHandler fnHandler;
    {
        std::lock_guard<std::mutex> oGuard(rFailures.oMutex);
        if (bSaved) {
            rFailures.lstFiles.removeAll(strPath);
            return true;
        }
        if (!rFailures.lstFiles.contains(strPath))
            rFailures.lstFiles.append(strPath);
        fnHandler = rFailures.fnHandler;
    }
    qWarning().noquote() << "Not saved:" << strPath << "-" << strReason;
    if (fnHandler)
        fnHandler(strPath, strReason);
    return false;
}

void step(const QString &strPath, const char *pszStep)
{
    SFailures &rFailures = failures();
    CSafeSave::StepHook fnHook;
    {
        std::lock_guard<std::mutex> oGuard(rFailures.oMutex);
        fnHook = rFailures.fnStepHook;
    }
    if (fnHook)
        fnHook(strPath, pszStep);
}

QString errnoText(int nErrno) { return QString::fromLocal8Bit(std::strerror(nErrno)); }

// The file a save of strPath replaces: a link's target (a link out of its folder is refused
// before), so that the link stays a link; otherwise the name itself.
QString savedFile(const QString &strPath)
{
    if (!QFileInfo(strPath).isSymLink())
        return strPath;
    char szResolved[PATH_MAX];
    return ::realpath(QFile::encodeName(strPath).constData(), szResolved)
               ? QFile::decodeName(szResolved)
               : strPath;
}

// The folder of a file, held open: names are replaced relative to it, and its entries are
// flushed after a rename, else a power cut may bring the old file back after a save was
// reported done.
class CFolder
{
public:
    explicit CFolder(const QString &strFile)
        : m_nFd(::open(QFile::encodeName(QFileInfo(strFile).absolutePath()).constData(),
                       O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {}
    ~CFolder()
    {
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
    CFolder(const CFolder &) = delete;
    CFolder &operator=(const CFolder &) = delete;

    int fd() const { return m_nFd; }
    // False when the disk failed to take the folder's entries (errno says why): the rename
    // may not survive a power cut. A file system that cannot flush a folder (EINVAL) has no
    // other way to do it, and a folder that cannot be read is flushed with its file system.
    bool flush() const { return m_nFd < 0 || ::fsync(m_nFd) == 0 || errno == EINVAL; }

private:
    int m_nFd;
};

// A file saved by the station run as root stays the operator's: the new file takes the old
// one's owner. Never through a link.
void keepOwner(const QString &strFile, const struct stat &oOld)
{
    if (::geteuid() != 0)
        return;
    struct stat oNow {};
    const QByteArray oName = QFile::encodeName(strFile);
    if (::lstat(oName.constData(), &oNow) == 0 && S_ISREG(oNow.st_mode)
        && (oNow.st_uid != oOld.st_uid || oNow.st_gid != oOld.st_gid))
        static_cast<void>(::lchown(oName.constData(), oOld.st_uid, oOld.st_gid));
}

bool writeAll(int nFd, const QByteArray &oData)
{
    const char *pData = oData.constData();
    qint64 nLeft = oData.size();
    while (nLeft > 0) {
        const ssize_t n = ::write(nFd, pData, size_t(nLeft));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        pData += n;
        nLeft -= n;
    }
    return true;
}

// Writes strFile whole through a temporary file in its folder that is renamed over it. Every
// name is taken relative to the folder and never through a link: a link swapped in for the
// file since it was checked is replaced, not followed. Empty when saved, else why not.
QString replaceFile(const QString &strPath, const QString &strFile, const QByteArray &oData)
{
    const CFolder oFolder(strFile);
    if (oFolder.fd() < 0)
        return errnoText(errno);
    const QByteArray oName = QFile::encodeName(QFileInfo(strFile).fileName());
    const QByteArray oTemp = QFile::encodeName(QFileInfo(sideName(strFile, "new")).fileName());
    struct stat oOld {};
    bool bOld = ::fstatat(oFolder.fd(), oName.constData(), &oOld, AT_SYMLINK_NOFOLLOW) == 0;
    if (!bOld && errno != ENOENT)
        return errnoText(errno);
    if (bOld && !S_ISREG(oOld.st_mode))
        return QStringLiteral("no regular file any more");
    // Readable by others only once it has the old file's mode.
    const int nFd
        = ::openat(oFolder.fd(), oTemp.constData(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bOld ? 0600 : 0666);
    if (nFd < 0)
        return errnoText(errno);
    step(strPath, "opened");
    QString strWhy;
    const auto stepDone = [&](bool bDone, const char *pszStep) {
        if (!bDone)
            strWhy = errnoText(errno);
        else
            step(strPath, pszStep);
        return bDone;
    };
    if (bOld) {
        // The owner before the mode: a change of owner clears set-id bits. A file system
        // without owners or modes keeps the file as it makes it.
        if (::geteuid() == 0)
            static_cast<void>(::fchown(nFd, oOld.st_uid, oOld.st_gid));
        static_cast<void>(::fchmod(nFd, oOld.st_mode & 07777));
    }
    // Flushed to the disk before the rename: a disk that fills up says so no later than here.
    const bool bWritten
        = stepDone(writeAll(nFd, oData), "written") && stepDone(::fsync(nFd) == 0, "flushed");
    if (::close(nFd) != 0 && bWritten)
        strWhy = errnoText(errno);
    if (strWhy.isEmpty()
        && stepDone(::renameat(oFolder.fd(), oTemp.constData(), oFolder.fd(), oName.constData())
                        == 0,
                    "committed"))
        return oFolder.flush() ? QString() : errnoText(errno);
    ::unlinkat(oFolder.fd(), oTemp.constData(), 0);
    return strWhy;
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
        if (hardLink(strPath, m_strLink)) {
            step(strPath, "kept");
            return;
        }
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
                == 0) {
                m_strLink.clear();
                static_cast<void>(CFolder(m_strPath).flush());
            }
        } else {
            CSafeSave::writeFile(m_strPath, m_oBytes);
        }
        step(m_strPath, "restored");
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
// another program added meanwhile do not count against it). strFile: the file the object
// writes (a link's target); nInode: the file checked.
bool fileHoldsSettings(QSettings &oSettings, const QString &strFile, ino_t &nInode)
{
    const QString strPath = oSettings.fileName();
    // Read through a name of its own: the settings class caches parsed files by name and
    // would answer from what it believes it wrote.
    const QString strCheck = sideName(strFile, "check");
    if (!hardLink(strFile, strCheck))
        return QFile::exists(strFile) || oSettings.allKeys().isEmpty();
    nInode = inodeOf(strCheck);
    step(strPath, "checking");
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
    step(strPath, "checked");
    return bHeld;
}

// Syncs the object and reads the file back, putting the old file back when the file does not
// hold what the object holds. Empty when saved, else why not. bStatus: whether an error the
// object reported (which stays reported for the object's life) counts.
QString checkedSync(QSettings &oSettings, bool bStatus)
{
    // The settings class writes a link's target; that is the file kept and checked.
    const QString strFile = savedFile(oSettings.fileName());
    struct stat oOld {};
    const bool bOld = ::lstat(QFile::encodeName(strFile).constData(), &oOld) == 0;
    CKeptFile oKept(strFile);
    oSettings.sync();
    step(oSettings.fileName(), "synced");
    if (bStatus && oSettings.status() != QSettings::NoError)
        return QStringLiteral("the file could not be written");
    ino_t nWritten = 0;
    if (fileHoldsSettings(oSettings, strFile, nWritten)) {
        if (bOld)
            keepOwner(strFile, oOld);
        const CFolder oFolder(strFile);
        if (!oFolder.flush())
            return QStringLiteral("the folder could not be flushed to the disk (%1)")
                .arg(errnoText(errno));
        return QString();
    }
    // The old file goes back only over the file this save wrote, never over a newer one.
    if (nWritten != 0 && inodeOf(strFile) == nWritten)
        oKept.restore();
    return QStringLiteral("the disk took only part of the file");
}

// Gives every key below the object's group the value the file holds (or none) again. The
// toolkit keeps a change the file refused in the cache all settings objects on the file share,
// and every later one, even one only opened to read, would write it, unchecked.
void dropRefusedChanges(QSettings &oSettings)
{
    const QString strPath = oSettings.fileName();
    const QString strFile = savedFile(strPath);
    const QString strCheck = sideName(strFile, "check");
    const bool bOnDisk = hardLink(strFile, strCheck);
    {
        QSettings oOnDisk(bOnDisk ? strCheck : sideName(strFile, "none"), oSettings.format());
        oOnDisk.beginGroup(oSettings.group());
        QStringList lstKeys = oSettings.allKeys();
        if (bOnDisk)
            lstKeys += oOnDisk.allKeys();
        lstKeys.removeDuplicates();
        for (const QString &strKey : qAsConst(lstKeys)) {
            if (!bOnDisk || !oOnDisk.contains(strKey))
                oSettings.remove(strKey);
            else if (!oSettings.contains(strKey)
                     || !sameValue(oOnDisk.value(strKey), oSettings.value(strKey)))
                oSettings.setValue(strKey, oOnDisk.value(strKey));
        }
    }
    if (bOnDisk)
        QFile::remove(strCheck);
    step(strPath, "dropped");
}

} // namespace

bool CSafeSave::writeFile(const QString &strPath, const QByteArray &oData, QString *pstrError)
{
    QString strWhy = CRegularFile::refusal(strPath, -1);
    if (strWhy.isEmpty())
        strWhy = replaceFile(strPath, savedFile(strPath), oData);
    if (!strWhy.isEmpty() && pstrError)
        *pstrError = strWhy;
    return noteResult(strPath, strWhy.isEmpty(), strWhy);
}

bool CSafeSave::syncSettings(QSettings &oSettings)
{
    const QString strPath = oSettings.fileName();
    // A settings object on no file: CRegularFile::settingsPath refused it, and said which.
    if (strPath.isEmpty())
        return noteResult(QStringLiteral("(a settings file refused when opened)"), false,
                          QStringLiteral("not a regular file in its folder"));
    const QString strWhy = CRegularFile::refusal(strPath, -1);
    if (!strWhy.isEmpty())
        return noteResult(strPath, false, strWhy);
    const QString strFailure = checkedSync(oSettings, true);
    if (strFailure.isEmpty())
        return noteResult(strPath, true, QString());
    dropRefusedChanges(oSettings);
    // Written now, checked, while the object is at hand: left waiting, the values put back
    // would be written by whichever settings object comes next, unchecked.
    checkedSync(oSettings, false);
    return noteResult(strPath, false, strFailure);
}

void CSafeSave::setFailureHandler(FailureHandler fnHandler)
{
    SFailures &rFailures = failures();
    std::lock_guard<std::mutex> oGuard(rFailures.oMutex);
    rFailures.fnHandler = std::move(fnHandler);
}

void CSafeSave::setStepHook(StepHook fnHook)
{
    SFailures &rFailures = failures();
    std::lock_guard<std::mutex> oGuard(rFailures.oMutex);
    rFailures.fnStepHook = std::move(fnHook);
}

QStringList CSafeSave::unsavedFiles()
{
    SFailures &rFailures = failures();
    std::lock_guard<std::mutex> oGuard(rFailures.oMutex);
    return rFailures.lstFiles;
}

QStringList CSafeSave::removeLeftovers(const QString &strFolder)
{
    // Only the names sideName() makes: anything else in the folder may be the operator's.
    static const QRegularExpression s_oSide(
        QStringLiteral("^.+\\.%1(new|keep|check)-\\d+-\\d+-[0-9a-f]{8}$")
            .arg(QRegularExpression::escape(QLatin1String(kSideMarker))));
    const QDir oDir(strFolder);
    // A settings save's lock that a kill cut short before the lock named its holder: the toolkit
    // takes an empty one for held until it is half a minute old, so the next save would stall.
    const auto isEmptyLock = [&oDir](const QFileInfo &oInfo) {
        const QString strName = oInfo.fileName();
        return strName.endsWith(QLatin1String(".lock")) && oInfo.size() == 0
               && QFileInfo(oDir.filePath(strName.chopped(5))).isFile();
    };
    QStringList lstRemoved;
    for (const QFileInfo &oInfo : oDir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (oInfo.isSymLink() || oInfo.lastModified().toUTC() >= g_oProcessStart
            || (!s_oSide.match(oInfo.fileName()).hasMatch() && !isEmptyLock(oInfo)))
            continue;
        if (QFile::remove(oInfo.absoluteFilePath()))
            lstRemoved << oInfo.absoluteFilePath();
    }
    return lstRemoved;
}
