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
#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files of saves begun before this time are no save of this process.
const QDateTime g_oProcessStart = QDateTime::currentDateTimeUtc();

// A name beside strPath that no other save uses: process ids repeat across PID namespaces
// and restarts, so a random part follows the process id and the counter.
QString sideName(const QString &strPath, const char *szTag)
{
    static std::atomic<unsigned> s_nCounter{0};
    return QStringLiteral("%1.%2-%3-%4-%5")
        .arg(strPath, QLatin1String(szTag))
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
                == 0)
                m_strLink.clear();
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
    const QString strPath = oSettings.fileName();
    CKeptFile oKept(strPath);
    oSettings.sync();
    step(strPath, "synced");
    if (bStatus && oSettings.status() != QSettings::NoError)
        return QStringLiteral("the file could not be written");
    ino_t nWritten = 0;
    if (fileHoldsSettings(oSettings, nWritten))
        return QString();
    // The old file goes back only over the file this save wrote, never over a newer one.
    if (nWritten != 0 && inodeOf(strPath) == nWritten)
        oKept.restore();
    return QStringLiteral("the disk took only part of the file");
}

// Gives every key below the object's group the value the file holds (or none) again. The
// toolkit keeps a change the file refused in the cache all settings objects on the file share,
// and every later one, even one only opened to read, would write it, unchecked.
void dropRefusedChanges(QSettings &oSettings)
{
    const QString strPath = oSettings.fileName();
    const QString strCheck = sideName(strPath, "check");
    const bool bOnDisk = hardLink(strPath, strCheck);
    {
        QSettings oOnDisk(bOnDisk ? strCheck : sideName(strPath, "none"), oSettings.format());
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
    QSaveFile oFile(strPath);
    if (!open(oFile, pstrError))
        return false;
    if (writeAndCommit(oFile, oData))
        return true;
    if (pstrError)
        *pstrError = oFile.errorString();
    return false;
}

bool CSafeSave::open(QSaveFile &oFile, QString *pstrError)
{
    // Checked before the save file is opened: it would put its temporary file beside the
    // link's target.
    QString strWhy = CRegularFile::refusal(oFile.fileName(), -1);
    if (strWhy.isEmpty()) {
        if (oFile.open(QIODevice::WriteOnly)) {
            step(oFile.fileName(), "opened");
            return true;
        }
        strWhy = oFile.errorString();
    }
    if (pstrError)
        *pstrError = strWhy;
    return noteResult(oFile.fileName(), false, strWhy);
}

bool CSafeSave::writeAndCommit(QSaveFile &oFile, const QByteArray &oData)
{
    const QString strWhy = CRegularFile::refusal(oFile.fileName(), -1);
    // Each step is checked: the bytes may sit in a buffer until the flush finds no room.
    const auto stepDone = [&oFile](bool bDone, const char *pszStep) {
        if (bDone)
            step(oFile.fileName(), pszStep);
        return bDone;
    };
    if (strWhy.isEmpty() && stepDone(oFile.write(oData) == oData.size(), "written")
        && stepDone(oFile.flush(), "flushed") && stepDone(oFile.commit(), "committed"))
        return noteResult(oFile.fileName(), true, QString());
    const QString strError = strWhy.isEmpty() ? oFile.errorString() : strWhy;
    oFile.cancelWriting();
    return noteResult(oFile.fileName(), false, strError);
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

int CSafeSave::removeLeftovers(const QString &strFolder)
{
    // The side names above, and the toolkit's "<file>.XXXXXX" (six random letters and
    // digits) where the file system cannot keep a temporary file nameless.
    static const QRegularExpression s_oSide(
        QStringLiteral("\\.(keep|check)-\\d+-\\d+(-[0-9a-f]+)?$"));
    static const QRegularExpression s_oTemp(
        QStringLiteral("^(.+)\\.(?=[a-z]*[A-Z0-9])[A-Za-z0-9]{6}$"));
    const QDir oDir(strFolder);
    int nRemoved = 0;
    for (const QFileInfo &oInfo : oDir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (oInfo.isSymLink() || oInfo.lastModified().toUTC() >= g_oProcessStart)
            continue;
        const QString strName = oInfo.fileName();
        const QRegularExpressionMatch oTemp = s_oTemp.match(strName);
        const bool bLeftover = s_oSide.match(strName).hasMatch()
                               || (oTemp.hasMatch() && oDir.exists(oTemp.captured(1)));
        if (bLeftover && QFile::remove(oInfo.absoluteFilePath()))
            ++nRemoved;
    }
    return nRemoved;
}
