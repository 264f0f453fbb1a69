/*
 * Hands serialized CDSXData frames to a helm-display runtime and checks which files appear on
 * disk, which relays go out and which plans are opened. The fixture empties the data folders,
 * writes a shell script in place of the converter and names it in helpers.ini before the runtime
 * is made. Most tests then call frame(), which runs the handler directly, and read the folders
 * back with filesBelow() and contentOf(). Two tests point the folders at a small disk to make
 * writes fail, and the last sends its frame through a real helm TCP server.
 */
#include "RuntimeLogCapture.h"
#include "RuntimeTestFixture.h"

#include "VDSXRuntime/DSXData.h"

#include "Platform/ConfigFolder.h"

#include "SmallDisk.h"
#include "TestFiles.h"

#include "VTUtils/HlmIoThread.h"
#include "VTUtils/HlmTcpServer.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <log4cplus/logger.h>

#include <atomic>
#include <string>

namespace {

// Frames as a vessel station sends them, handed to the runtime as its client would.
class HelmFilesTest : public RuntimeFixture
{
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        ASSERT_TRUE(m_oScratch.isValid());
        // These folders lie outside the scratch folder and outlive a test, so what an earlier one
        // stored has to go first.
        QDir(platform::getDataRootDir()).removeRecursively();
        QDir(platform::getProgramDataDir() + QStringLiteral("plans")).removeRecursively();
        QDir().mkpath(platform::getDataRootDir());
        QDir().mkpath(platform::getProgramDataDir());
        // The converter stand-in writes its arguments, one a line.
        m_strArgsFile = m_oScratch.filePath(QStringLiteral("args.txt"));
        const QString strScript = m_oScratch.filePath(QStringLiteral("converter.sh"));
        QFile oScript(strScript);
        ASSERT_TRUE(oScript.open(QIODevice::WriteOnly));
        // The script appends, so a second start would add further lines instead of hiding behind
        // the first.
        oScript.write("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> \""
                      + m_strArgsFile.toUtf8() + "\"\n");
        // Closed before use: this flushes the text, and Linux refuses to execute a file that is
        // still open for writing.
        oScript.close();
        oScript.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeHelpers();
        make(CMXRuntime::ModeHelmDisplay);
    }
    // Names the converter stand-in in the configuration folder's helper table.
    void writeHelpers()
    {
        // The folder is made here as well because the full-disk test calls this again after moving
        // ProgramData to a disk where it does not exist yet.
        QDir().mkpath(platform::getProgramDataDir());
        QFile oIni(platform::getProgramDataDir() + QStringLiteral("helpers.ini"));
        ASSERT_TRUE(oIni.open(QIODevice::WriteOnly));
        oIni.write("[Vantrel.Quarn.Converter.exe]\nProgram="
                   + m_oScratch.filePath(QStringLiteral("converter.sh")).toUtf8() + "\n");
        oIni.close();
    }
    // Stands for one message from the vessel: strName is the file name it carries, strSource the
    // folder it had there. The handler is called directly, so stored files can be checked right
    // after it; relays from the converter and warnings are waited for.
    void frame(const QString &strName, const QString &strSource, const QByteArray &baData)
    {
        const CDSXData oData(strName, QStringLiteral("V1"), strSource, QString(), baData);
        m_pRuntime->handlePUDataTCP(oData.serialize());
    }
    // Stored grids go below "default" whatever vessel folder the source path names. The result
    // ends with a slash, so callers append names directly.
    static QString grids() { return platform::getDataRootDir() + QStringLiteral("Grids/default/"); }
    // Every file below the folder, relative to it, sorted.
    static QStringList filesBelow(const QString &strFolder)
    {
        QStringList lstFiles;
        // Hidden files count too, so a leftover temporary file with a leading dot is noticed.
        // Linked folders are not entered; a test that cares about a link's target must list it
        // separately.
        QDirIterator oIt(strFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (oIt.hasNext())
            lstFiles.append(QDir(strFolder).relativeFilePath(oIt.next()));
        // The iterator promises no order, and the tests compare whole lists.
        lstFiles.sort();
        return lstFiles;
    }
    static QByteArray contentOf(const QString &strPath)
    {
        QFile oFile(strPath);
        // The marker tells a file that is absent from one that is empty.
        return oFile.open(QIODevice::ReadOnly) ? oFile.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir m_oScratch;
    QString m_strArgsFile;
};

TEST_F(HelmFilesTest, TilesGetNewNumbersThatNeverReplaceAFile)
{
    // Number 3 is taken before any tile arrives, which leaves a gap below it and a file in the
    // way.
    QDir().mkpath(grids() + QStringLiteral("S1/Process"));
    QFile oOld(grids() + QStringLiteral("S1/Process/3.tiff"));
    ASSERT_TRUE(oOld.open(QIODevice::WriteOnly));
    oOld.write("old");
    oOld.close();
    // Every tile has the same name, and only the level differs. The first becomes 1.tiff and the
    // second 2.tiff; the third finds 3.tiff present and becomes 4.tiff, so neither name nor level
    // decides the number.
    for (const char *szLevel : {"1", "2", "10"})
        frame(QStringLiteral("a.tiff"),
              QStringLiteral("C:/dsxdata/Grids/Vessel/S1/Terrain/zMedian/%1/0")
                  .arg(QLatin1String(szLevel)),
              QByteArray("tile ") + szLevel);
    EXPECT_EQ(filesBelow(grids()), QStringList({"S1/Process/1.tiff", "S1/Process/2.tiff",
                                                "S1/Process/3.tiff", "S1/Process/4.tiff"}));
    EXPECT_EQ(contentOf(grids() + "S1/Process/3.tiff"), QByteArray("old"));
    EXPECT_EQ(contentOf(grids() + "S1/Process/4.tiff"), QByteArray("tile 10"));
}

TEST_F(HelmFilesTest, GridIndexStartsTheConverterOnce)
{
    frame(QStringLiteral("dsx_projv6.txt"), QStringLiteral("C:/dsxdata/Grids/Vessel/S1"), "proj");
    frame(QStringLiteral("GridIndex.properties"), QStringLiteral("C:/dsxdata/Grids/Vessel/S1"),
          "index 1");
    // The second index must replace the stored file but not start another converter.
    frame(QStringLiteral("GridIndex.properties"), QStringLiteral("C:/dsxdata/Grids/Vessel/S1"),
          "index 2");
    EXPECT_EQ(contentOf(grids() + "S1/dsx_projv6.txt"), QByteArray("proj"));
    EXPECT_EQ(contentOf(grids() + "S1/GridIndex.properties"), QByteArray("index 2"));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return relayCodes().contains(494); }, 3000));
    EXPECT_EQ(relayCodes().count(494), 1);
    // The relay names the vessel folder and the survey, here default and S1.
    EXPECT_EQ(relayText(494), QStringLiteral("default;HELM;S1;1"));
    EXPECT_EQ(m_pRuntime->vesselFolder(QStringLiteral("default")), grids() + "S1/");
    // The converter is a process of its own and writes one line for each of its six arguments, so
    // the test waits for six line ends. Until the file exists, contentOf() gives "<missing>",
    // which has none.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return contentOf(m_strArgsFile).count('\n') >= 6; }, 3000));
    // The double slash comes from a folder that already ends in one; the comparison is literal, so
    // tidying the path in the runtime would fail here.
    EXPECT_EQ(QString::fromUtf8(contentOf(m_strArgsFile)).split('\n', Qt::SkipEmptyParts),
              QStringList({grids() + "S1/", grids() + "S1//Terrain", "--autostart", "--hidden",
                           "--notifyicon", "--remote"}));
}

