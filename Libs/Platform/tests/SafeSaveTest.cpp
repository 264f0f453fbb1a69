#include "Platform/GuiIni.h"
#include "Platform/MachineSettings.h"
#include "Platform/SafeSave.h"
#include "Platform/SettingsFile.h"
#include "Platform/SignalPipe.h"

#include "BoundedChild.h"
#include "FileEventCounter.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QStringList>
#include <QSysInfo>
#include <QVariant>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <csignal>
#include <cstring>
#include <functional>
#include <ctime>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vdsxtest::readBytes;
using vdsxtest::writeBytes;

QStringList s_lstCopyWarnings;
void keepCopyWarning(QtMsgType eType, const QMessageLogContext &, const QString &strMsg)
{
    if (eType == QtWarningMsg && strMsg.startsWith(QLatin1String("Not copied")))
        s_lstCopyWarnings << strMsg;
}

} // namespace

// Nothing the settings class writes may read back as different: that would turn every
// save into a reported failure and put the old file back.
TEST(SafeSave, EveryValueTypeReadsBackAsWritten)
{
    const QString strPath = vdsxtest::sandboxDir() + QStringLiteral("/types.ini");
    QFile::remove(strPath);
    const struct {
        const char *pszName;
        QVariant vValue;
    } kCases[] = {
        {"int", 42},
        {"negative double", -0.1},
        {"bool", true},
        {"text", QStringLiteral("a, b = c ; \"d\"")},
        {"empty text", QString()},
        {"non-Latin text", QStringLiteral("\u00c5lesund \u6e2c")},
        {"list of one", QStringList{QStringLiteral("one")}},
        {"empty list", QStringList()},
        {"list of two", QStringList{QStringLiteral("a"), QStringLiteral("b,c")}},
        {"variant list", QVariantList{1, QStringLiteral("x")}},
        {"bytes", QByteArray("\0\1\2", 3)},
        {"size", QSize(-1, -1)},
        {"rect", QRect(1, 2, 3, 4)},
        {"point", QPoint(-5, 6)},
        {"date and time", QDateTime(QDate(2026, 12, 12), QTime(9, 30), Qt::UTC)},
        {"no value", QVariant()},
    };
    CSettingsFile oSettings(strPath);
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        oSettings.setValue(QStringLiteral("Group/%1").arg(QLatin1String(oCase.pszName)),
                           oCase.vValue);
        EXPECT_TRUE(CSafeSave::syncSettings(oSettings));
    }
}

// Settings objects that live long (the station's store, the survey data) read what another
// object in the station saved since, on their next read, and keep a change of their own that
// is still waiting.
TEST(SafeSave, ASaveIsSeenByEveryLiveObjectOnTheFile)
{
    const QString strPath = vdsxtest::sandboxDir() + QStringLiteral("/shared.ini");
    writeBytes(strPath, "[G]\nA=old\nB=old\n");
    CSettingsFile oLongLived(strPath);
    const CSettingsFile oReader(strPath);
    ASSERT_EQ(oLongLived.value(QStringLiteral("G/A")).toString(), QStringLiteral("old"));
    oLongLived.setValue(QStringLiteral("G/B"), QStringLiteral("waiting"));
    {
        CSettingsFile oDialog(strPath);
        oDialog.setValue(QStringLiteral("G/A"), QStringLiteral("saved"));
        ASSERT_TRUE(CSafeSave::syncSettings(oDialog));
    }
    EXPECT_EQ(oReader.value(QStringLiteral("G/A")).toString(), QStringLiteral("saved"));
    EXPECT_EQ(oReader.value(QStringLiteral("G/B")).toString(), QStringLiteral("old"));
    EXPECT_EQ(oLongLived.value(QStringLiteral("G/A")).toString(), QStringLiteral("saved"));
    EXPECT_EQ(oLongLived.value(QStringLiteral("G/B")).toString(), QStringLiteral("waiting"));
    ASSERT_TRUE(CSafeSave::syncSettings(oLongLived));
    EXPECT_EQ(readBytes(strPath), QByteArray("[G]\nA=saved\nB=waiting\n"));
    EXPECT_EQ(oReader.value(QStringLiteral("G/B")).toString(), QStringLiteral("waiting"));
}

// A station killed while settings objects lived left their private folders; the next start
// removes those and no folder a live object holds, nor anything else in the folder.
TEST(SafeSave, StartRemovesOnlyPrivateFoldersOfKilledStations)
{
    const QString strBase = vdsxtest::sandboxDir() + QStringLiteral("/runtime");
    QDir(strBase).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(strBase));
    const vdsxtest::CScopedEnv oRuntime("XDG_RUNTIME_DIR", strBase);
    const auto makeOld = [](const QString &strFolder) {
        const struct timespec aTimes[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
        return ::utimensat(AT_FDCWD, QFile::encodeName(strFolder).constData(), aTimes, 0) == 0;
    };
    // What a kill leaves: the folder and its copy, held by nobody.
    const QString strKilled = strBase + QStringLiteral("/vdsx-settings-Ab12Cd");
    ASSERT_TRUE(QDir().mkpath(strKilled));
    writeBytes(strKilled + QStringLiteral("/1-gui.ini"), "[G]\nKey=1\n");
    const QString strOperators = strBase + QStringLiteral("/vdsx-notes");
    ASSERT_TRUE(QDir().mkpath(strOperators));
    const QString strPath = vdsxtest::sandboxDir() + QStringLiteral("/held.ini");
    writeBytes(strPath, "[G]\nKey=old\n");
    {
        CSettingsFile oLive(strPath);
        const QString strLive = QFileInfo(oLive.fileName()).absolutePath();
        ASSERT_TRUE(strLive.startsWith(strBase));
        for (const QString &strFolder : {strKilled, strOperators, strLive})
            ASSERT_TRUE(makeOld(strFolder)) << strFolder.toStdString();
        // Other places of the machine may hold leftovers of stations killed before.
        const QStringList lstRemoved = CSettingsFile::removeLeftovers();
        EXPECT_EQ(lstRemoved.filter(strBase), QStringList{strKilled});
        EXPECT_FALSE(QFileInfo::exists(strKilled));
        EXPECT_TRUE(QFileInfo::exists(strOperators));
        oLive.setValue(QStringLiteral("G/Key"), QStringLiteral("new"));
        EXPECT_TRUE(CSafeSave::syncSettings(oLive));
    }
    EXPECT_EQ(readBytes(strPath), QByteArray("[G]\nKey=new\n"));
    EXPECT_EQ(QDir(strBase).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("vdsx-notes")});
}

