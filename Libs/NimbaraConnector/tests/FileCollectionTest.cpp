// Survey files collected from folders and sent through the client to the stand-in.

#include "EdgeClientFixture.h"

#include "NimbaraConnector/NimbaraConnector.h"

#include "TestFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Taken once for the whole run, in whole seconds, so an age set by setAge() and a later check such
// as kNow - 100 agree exactly, however long the tests take.
const qint64 kNow = QDateTime::currentSecsSinceEpoch();

// ReadWrite opens the file without truncating it, so only the modification time changes. The
// ASSERTs leave just this helper on failure: the calling test records the failure but goes on.
void setAge(const QString &strPath, qint64 nAgo)
{
    QFile oFile(strPath);
    ASSERT_TRUE(oFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(oFile.setFileTime(QDateTime::fromSecsSinceEpoch(kNow - nAgo),
                                  QFileDevice::FileModificationTime));
}

// Writes the file (folders made) with its modification time nAgo seconds before now.
QString makeFile(const QString &strRoot, const QString &strRelative, const QByteArray &baData,
                 qint64 nAgo = 3600)
{
    const QString strPath = strRoot + QLatin1Char('/') + strRelative;
    QDir().mkpath(QFileInfo(strPath).absolutePath());
    vdsxtest::writeBytes(strPath, baData);
    // Has to follow the write, which itself moves the modification time to the present.
    setAge(strPath, nAgo);
    return QFileInfo(strPath).absoluteFilePath();
}

// The client may post over several connections at once, so the order of arrival says
// nothing; the order of hand-over is what the client reported.
QStringList sentNames(const QList<QPair<QString, qlonglong>> &lstTransfered)
{
    QStringList lstNames;
    for (const auto &oPair : lstTransfered)
        lstNames << oPair.first;
    return lstNames;
}

// Names are sorted but repeats are kept, so a file sent twice shows up twice.
QStringList arrivedNames(const CEdgeServiceStandIn &oStandIn)
{
    QStringList lstNames;
    for (const SEdgeRequest &oRequest : oStandIn.requests())
        lstNames << oRequest.oRecord.value("MessageType").toString();
    lstNames.sort();
    return lstNames;
}

// Ties a connector to the fixture's client, a temporary folder and a clock moved by hand. Members
// are initialised in the order of declaration, so oDir has to stay ahead of strRoot.
struct CCollectFixture : CEdgeClientFixture {
    QTemporaryDir oDir;
    // Canonical, so that expected paths compare equal as plain strings even where the temporary
    // folder is reached through a symbolic link.
    QString strRoot = QFileInfo(oDir.path()).canonicalFilePath();
    // The connector's clock: a back-off or a settling wait passes only when the test moves it.
    qint64 nClockMs = 0;
    // Declared after nClockMs, so it is destroyed before the clock that its timing function reads
    // through this.
    CNimbaraConnector oConnector;
    // With the default of 0 the tests expect a file to go out on the connector's first look at it.
    // The first back-off is 50 ms of nClockMs, which is why the tests step the clock by 50 to
    // release a failed file; the longest is 400 ms.
    explicit CCollectFixture(int nSettleMs = 0)
    {
        oConnector.setEdge(pClient.get());
        oConnector.setCurrentVessel(QStringLiteral("V1"));
        SEdgeDeliveryTiming oTiming;
        oTiming.nSettleMs = nSettleMs;
        oTiming.nRetryFirstMs = 50;
        oTiming.nRetryMaxMs = 400;
        oTiming.fnNowMs = [this] { return nClockMs; };
        oConnector.setDeliveryTiming(oTiming);
    }
    // Runs fn, waits until what it handed over arrived and finished, and returns the
    // names handed over, in order.
    template <typename Fn>
    QStringList run(Fn fn)
    {
        // The lists grow over the whole test, so the sizes before fn() mark where this run starts.
        const int nBefore = oStandIn.requests().size();
        const int nFinished = lstFinished.size();
        const int nTransfered = lstTransfered.size();
        fn();
        // Counted right after fn(), so the wait covers just what fn handed over synchronously. If
        // that is nothing, the condition holds at once and the result is normally empty. An answer
        // of 500 still counts as arrived and finished, but a request that can't reach the service
        // would make the wait fail, so tests with the service down call the connector directly.
        const int nPosted = lstTransfered.size() - nTransfered;
        EXPECT_TRUE(wait([&] {
            return oStandIn.requests().size() >= nBefore + nPosted
                   && lstFinished.size() >= nFinished + nPosted;
        }));
        return sentNames(lstTransfered.mid(nTransfered));
    }
    QStringList collect()
    {
        return run([this] { oConnector.transferFileDataInternal(); });
    }
};

} // namespace

