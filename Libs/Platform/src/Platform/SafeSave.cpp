#include "Platform/SafeSave.h"

#include "Platform/RegularFile.h"
#include "Platform/SignalPipe.h"
#include "Platform/SettingsFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QSysInfo>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files of saves begun before this time are no save of this process.
const QDateTime g_oSavesBeforeStart = QDateTime::currentDateTimeUtc();

// Every name a save makes beside a file carries this marker, which no operator types: the
// start-up clean-up removes these names and no other.
const char kSideMarker[] = "~vdsxsave-";

// As long as the toolkit takes a settings lock for held before it counts as left by a kill.
const int kLockWaitMs = 30000;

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
    // The files refused for what they are (a FIFO, a link out of the folder ...), with why:
    // told once, until the file is saved again, as the readers tell them.
    QHash<QString, QString> mapRefused;
    // Folders of a stream of new files (ping pictures) whose saves fail: the first file
    // failed, told by its name, and how many failed after it, only counted.
    struct SFolder {
        QString strFirst;
        int nCounted = 0;
    };
    QHash<QString, SFolder> mapFolders;
};

SFailures &failures()
{
    static SFailures s_oFailures;
    return s_oFailures;
}

// Every save ends here: a failure is told, a success clears the file's earlier failure. A
// refusal already told for the file is not told again.
bool noteResult(const QString &strPath, bool bSaved, const QString &strReason,
                bool bRefusal = false)
{
    SFailures &rFailures = failures();
    CSafeSave::FailureHandler fnHandler;
    {
        std::lock_guard<std::mutex> oGuard(rFailures.oMutex);
        if (bSaved) {
            rFailures.lstFiles.removeAll(strPath);
            rFailures.mapRefused.remove(strPath);
            return true;
        }
        const bool bTold = bRefusal && rFailures.lstFiles.contains(strPath)
                           && rFailures.mapRefused.value(strPath) == strReason;
        if (bRefusal)
            rFailures.mapRefused.insert(strPath, strReason);
        else
            rFailures.mapRefused.remove(strPath);
        if (bTold)
            return false;
        if (!rFailures.lstFiles.contains(strPath))
            rFailures.lstFiles.append(strPath);
        fnHandler = rFailures.fnHandler;
    }
    qWarning().noquote() << "Not saved:" << strPath << "-" << strReason;
    if (fnHandler)
        fnHandler(strPath, strReason);
    return false;
}

