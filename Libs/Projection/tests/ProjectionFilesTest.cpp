// PROJ looks in the configuration folder's "proj4" first, and opens what it finds there with
// blocking opens: a FIFO named like one of its files held the thread that made a projection
// (the GUI thread at start) for good, and a device or a foreign file in its place stood in
// for the system's own database. Each case runs in a child the test can kill.
#include "Projection/RuntimeProjection.h"

#include "BoundedChild.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vdsxtest::writeBytes;

// 0 when a projection over the system's database (an EPSG code) was made and converts.
int makesProjection(const QString &strFolder, const char *pszTarget)
{
    // This process's own folder of PROJ's files goes with the case's folder.
    qputenv("TMPDIR", QFile::encodeName(strFolder + QStringLiteral("/tmp")));
    QDir().mkpath(strFolder + QStringLiteral("/tmp"));
    const QString strPath = strFolder + QStringLiteral("/proj.txt");
    writeBytes(strPath, QByteArray("<DSX_Projection>\r\nEPSG:4326\r\n") + pszTarget + "\r\n");
    DSXProj::CProjection oProjection(strFolder);
    if (!oProjection.readProjFile(strPath) || oProjection.initTransform() != 0)
        return 1;
    double dNorthing = 0.0;
    double dEasting = 0.0;
    if (oProjection.forward(60.0, 10.0, dNorthing, dEasting) != 0)
        return 2;
    return dNorthing > 0.0 ? 0 : 3;
}

// What the start below is told by the program that starts it.
constexpr char kStartFolder[] = "VDSX_PROJ_START_FOLDER";
constexpr char kStartKilled[] = "VDSX_PROJ_START_KILLED";
constexpr char kStartCase[] = "ProjectionStart.DISABLED_MakesAProjectionAndEnds";

// A station's start, in a process of its own: this program again, running only the hidden case
// below. A forked copy of this one would have to end by exit(), which runs every static clean-up
// of a program whose other threads were left behind at the fork: such a start hung under the
// thread checker. The end is as normal (the clean-up runs) or as if killed (none does).
vdsxtest::SChildEnd startInProcessOfItsOwn(const QString &strFolder, bool bNormalEnd)
{
    QProcess oStart;
    QProcessEnvironment oEnv = QProcessEnvironment::systemEnvironment();
    oEnv.insert(QLatin1String(kStartFolder), strFolder);
    oEnv.insert(QLatin1String(kStartKilled),
                bNormalEnd ? QStringLiteral("0") : QStringLiteral("1"));
    oStart.setProcessEnvironment(oEnv);
    oStart.setProcessChannelMode(QProcess::ForwardedChannels);
    oStart.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=%1").arg(QLatin1String(kStartCase)),
                  QStringLiteral("--gtest_also_run_disabled_tests")});
    vdsxtest::SChildEnd oEnd;
    oEnd.bEnded = oStart.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs)))
                  && oStart.waitForFinished(int(vdsxtest::scaledMs(20000)));
    if (!oEnd.bEnded) {
        oStart.kill();
        oStart.waitForFinished(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs)));
        return oEnd;
    }
    oEnd.nResult = oStart.exitStatus() == QProcess::NormalExit ? oStart.exitCode() : -1;
    return oEnd;
}

} // namespace

// Not a case of its own: the start that startInProcessOfItsOwn() runs.
TEST(ProjectionStart, DISABLED_MakesAProjectionAndEnds)
{
    const QString strFolder = qEnvironmentVariable(kStartFolder);
    if (strFolder.isEmpty())
        GTEST_SKIP() << "run by the projection folder cases only";
    const int nResult = makesProjection(strFolder, "+init=vdsxtest:utm32 +type=crs");
    if (qEnvironmentVariable(kStartKilled) == QLatin1String("1")) {
        // As if killed: none of the projection's clean-up runs; this program's own sandbox
        // still goes, as its end would take it.
        QDir(vdsxtest::sandboxDir()).removeRecursively();
        ::_exit(nResult & 0xff);
    }
    EXPECT_EQ(nResult, 0);
}