// Each row of the table runs getAllFileData() on the same tree. The result is a QMap, so the
// expected names stand in path order, in which capitals sort before small letters:
// GridIndex.properties, Terrain/..., then dsx_projv6.txt.
TEST(FileCollection, FiltersMedianOnlyAgeWindowAndParentFiles)
{
    QTemporaryDir oDir;
    const QString strRoot = QFileInfo(oDir.path()).canonicalFilePath();
    const QString strMedian = makeFile(strRoot, "S1/Terrain/zMedian/0/a.tiff", "m");
    const QString strOther = makeFile(strRoot, "S1/Terrain/other/b.tiff", "o");
    // 20 and 5 minutes old, one on each side of the 10 minute window below. The files without an
    // age of their own are 3600 s, or 60 minutes, old.
    const QString strOld = makeFile(strRoot, "S1/grids/old.asvp", "o", 20 * 60);
    const QString strNew = makeFile(strRoot, "S1/grids/new.asvp", "n", 5 * 60);
    const QString strText = makeFile(strRoot, "S1/grids/notes.txt", "t");
    // These two lie in S1, the parent of both searched folders. They are expected with the tiff
    // filter alone: the rows for the grids folder, even the one for all files, leave them out.
    const QString strProps = makeFile(strRoot, "S1/GridIndex.properties", "p");
    const QString strProj = makeFile(strRoot, "S1/dsx_projv6.txt", "j");
    const QString strTerrain = strRoot + "/S1/Terrain";
    const QString strGrids = strRoot + "/S1/grids";

    struct SCase {
        const char *pszName;
        QString strFolder;
        const char *pszFilter;
        bool bMedianOnly;
        int nMinutes;
        QStringList lstExpected;
    };
    // A window of 0 minutes means no age limit. In the 120 minute row the parent files are only 60
    // minutes old and would fit, so it is the use of a window that drops them, not their age. The
    // median flag has no effect on a filter other than tiffs.
    const SCase aCases[] = {
        {"tiffs", strTerrain, "*.tiff", false, 0, {strProps, strOther, strMedian, strProj}},
        {"median only", strTerrain, "*.tiff", true, 0, {strProps, strMedian, strProj}},
        {"median flag without tiffs", strGrids, "*.asvp", true, 0, {strNew, strOld}},
        {"age window", strGrids, "*.asvp", false, 10, {strNew}},
        {"all files", strGrids, "*.*", false, 0, {strNew, strText, strOld}},
        {"tiffs in a window: no parent files",
         strTerrain,
         "*.tiff",
         false,
         120,
         {strOther, strMedian}},
        {"no folder", QString(), "*.*", false, 0, {}},
    };
    CNimbaraConnector oConnector;
    // Set so that the last row shows that an empty folder argument gives an empty result and does
    // not fall back to the configured folder.
    oConnector.setFileFolder(strGrids);
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszName);
        const QMap<QString, QByteArray> mapFiles
            = oConnector.getAllFileData(oCase.strFolder, QString::fromLatin1(oCase.pszFilter), true,
                                        oCase.bMedianOnly, oCase.nMinutes);
        EXPECT_EQ(mapFiles.keys(), oCase.lstExpected);
    }
    // The map's values are the files' contents, checked here for one file.
    EXPECT_EQ(oConnector.getAllFileData(strTerrain, "*.tiff", true, true, 0).value(strMedian), "m");
}

