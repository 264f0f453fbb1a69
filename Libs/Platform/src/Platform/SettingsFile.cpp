#include "Platform/SettingsFile.h"

#include "Platform/RegularFile.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The private copies live in memory where the system has a per-user runtime folder, so that a
// full data disk does not take them with it.
QString privateFolder()
{
    const QString strRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString strBase = !strRuntime.isEmpty() && QFileInfo(strRuntime).isWritable()
                                ? strRuntime
                                : QDir::tempPath();
    QByteArray oTemplate = QFile::encodeName(strBase + QStringLiteral("/vdsx-settings-XXXXXX"));
    // Made 0700, so that nobody else can put a name in it.
    return ::mkdtemp(oTemplate.data()) ? QFile::decodeName(oTemplate) : QString();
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

qint64 mtimeMs(const struct stat &oStat)
{
    return qint64(oStat.st_mtim.tv_sec) * 1000 + oStat.st_mtim.tv_nsec / 1000000;
}

} // namespace

struct CSettingsFile::SCopy {
    QString strFolder;
    QString strFile;
    QByteArray oTaken;
    bool bTakenExists = false;
    QString strRefusal;

    explicit SCopy(const QString &strPath)
    {
        strRefusal = CRegularFile::takeSettings(strPath, oTaken, bTakenExists);
        if (!strRefusal.isEmpty())
            return;
        strFolder = privateFolder();
        if (strFolder.isEmpty()) {
            strRefusal = QStringLiteral("no private folder for its copy (%1)")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        strFile = copyName(strFolder, strPath);
        if (bTakenExists && !write(oTaken))
            strRefusal = QStringLiteral("its private copy could not be written (%1)")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~SCopy()
    {
        if (!strFolder.isEmpty())
            QDir(strFolder).removeRecursively();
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
        const int nFd = ::open(oTemp.constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (nFd < 0)
            return false;
        QFile oFile;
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
    if (!oCopy.open(QIODevice::ReadOnly))
        return false;
    rData = oCopy.readAll();
    return oCopy.error() == QFileDevice::NoError;
}