TEST(ProjectionFiles, WhatIsNoRegularFileOfTheFolderNeverReachesProj)
{
    const auto fifo
        = [](const QString &s) { return ::mkfifo(QFile::encodeName(s).constData(), 0600) == 0; };
    const struct {
        const char *pszName;
        const char *pszFile;
        std::function<bool(const QString &strFile, const QString &strElsewhere)> fnMake;
        const char *pszTarget;
        // What makesProjection gives.
        int nExpected = 0;
    } kCases[] = {
        {"proj.ini a FIFO", "proj.ini", [&](const QString &s, const QString &) { return fifo(s); },
         "EPSG:32632"},
        {"proj.db a FIFO", "proj.db", [&](const QString &s, const QString &) { return fifo(s); },
         "EPSG:32632"},
        {"proj.db a link to a device", "proj.db",
         [](const QString &s, const QString &) {
             return QFile::link(QStringLiteral("/dev/zero"), s);
         },
         "EPSG:32632"},
        {"proj.db a link out of its folder", "proj.db",
         [](const QString &s, const QString &strElsewhere) {
             writeBytes(strElsewhere, "not a database\n");
             return QFile::link(strElsewhere, s);
         },
         "EPSG:32632"},
        {"proj.db oversized", "proj.db",
         [](const QString &s, const QString &) {
             QFile o(s);
             return o.open(QIODevice::WriteOnly) && o.resize(qint64(300) * 1024 * 1024);
         },
         "EPSG:32632"},
        // The folder is still PROJ's first: its own init files are found there.
        {"an init file of its own", "vdsxtest",
         [](const QString &s, const QString &) {
             writeBytes(s, "<utm32> +proj=utm +zone=32 +datum=WGS84 +units=cm <>\n");
             return true;
         },
         "+init=vdsxtest:utm32 +type=crs"},
        // One the projection names is refused like PROJ's own: no projection, but no wait.
        {"an init file a FIFO", "vdsxtest",
         [&](const QString &s, const QString &) { return fifo(s); },
         "+init=vdsxtest:utm32 +type=crs", 1},
    };
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        const QString strFolder = vdsxtest::newFolder(QStringLiteral("projfiles"));
        QDir().mkpath(strFolder + QStringLiteral("/proj4"));
        const QString strElsewhere
            = vdsxtest::newFolder(QStringLiteral("projelsewhere")) + QStringLiteral("/proj.db");
        ASSERT_TRUE(
            oCase.fnMake(strFolder + QStringLiteral("/proj4/") + oCase.pszFile, strElsewhere));
        const vdsxtest::SChildEnd oEnd = vdsxtest::runBoundedChild(
            [&] { return makesProjection(strFolder, oCase.pszTarget); }, 20000);
        EXPECT_TRUE(oEnd.bEnded) << "PROJ waited on a file";
        EXPECT_EQ(oEnd.nResult, oCase.nExpected)
            << "1: no transform, 2: no conversion, 3: a wrong one";
        QDir(strFolder).removeRecursively();
    }
}