// A file of a stream: its folder's first failure is told as any other, the later ones only
// counted until a file of the folder saves again, so that a full disk under a stream of
// pictures neither floods the log nor lists every picture at the close.
bool noteStreamResult(const QString &strPath, bool bSaved, const QString &strReason)
{
    SFailures &rFailures = failures();
    const QString strFolder = QFileInfo(strPath).absolutePath();
    SFailures::SFolder oEnded;
    {
        std::lock_guard<std::mutex> oGuard(rFailures.oMutex);
        const auto it = rFailures.mapFolders.find(strFolder);
        if (!bSaved && it != rFailures.mapFolders.end()) {
            ++it->nCounted;
            return false;
        }
        if (bSaved && it != rFailures.mapFolders.end()) {
            oEnded = it.value();
            rFailures.mapFolders.erase(it);
            rFailures.lstFiles.removeAll(oEnded.strFirst);
        } else if (!bSaved) {
            rFailures.mapFolders.insert(strFolder, {strPath, 0});
        }
    }
    if (!oEnded.strFirst.isEmpty())
        qInfo().noquote() << "Saved again in" << strFolder << "after" << oEnded.nCounted + 1
                          << "file(s) not saved";
    return noteResult(strPath, bSaved, strReason);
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
// Empty when the link no longer leads to a file in its folder (it was changed since it was
// checked).
QString savedFile(const QString &strPath)
{
    if (!QFileInfo(strPath).isSymLink())
        return strPath;
    char szFile[PATH_MAX];
    char szFolder[PATH_MAX];
    if (!::realpath(QFile::encodeName(strPath).constData(), szFile)
        || !::realpath(QFile::encodeName(QFileInfo(strPath).absolutePath()).constData(), szFolder))
        return QString();
    const QString strFile = QFile::decodeName(szFile);
    return QFileInfo(strFile).absolutePath() == QFile::decodeName(szFolder) ? strFile : QString();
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
    // writer-checked: the checked save itself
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

// Whether the private copy the toolkit wrote holds every key and value the object holds
// below its group: the toolkit does not check the last write of a file (a full disk under the
// copy leaves it cut short, and no error).
bool copyHoldsSettings(CSettingsFile &oSettings)
{
    // Read through a name of its own: the settings class caches parsed files by name and
    // would answer from what it believes it wrote.
    const QString strCheck = sideName(oSettings.fileName(), "check");
    if (!hardLink(oSettings.fileName(), strCheck))
        return false;
    bool bHeld = true;
    {
        // writer-checked: the checked save itself
        QSettings oCopy(strCheck, oSettings.format());
        oCopy.beginGroup(oSettings.group());
        // The object as it is, taking no other object's save in the middle of this one.
        const QSettings &rHeld = oSettings;
        const QStringList lstExpected = rHeld.allKeys();
        bHeld = oCopy.status() == QSettings::NoError;
        for (int i = 0; bHeld && i < lstExpected.size(); ++i)
            bHeld = oCopy.contains(lstExpected.at(i))
                    && sameValue(oCopy.value(lstExpected.at(i)), rHeld.value(lstExpected.at(i)));
    }
    QFile::remove(strCheck);
    return bHeld;
}

// Whether a live process holds the settings lock at strPath: the toolkit holds a lock on
// the file itself for as long as its holder lives. Its process id says nothing here, as the
// holder may run in another process-id namespace (a container, a sandbox), where the same
// number is another process or none.
bool lockHeld(const QString &strPath)
{
    const int nFd = ::open(QFile::encodeName(strPath).constData(),
                           O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (nFd < 0)
        return true;
    struct stat oStat {};
    const bool bHeld = ::fstat(nFd, &oStat) != 0 || !S_ISREG(oStat.st_mode)
                       || ::flock(nFd, LOCK_EX | LOCK_NB) != 0;
    ::close(nFd);
    return bHeld;
}

// What a lock file names: its holder's process, program and computer, and (newer writers)
// the computer's and its boot's identities.
struct SLockInfo {
    qint64 nPid = 0;
    QString strApp;
    QString strHost;
    QByteArray oHostId;
    QByteArray oBootId;
};

bool parseLockInfo(const QByteArray &oData, SLockInfo &rInfo)
{
    const QList<QByteArray> lstLines = oData.split('\n');
    const auto line
        = [&lstLines](int i) { return i < lstLines.size() ? lstLines.at(i) : QByteArray(); };
    bool bOk = false;
    rInfo.nPid = line(0).toLongLong(&bOk);
    rInfo.strApp = QString::fromUtf8(line(1));
    rInfo.strHost = QString::fromUtf8(line(2));
    rInfo.oHostId = line(3);
    rInfo.oBootId = line(4);
    return bOk && rInfo.nPid > 0;
}

// The program a process runs, as the toolkit names it in its locks.
QString programOf(qint64 nPid)
{
    QString strExe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(nPid)).symLinkTarget();
    if (strExe.endsWith(QLatin1String(" (deleted)")))
        strExe.chop(10);
    return QFileInfo(strExe).fileName();
}

// As old as a settings lock may be before it counts as left by a kill (the toolkit's own).
const qint64 kStaleLockMs = 30000;
// The wait between tries, doubled after each up to the last, and how often a termination is
// looked for meanwhile.
const int kFirstLockNapMs = 100;
const int kLastLockNapMs = 5000;
const int kEndingCheckMs = 50;
// A termination (the close at SIGTERM or SIGHUP) ends a long wait, but a lock another station
// holds for the moment of its own save is waited for this long first.
const int kEndingGraceMs = 2000;

// The lock a settings save takes beside its file, as the toolkit's QLockFile takes it (the
// same name, contents and locks: a save of either waits for the other's). The toolkit's own
// lock opens the file with a blocking open at every try to see whether its holder is gone, so
// that a FIFO put there during the wait (a second station saving on a shared folder makes one)
// held the thread, and the station's start or close with it, for good. Here each try checks
// the file and reads it without waiting, and the wait ends when the station is asked to end.
class CSaveLock
{
public:
    enum class EResult { Locked, Held, Refused, Ending, Failed, Again };

    explicit CSaveLock(const QString &strPath) : m_strPath(strPath) {}
    ~CSaveLock()
    {
        if (m_nFd < 0)
            return;
        ::unlink(QFile::encodeName(m_strPath).constData());
        ::close(m_nFd);
    }
    CSaveLock(const CSaveLock &) = delete;
    CSaveLock &operator=(const CSaveLock &) = delete;

    // Waits at most nWaitMs; rstrWhy says why when not Locked.
    EResult lock(int nWaitMs, QString &rstrWhy)
    {
        const QDeadlineTimer oDeadline(nWaitMs);
        const QDeadlineTimer oGrace(kEndingGraceMs);
        int nNapMs = kFirstLockNapMs;
        for (;;) {
            const EResult eResult = tryOnce(rstrWhy);
            if (eResult != EResult::Held && eResult != EResult::Again)
                return eResult;
            if (oDeadline.hasExpired())
                return EResult::Held;
            if (eResult == EResult::Held
                && !nap(qMin<qint64>(nNapMs, oDeadline.remainingTime()), oGrace))
                return EResult::Ending;
            nNapMs = qMin(nNapMs * 2, kLastLockNapMs);
        }
    }

private:
    // False when the station was asked to end and the grace is over.
    static bool nap(qint64 nMs, const QDeadlineTimer &oGrace)
    {
        const QDeadlineTimer oNap(nMs);
        while (!CSignalPipe::isRequested() || !oGrace.hasExpired()) {
            if (oNap.hasExpired())
                return true;
            QThread::msleep(
                static_cast<unsigned long>(qMin<qint64>(kEndingCheckMs, oNap.remainingTime())));
        }
        return false;
    }

    // A lock on the whole file, as the toolkit takes it: its holder is alive while it is held.
    static bool setNativeLocks(int nFd)
    {
        if (::flock(nFd, LOCK_EX | LOCK_NB) != 0)
            return false;
        struct flock oLock {};
        oLock.l_type = F_WRLCK;
        oLock.l_whence = SEEK_SET;
        return ::fcntl(nFd, F_SETLK, &oLock) == 0;
    }

    static QByteArray contents()
    {
        return QByteArray::number(QCoreApplication::applicationPid()) + '\n'
               + programOf(QCoreApplication::applicationPid()).toUtf8() + '\n'
               + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
               + QSysInfo::bootUniqueId() + '\n';
    }

    EResult tryOnce(QString &rstrWhy)
    {
        const QByteArray oName = QFile::encodeName(m_strPath);
        // Made new or not at all: whatever stands at the name is never opened here.
        // writer-checked: the checked save itself
        const int nFd
            = ::open(oName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (nFd >= 0) {
            setNativeLocks(nFd);
            if (!writeAll(nFd, contents())) {
                rstrWhy = errnoText(errno);
                ::unlink(oName.constData());
                ::close(nFd);
                return EResult::Failed;
            }
            ::fdatasync(nFd);
            m_nFd = nFd;
            return EResult::Locked;
        }
        if (errno != EEXIST) {
            rstrWhy = errnoText(errno);
            return EResult::Failed;
        }
        rstrWhy = CRegularFile::lockRefusal(m_strPath);
        if (!rstrWhy.isEmpty())
            return EResult::Refused;
        QByteArray oData;
        if (!CRegularFile::read(m_strPath, CRegularFile::kMaxLockBytes, oData, &rstrWhy))
            return QFileInfo::exists(m_strPath) || QFileInfo(m_strPath).isSymLink()
                       ? EResult::Refused
                       : EResult::Again;
        rstrWhy.clear();
        return isStale(oData) && removeStale() ? EResult::Again : EResult::Held;
    }

    bool isStale(const QByteArray &oData) const
    {
        SLockInfo oInfo;
        if (parseLockInfo(oData, oInfo)) {
            bool bSameHost
                = oInfo.strHost.isEmpty() || oInfo.strHost == QSysInfo::machineHostName();
            const QByteArray oHostId = QSysInfo::machineUniqueId();
            if (!oInfo.oHostId.isEmpty() && !oHostId.isEmpty())
                bSameHost = oInfo.oHostId == oHostId;
            if (bSameHost && !oInfo.oBootId.isEmpty() && oInfo.oBootId != QSysInfo::bootUniqueId())
                return true;
            if (bSameHost && !isRunning(oInfo))
                return true;
        }
        const qint64 nAgeMs
            = QFileInfo(m_strPath).lastModified().msecsTo(QDateTime::currentDateTime());
        return qAbs(nAgeMs) > kStaleLockMs;
    }

    static bool isRunning(const SLockInfo &oInfo)
    {
        if (::kill(pid_t(oInfo.nPid), 0) != 0 && errno == ESRCH)
            return false;
        const QString strProgram = programOf(oInfo.nPid);
        return strProgram.isEmpty() || strProgram == QFileInfo(oInfo.strApp).fileName();
    }

    // Removed only when nobody holds it: a holder alive keeps its locks on it.
    bool removeStale() const
    {
        const QByteArray oName = QFile::encodeName(m_strPath);
        // writer-checked: the checked save itself
        const int nFd
            = ::open(oName.constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (nFd < 0)
            return errno == ENOENT;
        struct stat oStat {};
        const bool bRemoved = ::fstat(nFd, &oStat) == 0 && S_ISREG(oStat.st_mode)
                              && setNativeLocks(nFd) && ::unlink(oName.constData()) == 0;
        ::close(nFd);
        return bRemoved;
    }

    QString m_strPath;
    int m_nFd = -1;
};

} // namespace

bool CSafeSave::writeFile(const QString &strPath, const QByteArray &oData, QString *pstrError,
                          EReport eReport)
{
    QString strWhy = CRegularFile::refusal(strPath, -1);
    const QString strFile = strWhy.isEmpty() ? savedFile(strPath) : QString();
    if (strWhy.isEmpty() && strFile.isEmpty())
        strWhy = QStringLiteral("a symbolic link that no longer leads to a file in its folder");
    if (strWhy.isEmpty())
        strWhy = replaceFile(strPath, strFile, oData);
    if (!strWhy.isEmpty() && pstrError)
        *pstrError = strWhy;
    if (eReport == EReport::FirstInFolder)
        return noteStreamResult(strPath, strWhy.isEmpty(), strWhy);
    return noteResult(strPath, strWhy.isEmpty(), strWhy);
}

bool CSafeSave::copyFile(const QString &strFrom, const QString &strTo, qint64 nMaxBytes,
                         QString *pstrError)
{
    QByteArray oData;
    QString strWhy;
    const bool bRead = CRegularFile::read(strFrom, nMaxBytes, oData, &strWhy);
    // Told once a source, until it is read again: a copy made at each start would otherwise
    // tell the same at each start.
    const QString strKey = QStringLiteral("copy of ") + strFrom;
    if (CRegularFile::firstRefusal(strKey, bRead ? QString() : strWhy))
        qWarning().noquote() << "Not copied:" << strFrom << "to" << strTo << "-" << strWhy;
    if (bRead)
        return writeFile(strTo, oData, pstrError);
    if (pstrError)
        *pstrError = QStringLiteral("its source %1 could not be read (%2)").arg(strFrom, strWhy);
    return false;
}

bool CSafeSave::syncSettings(CSettingsFile &oSettings)
{
    const QString &strPath = oSettings.path();
    if (!oSettings.refusal().isEmpty())
        return noteResult(strPath, false, oSettings.refusal(), true);
    // The object holds what the file holds again after a failure: a change the file refused
    // would otherwise go with the object's next save as if it had been saved.
    const auto fail = [&](const QString &strWhy, bool bRefusal) {
        oSettings.dropChanges();
        step(strPath, "dropped");
        // writeFile told its own failure.
        if (!strWhy.isEmpty())
            noteResult(strPath, false, strWhy, bRefusal);
        return false;
    };
    QString strWhy = CRegularFile::refusal(strPath, CRegularFile::kMaxSettingsBytes);
    if (!strWhy.isEmpty())
        return fail(strWhy, true);
    // As the toolkit does, a file not there yet is made with its folder.
    QDir().mkpath(QFileInfo(strPath).absolutePath());
    // The lock every save of the file takes, the toolkit's own included: a second station on
    // the same folder reads, merges and writes the file in turn with this one.
    const QString strLock = strPath + QStringLiteral(".lock");
    strWhy = CRegularFile::lockRefusal(strLock);
    if (!strWhy.isEmpty())
        return fail(QStringLiteral("its lock file %1 is %2").arg(strLock, strWhy), true);
    CSaveLock oLock(strLock);
    const CSaveLock::EResult eLock = oLock.lock(kLockWaitMs, strWhy);
    if (eLock == CSaveLock::EResult::Held)
        return fail(QStringLiteral("another program holds its lock"), false);
    if (eLock == CSaveLock::EResult::Ending)
        return fail(QStringLiteral("the station is ending while another program holds its lock"),
                    false);
    if (eLock == CSaveLock::EResult::Refused)
        return fail(QStringLiteral("its lock file %1 is %2").arg(strLock, strWhy), true);
    const bool bLocked = eLock == CSaveLock::EResult::Locked;
    // A lock that cannot be made (a full or read-only disk) is needed only to write.
    const QString strNoLock = QStringLiteral("its lock file could not be made (%1)").arg(strWhy);
    QByteArray oNow;
    bool bNow = false;
    // The file read now holds every save made before in this process.
    oSettings.catchUp();
    strWhy = CRegularFile::takeSettings(strPath, oNow, bNow);
    if (!strWhy.isEmpty())
        return fail(strWhy, true);
    bool bCopied = true;
    // Saved by another program or settings object since: the object's changes go on top of
    // that file, as the toolkit merges them; else they go on top of what the copy holds.
    if (bNow != oSettings.takenExists() || oNow != oSettings.taken()) {
        bCopied = oSettings.reloadCopy(oNow, bNow);
        oSettings.taken() = oNow;
        oSettings.takenExists() = bNow;
    } else {
        oSettings.QSettings::sync();
    }
    step(strPath, "synced");
    QByteArray oCopy;
    const bool bCopy = oSettings.readCopy(oCopy);
    if (!bCopied
        || !(bCopy ? copyHoldsSettings(oSettings) : oSettings.QSettings::allKeys().isEmpty()))
        return fail(QStringLiteral("the toolkit could not write its private copy (in %1)")
                        .arg(QFileInfo(oSettings.fileName()).absolutePath()),
                    false);
    // Nothing to write: the file holds the object's values already. An earlier failure of
    // the file stays told, though: a failed save dropped its changes, so that they look saved
    // now while they never reached the disk.
    if (bCopy == oSettings.takenExists() && oCopy == oSettings.taken())
        return true;
    if (!bLocked)
        return fail(strNoLock, false);
    if (!writeFile(strPath, oCopy))
        return fail(QString(), false);
    oSettings.taken() = oCopy;
    oSettings.takenExists() = true;
    oSettings.published();
    return true;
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
    // A settings save's lock that a kill left: one cut short before the lock named its holder
    // (the toolkit takes an empty one for held until it is half a minute old, so the next save
    // would stall), or one whose holder on this computer is gone.
    const auto isLeftLock = [&oDir](const QFileInfo &oInfo) {
        const QString strName = oInfo.fileName();
        if (!strName.endsWith(QLatin1String(".lock"))
            || !QFileInfo(oDir.filePath(strName.chopped(5))).isFile())
            return false;
        // A lock named by another computer (a folder shared over the network) is not ours to
        // judge: its holder's locks do not reach here.
        if (!CRegularFile::lockRefusal(oInfo.absoluteFilePath()).isEmpty())
            return false;
        QByteArray oData;
        SLockInfo oLockInfo;
        if (oInfo.size() != 0
            && (!CRegularFile::read(oInfo.absoluteFilePath(), CRegularFile::kMaxLockBytes, oData)
                || !parseLockInfo(oData, oLockInfo)
                || (!oLockInfo.strHost.isEmpty()
                    && oLockInfo.strHost != QSysInfo::machineHostName())))
            return false;
        return !lockHeld(oInfo.absoluteFilePath());
    };
    QStringList lstRemoved;
    for (const QFileInfo &oInfo : oDir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (oInfo.isSymLink() || oInfo.lastModified().toUTC() >= g_oSavesBeforeStart
            || (!s_oSide.match(oInfo.fileName()).hasMatch() && !isLeftLock(oInfo)))
            continue;
        if (QFile::remove(oInfo.absoluteFilePath()))
            lstRemoved << oInfo.absoluteFilePath();
    }
    return lstRemoved;
}