// Names come from the network: none of these may write anything anywhere.
TEST_F(HelmFilesTest, HostileNamesAreRefused)
{
    // A folder beside the data root that shows whether a name climbed out of it.
    const QString strCanary
        = QDir::cleanPath(platform::getDataRootDir() + QStringLiteral("/../canary"));
    QDir().mkpath(strCanary);
    QTemporaryDir oOutside;
    QDir().mkpath(grids());
    // "Linked" is a harmless name in itself, yet a file stored below it would land outside the
    // data root. Only looking at where the path leads can refuse it.
    ASSERT_TRUE(QFile::link(oOutside.path(), grids() + QStringLiteral("Linked")));
    // szName only labels a failure; strType is sent as the file name and strSource as the source
    // folder.
    struct SCase {
        const char *szName;
        QString strType;
        QString strSource;
    };
    // For an index the survey is the last folder of the source path, for a tile the one before
    // Terrain. A trailing slash therefore gives an empty survey, and "zMedian/1/0" has no survey
    // at all. The suffix is matched with its case, so a.TIFF is refused.
    const SCase aCases[] = {
        {"type climbs", "../../../canary/x.properties", "C:/dsxdata/Grids/V/S1"},
        {"type with folder", "sub/GridIndex.properties", "C:/dsxdata/Grids/V/S1"},
        {"type with backslash", "..\\GridIndex.properties", "C:/dsxdata/Grids/V/S1"},
        {"type with drive", "c:GridIndex.properties", "C:/dsxdata/Grids/V/S1"},
        {"survey is ..", "GridIndex.properties", "C:/dsxdata/Grids/V/.."},
        {"survey is .", "GridIndex.properties", "C:/dsxdata/Grids/V/."},
        {"survey empty", "GridIndex.properties", "C:/dsxdata/Grids/V/"},
        {"survey with backslash", "GridIndex.properties", "C:\\dsxdata\\..\\..\\canary"},
        {"survey a link out", "GridIndex.properties", "C:/dsxdata/Grids/V/Linked"},
        {"tile survey is ..", "a.tiff", "C:/dsxdata/Grids/V/../Terrain/zMedian/1/0"},
        {"tile path too short", "a.tiff", "zMedian/1/0"},
        {"plan climbs", "../../canary/p.asciiplan", "C:/plans"},
        {"capital suffix", "a.TIFF", "C:/dsxdata/Grids/V/S1/Terrain/zMedian/1/0"},
        {"no type", "", "C:/dsxdata/Grids/V/S1"},
    };
    // The cases share their folders, so a file let through by one also fails those after it; the
    // first trace reported names the culprit.
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        frame(oCase.strType, oCase.strSource, "hostile");
        EXPECT_EQ(filesBelow(platform::getDataRootDir()), QStringList());
        EXPECT_EQ(filesBelow(strCanary), QStringList());
        EXPECT_EQ(filesBelow(oOutside.path()), QStringList());
        EXPECT_EQ(filesBelow(platform::getProgramDataDir() + QStringLiteral("plans")),
                  QStringList());
    }
    // Bytes that do not decode into a message have to be dropped as well.
    m_pRuntime->handlePUDataTCP(QByteArray("not a frame"));
    // None of the refused grid indexes may have started a converter.
    EXPECT_FALSE(relayCodes().contains(494));
}