// A full runtime folder (the disk the station's session lives on filled up) must not leave the
// station running on defaults: the private copy goes to the next place, and the file is read
// and saved as ever.
TEST(SafeSave, AFullRuntimeFolderStillLetsTheSettingsBeReadAndSaved)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    ASSERT_TRUE(oDisk.leaveFreePages(0));
    const vdsxtest::CScopedEnv oRuntime("XDG_RUNTIME_DIR", oDisk.path());
    const QString strPath = vdsxtest::sandboxDir() + QStringLiteral("/fullruntime.ini");
    writeBytes(strPath, "[G]\nKey=kept\n");
    {
        CSettingsFile oSettings(strPath);
        EXPECT_EQ(oSettings.refusal().toStdString(), "");
        EXPECT_EQ(oSettings.value(QStringLiteral("G/Key")).toString().toStdString(), "kept");
        oSettings.setValue(QStringLiteral("G/Key"), QStringLiteral("new"));
        EXPECT_TRUE(CSafeSave::syncSettings(oSettings));
    }
    EXPECT_EQ(readBytes(strPath), QByteArray("[G]\nKey=new\n"));
}

// Pictures of a stream on a full disk: the folder's first failure is told by its name, the
// rest only counted, so the log and the list shown at the close do not grow with every
// picture; a picture saved again clears it. A file kept by name is told at every failure.
TEST(SafeSave, AStreamOfNewFilesOnAFullDiskIsToldOncePerFolder)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    QStringList lstTold;
    CSafeSave::setFailureHandler(
        [&lstTold](const QString &strPath, const QString &) { lstTold << strPath; });
    const QByteArray oPicture(20000, 'p');
    const auto picture = [&](int n) { return oDisk.path() + QStringLiteral("/ping%1.jpg").arg(n); };
    ASSERT_TRUE(oDisk.leaveFreePages(0));
    for (int n = 0; n < 50; ++n)
        EXPECT_FALSE(
            CSafeSave::writeFile(picture(n), oPicture, nullptr, CSafeSave::EReport::FirstInFolder));
    EXPECT_EQ(lstTold, QStringList{picture(0)});
    EXPECT_EQ(CSafeSave::unsavedFiles().filter(oDisk.path()), QStringList{picture(0)});
    oDisk.releaseFill();
    EXPECT_TRUE(
        CSafeSave::writeFile(picture(50), oPicture, nullptr, CSafeSave::EReport::FirstInFolder));
    EXPECT_EQ(CSafeSave::unsavedFiles().filter(oDisk.path()), QStringList());

    ASSERT_TRUE(oDisk.leaveFreePages(0));
    lstTold.clear();
    const QString strKept = oDisk.path() + QStringLiteral("/kept.ini");
    for (int n = 0; n < 3; ++n)
        EXPECT_FALSE(CSafeSave::writeFile(strKept, oPicture));
    EXPECT_EQ(lstTold, QStringList({strKept, strKept, strKept}));
    oDisk.releaseFill();
    EXPECT_TRUE(CSafeSave::writeFile(strKept, oPicture));
    CSafeSave::setFailureHandler(nullptr);
}

TEST(SafeSave, ReadOnlyDiskIsReportedAndKeepsTheFile)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const QString strPath = oDisk.path() + QStringLiteral("/kept.ini");
    writeBytes(strPath, "[G]\nKey=old\n");
    ASSERT_TRUE(oDisk.setReadOnly(true));
    CSettingsFile oSettings(strPath);
    oSettings.setValue(QStringLiteral("G/Key"), QStringLiteral("new"));
    EXPECT_FALSE(CSafeSave::syncSettings(oSettings));
    EXPECT_FALSE(CSafeSave::writeFile(strPath, "new"));
    EXPECT_EQ(readBytes(strPath), QByteArray("[G]\nKey=old\n"));
    EXPECT_TRUE(oDisk.setReadOnly(false));
}

// On a disk that fills up, a save either writes the new contents whole and says so, or
// leaves the old file exactly as it was and says that.
TEST(SafeSave, SavesOnAFullDiskKeepTheOldFileOrWriteTheNewOneWhole)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const vdsxtest::CScopedEnv oData("ProgramData", oDisk.path());
    const QString strMachine = oDisk.path() + QStringLiteral("/machine.ini");
    const vdsxtest::CScopedEnv oMachine("VDSX_MACHINE_SETTINGS", strMachine);
    const QString strRaw = oDisk.path() + QStringLiteral("/raw.bin");
    QDir().mkpath(QFileInfo(platform::getGuiIniPath()).absolutePath());

    // About three pages each, so that a few free pages are too few.
    const QString strOld(10000, QLatin1Char('o'));
    const QString strNew(10000, QLatin1Char('n'));
    const auto isNew = [&](const QByteArray &oBytes) {
        return oBytes.contains(strNew.toUtf8()) && !oBytes.contains(strOld.toUtf8());
    };
    const auto value = [&](bool bNew) { return bNew ? strNew : strOld; };
    vdsxtest::expectWholeOrOldOnFullDisk(
        oDisk,
        {
            {"plain file", strRaw,
             [&](bool bNew) { return CSafeSave::writeFile(strRaw, value(bNew).toUtf8()); }, isNew},
            {"gui.ini", platform::getGuiIniPath(),
             [&](bool bNew) {
                 return platform::setGuiIniValue(QStringLiteral("Display"), QStringLiteral("Big"),
                                                 value(bNew));
             },
             isNew},
            {"machine.ini", strMachine,
             [&](bool bNew) {
                 return platform::setMachineValue(QStringLiteral("Big"), value(bNew));
             },
             isNew},
        });
}

