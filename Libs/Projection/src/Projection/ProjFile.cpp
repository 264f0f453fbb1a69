#include "Projection/ProjFile.h"

#include "Platform/HeldCounts.h"
#include "Platform/RefusalLog.h"
#include "Platform/RegularFile.h"
#include "Platform/SafeSave.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>
#include <QTemporaryDir>

#include <proj.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace projfile {

const char *const kFileName = "dsx_projv6.txt";

namespace {

pthread_mutex_t g_oDatabaseMutex = PTHREAD_MUTEX_INITIALIZER;

// Held from before a fork until after it, so that no other thread is inside PROJ's handle
// cache when the child's copy of it is reset. The child's only thread is not the one that
// locked (its id differs), so the child starts the lock afresh rather than unlocking it.
class CDatabaseLock
{
public:
    CDatabaseLock()
    {
        static std::once_flag oRegistered;
        std::call_once(oRegistered, [] {
            pthread_atfork([] { pthread_mutex_lock(&g_oDatabaseMutex); },
                           [] { pthread_mutex_unlock(&g_oDatabaseMutex); },
                           [] { pthread_mutex_init(&g_oDatabaseMutex, nullptr); });
        });
        pthread_mutex_lock(&g_oDatabaseMutex);
    }
    ~CDatabaseLock() { pthread_mutex_unlock(&g_oDatabaseMutex); }
    CDatabaseLock(const CDatabaseLock &) = delete;
    CDatabaseLock &operator=(const CDatabaseLock &) = delete;
};

// Three lines of at most 511 characters and their ends fit well within this; a longer
// first line makes every later one empty, which the first 512 characters already show.
constexpr qint64 kReadBytes = 4096;

// As a text-mode read sees it: a CR is dropped when an LF follows it.
QByteArray crLfAsLf(const QByteArray &baRaw)
{
    QByteArray baText;
    baText.reserve(baRaw.size());
    for (int i = 0; i < baRaw.size(); ++i) {
        if (baRaw.at(i) == '\r' && i + 1 < baRaw.size() && baRaw.at(i + 1) == '\n')
            continue;
        baText.append(baRaw.at(i));
    }
    return baText;
}

// Splits as successive reads into a 512-byte buffer do: a line that does not fit is cut
// and leaves the reader failed, so that every later line reads as empty.
std::vector<std::string> bufferedLines(const QByteArray &baText, int nCount)
{
    std::vector<std::string> vecLines(static_cast<std::size_t>(nCount));
    int nPos = 0;
    for (int n = 0; n < nCount && nPos < baText.size(); ++n) {
        int nEnd = baText.indexOf('\n', nPos);
        if (nEnd < 0)
            nEnd = baText.size();
        if (nEnd - nPos > kMaxLine) {
            vecLines[static_cast<std::size_t>(n)] = baText.mid(nPos, kMaxLine).toStdString();
            break;
        }
        vecLines[static_cast<std::size_t>(n)] = baText.mid(nPos, nEnd - nPos).toStdString();
        nPos = nEnd + 1;
    }
    return vecLines;
}

// A projection file is a few short lines of text: a FIFO, a device, anything of a settings
// file's limit or more, or what is no text is refused without being opened for good.
bool readProjectionFile(const QString &strPath, QByteArray &baAll)
{
    QString strWhy;
    if (CRegularFile::read(strPath, CRegularFile::kMaxSettingsBytes, baAll, &strWhy)) {
        // Garble would be taken for a projection definition.
        strWhy = CRegularFile::textRefusal(baAll);
        if (strWhy.isEmpty())
            return true;
        baAll.clear();
    }
    if (QFileInfo(strPath).isSymLink() || QFileInfo::exists(strPath))
        qWarning().noquote() << "Projection file" << strPath << "not read:" << strWhy;
    return false;
}

} // namespace