// lastCollected() holds the modification time of the version the service last took, not the time
// of sending. The test follows that mark through a success, a quarantine, a failed send and a
// refusal.
TEST(FileCollection, QuarantineBothKindsAndFailedSendsStayUnmarked)
{
    CCollectFixture oFix;
    const QString strTiff = makeFile(oFix.strRoot, "tiffs/t.tiff", "t", 100);
    const QString strFile = makeFile(oFix.strRoot, "files/f.asvp", "f", 100);
    oFix.oConnector.setTiffFolder(oFix.strRoot + "/tiffs");
    oFix.oConnector.setFileFolder(oFix.strRoot + "/files");
    oFix.oConnector.setTransferKinds({3, 4});
    // The sequence is static and shared by all connectors in the process, so it is reset to make
    // the names t_0 and t_1 independent of tests that ran earlier.
    CEdgeConnector::setTiffSequence(0);

    // Both collections go out in one pass, in path order.
    EXPECT_EQ(oFix.collect(), (QStringList{strFile, oFix.strRoot + "/tiffs/t_0.tiff"}));
    // The tiff was sent as t_0.tiff, but its mark is kept under the path of the source file.
    EXPECT_EQ(oFix.oConnector.lastCollected(strTiff), kNow - 100);
    EXPECT_EQ(oFix.oConnector.lastCollected(strFile), kNow - 100);
    // Unchanged files wait; a change within the quarantine (30 s) too; past it they go again.
    EXPECT_EQ(oFix.collect(), QStringList());
    // The mark is kNow - 100, so an age of 70 is a change of exactly 30 s, which still waits. An
    // age of 69 makes it 31 s and the file goes: the quarantine has to be exceeded, not just
    // reached.
    setAge(strFile, 70);
    EXPECT_EQ(oFix.collect(), QStringList());
    setAge(strFile, 69);
    EXPECT_EQ(oFix.collect(), QStringList{strFile});

    // A send the service answers 500 for leaves the file unmarked; a file refused while the
    // error lasts too. The failed one goes again once its back-off has passed.
    oFix.oStandIn.addScript(QStringLiteral("status 500 1"));
    setAge(strFile, 10);
    EXPECT_EQ(oFix.collect(), QStringList{strFile});
    // run() waits for the request to finish; the error state is awaited separately because the
    // refusal below depends on it.
    ASSERT_TRUE(oFix.wait([&] { return oFix.pClient->hasError(); }));
    EXPECT_EQ(oFix.oConnector.lastCollected(strFile), kNow - 69) << "answered 500";
    // 100 s newer than its mark, so the quarantine can't be what holds the tiff back in the next
    // pass; only the client's error can.
    setAge(strTiff, 0);
    EXPECT_EQ(oFix.collect(), QStringList()) << "refused while the error lasts";
    EXPECT_EQ(oFix.oConnector.lastCollected(strFile), kNow - 69);
    EXPECT_EQ(oFix.oConnector.lastCollected(strTiff), kNow - 100);
    oFix.pClient->resetHasError();
    // The name is t_1, not t_2: the refused pass used up no sequence number. The asvp file is
    // absent because nClockMs has not moved since it failed.
    EXPECT_EQ(oFix.collect(), QStringList{oFix.strRoot + "/tiffs/t_1.tiff"}) << "in its back-off";
    EXPECT_EQ(oFix.oConnector.lastCollected(strTiff), kNow);
    // Exactly nRetryFirstMs, so a file is due again as soon as its back-off is reached.
    oFix.nClockMs += 50;
    EXPECT_EQ(oFix.collect(), QStringList{strFile});
    EXPECT_EQ(oFix.oConnector.lastCollected(strFile), kNow - 10);
    EXPECT_EQ(oFix.collect(), QStringList());
}

// Four files of 18 million bytes each: after two the total is 36 million and collecting goes on,
// after three it is 54 million and it stops. The file that crosses the budget is kept, and the
// fourth is left out.
TEST(FileCollection, BudgetStopsAfterTheFileThatCrossesIt)
{
    QTemporaryDir oDir;
    const QString strRoot = QFileInfo(oDir.path()).canonicalFilePath();
    const QByteArray baBig(18 * 1000 * 1000, 'b');
    QStringList lstPaths;
    for (const char *pszName : {"a.asvp", "b.asvp", "c.asvp", "d.asvp"})
        lstPaths << makeFile(strRoot, QString::fromLatin1(pszName), baBig);
    CNimbaraConnector oConnector;
    const QMap<QString, QByteArray> mapFiles
        = oConnector.getAllFileData(strRoot, "*.asvp", false, false, 0);
    EXPECT_EQ(mapFiles.size(), 3);
}