// A save killed half way leaves its second names behind, and a later process may have the
// same process id: those names must neither be taken for this save's own (which made it skip
// the read-back and report a cut-short file as saved) nor stay for ever.
TEST(SafeSave, LeftoversOfKilledSavesAreNeverTakenForOwnAndARestartRemovesThem)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const QString strPath = oDisk.path() + QStringLiteral("/kept.ini");
    const QString strOld(6000, QLatin1Char('o'));
    {
        CSettingsFile oSettings(strPath);
        oSettings.setValue(QStringLiteral("G/Key"), strOld);
        ASSERT_TRUE(CSafeSave::syncSettings(oSettings));
    }
    const QByteArray oOld = readBytes(strPath);
    const qint64 nPid = QCoreApplication::applicationPid();
    QStringList lstLeft;
    for (int i = 1; i <= 40; ++i)
        for (const char *pszTag : {"keep", "check", "new"}) {
            lstLeft << QStringLiteral("%1.~vdsxsave-%2-%3-%4-%5")
                           .arg(strPath, QLatin1String(pszTag))
                           .arg(nPid)
                           .arg(i)
                           .arg(i, 8, 16, QLatin1Char('0'));
            ASSERT_EQ(::link(QFile::encodeName(strPath).constData(),
                             QFile::encodeName(lstLeft.last()).constData()),
                      0);
        }
    ASSERT_TRUE(oDisk.leaveFreePages(1));
    {
        CSettingsFile oSettings(strPath);
        oSettings.setValue(QStringLiteral("G/Key"), QString(9000, QLatin1Char('n')));
        EXPECT_FALSE(CSafeSave::syncSettings(oSettings));
    }
    oDisk.releaseFill();
    EXPECT_EQ(readBytes(strPath), oOld);

    // Older than this process: what a killed one left. The file itself, newer ones and the
    // operator's copies beside the station's files (as old, and named like them) stay.
    const QStringList lstOperators{QStringLiteral("gui.ini"),
                                   QStringLiteral("gui.ini.260312"),
                                   QStringLiteral("SurveyInfo.ini"),
                                   QStringLiteral("SurveyInfo.ini.Vessel"),
                                   QStringLiteral("kept.ini.keep-2026-12"),
                                   QStringLiteral("kept.ini.check-1-2"),
                                   QStringLiteral("kept.ini.ABC123"),
                                   QStringLiteral("notes.backup"),
                                   QStringLiteral("SurveyInfo.ini.lock"),
                                   QStringLiteral("notes.lock")};
    for (const QString &strName : lstOperators)
        writeBytes(oDisk.path() + QLatin1Char('/') + strName, "the operator's");
    // A settings save killed between creating its lock and naming itself in it.
    lstLeft << strPath + QStringLiteral(".lock");
    writeBytes(lstLeft.last(), "");
    const QString strOrphanLock = oDisk.path() + QStringLiteral("/orphan.ini.lock");
    writeBytes(strOrphanLock, "");
    const QDateTime oBefore = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString &strOld : lstLeft + QDir(oDisk.path()).entryList(QDir::Files)) {
        QFile oFile(QDir(oDisk.path()).absoluteFilePath(strOld));
        ASSERT_TRUE(oFile.open(QIODevice::ReadWrite));
        ASSERT_TRUE(oFile.setFileTime(oBefore, QFileDevice::FileModificationTime));
    }
    const QString strOwn = strPath + QStringLiteral(".~vdsxsave-keep-1-1-000000ab");
    writeBytes(strOwn, "this process's own");
    QStringList lstRemoved = CSafeSave::removeLeftovers(oDisk.path());
    lstRemoved.sort();
    lstLeft.sort();
    EXPECT_EQ(lstRemoved, lstLeft);
    QStringList lstKept = QDir(oDisk.path()).entryList(QDir::Files);
    lstKept.sort();
    QStringList lstExpected
        = lstOperators
          + QStringList{QFileInfo(strPath).fileName(), QFileInfo(strOwn).fileName(),
                        QFileInfo(strOrphanLock).fileName()};
    lstExpected.sort();
    EXPECT_EQ(lstKept, lstExpected);
    EXPECT_EQ(readBytes(strPath), oOld);
}

// Each failed save is told once to whoever listens and stays listed until the file is saved.
TEST(SafeSave, FailuresAreToldAndListedUntilTheFileIsSaved)
{
    const QString strDir = vdsxtest::newFolder(QStringLiteral("told"));
    const QString strPath = strDir + QStringLiteral("/told.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(strPath).constData(), 0600), 0);
    QStringList lstTold;
    CSafeSave::setFailureHandler(
        [&](const QString &strFile, const QString &strWhy) { lstTold << strFile + ": " + strWhy; });
    EXPECT_FALSE(CSafeSave::writeFile(strPath, "new"));
    EXPECT_EQ(lstTold, QStringList{strPath + QStringLiteral(": a FIFO")});
    EXPECT_TRUE(CSafeSave::unsavedFiles().contains(strPath));
    QFile::remove(strPath);
    EXPECT_TRUE(CSafeSave::writeFile(strPath, "new"));
    EXPECT_FALSE(CSafeSave::unsavedFiles().contains(strPath));
    CSafeSave::setFailureHandler(nullptr);
}

// A save the full disk refused drops the object's change, so a later save of the same object
// finds nothing to write: that must not pass for the file being saved (it took the operator's
// tick in the exit box with it, and the close said nothing). The file stays listed until a
// save really writes it.
TEST(SafeSave, AFailedSaveStaysListedUntilASaveReallyWritesTheFile)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const QString strPath = oDisk.path() + QStringLiteral("/store.conf");
    CSettingsFile oStore(strPath);
    oStore.setValue(QStringLiteral("Application/ExitConfirm"), true);
    ASSERT_TRUE(CSafeSave::syncSettings(oStore));
    ASSERT_TRUE(oDisk.leaveFreePages(0));
    oStore.setValue(QStringLiteral("Application/ExitConfirm"), false);
    EXPECT_FALSE(CSafeSave::syncSettings(oStore));
    EXPECT_TRUE(CSafeSave::unsavedFiles().contains(strPath));
    // The close's second save of the store: nothing left to write.
    CSafeSave::syncSettings(oStore);
    EXPECT_TRUE(CSafeSave::unsavedFiles().contains(strPath));
    oDisk.releaseFill();
    EXPECT_TRUE(readBytes(strPath).contains("ExitConfirm=true"));
    oStore.setValue(QStringLiteral("Application/ExitConfirm"), false);
    EXPECT_TRUE(CSafeSave::syncSettings(oStore));
    EXPECT_FALSE(CSafeSave::unsavedFiles().contains(strPath));
    EXPECT_TRUE(readBytes(strPath).contains("ExitConfirm=false"));
}