bool readTexts(const QString &strPath, SProjTexts &oTexts)
{
    QByteArray baAll;
    if (!readProjectionFile(strPath, baAll))
        return false;
    const std::vector<std::string> vecLines = bufferedLines(crLfAsLf(baAll.left(kReadBytes)), 3);
    oTexts.strSource = vecLines[1];
    oTexts.strTarget = vecLines[2];
    return true;
}

int fileHash(const QString &strPath)
{
    QByteArray baAll;
    if (!readProjectionFile(strPath, baAll))
        return -1;
    std::uint64_t nHash = 14695981039346656037ull;
    const auto hashByte = [&nHash](char c) {
        nHash ^= static_cast<std::uint8_t>(c);
        nHash *= 1099511628211ull;
    };
    // A CR waits for the next byte to know whether an LF follows.
    bool bPendingCr = false;
    for (const char c : qAsConst(baAll)) {
        if (bPendingCr && c != '\n')
            hashByte('\r');
        bPendingCr = c == '\r';
        if (!bPendingCr)
            hashByte(c);
    }
    if (bPendingCr)
        hashByte('\r');
    return static_cast<int>(static_cast<std::uint32_t>(nHash & 0xFFFFFFFFu));
}

bool writeFile(const QString &strPath, const std::string &strTarget)
{
    QDir().mkpath(QFileInfo(strPath).absolutePath());
    const QByteArray baText
        = QByteArray("<DSX_Projection>\r\nEPSG:4326\r\n") + strTarget.c_str() + "\r\n";
    return CSafeSave::writeFile(strPath, baText);
}