TEST_F(HelmFilesTest, PlansGoByNameIntoThePlansFolder)
{
    // The source folder does not exist on this machine and must not matter: only the file name
    // decides where a plan goes.
    frame(QStringLiteral("line.asciiplan"), QStringLiteral("Z:/nowhere/on/this/pc"), "plan");
    const QString strPlan = platform::getProgramDataDir() + QStringLiteral("plans/line.asciiplan");
    EXPECT_EQ(contentOf(strPlan), QByteArray("plan"));
    ASSERT_EQ(m_oFakes.pLog->callsOf(QStringLiteral("openPlanJob")).size(), 1);
    EXPECT_EQ(m_oFakes.pLog->callsOf(QStringLiteral("openPlanJob")).front().lstArgs,
              QStringList({strPlan}));

    // One byte above the limit: the plan is refused whole, the stored one stays and is not opened
    // again.
    frame(QStringLiteral("line.asciiplan"), QStringLiteral("Z:/x"),
          QByteArray(CMXRuntime::helmPlanMax() + 1, 'p'));
    EXPECT_EQ(contentOf(strPlan), QByteArray("plan"));
    EXPECT_EQ(m_oFakes.pLog->callsOf(QStringLiteral("openPlanJob")).size(), 1);
}

// A file that cannot be written whole leaves the one stored before, and no partial file.
TEST_F(HelmFilesTest, FailedWriteKeepsTheOldFile)
{
    vdsxtest::CSmallDisk oDisk;
    // Where the disk cannot be mounted the test is skipped, since nothing else here makes a write
    // fail.
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    // The runtime already exists at this point, so this works only because it looks up the data
    // root when it stores a file, not once when it is made.
    const vdsxtest::CScopedEnv oOnTheSmallDisk("VDSX_DATA_ROOT", oDisk.path());
    const QString strSurvey = QStringLiteral("C:/dsxdata/Grids/V/S1");
    const QString strTiles = strSurvey + QStringLiteral("/Terrain/zMedian/1/0");
    frame(QStringLiteral("dsx_projv6.txt"), strSurvey, "proj 1");
    frame(QStringLiteral("a.tiff"), strTiles, "tile 1");
    // In the order filesBelow() sorts: capitals come before small letters, so Process precedes
    // dsx_projv6.txt.
    const QStringList lstStored
        = {"Grids/default/S1/Process/1.tiff", "Grids/default/S1/dsx_projv6.txt"};
    ASSERT_EQ(filesBelow(oDisk.path()), lstStored);
    // One page lets a write begin but not finish: with 4 KiB pages the 64 KiB below would need 16.
    ASSERT_TRUE(oDisk.leaveFreePages(1));
    const QByteArray baLarge(64 * 1024, 'n');
    // The two frames cover both ways of storing: the projection would replace a file, the tile
    // would add one under a new number.
    frame(QStringLiteral("dsx_projv6.txt"), strSurvey, baLarge);
    frame(QStringLiteral("b.tiff"), strTiles, baLarge);
    oDisk.releaseFill();
    // The list must match exactly, so a partial or temporary file left behind fails the test too.
    EXPECT_EQ(filesBelow(oDisk.path()), lstStored);
    EXPECT_EQ(contentOf(oDisk.path() + QStringLiteral("/Grids/default/S1/dsx_projv6.txt")),
              QByteArray("proj 1"));
    // One warning for each failed file; they may arrive after frame() has returned, hence the
    // wait.
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] { return m_oFakes.pLog->count(QStringLiteral("warning")) == 2; }, 3000));
    for (const SFakeCall &oCall : m_oFakes.pLog->callsOf(QStringLiteral("warning")))
        EXPECT_EQ(oCall.lstArgs.value(0), QStringLiteral("DSX Proxy warning"));
}