// A copy whose source is no file to read (here a FIFO, which held the old copy) makes no copy
// and is told, with both names, once however often it is tried.
TEST(SafeSave, ACopyWhoseSourceCannotBeReadIsToldOnce)
{
    const QString strFolder = vdsxtest::newFolder(QStringLiteral("copies"));
    const QString strSource = strFolder + QStringLiteral("/source.projsetup");
    const QString strCopy = strFolder + QStringLiteral("/dsx_projv6.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(strSource).constData(), 0600), 0);
    s_lstCopyWarnings.clear();
    const QtMessageHandler fnOld = qInstallMessageHandler(keepCopyWarning);
    QString strError;
    EXPECT_FALSE(CSafeSave::copyFile(strSource, strCopy, 4096, &strError));
    EXPECT_FALSE(CSafeSave::copyFile(strSource, strCopy, 4096));
    qInstallMessageHandler(fnOld);
    EXPECT_FALSE(QFileInfo::exists(strCopy));
    EXPECT_TRUE(strError.contains(strSource)) << strError.toStdString();
    ASSERT_EQ(s_lstCopyWarnings.size(), 1) << s_lstCopyWarnings.join('\n').toStdString();
    EXPECT_TRUE(s_lstCopyWarnings.first().contains(strSource)
                && s_lstCopyWarnings.first().contains(strCopy))
        << s_lstCopyWarnings.first().toStdString();
    QFile::remove(strSource);
    writeBytes(strSource, "+proj=utm\n");
    EXPECT_TRUE(CSafeSave::copyFile(strSource, strCopy, 4096));
    EXPECT_EQ(readBytes(strCopy), QByteArray("+proj=utm\n"));
}

// A settings save's lock left by a kill is removed at the next start, one whose holder lives
// is kept. The holder's process id says nothing: in another process-id namespace (a container,
// a sandbox) a live holder's number may be free here, and a gone holder's number taken by any
// process of this one. The toolkit's lock on the file itself tells.
TEST(SafeSave, TheStartRemovesALeftLockByItsHoldNotByItsProcessId)
{
    const QString strFolder = vdsxtest::sandboxDir() + QStringLiteral("/locks");
    QDir().mkpath(strFolder);
    const struct {
        const char *pszName;
        qint64 nPid;
        bool bHeld;
    } kRows[] = {
        {"live holder whose number is free here", 2147483, true},
        {"gone holder whose number is taken here", qint64(::getpid()), false},
        {"live holder cut short before naming itself", -1, true},
        {"gone holder cut short before naming itself", -1, false},
    };
    int nRow = 0;
    for (const auto &oRow : kRows) {
        SCOPED_TRACE(oRow.pszName);
        const QString strFile = strFolder + QStringLiteral("/kept%1.ini").arg(++nRow);
        const QString strLock = strFile + QStringLiteral(".lock");
        writeBytes(strFile, "[A]\nB=1\n");
        writeBytes(strLock, oRow.nPid < 0 ? QByteArray()
                                          : QByteArray::number(oRow.nPid) + "\nVDSXMainApp\n"
                                                + QSysInfo::machineHostName().toUtf8() + "\n");
        const QDateTime oBefore = QDateTime::currentDateTime().addSecs(-3600);
        for (const QString &strOld : {strFile, strLock}) {
            QFile oFile(strOld);
            ASSERT_TRUE(oFile.open(QIODevice::ReadWrite));
            ASSERT_TRUE(oFile.setFileTime(oBefore, QFileDevice::FileModificationTime));
        }
        const int nFd = ::open(QFile::encodeName(strLock).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(nFd, 0);
        if (oRow.bHeld) {
            ASSERT_EQ(::flock(nFd, LOCK_EX | LOCK_NB), 0);
        }
        const QStringList lstRemoved = CSafeSave::removeLeftovers(strFolder);
        ::close(nFd);
        EXPECT_EQ(lstRemoved.contains(strLock), !oRow.bHeld);
        EXPECT_EQ(QFileInfo::exists(strLock), oRow.bHeld);
        EXPECT_TRUE(QFileInfo::exists(strFile));
        QFile::remove(strLock);
    }
}

// A change the full disk refused was told as not saved, so it stays unsaved: the settings
// class keeps it in the cache every settings object on the file shares, and a later one (even
// one opened only to read) wrote it along with its own change, unchecked. The file then holds
// what it held before the refused save, plus the later change.
TEST(SafeSave, ARefusedChangeNeverReachesTheFileWithALaterSave)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const QString strOld(3000, QLatin1Char('o'));
    const QString strRefused(9000, QLatin1Char('r'));
    const struct {
        const char *pszName;
        QString strKey; // the key whose change is refused
        int nFreePages;
    } kCases[] = {
        {"changed key, full disk", QStringLiteral("G/Key"), 0},
        {"changed key, one free page", QStringLiteral("G/Key"), 1},
        {"new key, full disk", QStringLiteral("G/New"), 0},
        {"new key, two free pages", QStringLiteral("G/New"), 2},
    };
    int nFile = 0;
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        const QString strPath = oDisk.path() + QStringLiteral("/cached%1.ini").arg(++nFile);
        {
            CSettingsFile oSettings(strPath);
            oSettings.setValue(QStringLiteral("G/Key"), strOld);
            ASSERT_TRUE(CSafeSave::syncSettings(oSettings));
        }
        ASSERT_TRUE(oDisk.leaveFreePages(oCase.nFreePages));
        {
            CSettingsFile oSettings(strPath);
            oSettings.setValue(oCase.strKey, strRefused);
            EXPECT_FALSE(CSafeSave::syncSettings(oSettings));
            EXPECT_TRUE(oSettings.value(oCase.strKey).toString() != strRefused);
        }
        oDisk.releaseFill();
        {
            const CSettingsFile oReader(strPath);
            EXPECT_TRUE(oReader.value(QStringLiteral("G/Key")).toString() == strOld);
        }
        {
            CSettingsFile oLater(strPath);
            oLater.setValue(QStringLiteral("Other/Unrelated"), 7);
            EXPECT_TRUE(CSafeSave::syncSettings(oLater));
        }
        const QByteArray oBytes = readBytes(strPath);
        EXPECT_FALSE(oBytes.contains(strRefused.toUtf8().left(100)));
        EXPECT_TRUE(oBytes.contains("Key=" + strOld.toUtf8()));
        EXPECT_TRUE(oBytes.contains("Unrelated=7"));
    }
}