// One byte over the limit is enough for a file to be left out, and skipping it does not end the
// pass: the small file, which sorts after it, is still collected.
TEST(FileCollection, OversizedFileSkipped)
{
    QTemporaryDir oDir;
    const QString strRoot = QFileInfo(oDir.path()).canonicalFilePath();
    const QString strBig = strRoot + "/big.asvp";
    {
        QFile oFile(strBig);
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
        ASSERT_TRUE(oFile.resize(CNimbaraConnector::kMaxFileBytes + 1)); // sparse
    }
    const QString strSmall = makeFile(strRoot, "small.asvp", "s");
    CNimbaraConnector oConnector;
    EXPECT_EQ(oConnector.getAllFileData(strRoot, "*.asvp", false, false, 0).keys(),
              QStringList{strSmall});
}

// Follows archives through success, a taken target name, a failed send and a refusal. The new name
// puts _sent before the last suffix, so a.xyz.7z becomes a.xyz_sent.7z.
TEST(FileCollection, WatchedFolderSendsNewFilesAndRenamesSent7z)
{
    CCollectFixture oFix;
    const QString strXyz = oFix.strRoot + "/XYZ";
    const QString strA = makeFile(oFix.strRoot, "XYZ/a.xyz.7z", "a");
    makeFile(oFix.strRoot, "XYZ/ignored.asvp", "i");
    // Stands for one notice that the folder changed. run() returns only after the sends have
    // finished, so the checks on renaming can follow directly.
    const auto fnChanged
        = [&oFix, &strXyz] { return oFix.run([&] { oFix.oConnector.pathChanged(strXyz); }); };
    EXPECT_EQ(fnChanged(), QStringList{strA});
    EXPECT_EQ(oFix.oStandIn.requests().last().strTopic, "/DSXBinary/XYZ7z");
    EXPECT_FALSE(QFileInfo::exists(strA));
    EXPECT_TRUE(QFileInfo::exists(strXyz + "/a.xyz_sent.7z"));

    // The renamed file and unchanged ones are not sent again; a name already taken is not
    // overwritten: the file is sent and stays as it is.
    makeFile(oFix.strRoot, "XYZ/b_sent.7z", "sent before");
    // b.7z keeps its name after a successful send, so its name can't show that it is done. The
    // later passes, which return only c.7z or nothing, show that the connector remembers it.
    const QString strB = makeFile(oFix.strRoot, "XYZ/b.7z", "b");
    EXPECT_EQ(fnChanged(), QStringList{strB});
    EXPECT_TRUE(QFileInfo::exists(strB));
    EXPECT_EQ(vdsxtest::readBytes(strXyz + "/b_sent.7z"), "sent before");

    // A file the service answers 500 for keeps its name, and so does one refused while the
    // error lasts; both go again without a further change of the folder, the failed one once
    // its back-off has passed, and each is renamed once the service took it.
    oFix.oStandIn.addScript(QStringLiteral("status 500 1"));
    const QString strC = makeFile(oFix.strRoot, "XYZ/c.7z", "c");
    EXPECT_EQ(fnChanged(), QStringList{strC});
    ASSERT_TRUE(oFix.wait([&] { return oFix.pClient->hasError(); }));
    EXPECT_TRUE(QFileInfo::exists(strC));
    EXPECT_FALSE(QFileInfo::exists(strXyz + "/c_sent.7z"));
    const QString strD = makeFile(oFix.strRoot, "XYZ/d.7z", "d");
    EXPECT_EQ(fnChanged(), QStringList());
    EXPECT_TRUE(QFileInfo::exists(strD));
    oFix.pClient->resetHasError();
    oFix.nClockMs += 50;
    // No pathChanged() here: the connector looks again by itself while wait() lets events run.
    ASSERT_TRUE(oFix.wait([&] {
        return QFileInfo::exists(strXyz + "/c_sent.7z") && QFileInfo::exists(strXyz + "/d_sent.7z");
    }));
    EXPECT_FALSE(QFileInfo::exists(strC));
    EXPECT_FALSE(QFileInfo::exists(strD));
    // c.7z arrived twice, the first time answered with 500. d.7z arrived once, because its refusal
    // happened before anything was posted.
    EXPECT_EQ(arrivedNames(oFix.oStandIn), (QStringList{strA, strB, strC, strC, strD}));
    EXPECT_EQ(vdsxtest::readBytes(strXyz + "/c_sent.7z"), "c");
}