namespace {

QStringList projFolders(const QString &strTemp)
{
    return QDir(strTemp).entryList(QStringList{QStringLiteral("vdsx-proj-*")},
                                   QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// The private folder holds copies of PROJ's files of up to hundreds of MB: a station killed at
// every start filled the temporary folder with them. A start removes the folders of processes
// that ended, and nothing of a process that runs (held by another namespace's station too),
// of another's, or behind a link.
TEST(ProjectionFiles, AStartRemovesTheFoldersOfEndedProcessesOnly)
{
    const QString strFolder = vdsxtest::newFolder(QStringLiteral("projleft"));
    const QString strTemp = strFolder + QStringLiteral("/tmp");
    QDir().mkpath(strFolder + QStringLiteral("/proj4"));
    writeBytes(strFolder + QStringLiteral("/proj4/vdsxtest"),
               "<utm32> +proj=utm +zone=32 +datum=WGS84 +units=cm <>\n");
    const auto start
        = [&](bool bNormalEnd) { return startInProcessOfItsOwn(strFolder, bNormalEnd); };

    // A killed station's folder, and one held by a station that runs.
    vdsxtest::SChildEnd oEnd = start(false);
    ASSERT_TRUE(oEnd.bEnded && oEnd.nResult == 0);
    const QStringList lstKilled = projFolders(strTemp);
    ASSERT_EQ(lstKilled.size(), 1);
    oEnd = start(false);
    ASSERT_TRUE(oEnd.bEnded && oEnd.nResult == 0);
    QStringList lstNow = projFolders(strTemp);
    EXPECT_FALSE(lstNow.contains(lstKilled.first())) << "a killed station's folder was kept";
    ASSERT_EQ(lstNow.size(), 1);
    const QString strHeld = strTemp + QLatin1Char('/') + lstNow.first();
    const int nHeld
        = ::open(QFile::encodeName(strHeld + QStringLiteral("/.vdsx-owner")).constData(),
                 O_RDONLY | O_CLOEXEC);
    ASSERT_GE(nHeld, 0);
    ASSERT_EQ(::flock(nHeld, LOCK_SH), 0);
    // One being made (no owner yet), and a link to a folder elsewhere.
    const QString strMaking = strTemp + QStringLiteral("/vdsx-proj-making");
    ASSERT_TRUE(QDir().mkpath(strMaking));
    const QString strElsewhere = vdsxtest::newFolder(QStringLiteral("projleftelsewhere"));
    writeBytes(strElsewhere + QStringLiteral("/.vdsx-owner"), "");
    ASSERT_TRUE(QFile::link(strElsewhere, strTemp + QStringLiteral("/vdsx-proj-link")));

    // A start that ends normally removes its own.
    oEnd = start(true);
    ASSERT_TRUE(oEnd.bEnded && oEnd.nResult == 0);
    lstNow = projFolders(strTemp);
    QStringList lstKept{QFileInfo(strHeld).fileName(), QStringLiteral("vdsx-proj-link"),
                        QStringLiteral("vdsx-proj-making")};
    lstKept.sort();
    lstNow.sort();
    EXPECT_EQ(lstNow.join(QLatin1Char(' ')).toStdString(),
              lstKept.join(QLatin1Char(' ')).toStdString());
    EXPECT_TRUE(QFileInfo::exists(strHeld + QStringLiteral("/vdsxtest")));
    EXPECT_TRUE(QFileInfo::exists(strElsewhere + QStringLiteral("/.vdsx-owner")));
    ::close(nHeld);

    // Once its holder is gone, the next start removes it.
    oEnd = start(true);
    ASSERT_TRUE(oEnd.bEnded && oEnd.nResult == 0);
    EXPECT_FALSE(QFileInfo::exists(strHeld));
    QDir(strFolder).removeRecursively();
}

// A station killed leaves its folder of PROJ's files behind: a later start took it away only
// when it had files of PROJ's of its own to put in one. Any later start does now.
TEST(ProjectionFiles, AStartWithoutProjFilesStillRemovesAKilledStationsFolder)
{
    const QString strFolder = vdsxtest::newFolder(QStringLiteral("projleftnone"));
    const QString strTemp = strFolder + QStringLiteral("/tmp");
    QDir().mkpath(strFolder + QStringLiteral("/proj4"));
    const QString strFile = strFolder + QStringLiteral("/proj4/vdsxtest");
    writeBytes(strFile, "<utm32> +proj=utm +zone=32 +datum=WGS84 +units=cm <>\n");
    vdsxtest::SChildEnd oEnd = startInProcessOfItsOwn(strFolder, false);
    ASSERT_TRUE(oEnd.bEnded && oEnd.nResult == 0);
    ASSERT_EQ(projFolders(strTemp).size(), 1);
    ASSERT_TRUE(QFile::remove(strFile));
    // Its projection cannot be made without the file (its end is as if killed, so that this
    // is not told as a failure): only the clean-up matters here.
    oEnd = startInProcessOfItsOwn(strFolder, false);
    ASSERT_TRUE(oEnd.bEnded);
    EXPECT_EQ(projFolders(strTemp), QStringList());
    QDir(strFolder).removeRecursively();
}

// PROJ's files on another disk than the temporary folder were copied whole into each
// station's folder at each start (up to a gigabyte, seconds before the window): they are
// read in place now, through a link to the name that passed the check, and still used.
TEST(ProjectionFiles, ProjFilesOnAnotherDiskAreNotCopied)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const QString strFolder = vdsxtest::newFolder(QStringLiteral("projotherdisk"));
    const QString strTemp = strFolder + QStringLiteral("/tmp");
    ASSERT_TRUE(QFile::link(oDisk.path(), strFolder + QStringLiteral("/proj4")));
    writeBytes(oDisk.path() + QStringLiteral("/vdsxtest"),
               "<utm32> +proj=utm +zone=32 +datum=WGS84 +units=cm <>\n");
    // Killed, so that its folder is there to be looked at.
    const vdsxtest::SChildEnd oEnd = startInProcessOfItsOwn(strFolder, false);
    ASSERT_TRUE(oEnd.bEnded);
    EXPECT_EQ(oEnd.nResult, 0) << "1: no transform, 2: no conversion, 3: a wrong one";
    const QStringList lstFolders = projFolders(strTemp);
    ASSERT_EQ(lstFolders.size(), 1);
    const QString strTaken
        = strTemp + QLatin1Char('/') + lstFolders.first() + QStringLiteral("/vdsxtest");
    struct stat oStat {};
    ASSERT_EQ(::lstat(QFile::encodeName(strTaken).constData(), &oStat), 0);
    EXPECT_TRUE(S_ISLNK(oStat.st_mode)) << "a copy of " << oStat.st_size << " bytes";
    QDir(strFolder).removeRecursively();
}