// A settings or plain file that is a link to a file in its own folder stays a link: the save
// writes the target, and a save the full disk cut short puts the target back whole (keeping
// the link itself put back nothing, and left its kept name behind).
TEST(SafeSave, ALinkInItsFolderIsSavedAndPutBackThroughItsTarget)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const QString strTarget = oDisk.path() + QStringLiteral("/real.ini");
    const QString strLink = oDisk.path() + QStringLiteral("/gui.ini");
    const QString strOld(6000, QLatin1Char('o'));
    const QString strNew(9000, QLatin1Char('n'));
    const struct {
        const char *pszName;
        std::function<bool(const QString &)> fnSave;
    } kCases[] = {
        {"settings",
         [&](const QString &strValue) {
             CSettingsFile oSettings(strLink);
             oSettings.setValue(QStringLiteral("G/Key"), strValue);
             return CSafeSave::syncSettings(oSettings);
         }},
        {"plain file",
         [&](const QString &strValue) {
             return CSafeSave::writeFile(strLink, "[G]\nKey=" + strValue.toUtf8() + "\n");
         }},
    };
    for (const auto &oCase : kCases) {
        for (int nFree : {0, 1, 2}) {
            SCOPED_TRACE(std::string(oCase.pszName) + ", free pages " + std::to_string(nFree));
            oDisk.releaseFill();
            QFile::remove(strLink);
            writeBytes(strTarget, QByteArray());
            ASSERT_TRUE(QFile::link(QStringLiteral("real.ini"), strLink));
            ASSERT_TRUE(oCase.fnSave(strOld));
            ASSERT_TRUE(QFileInfo(strLink).isSymLink());
            const QByteArray oOld = readBytes(strTarget);
            ASSERT_TRUE(oOld.contains(strOld.toUtf8()));
            ASSERT_TRUE(oDisk.leaveFreePages(nFree));
            EXPECT_FALSE(oCase.fnSave(strNew));
            oDisk.releaseFill();
            EXPECT_TRUE(QFileInfo(strLink).isSymLink());
            EXPECT_EQ(readBytes(strTarget), oOld);
            EXPECT_EQ(QDir(oDisk.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                      (QStringList{QStringLiteral("gui.ini"), QStringLiteral("real.ini")}));
            EXPECT_TRUE(oCase.fnSave(strNew));
            EXPECT_TRUE(QFileInfo(strLink).isSymLink());
            EXPECT_TRUE(readBytes(strTarget).contains(strNew.toUtf8()));
        }
    }
}

// The station runs as root: a file of the operator's stays the operator's, with its mode,
// after every kind of save.
TEST(SafeSave, ASaveKeepsTheOwnerAndModeOfTheOldFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root saves files of other users";
    const QString strDir = vdsxtest::sandboxDir() + QStringLiteral("/owner");
    QDir().mkpath(strDir);
    const struct {
        const char *pszName;
        std::function<bool(const QString &)> fnSave;
    } kCases[] = {
        {"settings",
         [](const QString &strPath) {
             CSettingsFile oSettings(strPath);
             oSettings.setValue(QStringLiteral("G/Key"), QStringLiteral("new"));
             return CSafeSave::syncSettings(oSettings);
         }},
        {"plain file", [](const QString &strPath) { return CSafeSave::writeFile(strPath, "new"); }},
    };
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        const QString strPath = strDir + QLatin1Char('/') + QLatin1String(oCase.pszName);
        writeBytes(strPath, "[G]\nKey=old\n");
        const QByteArray oName = QFile::encodeName(strPath);
        ASSERT_EQ(::chown(oName.constData(), 1000, 1000), 0);
        ASSERT_EQ(::chmod(oName.constData(), 0640), 0);
        EXPECT_TRUE(oCase.fnSave(strPath));
        struct stat oStat {};
        ASSERT_EQ(::stat(oName.constData(), &oStat), 0);
        EXPECT_EQ(oStat.st_uid, 1000u);
        EXPECT_EQ(oStat.st_gid, 1000u);
        EXPECT_EQ(oStat.st_mode & 07777, 0640u);
        EXPECT_TRUE(readBytes(strPath).contains("new"));
    }
}

