#include "Platform/SettingsFile.h"

#include "Platform/RegularFile.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

#include <QDateTime>
#include <QHash>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QDateTime g_oProcessStart = QDateTime::currentDateTimeUtc();

const char kFolderMarker[] = "vdsx-settings-";

// Where private copies may go, best first: the per-user runtime folder and the shared memory
// folder live in memory, so that a full data disk takes neither the copies nor, with them,
// the settings the station reads; the temporary folder is the last resort.
QStringList privateBases()
{
    QStringList lstBases;
    for (const QString &strBase :
         {qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/dev/shm"), QDir::tempPath()}) {
        const QFileInfo oInfo(strBase);
        if (!strBase.isEmpty() && oInfo.isDir() && oInfo.isWritable()
            && !lstBases.contains(oInfo.absoluteFilePath()))
            lstBases << oInfo.absoluteFilePath();
    }
    return lstBases;
}

// A private folder held open, with a shared lock on it for as long as its object lives: the
// start-up clean-up takes a folder nobody holds for one a kill left, whatever process (and
// process-id namespace) made it.
int holdFolder(const QString &strFolder, int nLock)
{
    const int nFd = ::open(QFile::encodeName(strFolder).constData(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (nFd >= 0 && ::flock(nFd, nLock | LOCK_NB) != 0) {
        ::close(nFd);
        return -1;
    }
    return nFd;
}

QString privateFolder(const QString &strBase, int &rHeld)
{
    QByteArray oTemplate = QFile::encodeName(
        strBase + QLatin1Char('/') + QLatin1String(kFolderMarker) + QStringLiteral("XXXXXX"));
    // Made 0700, so that nobody else can put a name in it.
    if (!::mkdtemp(oTemplate.data()))
        return QString();
    const QString strFolder = QFile::decodeName(oTemplate);
    rHeld = holdFolder(strFolder, LOCK_SH);
    if (rHeld >= 0)
        return strFolder;
    const int nErrno = errno;
    QDir(strFolder).removeRecursively();
    errno = nErrno;
    return QString();
}

// A name no earlier copy had: the toolkit keeps parsed files by name after their objects end.
QString copyName(const QString &strFolder, const QString &strPath)
{
    static std::atomic<unsigned> s_nCopies{0};
    return QStringLiteral("%1/%2-%3")
        .arg(strFolder)
        .arg(++s_nCopies)
        .arg(QFileInfo(strPath).fileName());
}

// The last save of each file through any object of this process, so that the other objects
// on it take it: the toolkit shared one cache per file among its objects, the private copies
// share nothing.
struct SSaves {
    struct SSave {
        quint64 nGeneration = 0;
        QByteArray oData;
        bool bExists = false;
    };
    std::mutex oMutex;
    QHash<QString, SSave> mapSaves;
    // Any save at all since an object last looked: most reads then cost no lock.
    std::atomic<quint64> nLast{0};
};

SSaves &saves()
{
    static SSaves s_oSaves;
    return s_oSaves;
}

QString saveKey(const QString &strPath) { return QFileInfo(strPath).absoluteFilePath(); }

qint64 mtimeMs(const struct stat &oStat)
{
    return qint64(oStat.st_mtim.tv_sec) * 1000 + oStat.st_mtim.tv_nsec / 1000000;
}

} // namespace

struct CSettingsFile::SCopy {
    // The last save of the file by any object that this object holds (or that was before it
    // read the file).
    quint64 nSeen = 0;
    QString strFolder;
    int nHeld = -1;
    QString strFile;
    QByteArray oTaken;
    bool bTakenExists = false;
    QString strRefusal;

    explicit SCopy(const QString &strPath)
    {
        nSeen = saves().nLast.load();
        strRefusal = CRegularFile::takeSettings(strPath, oTaken, bTakenExists);
        if (!strRefusal.isEmpty())
            return;
        // A base that is full or refuses gives way to the next.
        for (const QString &strBase : privateBases()) {
            strFolder = privateFolder(strBase, nHeld);
            if (strFolder.isEmpty()) {
                strRefusal = QStringLiteral("no private folder for its copy (%1)")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)));
                continue;
            }
            strFile = copyName(strFolder, strPath);
            if (!bTakenExists || write(oTaken)) {
                strRefusal.clear();
                return;
            }
            strRefusal = QStringLiteral("its private copy could not be written (%1)")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)));
            release();
        }
        if (strRefusal.isEmpty())
            strRefusal = QStringLiteral("no private folder for its copy");
    }
    ~SCopy() { release(); }
    void release()
    {
        if (!strFolder.isEmpty())
            QDir(strFolder).removeRecursively();
        if (nHeld >= 0)
            ::close(nHeld);
        strFolder.clear();
        strFile.clear();
        nHeld = -1;
    }
    SCopy(const SCopy &) = delete;
    SCopy &operator=(const SCopy &) = delete;

    // The copy replaced whole by oData, never through a link, and with a time of its own:
    // the toolkit reads a file again only when its size or time changed.
    bool write(const QByteArray &oData) const
    {
        const QByteArray oName = QFile::encodeName(strFile);
        const QByteArray oTemp = oName + ".new";
        struct stat oOld {};
        const bool bOld = ::lstat(oName.constData(), &oOld) == 0;
        // writer-checked: the settings object's private copy in its own 0700 folder
        const int nFd = ::open(oTemp.constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (nFd < 0)
            return false;
        QFile oFile;
        // writer-checked: the settings object's private copy in its own 0700 folder
        bool bWritten = oFile.open(nFd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                                   QFileDevice::DontCloseHandle)
                        && oFile.write(oData) == oData.size();
        oFile.close();
        struct stat oNew {};
        if (bWritten && bOld && ::fstat(nFd, &oNew) == 0 && oNew.st_size == oOld.st_size
            && mtimeMs(oNew) <= mtimeMs(oOld)) {
            const struct timespec aTimes[2]
                = {{0, UTIME_OMIT}, {oOld.st_mtim.tv_sec + 1, oOld.st_mtim.tv_nsec}};
            bWritten = ::futimens(nFd, aTimes) == 0;
        }
        bWritten &= ::close(nFd) == 0;
        if (bWritten && ::rename(oTemp.constData(), oName.constData()) == 0)
            return true;
        ::unlink(oTemp.constData());
        return false;
    }

    // An empty name for a refused file: the object then reads nothing and writes nowhere.
    static QString fileOf(const std::unique_ptr<SCopy> &poCopy)
    {
        return poCopy->strRefusal.isEmpty() ? poCopy->strFile : QString();
    }
};