// Every folder gets the same three files, so only the folder's name decides which one goes out.
TEST(FileCollection, WatchedFolderFilterByName)
{
    struct SCase {
        const char *pszFolder;
        const char *pszSent;
    };
    const SCase aCases[] = {
        {"a/xyzdata", "p.7z"},
        {"b/Tracks", "p.shipstrack"},
        {"c/svp", "p.asvp"},
    };
    CCollectFixture oFix;
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszFolder);
        const QString strFolder = oFix.strRoot + "/" + oCase.pszFolder;
        for (const char *pszName : {"p.7z", "p.shipstrack", "p.asvp"})
            makeFile(strFolder, QString::fromLatin1(pszName), "x");
        EXPECT_EQ(oFix.run([&] { oFix.oConnector.pathChanged(strFolder); }),
                  QStringList{strFolder + "/" + oCase.pszSent});
    }
}

// The timer's 100 s interval keeps it from firing during the test; each sendBatch() call stands
// for one tick. The blocks are given as c, a, b but leave in order of their names, and the timer
// stops with the last one.
TEST(FileCollection, BatchGoesOutInPathOrderAndStopsItsTimer)
{
    CCollectFixture oFix;
    QTimer oTimer;
    oTimer.start(100000);
    oFix.oConnector.setBatchTimer(&oTimer);
    oFix.oConnector.setBatch({{"c.dat", "3"}, {"a.dat", "1"}, {"b.dat", "2"}});
    // After the @ comes the block's position, then the total, which stays 3 while the batch
    // shrinks.
    const char *const apszExpected[] = {"a.dat@1:3", "b.dat@2:3", "c.dat@3:3"};
    for (const char *pszExpected : apszExpected) {
        EXPECT_TRUE(oTimer.isActive());
        oFix.run([&] { oFix.oConnector.sendBatch(3); });
        EXPECT_EQ(oFix.oStandIn.requests().last().oRecord.value("MessageType").toString(),
                  pszExpected);
        // Works out the payload from the first letter of the name: for b.dat, 'b' - 'a' + '1'
        // gives '2'.
        EXPECT_EQ(oFix.oStandIn.requests().last().payload(),
                  QByteArray(1, pszExpected[0] - 'a' + '1'));
    }
    EXPECT_FALSE(oTimer.isActive());
}

TEST(FileCollection, BatchBlockRefusedNowGoesAtTheNextTick)
{
    CCollectFixture oFix;
    QTimer oTimer;
    oTimer.start(100000);
    oFix.oConnector.setBatchTimer(&oTimer);
    oFix.oConnector.setBatch({{"a.dat", "1"}, {"b.dat", "2"}});
    oFix.oStandIn.addScript(QStringLiteral("status 500 1"));
    oFix.run([&] { oFix.oConnector.sendBatch(2); });
    ASSERT_TRUE(oFix.wait([&] { return oFix.pClient->hasError(); }));
    // Refused while the error lasts: kept, and the timer goes on.
    oFix.oConnector.sendBatch(2);
    // One block left, not two: a.dat left the batch when it was handed over, although the service
    // then answered 500. Only a block the client refuses is kept.
    EXPECT_EQ(oFix.oConnector.batchSize(), 1);
    EXPECT_TRUE(oTimer.isActive());
    oFix.pClient->resetHasError();
    oFix.run([&] { oFix.oConnector.sendBatch(2); });
    // Still position 2 of 2, so the refused tick did not advance the numbering.
    EXPECT_EQ(oFix.oStandIn.requests().last().oRecord.value("MessageType").toString(), "b.dat@2:2");
    EXPECT_EQ(oFix.oStandIn.requests().last().payload(), "2");
    EXPECT_FALSE(oTimer.isActive());
}

namespace {
QString sentName(const QString &strPath) { return strPath.chopped(3) + QStringLiteral("_sent.7z"); }

// Lets large contents be compared through short hex digests, so a failed check prints 64
// characters instead of the whole data.
QByteArray sha256(const QByteArray &baData)
{
    return QCryptographicHash::hash(baData, QCryptographicHash::Sha256).toHex();
}
} // namespace