// A link put in the file's place while the save runs is replaced, never followed: the file it
// points at, outside the folder, is not written.
TEST(SafeSave, ALinkSwappedInDuringASaveIsReplacedNotFollowed)
{
    const QString strDir = vdsxtest::sandboxDir() + QStringLiteral("/swapped");
    const QString strOutside = vdsxtest::sandboxDir() + QStringLiteral("/outside.txt");
    QDir().mkpath(strDir);
    const QString strPath = strDir + QStringLiteral("/store.json");
    writeBytes(strPath, "old");
    writeBytes(strOutside, "not the station's");
    CSafeSave::setStepHook([&](const QString &strFile, const char *pszStep) {
        if (strFile == strPath && QLatin1String(pszStep) == QLatin1String("opened")) {
            QFile::remove(strPath);
            QFile::link(strOutside, strPath);
        }
    });
    const bool bSaved = CSafeSave::writeFile(strPath, "new");
    CSafeSave::setStepHook(nullptr);
    EXPECT_EQ(readBytes(strOutside), QByteArray("not the station's"));
    EXPECT_TRUE(bSaved);
    EXPECT_FALSE(QFileInfo(strPath).isSymLink());
    EXPECT_EQ(readBytes(strPath), QByteArray("new"));
}

// The toolkit writes a settings file by its name, through whatever the name has become since
// it was checked: a link put in the place of gui.ini at any moment of a save is never written
// through. The file it points at, outside the folder, stays as it was; the save says it failed,
// or the new value is in a regular file of the folder.
TEST(SafeSave, ALinkSwappedInAtAnyStepOfASettingsSaveIsNeverFollowed)
{
    const QString strRoot = vdsxtest::newFolder(QStringLiteral("swapsettings"));
    const vdsxtest::CScopedEnv oData("ProgramData", strRoot + QStringLiteral("/programdata"));
    const QString strGui = platform::getGuiIniPath();
    const QString strMoved = strGui + QStringLiteral(".moved");
    const QString strOutside = strRoot + QStringLiteral("/outside.ini");
    const QByteArray oOld("[Display]\nBig=old\n");
    const QByteArray oOutside("[Display]\nBig=outside\n");
    QDir().mkpath(QFileInfo(strGui).absolutePath());
    // The moments of one save.
    QStringList lstSteps;
    const auto save = [&](const QString &strSwapAt) {
        bool bSwapped = false;
        CSafeSave::setStepHook([&](const QString &strFile, const char *pszStep) {
            if (strFile != strGui)
                return;
            if (strSwapAt.isEmpty())
                lstSteps << QLatin1String(pszStep);
            if (bSwapped || QLatin1String(pszStep) != strSwapAt)
                return;
            QFile::rename(strGui, strMoved);
            bSwapped = QFile::link(strOutside, strGui);
        });
        const bool bSaved = platform::setGuiIniValue(QStringLiteral("Display"),
                                                     QStringLiteral("Big"), QStringLiteral("new"));
        CSafeSave::setStepHook(nullptr);
        EXPECT_EQ(bSwapped, !strSwapAt.isEmpty());
        return bSaved;
    };
    writeBytes(strGui, oOld);
    ASSERT_TRUE(save(QString()));
    lstSteps.removeDuplicates();
    ASSERT_FALSE(lstSteps.isEmpty());
    for (const QString &strStep : qAsConst(lstSteps)) {
        SCOPED_TRACE(strStep.toStdString());
        QFile::remove(strGui);
        QFile::remove(strMoved);
        writeBytes(strGui, oOld);
        writeBytes(strOutside, oOutside);
        const bool bSaved = save(strStep);
        EXPECT_EQ(readBytes(strOutside), oOutside);
        if (bSaved)
            EXPECT_TRUE((!QFileInfo(strGui).isSymLink() && readBytes(strGui).contains("Big=new"))
                        || readBytes(strMoved).contains("Big=new"));
        else
            EXPECT_TRUE(CSafeSave::unsavedFiles().contains(strGui));
    }
}

namespace {

struct SNodeState {
    bool bThere = false;
    mode_t nMode = 0;
    ino_t nIno = 0;
    off_t nSize = 0;
    QString strTarget;
    bool operator==(const SNodeState &o) const
    {
        return bThere == o.bThere && nMode == o.nMode && nIno == o.nIno && nSize == o.nSize
               && strTarget == o.strTarget;
    }
};

SNodeState nodeState(const QString &strPath)
{
    SNodeState oState;
    struct stat o {};
    if (::lstat(QFile::encodeName(strPath).constData(), &o) != 0)
        return oState;
    oState = {true, o.st_mode, o.st_ino, o.st_size, QFileInfo(strPath).symLinkTarget()};
    return oState;
}

// Whether the save in the child has opened the settings lock while the child still runs: what
// the test does then happens while the save waits on the lock.
bool lockReadWhileRunning(vdsxtest::CFileEventCounter &oOpens,
                          const vdsxtest::CRunningChild &oChild)
{
    return vdsxtest::waitFor([&] {
               return oOpens.take([](const char *sz) {
                   return std::strcmp(sz, "gui.ini.lock") == 0;
               }) > 0 || !oChild.running();
           })
           && oChild.running();
}

} // namespace