CSettingsFile::CSettingsFile(const QString &strPath, Format eFormat)
    : CSettingsFile(strPath, std::make_unique<SCopy>(strPath), eFormat)
{}

// writer-checked: the settings object's private copy in its own 0700 folder
CSettingsFile::CSettingsFile(const QString &strPath, std::unique_ptr<SCopy> poCopy, Format eFormat)
    : QSettings(SCopy::fileOf(poCopy), eFormat), m_strPath(strPath),
      m_strRefusal(poCopy->strRefusal), m_poCopy(std::move(poCopy))
{}

CSettingsFile::~CSettingsFile()
{
    // Whatever the object still holds goes into its copy now, not after the copy's folder
    // is gone.
    if (m_strRefusal.isEmpty())
        QSettings::sync();
}

bool CSettingsFile::event(QEvent *poEvent)
{
    if (poEvent->type() == QEvent::UpdateRequest)
        return true;
    return QSettings::event(poEvent);
}

QString CSettingsFile::fileForNames(Format eFormat, Scope eScope, const QString &strOrganisation,
                                    const QString &strApplication)
{
    const QString strFolder
        = eScope == SystemScope
              ? QLibraryInfo::location(QLibraryInfo::SettingsPath)
              : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString strOrg
        = strOrganisation.isEmpty() ? QStringLiteral("Unknown Organization") : strOrganisation;
    const QString strExt = eFormat == IniFormat ? QStringLiteral(".ini") : QStringLiteral(".conf");
    return strApplication.isEmpty()
               ? strFolder + QLatin1Char('/') + strOrg + strExt
               : strFolder + QLatin1Char('/') + strOrg + QLatin1Char('/') + strApplication + strExt;
}

std::unique_ptr<const CSettingsFile> CSettingsFile::openNative(const QString &strOrganisation,
                                                               const QString &strApplication)
{
    return std::make_unique<const CSettingsFile>(
        fileForNames(NativeFormat, UserScope, strOrganisation, strApplication), NativeFormat);
}

