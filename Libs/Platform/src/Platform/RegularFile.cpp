#include "Platform/RegularFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int nErrno) { return QString::fromLocal8Bit(std::strerror(nErrno)); }

QString kindOf(mode_t nMode)
{
    if (S_ISFIFO(nMode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(nMode) || S_ISBLK(nMode))
        return QStringLiteral("a device");
    if (S_ISDIR(nMode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(nMode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

QString canonicalFolderOf(const QString &strPath)
{
    char szResolved[PATH_MAX];
    const QByteArray oFolder = QFile::encodeName(QFileInfo(strPath).absolutePath());
    return ::realpath(oFolder.constData(), szResolved) ? QFile::decodeName(szResolved) : QString();
}

// Whether a link stays in its folder: its final target lies in the folder the link lies in.
QString linkRefusal(const QString &strPath)
{
    char szResolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(strPath).constData(), szResolved))
        return QStringLiteral("a symbolic link to nothing");
    const QString strTarget = QFile::decodeName(szResolved);
    if (QFileInfo(strTarget).absolutePath() != canonicalFolderOf(strPath))
        return QStringLiteral("a symbolic link out of its folder (to %1)").arg(strTarget);
    return QString();
}

QString statRefusal(const struct stat &oStat, qint64 nMaxBytes)
{
    if (!S_ISREG(oStat.st_mode))
        return kindOf(oStat.st_mode);
    if (nMaxBytes >= 0 && oStat.st_size > nMaxBytes && nMaxBytes < 1024 * 1024)
        return QStringLiteral("%1 bytes, more than the %2 bytes such a file may have")
            .arg(qint64(oStat.st_size))
            .arg(nMaxBytes);
    if (nMaxBytes >= 0 && oStat.st_size > nMaxBytes)
        return QStringLiteral("%1 bytes, more than the %2 MB such a file may have")
            .arg(qint64(oStat.st_size))
            .arg(nMaxBytes / (1024 * 1024));
    return QString();
}

// Opens oFile's name, following links, without waiting: what a check found may have been
// swapped for a FIFO since, and only a regular file of at most nMaxBytes is kept open.
bool openRegular(QFile &oFile, qint64 nMaxBytes, QIODevice::OpenMode eMode, QString *pstrError)
{
    const int nFd = ::open(QFile::encodeName(oFile.fileName()).constData(),
                           O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    QString strWhy;
    struct stat oStat {};
    if (nFd < 0)
        strWhy = systemError(errno);
    else if (::fstat(nFd, &oStat) != 0)
        strWhy = systemError(errno);
    else
        strWhy = statRefusal(oStat, nMaxBytes);
    // writer-checked: the regular-file check itself
    if (strWhy.isEmpty() && oFile.open(nFd, eMode, QFileDevice::AutoCloseHandle))
        return true;
    if (strWhy.isEmpty())
        strWhy = oFile.errorString();
    if (nFd >= 0)
        ::close(nFd);
    if (pstrError)
        *pstrError = strWhy;
    return false;
}

} // namespace

QString CRegularFile::databaseRefusal(const QString &strDatabase, qint64 nMaxBytes)
{
    const QString strOwn = refusal(strDatabase, nMaxBytes);
    if (!strOwn.isEmpty())
        return strOwn;
    for (const char *pszSuffix : {"-journal", "-wal", "-shm"}) {
        const QString strBeside = strDatabase + QLatin1String(pszSuffix);
        const QString strWhy = refusal(strBeside, nMaxBytes);
        if (!strWhy.isEmpty())
            return QStringLiteral("%1 is %2").arg(strBeside, strWhy);
    }
    return QString();
}

bool CRegularFile::firstRefusal(const QString &strPath, const QString &strWhy)
{
    static std::mutex s_oMutex;
    static QHash<QString, QString> s_mapTold;
    const std::lock_guard<std::mutex> oGuard(s_oMutex);
    if (strWhy.isEmpty()) {
        s_mapTold.remove(strPath);
        return false;
    }
    auto it = s_mapTold.find(strPath);
    if (it != s_mapTold.end() && it.value() == strWhy)
        return false;
    s_mapTold.insert(strPath, strWhy);
    return true;
}

QString CRegularFile::refusal(const QString &strPath, qint64 nMaxBytes)
{
    const QByteArray oName = QFile::encodeName(strPath);
    struct stat oStat {};
    if (::lstat(oName.constData(), &oStat) != 0)
        return errno == ENOENT ? QString() : systemError(errno);
    if (S_ISLNK(oStat.st_mode)) {
        const QString strLink = linkRefusal(strPath);
        if (!strLink.isEmpty())
            return strLink;
        if (::stat(oName.constData(), &oStat) != 0)
            return systemError(errno);
    }
    return statRefusal(oStat, nMaxBytes);
}

QString CRegularFile::lockRefusal(const QString &strPath)
{
    struct stat oStat {};
    if (::lstat(QFile::encodeName(strPath).constData(), &oStat) != 0)
        return errno == ENOENT ? QString() : systemError(errno);
    if (S_ISLNK(oStat.st_mode))
        return QStringLiteral("a symbolic link");
    return statRefusal(oStat, kMaxLockBytes);
}

bool CRegularFile::open(QFile &oFile, qint64 nMaxBytes, QString *pstrError,
                        QIODevice::OpenMode eMode)
{
    const QString strPath = oFile.fileName();
    const auto fail = [pstrError](const QString &strWhy) {
        if (pstrError)
            *pstrError = strWhy;
        return false;
    };
    oFile.close();
    // The program's own resources are in its memory: nothing can stand in their place.
    // writer-checked: the regular-file check itself
    if (strPath.startsWith(QLatin1String(":/")))
        return oFile.open(eMode) || fail(oFile.errorString());
    const QString strWhy = refusal(strPath, nMaxBytes);
    if (!strWhy.isEmpty())
        return fail(strWhy);
    return openRegular(oFile, nMaxBytes, eMode, pstrError);
}

bool CRegularFile::openNamed(QFile &oFile, qint64 nMaxBytes, QString *pstrError)
{
    oFile.close();
    return openRegular(oFile, nMaxBytes, QIODevice::ReadOnly, pstrError);
}

int CRegularFile::openToWrite(const QString &strPath, int nAccess, QString *pstrError)
{
    const auto fail = [pstrError](const QString &strWhy) {
        if (pstrError)
            *pstrError = strWhy;
        return -1;
    };
    QString strWhy = refusal(strPath, -1);
    if (!strWhy.isEmpty())
        return fail(strWhy);
    // A link that passed leads into its folder: its target is opened, so that a link put in
    // the target's place since is not followed (O_NOFOLLOW) but refused.
    QByteArray oName = QFile::encodeName(strPath);
    struct stat oStat {};
    if (::lstat(oName.constData(), &oStat) == 0 && S_ISLNK(oStat.st_mode)) {
        char szResolved[PATH_MAX];
        if (!::realpath(oName.constData(), szResolved))
            return fail(QStringLiteral("a symbolic link to nothing"));
        oName = szResolved;
    }
    // writer-checked: the regular-file check itself
    const int nFd
        = ::open(oName.constData(),
                 nAccess | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (nFd < 0) {
        if (errno == ELOOP)
            return fail(QStringLiteral("a symbolic link"));
        // A FIFO nobody reads, put there since the check.
        return fail(errno == ENXIO ? QStringLiteral("a FIFO") : systemError(errno));
    }
    strWhy = ::fstat(nFd, &oStat) == 0 ? statRefusal(oStat, -1) : systemError(errno);
    if (!strWhy.isEmpty()) {
        ::close(nFd);
        return fail(strWhy);
    }
    // Writes to a regular file never wait on a reader: the flag was for the open only.
    ::fcntl(nFd, F_SETFL, ::fcntl(nFd, F_GETFL) & ~O_NONBLOCK);
    return nFd;
}

bool CRegularFile::read(const QString &strPath, qint64 nMaxBytes, QByteArray &rData,
                        QString *pstrError)
{
    QFile oFile(strPath);
    QString strWhy;
    if (!open(oFile, nMaxBytes, &strWhy)) {
        if (pstrError)
            *pstrError = strWhy;
        return false;
    }
    // One byte past the limit tells a file that grew since.
    const qint64 nSize = oFile.size();
    const QByteArray oData = oFile.read((nMaxBytes >= 0 ? qMin(nMaxBytes, nSize) : nSize) + 1);
    if (oFile.error() != QFileDevice::NoError)
        strWhy = oFile.errorString();
    else if (nMaxBytes >= 0 && oData.size() > nMaxBytes)
        strWhy = QStringLiteral("more than the %1 MB such a file may have")
                     .arg(nMaxBytes / (1024 * 1024));
    if (!strWhy.isEmpty()) {
        if (pstrError)
            *pstrError = strWhy;
        return false;
    }
    rData = oData;
    return true;
}

bool CRegularFile::readKept(const QString &strPath, qint64 nMaxBytes, QByteArray &rData)
{
    QString strWhy;
    if (read(strPath, nMaxBytes, rData, &strWhy)) {
        firstRefusal(strPath, QString());
        return true;
    }
    rData.clear();
    // Not there is no refusal: the reader goes on with what it has without the file.
    if (strWhy == systemError(ENOENT) || (strWhy.isEmpty() && !QFileInfo::exists(strPath)))
        strWhy.clear();
    if (firstRefusal(strPath, strWhy))
        qWarning().noquote() << "File" << strPath << "not read:" << strWhy;
    return false;
}

QString CRegularFile::textRefusal(const QByteArray &oData)
{
    for (int i = 0; i < oData.size(); ++i) {
        const auto c = static_cast<unsigned char>(oData.at(i));
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return QStringLiteral("no text file (byte 0x%1 at offset %2)")
                .arg(unsigned(c), 2, 16, QLatin1Char('0'))
                .arg(i);
    }
    return QString();
}

QString CRegularFile::takeSettings(const QString &strPath, QByteArray &rData, bool &rbExists)
{
    QString strWhy = refusal(strPath, kMaxSettingsBytes);
    rData.clear();
    // Read without waiting: a FIFO put in its place since is refused, not waited on. A file
    // not there (any more) is one a settings object may create.
    rbExists = strWhy.isEmpty() && QFileInfo::exists(strPath);
    if (rbExists && read(strPath, kMaxSettingsBytes, rData, &strWhy))
        strWhy = textRefusal(rData);
    if (firstRefusal(strPath, strWhy))
        qWarning().noquote() << "Settings file" << strPath << "refused:" << strWhy;
    if (!strWhy.isEmpty())
        rData.clear();
    return strWhy;
}