// Three archives and ten tiffs are handed over while nothing listens, then again once the service
// is back. Each payload is unique, so deliveries can be counted by content even though tiffs are
// sent under a numbered name.
TEST(FileCollection, ServiceDownThenUpDeliversEveryFileOnceRenamedAfterItsAnswer)
{
    CCollectFixture oFix;
    // The client clears its error by itself here, so this test needs no resetHasError().
    oFix.pClient->setErrorResetInterval(20);
    // Kept so that the service can come back on the same port, the one the client already posts
    // to.
    const quint16 nPort = oFix.oStandIn.port();
    oFix.oStandIn.stopListening();
    QStringList lst7z;
    QStringList lstTiffs;
    QList<QByteArray> lstPayloads;
    for (int i = 0; i < 3; ++i) {
        // Archives are added before the tiffs, so index i in lst7z matches index i in lstPayloads;
        // the last loop of the test relies on it.
        lstPayloads << "points " + QByteArray::number(i);
        lst7z << makeFile(oFix.strRoot, QStringLiteral("XYZ/line%1.xyz.7z").arg(i),
                          lstPayloads.last());
    }
    for (int i = 0; i < 10; ++i) {
        lstPayloads << "terrain " + QByteArray::number(i);
        lstTiffs << makeFile(oFix.strRoot, QStringLiteral("tiffs/t%1.tiff").arg(i),
                             lstPayloads.last(), 100);
    }
    oFix.oConnector.setTiffFolder(oFix.strRoot + "/tiffs");
    oFix.oConnector.setTransferKinds({3});
    // What the service sees of each archive as its request arrives: still under its name.
    QStringList lstRenamedEarly;
    QObject::connect(
        &oFix.oStandIn, &CEdgeServiceStandIn::requestReceived,
        [&lstRenamedEarly](const SEdgeRequest &oRequest) {
            // Names that don't end in .7z are skipped, since tiffs are not renamed. Offenders are
            // collected in a list and judged at the end of the test.
            const QString strName = oRequest.oRecord.value("MessageType").toString();
            if (strName.endsWith(".7z")
                && (!QFileInfo::exists(strName) || QFileInfo::exists(sentName(strName))))
                lstRenamedEarly << strName;
        });

    // Down: everything handed over fails; no archive is renamed, no tiff marked.
    oFix.oConnector.pathChanged(oFix.strRoot + "/XYZ");
    oFix.oConnector.transferFileDataInternal();
    // Eight of the thirteen files are enough to go on. Requiring none in flight keeps the checks
    // below from running while a send is still open.
    ASSERT_TRUE(oFix.wait([&] {
        return oFix.lstTransfered.size() >= 8 && oFix.lstFinished.size() >= 8
               && oFix.pClient->requestsInFlight() == 0;
    }));
    EXPECT_GE(oFix.pClient->errorCount(), 1);
    for (const QString &strPath : lst7z) {
        EXPECT_TRUE(QFileInfo::exists(strPath)) << qPrintable(strPath);
        EXPECT_FALSE(QFileInfo::exists(sentName(strPath))) << qPrintable(strPath);
    }
    for (const QString &strPath : lstTiffs)
        EXPECT_EQ(oFix.oConnector.lastCollected(strPath), 0) << qPrintable(strPath);

    // Up again: with the back-offs passing and the collection on its period, everything
    // arrives; nothing that arrived is sent again.
    ASSERT_TRUE(oFix.oStandIn.listen(QHostAddress::LocalHost, nPort));
    // An archive counts as done by its new name, a tiff by a mark other than 0, the value for a
    // file not yet delivered.
    const auto fnAllDone = [&] {
        for (const QString &strPath : lst7z) {
            if (!QFileInfo::exists(sentName(strPath)))
                return false;
        }
        for (const QString &strPath : lstTiffs) {
            if (oFix.oConnector.lastCollected(strPath) == 0)
                return false;
        }
        return oFix.pClient->requestsInFlight() == 0;
    };
    // Each poll moves the clock by 100 ms, so even the longest back-off of 400 ms passes within
    // four polls. Archives come back through the connector's own look, tiffs through the call
    // here.
    ASSERT_TRUE(oFix.wait([&] {
        oFix.nClockMs += 100;
        oFix.oConnector.transferFileDataInternal();
        return fnAllDone();
    }));
    // More than the longest back-off, so a retry still pending would be due now and would show up
    // as a request in flight.
    oFix.nClockMs += 1000;
    oFix.oConnector.transferFileDataInternal();
    oFix.oConnector.pathChanged(oFix.strRoot + "/XYZ");
    EXPECT_EQ(oFix.pClient->requestsInFlight(), 0) << "nothing left to send";
    QMap<QByteArray, int> mapArrived;
    for (const SEdgeRequest &oRequest : oFix.oStandIn.requests())
        ++mapArrived[oRequest.payload()];
    for (const QByteArray &baPayload : lstPayloads)
        EXPECT_EQ(mapArrived.value(baPayload), 1) << baPayload.constData();
    EXPECT_EQ(oFix.oStandIn.requests().size(), lstPayloads.size());
    EXPECT_EQ(lstRenamedEarly, QStringList());
    for (int i = 0; i < lst7z.size(); ++i)
        EXPECT_EQ(vdsxtest::readBytes(sentName(lst7z.at(i))), lstPayloads.at(i));
}

