// Survey files collected from folders and sent through the client to the stand-in.

#include "EdgeClientFixture.h"

#include "NimbaraConnector/NimbaraConnector.h"

#include "TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const qint64 kNow = QDateTime::currentSecsSinceEpoch();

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

QStringList arrivedNames(const CEdgeServiceStandIn &oStandIn)
{
    QStringList lstNames;
    for (const SEdgeRequest &oRequest : oStandIn.requests())
        lstNames << oRequest.oRecord.value("MessageType").toString();
    lstNames.sort();
    return lstNames;
}

struct CCollectFixture : CEdgeClientFixture {
    QTemporaryDir oDir;
    QString strRoot = QFileInfo(oDir.path()).canonicalFilePath();
    CNimbaraConnector oConnector;
    CCollectFixture()
    {
        oConnector.setEdge(pClient.get());
        oConnector.setCurrentVessel(QStringLiteral("V1"));
    }
    // Runs fn, waits until what it handed over arrived and finished, and returns the
    // names handed over, in order.
    template <typename Fn>
    QStringList run(Fn fn)
    {
        const int nBefore = oStandIn.requests().size();
        const int nFinished = lstFinished.size();
        const int nTransfered = lstTransfered.size();
        fn();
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

TEST(FileCollection, FiltersMedianOnlyAgeWindowAndParentFiles)
{
    QTemporaryDir oDir;
    const QString strRoot = QFileInfo(oDir.path()).canonicalFilePath();
    const QString strMedian = makeFile(strRoot, "S1/Terrain/zMedian/0/a.tiff", "m");
    const QString strOther = makeFile(strRoot, "S1/Terrain/other/b.tiff", "o");
    const QString strOld = makeFile(strRoot, "S1/grids/old.asvp", "o", 20 * 60);
    const QString strNew = makeFile(strRoot, "S1/grids/new.asvp", "n", 5 * 60);
    const QString strText = makeFile(strRoot, "S1/grids/notes.txt", "t");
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
    oConnector.setFileFolder(strGrids);
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszName);
        const QMap<QString, QByteArray> mapFiles
            = oConnector.getAllFileData(oCase.strFolder, QString::fromLatin1(oCase.pszFilter), true,
                                        oCase.bMedianOnly, oCase.nMinutes);
        EXPECT_EQ(mapFiles.keys(), oCase.lstExpected);
    }
    EXPECT_EQ(oConnector.getAllFileData(strTerrain, "*.tiff", true, true, 0).value(strMedian), "m");
}

TEST(FileCollection, QuarantineBothKindsAndRefusedSendsStayUnmarked)
{
    CCollectFixture oFix;
    const QString strTiff = makeFile(oFix.strRoot, "tiffs/t.tiff", "t", 100);
    const QString strFile = makeFile(oFix.strRoot, "files/f.asvp", "f", 100);
    oFix.oConnector.setTiffFolder(oFix.strRoot + "/tiffs");
    oFix.oConnector.setFileFolder(oFix.strRoot + "/files");
    oFix.oConnector.setTransferKinds({3, 4});
    CEdgeConnector::setTiffSequence(0);

    // Both collections go out in one pass, in path order.
    EXPECT_EQ(oFix.collect(), (QStringList{strFile, oFix.strRoot + "/tiffs/t_0.tiff"}));
    EXPECT_EQ(oFix.oConnector.lastCollected(strTiff), kNow - 100);
    EXPECT_EQ(oFix.oConnector.lastCollected(strFile), kNow - 100);
    // Unchanged files wait; a change within the quarantine (30 s) too; past it they go again.
    EXPECT_EQ(oFix.collect(), QStringList());
    setAge(strFile, 70);
    EXPECT_EQ(oFix.collect(), QStringList());
    setAge(strFile, 69);
    EXPECT_EQ(oFix.collect(), QStringList{strFile});

    // A refused send leaves the file unmarked, so the next collection takes it again.
    oFix.oStandIn.addScript(QStringLiteral("status 500 1"));
    setAge(strFile, 10);
    EXPECT_EQ(oFix.collect(), QStringList{strFile});
    ASSERT_TRUE(oFix.wait([&] { return oFix.pClient->hasError(); }));
    EXPECT_EQ(oFix.oConnector.lastCollected(strFile), kNow - 10) << "handed over, then failed";
    setAge(strTiff, 0);
    EXPECT_EQ(oFix.collect(), QStringList()) << "refused while the error lasts";
    EXPECT_EQ(oFix.oConnector.lastCollected(strFile), kNow - 10);
    EXPECT_EQ(oFix.oConnector.lastCollected(strTiff), kNow - 100);
    oFix.pClient->resetHasError();
    EXPECT_EQ(oFix.collect(), QStringList{oFix.strRoot + "/tiffs/t_1.tiff"});
    EXPECT_EQ(oFix.oConnector.lastCollected(strTiff), kNow);
}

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