// A full disk fails a write only at its last flush when the file is small. Every kind of
// file then keeps the one stored before (or none), says "Failed to create file", and
// reports nothing stored: no plan is opened and no converter starts on an empty grid index.
TEST_F(HelmFilesTest, FullDiskKeepsTheStoredFilesAndReportsNoSuccess)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    // Puts the variable back however the test ends. Both objects are declared after oDisk and so
    // are destroyed before it, and the environment no longer names the disk when it goes.
    struct SEnv {
        const char *szName;
        QByteArray baOld;
        ~SEnv() { qputenv(szName, baOld); }
    };
    const SEnv oRoot{"VDSX_DATA_ROOT", qgetenv("VDSX_DATA_ROOT")};
    const SEnv oConfig{"ProgramData", qgetenv("ProgramData")};
    qputenv("VDSX_DATA_ROOT", oDisk.path().toUtf8());
    qputenv("ProgramData", oDisk.path().toUtf8());
    // ProgramData now points to the disk, so the helper table has to be written there too, or no
    // converter would be found.
    writeHelpers();
    // oAppender owns the object; poLog is only for reading its lines and is valid as long as
    // oAppender lives.
    runtimetest::CRuntimeLog *poLog = new runtimetest::CRuntimeLog;
    const log4cplus::SharedAppenderPtr oAppender(poLog);
    log4cplus::Logger oLogger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CMXRuntime"));
    oLogger.addAppender(oAppender);
    // The logger is shared by the whole process. A failed ASSERT returns early, and without this
    // the appender would stay attached for later tests.
    struct SDetach {
        log4cplus::Logger &roLogger;
        log4cplus::SharedAppenderPtr oAppender;
        ~SDetach() { roLogger.removeAppender(oAppender); }
    } oDetach{oLogger, oAppender};

    const QString strS1 = QStringLiteral("C:/dsxdata/Grids/V/S1");
    const QString strGrids = oDisk.path() + QStringLiteral("/Grids/default/");
    const QString strPlans = oDisk.path() + QStringLiteral("/Vantrel Zevozezi/vdsx/plans/");
    // One file of each kind is stored while there is room, which gives the contents the cases
    // below must preserve.
    frame(QStringLiteral("dsx_projv6.txt"), strS1, "proj 1");
    frame(QStringLiteral("GridIndex.properties"), strS1, "index 1");
    frame(QStringLiteral("a.tiff"), strS1 + QStringLiteral("/Terrain/zMedian/1/0"), "tile 1");
    frame(QStringLiteral("line.asciiplan"), QStringLiteral("Z:/p"), "plan 1");
    ASSERT_TRUE(vdsxtest::waitFor([&] { return relayCodes().count(494) == 1; }, 3000));
    // The exact state every case must leave, including the helper table. The converter writes its
    // arguments to the scratch folder, so it does not disturb this list.
    const QStringList lstStored = filesBelow(oDisk.path());
    for (const char *szFile :
         {"Grids/default/S1/dsx_projv6.txt", "Grids/default/S1/GridIndex.properties",
          "Grids/default/S1/Process/1.tiff", "Vantrel Zevozezi/vdsx/plans/line.asciiplan"})
        ASSERT_TRUE(lstStored.contains(QString::fromLatin1(szFile)))
            << lstStored.join(QLatin1Char(' ')).toStdString();

    struct SCase {
        const char *szName;
        QString strType;
        QString strSource;
        QString strStored; // what must stay as it was; empty: nothing may appear
    };
    // A tile never replaces a file and the index of S2 is the first of its survey, so neither has
    // an older version to compare.
    const SCase aCases[] = {
        {"projection resent", "dsx_projv6.txt", strS1, strGrids + "S1/dsx_projv6.txt"},
        {"grid index resent", "GridIndex.properties", strS1, strGrids + "S1/GridIndex.properties"},
        {"first grid index of a survey", "GridIndex.properties", "C:/dsxdata/Grids/V/S2",
         QString()},
        {"tile", "b.tiff", strS1 + "/Terrain/zMedian/2/0", QString()},
        {"plan resent", "line.asciiplan", "Z:/p", strPlans + "line.asciiplan"},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        const QByteArray baBefore
            = oCase.strStored.isEmpty() ? QByteArray() : contentOf(oCase.strStored);
        // Counts taken anew for each case, since warnings and log lines add up over the loop.
        const int nWarnings = m_oFakes.pLog->count(QStringLiteral("warning"));
        const int nLogged = poLog->lines().filter(QStringLiteral("Failed to create file")).size();
        // No page is left, so even a few bytes cannot be stored.
        ASSERT_TRUE(oDisk.leaveFreePages(0));
        frame(oCase.strType, oCase.strSource, "new small contents");
        oDisk.releaseFill();
        if (!oCase.strStored.isEmpty()) {
            EXPECT_EQ(contentOf(oCase.strStored), baBefore);
        }
        // Only files are listed; an empty folder made for S2 would not count as something stored.
        EXPECT_EQ(filesBelow(oDisk.path()), lstStored);
        // Tiles and survey files warn through the notifier, plans in the log.
        EXPECT_TRUE(vdsxtest::waitFor(
            [&] {
                // Either channel may report, but it must have grown by exactly one since this case
                // began.
                return m_oFakes.pLog->count(QStringLiteral("warning")) == nWarnings + 1
                       || poLog->lines().filter(QStringLiteral("Failed to create file")).size()
                              == nLogged + 1;
            },
            3000));
    }
    for (const SFakeCall &oCall : m_oFakes.pLog->callsOf(QStringLiteral("warning")))
        EXPECT_TRUE(oCall.lstArgs.value(1).startsWith(QStringLiteral("Failed to create file")))
            << oCall.lstArgs.value(1).toStdString();
    // Still the one plan from the setup above: the failed resend opened nothing.
    EXPECT_EQ(m_oFakes.pLog->callsOf(QStringLiteral("openPlanJob")).size(), 1);
    // Likewise only the converter of S1 has started; the lost index of S2 must not have counted as
    // a start.
    EXPECT_EQ(relayCodes().count(494), 1);

    // The survey whose first index was lost gets its converter when the index comes whole.
    frame(QStringLiteral("GridIndex.properties"), QStringLiteral("C:/dsxdata/Grids/V/S2"),
          "index 1");
    ASSERT_TRUE(vdsxtest::waitFor([&] { return relayCodes().count(494) == 2; }, 3000));
    // The failed attempt must not have marked S2 as done, or this second index would start
    // nothing.
    EXPECT_EQ(m_lstRelays.last().second, QStringLiteral("default;HELM;S2;1"));
}