// The toolkit's lock reads a line of any length from the lock file with a blocking read and
// removes it when it takes it for stale. In a lock's place, a FIFO held the save (and the
// station's start or close) for good, a device spun a core, and a big or foreign file was
// read for half a minute and then deleted. Each is refused at once and the save reported as
// failed, with the lock left as it was.
TEST(SafeSave, ALockThatIsNoSmallRegularFileIsRefusedNeverReadOrRemoved)
{
    const QByteArray oForeignLock
        = "99999999\nother\n" + QSysInfo::machineHostName().toLocal8Bit() + "\n";
    const struct {
        const char *pszName;
        std::function<bool(const QString &strLock, const QString &strElsewhere)> fnMake;
        // A crashed station's lock, still taken over: the save goes ahead.
        bool bTakenOver = false;
    } kCases[] = {
        {"FIFO",
         [](const QString &s, const QString &) {
             return ::mkfifo(QFile::encodeName(s).constData(), 0600) == 0;
         }},
        {"link to a device",
         [](const QString &s, const QString &) {
             return QFile::link(QStringLiteral("/dev/zero"), s);
         }},
        {"link out of its folder to a stale lock",
         [&](const QString &s, const QString &strElsewhere) {
             writeBytes(strElsewhere, oForeignLock);
             return QFile::link(strElsewhere, s);
         }},
        {"oversized and old",
         [](const QString &s, const QString &) {
             QFile o(s);
             return o.open(QIODevice::WriteOnly) && o.resize(qint64(200) * 1024 * 1024)
                    && o.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime);
         }},
        {"a crashed station's small lock",
         [&](const QString &s, const QString &) {
             writeBytes(s, oForeignLock);
             QFile o(s);
             return o.open(QIODevice::ReadWrite)
                    && o.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime);
         },
         true},
    };
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        const QString strDir = vdsxtest::newFolder(QStringLiteral("lock"));
        const QString strPath = strDir + QStringLiteral("/gui.ini");
        const QString strLock = strPath + QStringLiteral(".lock");
        const QString strElsewhere = vdsxtest::newFolder(QStringLiteral("lockelsewhere"))
                                     + QStringLiteral("/foreign.lock");
        writeBytes(strPath, "[G]\nKey=old\n");
        ASSERT_TRUE(oCase.fnMake(strLock, strElsewhere));
        const SNodeState oBefore = nodeState(strLock);
        const QByteArray oElsewhere = readBytes(strElsewhere);
        // 0: saved; 1: refused and told with its lock named; 2: refused untold.
        const vdsxtest::SChildEnd oEnd = vdsxtest::runBoundedChild(
            [&] {
                bool bTold = false;
                CSafeSave::setFailureHandler([&](const QString &, const QString &strWhy) {
                    bTold = strWhy.contains(strLock);
                });
                CSettingsFile oSettings(strPath);
                oSettings.setValue(QStringLiteral("G/Key"), QStringLiteral("new"));
                if (CSafeSave::syncSettings(oSettings))
                    return 0;
                return bTold ? 1 : 2;
            },
            10000);
        EXPECT_TRUE(oEnd.bEnded) << "the save waited on its lock";
        EXPECT_EQ(readBytes(strElsewhere), oElsewhere);
        if (oCase.bTakenOver) {
            EXPECT_EQ(oEnd.nResult, 0) << "1: refused, 2: failed untold";
            EXPECT_FALSE(nodeState(strLock).bThere) << "the stale lock was kept";
            EXPECT_EQ(readBytes(strPath), QByteArray("[G]\nKey=new\n"));
            continue;
        }
        EXPECT_EQ(oEnd.nResult, 1) << "0: saved, 2: failed untold";
        EXPECT_TRUE(nodeState(strLock) == oBefore) << "the lock was removed or replaced";
        EXPECT_EQ(readBytes(strPath), QByteArray("[G]\nKey=old\n"));
    }
}

// A lock held by a station on another computer (a shared folder) is waited on, the
// toolkit's half minute. What happens during that wait is looked at on each try: the lock
// replaced by a FIFO is refused at the next try (the toolkit's lock opened it, blocking, to
// see whether its holder was gone, and held the save for good), and a termination ends the
// wait at once (the toolkit's slept on to its end). The save fails, the lock stays.
TEST(SafeSave, ALockWaitedOnIsCheckedAtEachTryAndATerminationEndsTheWait)
{
    const QByteArray oForeignLock = "4242\nDSX5Main\nanother-station-computer\n";
    const struct {
        const char *pszName;
        bool bFifo; // else a termination
    } kCases[] = {{"lock replaced by a FIFO during the wait", true},
                  {"termination during the wait", false}};
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        const QString strDir = vdsxtest::newFolder(QStringLiteral("lockwait"));
        const QString strPath = strDir + QStringLiteral("/gui.ini");
        const QString strLock = strPath + QStringLiteral(".lock");
        writeBytes(strPath, "[G]\nKey=old\n");
        writeBytes(strLock, oForeignLock);
        // Seen from here: the child's own opens reach this process's watch as well.
        vdsxtest::CFileEventCounter oOpens(strDir, IN_OPEN);
        bool bSeen = false;
        // 0: saved; 1: failed and told; 2: failed untold.
        const vdsxtest::SChildEnd oEnd = vdsxtest::runBoundedChild(
            [&] {
                CSignalPipe::installHandlers();
                bool bTold = false;
                CSafeSave::setFailureHandler(
                    [&](const QString &, const QString &) { bTold = true; });
                CSettingsFile oSettings(strPath);
                oSettings.setValue(QStringLiteral("G/Key"), QStringLiteral("new"));
                const bool bSaved = CSafeSave::syncSettings(oSettings);
                return bSaved ? 0 : (bTold ? 1 : 2);
            },
            15000,
            // Acts once the save has read the held lock, that is while it waits.
            [&](const vdsxtest::CRunningChild &oChild) {
                bSeen = lockReadWhileRunning(oOpens, oChild);
                if (!oCase.bFifo) {
                    ::kill(oChild.pid(), SIGTERM);
                    return;
                }
                const QByteArray oNew = QFile::encodeName(strLock + QStringLiteral(".fifo"));
                ::mkfifo(oNew.constData(), 0600);
                ::rename(oNew.constData(), QFile::encodeName(strLock).constData());
            });
        EXPECT_TRUE(bSeen) << "the save never read the held lock";
        EXPECT_TRUE(oEnd.bEnded) << "the save waited on";
        EXPECT_EQ(oEnd.nResult, 1) << "0: saved, 2: failed untold";
        EXPECT_EQ(readBytes(strPath), QByteArray("[G]\nKey=old\n"));
        struct stat oStat {};
        ASSERT_EQ(::lstat(QFile::encodeName(strLock).constData(), &oStat), 0);
        if (oCase.bFifo)
            EXPECT_TRUE(S_ISFIFO(oStat.st_mode));
        else
            EXPECT_EQ(readBytes(strLock), oForeignLock);
    }
}