QByteArray &CSettingsFile::taken() { return m_poCopy->oTaken; }

bool &CSettingsFile::takenExists() { return m_poCopy->bTakenExists; }

bool CSettingsFile::reloadCopy(const QByteArray &oData, bool bExists)
{
    const bool bWritten
        = bExists ? m_poCopy->write(oData)
                  : ::unlink(QFile::encodeName(fileName()).constData()) == 0 || errno == ENOENT;
    QSettings::sync();
    return bWritten;
}

void CSettingsFile::dropChanges()
{
    // The changes go into the copy first, so that reading it again leaves none waiting.
    QSettings::sync();
    reloadCopy(taken(), takenExists());
}

bool CSettingsFile::readCopy(QByteArray &rData) const
{
    QFile oCopy(fileName());
    // writer-checked: the settings object's private copy in its own 0700 folder
    if (!oCopy.open(QIODevice::ReadOnly))
        return false;
    rData = oCopy.readAll();
    return oCopy.error() == QFileDevice::NoError;
}

void CSettingsFile::catchUp() { m_poCopy->nSeen = saves().nLast.load(); }

void CSettingsFile::published()
{
    SSaves &rSaves = saves();
    std::lock_guard<std::mutex> oGuard(rSaves.oMutex);
    SSaves::SSave &rSave = rSaves.mapSaves[saveKey(m_strPath)];
    rSave.nGeneration = m_poCopy->nSeen = ++rSaves.nLast;
    rSave.oData = taken();
    rSave.bExists = takenExists();
}

void CSettingsFile::takeOthersSaves() const
{
    SSaves &rSaves = saves();
    if (!m_strRefusal.isEmpty() || rSaves.nLast.load() == m_poCopy->nSeen)
        return;
    SSaves::SSave oSave;
    {
        std::lock_guard<std::mutex> oGuard(rSaves.oMutex);
        const quint64 nSeen = m_poCopy->nSeen;
        m_poCopy->nSeen = rSaves.nLast.load();
        const auto it = rSaves.mapSaves.constFind(saveKey(m_strPath));
        if (it == rSaves.mapSaves.cend() || it->nGeneration <= nSeen)
            return;
        oSave = *it;
    }
    // The toolkit's object itself changes, not what this object stands for.
    auto *poThis = const_cast<CSettingsFile *>(this);
    poThis->taken() = oSave.oData;
    poThis->takenExists() = oSave.bExists;
    poThis->reloadCopy(oSave.oData, oSave.bExists);
}

QVariant CSettingsFile::value(const QString &strKey, const QVariant &vDefault) const
{
    takeOthersSaves();
    return QSettings::value(strKey, vDefault);
}

bool CSettingsFile::contains(const QString &strKey) const
{
    takeOthersSaves();
    return QSettings::contains(strKey);
}

QStringList CSettingsFile::allKeys() const
{
    takeOthersSaves();
    return QSettings::allKeys();
}

QStringList CSettingsFile::childGroups() const
{
    takeOthersSaves();
    return QSettings::childGroups();
}

QStringList CSettingsFile::childKeys() const
{
    takeOthersSaves();
    return QSettings::childKeys();
}

static QStringList removeLeftoversIn(const QDir &oBase)
{
    QStringList lstRemoved;
    const QStringList lstNames = oBase.entryList({QLatin1String(kFolderMarker) + QLatin1Char('*')},
                                                 QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &strName : lstNames) {
        const QString strFolder = oBase.filePath(strName);
        const QFileInfo oInfo(strFolder);
        if (oInfo.isSymLink() || oInfo.ownerId() != ::geteuid()
            || oInfo.lastModified().toUTC() >= g_oProcessStart)
            continue;
        const int nFd = holdFolder(strFolder, LOCK_EX);
        if (nFd < 0)
            continue;
        if (QDir(strFolder).removeRecursively())
            lstRemoved << strFolder;
        ::close(nFd);
    }
    return lstRemoved;
}

QStringList CSettingsFile::removeLeftovers()
{
    QStringList lstRemoved;
    for (const QString &strBase : privateBases())
        lstRemoved << removeLeftoversIn(QDir(strBase));
    return lstRemoved;
}