// An archive and a tiff reach a service that does not answer. Giving up on them has to count as a
// failure: no rename, no mark, and a status text that tells the user.
TEST(FileCollection, HungServiceMarksNothingAndShowsTheError)
{
    CCollectFixture oFix;
    // Given up only once both reached the service, however slow the machine.
    oFix.pClient->setTransferTimeout(CEdgeClientFixture::kWaitMs);
    oFix.oStandIn.addScript(QStringLiteral("hang 100"));
    const QString str7z = makeFile(oFix.strRoot, "XYZ/line1.xyz.7z", "points");
    const QString strTiff = makeFile(oFix.strRoot, "tiffs/t.tiff", "terrain", 100);
    oFix.oConnector.setTiffFolder(oFix.strRoot + "/tiffs");
    oFix.oConnector.setTransferKinds({3});
    oFix.oConnector.pathChanged(oFix.strRoot + "/XYZ");
    oFix.oConnector.transferFileDataInternal();
    ASSERT_TRUE(oFix.wait([&] { return oFix.oStandIn.requests().size() >= 2; }))
        << "both reached the service";
    // Shortened only now, while both requests are open; the test relies on the new limit applying
    // to requests already under way.
    oFix.pClient->setTransferTimeout(200);
    ASSERT_TRUE(oFix.wait([&] { return oFix.lstFinished.size() >= 2; }));
    // Still two: nClockMs stays at 0 throughout this test, so no back-off passes and nothing is
    // sent again.
    EXPECT_EQ(oFix.oStandIn.requests().size(), 2);
    ASSERT_FALSE(oFix.lstStatus.isEmpty());
    EXPECT_GE(oFix.lstStatus.last().second, 2);
    EXPECT_TRUE(oFix.lstStatus.last().first.contains("No answer from the edge service"))
        << qPrintable(oFix.lstStatus.last().first);
    EXPECT_TRUE(QFileInfo::exists(str7z));
    EXPECT_FALSE(QFileInfo::exists(sentName(str7z)));
    EXPECT_EQ(oFix.oConnector.lastCollected(strTiff), 0);
    EXPECT_EQ(oFix.pClient->requestsInFlight(), 0);
}

// Uses a settling wait of 200 ms, so a file that is still growing must not be sent.
TEST(FileCollection, ArchiveWrittenInPiecesGoesWhole)
{
    CCollectFixture oFix(200);
    const QString strXyz = oFix.strRoot + "/XYZ";
    ASSERT_TRUE(QDir().mkpath(strXyz));
    const QString strPath = strXyz + "/line1.xyz.7z";
    QByteArray baWhole;
    {
        QFile oFile(strPath);
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
        for (int i = 0; i < 4; ++i) {
            // Four pieces of 100000 bytes, each filled with its own letter, so a missing or
            // misplaced piece changes the digest.
            const QByteArray baPiece(100000, char('a' + i));
            ASSERT_EQ(oFile.write(baPiece), baPiece.size());
            ASSERT_TRUE(oFile.flush());
            baWhole += baPiece;
            // The folder's notice, and whatever the connector's own look does meanwhile.
            oFix.oConnector.pathChanged(strXyz);
            QCoreApplication::processEvents();
        }
    }
    // Once its size and time held across two looks the settling wait apart, it goes whole.
    ASSERT_TRUE(oFix.wait([&] {
        oFix.nClockMs += 50;
        return QFileInfo::exists(strXyz + "/line1.xyz_sent.7z");
    }));
    // Exactly one request shows that no partial archive went out earlier. As an ASSERT it also
    // protects first() below from an empty list.
    ASSERT_EQ(oFix.oStandIn.requests().size(), 1);
    EXPECT_EQ(sha256(oFix.oStandIn.requests().first().payload()), sha256(baWhole));
    EXPECT_EQ(sha256(vdsxtest::readBytes(strXyz + "/line1.xyz_sent.7z")), sha256(baWhole));
}