// The helm display connects to the first foreign position sender and stores what it sends.
TEST_F(HelmFilesTest, ClientOfTheFirstSenderStoresItsFiles)
{
    qv::hlmsocktcp::io_thread oIo;
    qv::hlmsocktcp::server oServer(oIo.context());
    // Atomic because the server may report its peers from its own thread while the test reads the
    // number.
    std::atomic<int> nPeers{0};
    oServer.setClientListCallback(
        [&nPeers](const std::vector<std::string> &lstPeers) { nPeers = int(lstPeers.size()); });
    oServer.start("127.0.0.1:0");
    oIo.start();
    // Port 0 asks for any free port, so the number is known only once the server listens.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oServer.localPort() != 0; }, 3000));
    // Set before make(), which replaces the runtime from SetUp with one that uses this port.
    m_oConfig.nHelmTcpPort = oServer.localPort();
    make(CMXRuntime::ModeHelmDisplay);

    // Two bytes, 0x02 and 'Q': the hex escape ends at Q because that is no hex digit.
    QByteArray baFirst("\x02Q");
    // The sender comes as an IPv4 address in IPv6 form, and the runtime has to connect to it all
    // the same.
    m_pRuntime->processShipPosition(baFirst, QStringLiteral("::ffff:127.0.0.1"));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return nPeers.load() == 1; }, 3000));
    QByteArray baSecond("\x02Q");
    // A second sender must not lead to another connection; the peer count checked at the end would
    // show it.
    m_pRuntime->processShipPosition(baSecond, QStringLiteral("127.0.0.3"));

    const QByteArray baMessage
        = CDSXData(QStringLiteral("dsx_projv6.txt"), QStringLiteral("V1"),
                   QStringLiteral("C:/dsxdata/Grids/V/S7"), QString(), "proj")
              .serialize();
    // A frame is a four-byte length, lowest byte first, followed by the message. A length of 300
    // (0x012C) goes out as 2C 01 00 00.
    std::string strFrame(4, '\0');
    const quint32 nLength = quint32(baMessage.size());
    for (int i = 0; i < 4; ++i)
        strFrame[size_t(i)] = char((nLength >> (8 * i)) & 0xFF);
    strFrame.append(baMessage.constData(), size_t(baMessage.size()));
    oServer.write(strFrame);
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] { return QFile::exists(grids() + QStringLiteral("S7/dsx_projv6.txt")); }, 3000));
    EXPECT_EQ(nPeers.load(), 1);
    // The client goes first, then the server, then the thread the server runs on. All must have
    // stopped before the function ends, because nPeers, which the callback writes, is destroyed
    // before oServer.
    m_pRuntime.reset();
    oServer.stop();
    oIo.stop();
}

} // namespace