namespace {
Q_LOGGING_CATEGORY(projLog, "vdsx.projection", QtWarningMsg)

// PROJ writes to standard error unless told otherwise, a line for every position it cannot
// convert. Its messages go to the station's log instead, and one that repeats at most once a
// minute, with its count.
void writeFromProj(int nLevel, const QString &strText, int nCount)
{
    const QString strLine = QStringLiteral("PROJ: ") + strText
                            + (nCount > 1 ? QStringLiteral(" (%1 times)").arg(nCount) : QString());
    if (nLevel <= PJ_LOG_ERROR)
        qCWarning(projLog).noquote() << strLine;
    else
        qCDebug(projLog).noquote() << strLine;
}

void logFromProj(void *, int nLevel, const char *pszText)
{
    static CRefusalLog &s_oRepeats = *new CRefusalLog;
    static const bool s_bTold = [] {
        s_oRepeats.tellHeldTo([](const CRefusalLog::SHeld &oHeld) {
            writeFromProj(oHeld.nTag, oHeld.strReason, oHeld.nCount);
        });
        return true;
    }();
    Q_UNUSED(s_bTold)
    const QString strText = QString::fromUtf8(pszText).trimmed();
    const int nCount
        = s_oRepeats.note(QStringLiteral("PROJ"), strText, CHeldCounts::nowMs(), QString(), nLevel);
    if (nCount > 0)
        writeFromProj(nLevel, strText, nCount);
}

// PROJ's files in the configuration folder: grids and its database are far bigger than any
// settings file, but a file bigger than this is none of them.
constexpr qint64 kMaxProjFileBytes = qint64(256) * 1024 * 1024;
// A folder of PROJ's files holds tens of them; the rest of a bigger one is left out.
constexpr int kMaxProjFiles = 1000;
// Held locked by the process that made the private folder for as long as it runs: a folder
// whose owner file nobody holds was left by a process that ended without removing it.
const QString kOwnerFile = QStringLiteral(".vdsx-owner");
// A folder without its owner file is being made, unless it is older than this.
constexpr qint64 kOwnerlessStaleSecs = 600;

QString projFileRefusal(const QString &strPath)
{
    return CRegularFile::refusal(strPath, QFileInfo(strPath).fileName() == QLatin1String("proj.ini")
                                              ? CRegularFile::kMaxSettingsBytes
                                              : kMaxProjFileBytes);
}

// Puts strFrom into the private folder as strTo: the same file under a second name where
// both lie on one disk (what later takes strFrom's name never reaches it), checked again there
// so that a FIFO or device swapped in after the check is dropped. On another disk a copy would
// cost each station (and each start) as much as PROJ's files, up to a gigabyte: the file is
// read in place then, through a link to the name just checked.
QString takeProjFile(const QString &strFrom, const QString &strTo)
{
    QString strWhy = projFileRefusal(strFrom);
    if (!strWhy.isEmpty())
        return strWhy;
    const QByteArray oTo = QFile::encodeName(strTo);
    if (::linkat(AT_FDCWD, QFile::encodeName(strFrom).constData(), AT_FDCWD, oTo.constData(),
                 AT_SYMLINK_FOLLOW)
        == 0) {
        strWhy = projFileRefusal(strTo);
    } else if (errno != EXDEV) {
        strWhy = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        const QString strTarget = QFileInfo(strFrom).canonicalFilePath();
        if (strTarget.isEmpty()
            || ::symlink(QFile::encodeName(strTarget).constData(), oTo.constData()) != 0)
            strWhy = QString::fromLocal8Bit(std::strerror(errno));
        else
            strWhy = projFileRefusal(strTarget);
    }
    if (!strWhy.isEmpty())
        QFile::remove(strTo);
    return strWhy;
}

// Whether the private folder strDir was left by a process that ended without removing it (killed):
// nobody holds its owner file, or it never got one and is old.
bool isStaleProjFolder(const QString &strDir)
{
    const int nFd = ::open(QFile::encodeName(QDir(strDir).filePath(kOwnerFile)).constData(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (nFd < 0)
        return errno == ENOENT
               && QFileInfo(strDir).lastModified().secsTo(QDateTime::currentDateTime())
                      > kOwnerlessStaleSecs;
    const bool bStale = ::flock(nFd, LOCK_EX | LOCK_NB) == 0;
    ::close(nFd);
    return bStale;
}

// A station killed at every start would otherwise fill the temporary folder with copies of
// PROJ's files: the folders of ended processes go before this one makes its own. Only this
// user's own folders (not links) are looked at.
void removeStaleProjFolders()
{
    const QDir oTemp(QDir::tempPath());
    const QStringList lstNames = oTemp.entryList(QStringList{QStringLiteral("vdsx-proj-*")},
                                                 QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &strName : lstNames) {
        const QString strDir = oTemp.filePath(strName);
        struct stat oStat {};
        if (::lstat(QFile::encodeName(strDir).constData(), &oStat) != 0 || !S_ISDIR(oStat.st_mode)
            || oStat.st_uid != ::geteuid() || !isStaleProjFolder(strDir))
            continue;
        if (!QDir(strDir).removeRecursively())
            qCWarning(projLog).noquote() << "Left-over folder" << strDir << "not removed";
    }
}

// Takes the owner file of the new private folder strDir, held until the process ends.
// Locked before it takes its name, so that another start never sees it unheld.
void holdProjFolder(const QString &strDir)
{
    const QByteArray oOwner = QFile::encodeName(QDir(strDir).filePath(kOwnerFile));
    const QByteArray oNew = oOwner + ".new";
    // writer-checked: the owner file of a folder of the process's own, made new and only locked
    const int nFd
        = ::open(oNew.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (nFd < 0 || ::flock(nFd, LOCK_SH) != 0
        || ::rename(oNew.constData(), oOwner.constData()) != 0)
        qCWarning(projLog).noquote() << "Folder" << strDir << "not marked as in use";
    // The descriptor stays open for the process's life: its lock marks the folder as in use.
}

// PROJ opens what it looks for in its folders with blocking opens, and looks for names that
// projection texts choose (grids, init files) besides its own (proj.ini, proj.db): a FIFO
// among them holds the thread, a device is read for ever. Checking the names it may ask for
// in place would leave out those it is told to find and leave the time between the check and
// its open. So PROJ never sees the configuration folder's "proj4" itself but a folder of this
// process's own, which nobody else writes, holding each of its files that passes the
// regular-file check as a second name of the same file: a name there stays a regular file
// whatever takes the original name later. (A file on another disk is reached through a link
// to its checked name instead: read in place.) Made once a folder and process; the folder is
// removed at the process's normal end, and by any later start after a kill.
QString checkedProjFolder(const QString &strFolder)
{
    static std::mutex s_oMutex;
    static std::map<QString, std::unique_ptr<QTemporaryDir>> s_mapFolders;
    const QString strSource = QDir(strFolder).filePath(QStringLiteral("proj4"));
    const std::lock_guard<std::mutex> oGuard(s_oMutex);
    auto it = s_mapFolders.find(strSource);
    if (it != s_mapFolders.end())
        return it->second ? it->second->path() : QString();
    std::unique_ptr<QTemporaryDir> ptrDir;
    // Whatever this start needs itself: a killed station's folder goes all the same.
    removeStaleProjFolders();
    const QFileInfoList lstFiles = QDir(strSource).entryInfoList(
        QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    if (!lstFiles.isEmpty()) {
        ptrDir = std::make_unique<QTemporaryDir>(
            QDir(QDir::tempPath()).filePath(QStringLiteral("vdsx-proj-XXXXXX")));
        if (ptrDir->isValid()) {
            holdProjFolder(ptrDir->path());
        } else {
            qCWarning(projLog).noquote()
                << "PROJ's files in" << strSource << "not used: no folder for them ("
                << ptrDir->errorString() << ")";
            ptrDir.reset();
        }
    }
    for (int i = 0; ptrDir && i < lstFiles.size(); ++i) {
        const QString strFrom = lstFiles.at(i).absoluteFilePath();
        const QString strWhy
            = i < kMaxProjFiles
                  ? takeProjFile(strFrom, QDir(ptrDir->path()).filePath(lstFiles.at(i).fileName()))
                  : QStringLiteral("more than %1 files in its folder").arg(kMaxProjFiles);
        if (!strWhy.isEmpty())
            qCWarning(projLog).noquote() << "PROJ file" << strFrom << "not used:" << strWhy;
    }
    const QString strPath = ptrDir ? ptrDir->path() : QString();
    s_mapFolders[strSource] = std::move(ptrDir);
    return strPath;
}

// The station's level for PROJ's messages: its errors as warnings, its traces only when
// debugging output is asked for.
PJ_LOG_LEVEL projLogLevel()
{
    if (projLog().isDebugEnabled())
        return PJ_LOG_DEBUG;
    return projLog().isWarningEnabled() ? PJ_LOG_ERROR : PJ_LOG_NONE;
}
} // namespace

PJ_CONTEXT *createContext(const QString &strFolder)
{
    const CDatabaseLock oLock;
    PJ_CONTEXT *pContext = proj_context_create();
    if (!pContext)
        return nullptr;
    proj_log_func(pContext, nullptr, logFromProj);
    proj_log_level(pContext, projLogLevel());
    // The system's folders as PROJ found them for the default context, behind our own.
    QStringList lstFolders;
    const QString strOwn = checkedProjFolder(strFolder);
    if (!strOwn.isEmpty())
        lstFolders << strOwn;
    const char *pszSystem = proj_info().searchpath;
    if (pszSystem)
        lstFolders << QString::fromLocal8Bit(pszSystem).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    std::vector<QByteArray> vecEncoded;
    std::vector<const char *> vecPaths;
    for (const QString &strPath : lstFolders)
        vecEncoded.push_back(QFile::encodeName(strPath));
    for (const QByteArray &baPath : vecEncoded)
        vecPaths.push_back(baPath.constData());
    // writer-checked: the owner file of a folder of the process's own, made new and only locked
    proj_context_set_search_paths(pContext, static_cast<int>(vecPaths.size()), vecPaths.data());
    proj_context_set_enable_network(pContext, 0);
    return pContext;
}

PJ *createTransform(PJ_CONTEXT *pContext, const SProjTexts &oTexts)
{
    if (!pContext)
        return nullptr;
    const CDatabaseLock oLock;
    PJ *pPlain = proj_create_crs_to_crs(pContext, oTexts.strSource.c_str(),
                                        oTexts.strTarget.c_str(), nullptr);
    if (!pPlain)
        return nullptr;
    PJ *pNormalised = proj_normalize_for_visualization(pContext, pPlain);
    proj_destroy(pPlain);
    return pNormalised;
}

bool replaceTransform(PJ_CONTEXT *pContext, PJ *&pTransform, const SProjTexts &oTexts)
{
    if (pTransform) {
        const CDatabaseLock oLock;
        proj_destroy(pTransform);
        pTransform = nullptr;
    }
    pTransform = createTransform(pContext, oTexts);
    return pTransform != nullptr;
}

namespace {
// The system whose axes a position comes out on: a compound system's horizontal part, a
// system bound to WGS 84 for its datum shift the system itself.
PJ *horizontalCrs(PJ_CONTEXT *pContext, PJ *pCrs)
{
    for (int nDepth = 0; pCrs && nDepth < 4; ++nDepth) {
        PJ *pInner = nullptr;
        const PJ_TYPE eType = proj_get_type(pCrs);
        if (eType == PJ_TYPE_COMPOUND_CRS)
            pInner = proj_crs_get_sub_crs(pContext, pCrs, 0);
        else if (eType == PJ_TYPE_BOUND_CRS)
            pInner = proj_get_source_crs(pContext, pCrs);
        else
            return pCrs;
        proj_destroy(pCrs);
        pCrs = pInner;
    }
    return pCrs;
}
} // namespace

SUnit targetUnit(PJ_CONTEXT *pContext, PJ *pTransform)
{
    SUnit oUnit;
    if (!pContext || !pTransform)
        return oUnit;
    const CDatabaseLock oLock;
    PJ *pCrs = horizontalCrs(pContext, proj_get_target_crs(pContext, pTransform));
    PJ *pSystem = pCrs ? proj_crs_get_coordinate_system(pContext, pCrs) : nullptr;
    double dFactor = 0.0;
    const char *pszName = nullptr;
    if (pSystem && proj_cs_get_axis_count(pContext, pSystem) > 0
        && proj_cs_get_axis_info(pContext, pSystem, 0, nullptr, nullptr, nullptr, &dFactor,
                                 &pszName, nullptr, nullptr)) {
        oUnit.dToMetre = dFactor;
        oUnit.strName = pszName ? pszName : "";
    }
    proj_destroy(pSystem);
    proj_destroy(pCrs);
    return oUnit;
}

void release(PJ_CONTEXT *pContext, PJ *pTransform)
{
    const CDatabaseLock oLock;
    if (pTransform)
        proj_destroy(pTransform);
    if (pContext)
        proj_context_destroy(pContext);
}

int convert(PJ *pTransform, int nDirection, double dX, double dY, double &dOutX, double &dOutY)
{
    // Without a transform PROJ would hand the input back as if it were the output.
    if (!pTransform)
        return -1;
    try {
        const PJ_COORD oResult = proj_trans(pTransform, static_cast<PJ_DIRECTION>(nDirection),
                                            proj_coord(dX, dY, 0.0, 0.0));
        dOutX = oResult.xy.x;
        dOutY = oResult.xy.y;
    } catch (const std::exception &oError) {
        std::cerr << "Exeption in proj " << oError.what() << std::endl;
        return -1;
    }
    // PROJ marks a failure with infinities, and a NaN is no position either.
    return std::isfinite(dOutX) && std::isfinite(dOutY) ? 0 : -1;
}

} // namespace projfile