// The close at a termination saves the settings too: a lock another station holds for the
// moment of its own save is waited for, not taken as the end of the wait at the first try.
TEST(SafeSave, ASaveDuringATerminationWaitsForALockHeldBriefly)
{
    const QString strDir = vdsxtest::newFolder(QStringLiteral("lockbrief"));
    const QString strPath = strDir + QStringLiteral("/gui.ini");
    const QString strLock = strPath + QStringLiteral(".lock");
    writeBytes(strPath, "[G]\nKey=old\n");
    writeBytes(strLock, "4242\nDSX5Main\nanother-station-computer\n");
    // Seen from here: the child's own opens reach this process's watch as well.
    vdsxtest::CFileEventCounter oOpens(strDir, IN_OPEN);
    bool bSeen = false;
    // 0: saved; 1: failed; 4: the termination was not taken.
    const vdsxtest::SChildEnd oEnd = vdsxtest::runBoundedChild(
        [&] {
            CSignalPipe::installHandlers();
            ::raise(SIGTERM);
            if (!CSignalPipe::isRequested())
                return 4;
            CSettingsFile oSettings(strPath);
            oSettings.setValue(QStringLiteral("G/Key"), QStringLiteral("new"));
            return CSafeSave::syncSettings(oSettings) ? 0 : 1;
        },
        15000,
        // The other station lets go once the save has read its lock.
        [&](const vdsxtest::CRunningChild &oChild) {
            bSeen = lockReadWhileRunning(oOpens, oChild);
            ::unlink(QFile::encodeName(strLock).constData());
        });
    EXPECT_TRUE(bSeen) << "the save never read the held lock, or ended before";
    EXPECT_TRUE(oEnd.bEnded) << "the save waited on";
    EXPECT_EQ(oEnd.nResult, 0) << "1: failed, 4: no termination";
    EXPECT_EQ(readBytes(strPath), QByteArray("[G]\nKey=new\n"));
}

// Stations of older builds take the settings lock with the toolkit's own lock file: a save
// waits while such a lock is held by a live process, takes it once that process lets it go,
// and takes over at once the lock a killed one left. The holder, when it lets go, still finds
// the file as it was: nothing was saved under its lock.
TEST(SafeSave, TheToolkitsLockOfAnotherProcessIsWaitedOnAndALeftOneTakenOver)
{
    const struct {
        const char *pszName;
        bool bKilled; // else the holder lets go once the save has looked at its lock
    } kCases[] = {{"held by a live process", false}, {"left by a killed process", true}};
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        const QString strDir = vdsxtest::newFolder(QStringLiteral("qtlock"));
        const QString strPath = strDir + QStringLiteral("/gui.ini");
        const QString strLock = strPath + QStringLiteral(".lock");
        writeBytes(strPath, "[G]\nKey=old\n");
        int aLocked[2];
        int aRelease[2];
        ASSERT_EQ(::pipe(aLocked), 0);
        ASSERT_EQ(::pipe(aRelease), 0);
        const pid_t nHolder = ::fork();
        ASSERT_GE(nHolder, 0);
        if (nHolder == 0) {
            ::close(aLocked[0]);
            ::close(aRelease[1]);
            QLockFile oLock(strLock);
            if (!oLock.tryLock(0))
                ::_exit(2);
            const char c = 'L';
            if (::write(aLocked[1], &c, 1) != 1 || oCase.bKilled)
                ::_exit(oCase.bKilled ? 0 : 3); // no unlock: as killed
            char cRelease = 0;
            if (::read(aRelease[0], &cRelease, 1) != 1)
                ::_exit(4);
            const bool bOld = readBytes(strPath) == QByteArray("[G]\nKey=old\n");
            oLock.unlock();
            ::_exit(bOld ? 0 : 5);
        }
        ::close(aLocked[1]);
        ::close(aRelease[0]);
        char c = 0;
        ASSERT_EQ(::read(aLocked[0], &c, 1), 1) << "the holder took no lock";
        ::close(aLocked[0]);
        if (oCase.bKilled) {
            int nStatus = 0;
            ::waitpid(nHolder, &nStatus, 0);
            ASSERT_TRUE(QFileInfo::exists(strLock));
        }
        // Seen from here: the child's own opens reach this process's watch as well.
        vdsxtest::CFileEventCounter oOpens(strDir, IN_OPEN);
        bool bSeen = oCase.bKilled;
        // 0: saved; 1: not saved.
        const vdsxtest::SChildEnd oEnd = vdsxtest::runBoundedChild(
            [&] {
                CSettingsFile oSettings(strPath);
                oSettings.setValue(QStringLiteral("G/Key"), QStringLiteral("new"));
                return CSafeSave::syncSettings(oSettings) ? 0 : 1;
            },
            // Well below the save's own half minute of waiting on a held lock.
            10000,
            [&](const vdsxtest::CRunningChild &oChild) {
                if (oCase.bKilled)
                    return;
                bSeen = lockReadWhileRunning(oOpens, oChild);
                const char cGo = 'R';
                (void)::write(aRelease[1], &cGo, 1);
            });
        EXPECT_TRUE(bSeen) << "the save never looked at the held lock";
        ::close(aRelease[1]);
        if (!oCase.bKilled) {
            // It ends once told to let go, or once the save's process is gone.
            int nStatus = 0;
            ::waitpid(nHolder, &nStatus, 0);
            EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0)
                << "holder: 5: saved under its lock; else killed or failed";
        }
        EXPECT_TRUE(oEnd.bEnded) << "the save waited on";
        EXPECT_EQ(oEnd.nResult, 0) << "1: not saved";
        EXPECT_EQ(readBytes(strPath), QByteArray("[G]\nKey=new\n"));
        EXPECT_FALSE(QFileInfo::exists(strLock));
    }
}