TEST(FileCollection, WatchedFolderSendsNewFilesAndRenamesSent7z)
{
    CCollectFixture oFix;
    const QString strXyz = oFix.strRoot + "/XYZ";
    const QString strA = makeFile(oFix.strRoot, "XYZ/a.xyz.7z", "a");
    makeFile(oFix.strRoot, "XYZ/ignored.asvp", "i");
    const auto fnChanged
        = [&oFix, &strXyz] { return oFix.run([&] { oFix.oConnector.pathChanged(strXyz); }); };
    EXPECT_EQ(fnChanged(), QStringList{strA});
    EXPECT_EQ(oFix.oStandIn.requests().last().strTopic, "/DSXBinary/XYZ7z");
    EXPECT_FALSE(QFileInfo::exists(strA));
    EXPECT_TRUE(QFileInfo::exists(strXyz + "/a_sent.7z"));

    // The renamed file and unchanged ones are not sent again; a name already taken is not
    // overwritten: the file is sent and stays as it is.
    const QString strB = makeFile(oFix.strRoot, "XYZ/a.other.7z", "b");
    EXPECT_EQ(fnChanged(), QStringList{strB});
    EXPECT_TRUE(QFileInfo::exists(strB));
    EXPECT_EQ(vdsxtest::readBytes(strXyz + "/a_sent.7z"), "a");

    // A file handed over is renamed even when the service then answers 500; one refused
    // while the error lasts is neither renamed nor forgotten.
    oFix.oStandIn.addScript(QStringLiteral("status 500 1"));
    const QString strC = makeFile(oFix.strRoot, "XYZ/c.7z", "c");
    EXPECT_EQ(fnChanged(), QStringList{strC});
    ASSERT_TRUE(oFix.wait([&] { return oFix.pClient->hasError(); }));
    EXPECT_TRUE(QFileInfo::exists(strXyz + "/c_sent.7z"));
    const QString strD = makeFile(oFix.strRoot, "XYZ/d.7z", "d");
    EXPECT_EQ(fnChanged(), QStringList());
    EXPECT_TRUE(QFileInfo::exists(strD));
    oFix.pClient->resetHasError();
    EXPECT_EQ(fnChanged(), QStringList{strD});
    EXPECT_TRUE(QFileInfo::exists(strXyz + "/d_sent.7z"));
    EXPECT_EQ(arrivedNames(oFix.oStandIn), (QStringList{strB, strA, strC, strD}));
}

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

TEST(FileCollection, BatchGoesOutInPathOrderAndStopsItsTimer)
{
    CCollectFixture oFix;
    QTimer oTimer;
    oTimer.start(100000);
    oFix.oConnector.setBatchTimer(&oTimer);
    oFix.oConnector.setBatch({{"c.dat", "3"}, {"a.dat", "1"}, {"b.dat", "2"}});
    const char *const apszExpected[] = {"a.dat@1:3", "b.dat@2:3", "c.dat@3:3"};
    for (const char *pszExpected : apszExpected) {
        EXPECT_TRUE(oTimer.isActive());
        oFix.run([&] { oFix.oConnector.sendBatch(3); });
        EXPECT_EQ(oFix.oStandIn.requests().last().oRecord.value("MessageType").toString(),
                  pszExpected);
        EXPECT_EQ(oFix.oStandIn.requests().last().payload(),
                  QByteArray(1, pszExpected[0] - 'a' + '1'));
    }
    EXPECT_FALSE(oTimer.isActive());
}
