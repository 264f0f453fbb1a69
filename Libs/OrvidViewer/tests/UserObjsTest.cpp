// GeoJSON export of user map objects, the user-objects database link, and the station's own
// user-objects component storing objects in the database and in GeoJSON.
#include "OrvidViewer/OrvidObjs.h"
#include "OrvidViewer/UserObjDB.h"
#include "OrvidViewer/UserObjs.h"

#include "BoundedChild.h"
#include "LiveObjects.h"
#include "LogCapture.h"
#include "MessageCapture.h"
#include "Platform/SafeSave.h"
#include "Projection/Projection.h"
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <set>
#include <string>
#include <unordered_set>

namespace {

CDSXGeoJSON object(int nType, std::vector<float> vecCoordinates, const QString &strColor = {},
                   const QString &strTimestamp = {}, uint64_t nId = 0,
                   std::vector<std::pair<QByteArray, QByteArray>> vecProperties = {})
{
    CDSXGeoJSON o;
    o.m_nType = nType;
    o.m_vecCoordinates.assign(vecCoordinates.begin(), vecCoordinates.end());
    o.m_strColor = strColor;
    o.m_strTimestamp = strTimestamp;
    o.m_nId = nId;
    o.m_vecProperties = std::move(vecProperties);
    return o;
}

QByteArray compactFeatures(const CUserObjs &oList)
{
    return QJsonDocument(oList.toDocument().object().value(QStringLiteral("features")).toArray())
        .toJson(QJsonDocument::Compact);
}

TEST(UserObjsTest, EachGeometryTypeBecomesItsFeature)
{
    struct SRow {
        const char *pszName;
        CDSXGeoJSON oObject;
        QByteArray baFeatures;
    };
    const SRow aRows[] = {
        {"point with timestamp",
         object(0, {10.5f, 59.25f, 11, 60}, "#ff0000", "2024-05-01T10:00:00", 42, {{"name", "a"}}),
         R"([{"geometry":{"coordinates":[10.5,59.25],"type":"Point"},"properties":{"VORN_ID":"42","marker-color":"#ff0000","name":"a","timestamp":"2024-05-01T10:00:00"},"type":"Feature"}])"},
        {"multipoint takes the first default colour, odd count whole pairs",
         object(3, {1, 2, 3, 4, 5}, "#00ff00", "t", 7),
         R"([{"geometry":{"coordinates":[[1,2],[3,4]],"type":"MultiPoint"},"properties":{"VORN_ID":"7","marker-color":"#800080","timestamp":"t"},"type":"Feature"}])"},
        {"line never has a timestamp", object(1, {1, 2, 3, 4}, "#0000ff", "t", 8),
         R"([{"geometry":{"coordinates":[[1,2],[3,4]],"type":"LineString"},"properties":{"VORN_ID":"8","stroke":"#0000ff"},"type":"Feature"}])"},
        {"four-corner polygon as stored", object(2, {0, 0, 1, 0, 1, 1, 0, 1}, "red", "t", 9),
         R"([{"geometry":{"coordinates":[[[0,0],[1,0],[1,1],[0,1]]],"type":"Polygon"},"properties":{"VORN_ID":"9","stroke":"red"},"type":"Feature"}])"},
        {"a property overrides VORN_ID and stroke",
         object(1, {1, 2, 3, 4}, "red", {}, 10, {{"VORN_ID", "own"}, {"stroke", "blue"}}),
         R"([{"geometry":{"coordinates":[[1,2],[3,4]],"type":"LineString"},"properties":{"VORN_ID":"own","stroke":"blue"},"type":"Feature"}])"},
        {"point without a pair", object(0, {5}, "red", {}, 11), "[]"},
        {"type 5", object(5, {1, 2}), "[]"},
        {"unknown type 4", object(4, {1, 2}), "[]"},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CUserObjs oList;
        oList.addObject(oRow.oObject);
        EXPECT_TRUE(oList.isChanged());
        EXPECT_EQ(compactFeatures(oList), oRow.baFeatures);
    }
}

TEST(UserObjsTest, SavedFilesMatchTheGoldenFiles)
{
    QTemporaryDir oDir;
    struct SRow {
        const char *pszGolden;
        std::vector<CDSXGeoJSON> vecObjects;
    };
    const SRow aRows[] = {
        {"geojson-type5-only.json", {object(5, {1, 2})}},
        {"geojson-mixed.json",
         {object(0, {10.75f, 59.5f}, "#ff0000", "2024-05-01T10:00:00", 1),
          object(3, {1.5f, 2.25f, 3, 4}, "#00ff00", {}, 2),
          object(1, {0.1f, 0.2f, 0.3f, 0.4f}, "#0000ff", "x", 3),
          object(2, {0, 0, 100, 0, 100, 50, 0, 50, 0, 0}, "#123456", {}, 4,
                 {{"note", "\xc3\xa6"}})}},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszGolden);
        CUserObjs oList;
        for (const auto &o : oRow.vecObjects)
            oList.addObject(o);
        const QString strPath = oDir.filePath(QString::fromLatin1(oRow.pszGolden));
        ASSERT_TRUE(oList.saveGeoJson(strPath));
        EXPECT_FALSE(oList.isChanged());
        const QString strGolden
            = QStringLiteral(VDSX_ORVIDVIEWER_GOLDEN "/") + QString::fromLatin1(oRow.pszGolden);
        // VDSX_WRITE_GOLDENS=1 writes the files afresh, to be looked at before committing.
        if (qEnvironmentVariableIsSet("VDSX_WRITE_GOLDENS")) {
            QFile::remove(strGolden);
            QFile::copy(strPath, strGolden);
        }
        QFile oSaved(strPath);
        QFile oGolden(QStringLiteral(VDSX_ORVIDVIEWER_GOLDEN "/")
                      + QString::fromLatin1(oRow.pszGolden));
        ASSERT_TRUE(oSaved.open(QIODevice::ReadOnly));
        ASSERT_TRUE(oGolden.open(QIODevice::ReadOnly)) << oGolden.fileName().toStdString();
        EXPECT_EQ(oSaved.readAll(), oGolden.readAll());
    }
}

TEST(UserObjsTest, RefusalsLeaveTheFileAsItWas)
{
    QTemporaryDir oDir;
    const QString strPath = oDir.filePath(QStringLiteral("blocks.json"));
    QFile oOld(strPath);
    ASSERT_TRUE(oOld.open(QIODevice::WriteOnly));
    oOld.write("{\"old\": true}");
    oOld.close();
    CUserObjs oEmpty;
    EXPECT_FALSE(oEmpty.saveGeoJson(strPath));
    ASSERT_TRUE(oOld.open(QIODevice::ReadOnly));
    EXPECT_EQ(oOld.readAll(), QByteArray("{\"old\": true}")) << "an empty list truncated the file";
    oOld.close();
    CUserObjs oList;
    oList.addObject(object(1, {1, 2, 3, 4}));
    EXPECT_FALSE(oList.saveGeoJson(oDir.filePath(QStringLiteral("missing/blocks.json"))));
    EXPECT_TRUE(oList.isChanged());
}

TEST(UserObjsTest, DatabaseIsOpenedOnceAndNeverCreated)
{
    QFile::remove(CUserObjDB::filePath());
    CUserObjs oFirst;
    EXPECT_FALSE(QFile::exists(CUserObjDB::filePath()));
    EXPECT_TRUE(QSqlDatabase::contains(QStringLiteral("valty")));
    EXPECT_EQ(QSqlDatabase::database(QStringLiteral("valty"), false).driverName(),
              QStringLiteral("QSQLITE"));
    CUserObjs oSecond;
    EXPECT_TRUE(CUserObjDB().open()) << "an added connection counts as opened";
    EXPECT_FALSE(QFile::exists(CUserObjDB::filePath()));
}

TEST(UserObjsTest, ComponentKeepsObjectsInTheDatabaseAndInGeoJson)
{
    QTemporaryDir oDir;
    CProjection oProjection(oDir.path() + QStringLiteral("/"));
    ASSERT_EQ(oProjection.init(), 0);
    // The database belongs to the installation: the component fills it, never creates it.
    QFile::remove(CUserObjDB::filePath());
    QDir().mkpath(QFileInfo(CUserObjDB::filePath()).absolutePath());
    {
        COrvidObjs oObjects;
        oObjects.newVornLine({10, 59, 10.1f, 59.1f}, 0, false, QString(), 3);
        EXPECT_FALSE(oObjects.addObjectsToDB());
        EXPECT_FALSE(QFile::exists(CUserObjDB::filePath()));
    }
    QFile oDb(CUserObjDB::filePath());
    ASSERT_TRUE(oDb.open(QIODevice::WriteOnly));
    oDb.close();

    orvidviewertest::CMessageCapture oCapture;
    COrvidObjs oObjects;
    oObjects.setDispatcher(oCapture.dispatcher());
    oObjects.setProjection(&oProjection);
    const uint64_t nLine
        = oObjects.newVornLine({10, 59, 10.1f, 59.1f}, 0, false, QStringLiteral("route"), 3);
    const uint64_t nArea
        = oObjects.newVornPolygon({10, 59, 10.1f, 59, 10.1f, 59.1f}, 0, true, QString(), 3);
    const uint64_t nPoint = oObjects.newVornPoint({10.05f, 59.05f}, true, 0, false, QString(), 0.0);
    EXPECT_TRUE(oObjects.isPlanObject(nLine));
    EXPECT_EQ(oCapture.all<Vantrel::Vorn::Orvid::CreateLineMessage>().size(), 3u);
    EXPECT_TRUE(oObjects.isDirty());
    ASSERT_TRUE(oObjects.addObjectsToDB());
    EXPECT_FALSE(oObjects.isDirty());
    const QString strJson = oDir.filePath(QStringLiteral("objects.json"));
    ASSERT_TRUE(oObjects.saveGeoJsonFile(strJson));

    for (const char *pszFrom : {"database", "GeoJSON"}) {
        SCOPED_TRACE(pszFrom);
        COrvidObjs oRead;
        ASSERT_TRUE(QByteArray(pszFrom) == "database" ? oRead.addFromDatabase()
                                                      : oRead.readGeoJsonFile(strJson));
        ASSERT_EQ(oRead.objects().size(), 3u);
        for (uint64_t nId : {nLine, nArea, nPoint}) {
            ASSERT_EQ(oRead.objects().count(nId), 1u) << nId;
            const CDSXGeoJSON &oIn = oObjects.objects().at(nId);
            const CDSXGeoJSON &oOut = oRead.objects().at(nId);
            EXPECT_EQ(oOut.m_nType, oIn.m_nType);
            EXPECT_EQ(oOut.m_vecCoordinates, oIn.m_vecCoordinates);
            EXPECT_EQ(oOut.m_strColor, oIn.m_strColor);
            EXPECT_EQ(oOut.m_vecProperties, oIn.m_vecProperties);
        }
    }
    EXPECT_TRUE(oObjects.deleteObj(nArea, true, true));
    COrvidObjs oAfter;
    ASSERT_TRUE(oAfter.addFromDatabase());
    EXPECT_EQ(oAfter.objects().size(), 2u);
    QSqlDatabase::database(QStringLiteral("valty"), false).close();
}

// The operator's objects go round their file as they were: the degrees of every position in
// double precision (a float moves a latitude by a decimetre), to a file of the ".json" name the
// open dialog lists, whatever name was chosen. A file saved before without that name still
// loads.
TEST(UserObjsTest, ObjectsGoRoundTheirFileInDoublePrecisionUnderTheJsonName)
{
    QTemporaryDir oDir;
    const QString strOld = oDir.filePath(QStringLiteral("survey-objects"));
    const QByteArray baOld = R"({"type":"FeatureCollection","features":[
        {"type":"Feature","properties":{"VORN_ID":"5","marker-color":"#ff0000"},
         "geometry":{"type":"Point","coordinates":[5.123456789012345,60.39876543210987]}},
        {"type":"Feature","properties":{"VORN_ID":"6","stroke":"#00ff00"},
         "geometry":{"type":"LineString",
                     "coordinates":[[5.320000000000001,60.39],[5.3212345678901,60.3912345678901]]}},
        {"type":"Feature","properties":{"VORN_ID":"7","stroke":"#0000ff"},
         "geometry":{"type":"Polygon","coordinates":[[[5.1,60.1],[5.100001,60.1],
                                                      [5.100001,60.100001],[5.1,60.1]]]}}]})";
    {
        QFile oFile(strOld);
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
        oFile.write(baOld);
    }
    const auto positionsOf = [](const QByteArray &baFile) {
        std::vector<double> vec;
        std::function<void(const QJsonValue &)> walk = [&](const QJsonValue &o) {
            if (o.isDouble())
                vec.push_back(o.toDouble());
            for (const QJsonValue &oItem : o.toArray())
                walk(oItem);
        };
        for (const QJsonValue &oFeature :
             QJsonDocument::fromJson(baFile).object().value("features").toArray())
            walk(oFeature.toObject().value("geometry").toObject().value("coordinates"));
        return vec;
    };
    const std::vector<double> vecOld = positionsOf(baOld);
    ASSERT_EQ(vecOld.size(), 14u);

    COrvidObjs oObjects;
    ASSERT_TRUE(oObjects.readGeoJsonFile(strOld));
    ASSERT_EQ(oObjects.objects().size(), 3u);
    const struct {
        const char *pszChosen;
        const char *pszWritten;
    } aRows[] = {
        {"saved", "saved.json"},
        {"saved.json", "saved.json"},
        {"saved.GeoJSON", "saved.GeoJSON"},
        {"saved.txt", "saved.txt.json"},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszChosen);
        const QString strChosen = oDir.filePath(QString::fromLatin1(oRow.pszChosen));
        const QString strWritten = oDir.filePath(QString::fromLatin1(oRow.pszWritten));
        QFile::remove(strWritten);
        ASSERT_TRUE(oObjects.saveGeoJsonFile(strChosen));
        QFile oSaved(strWritten);
        ASSERT_TRUE(oSaved.open(QIODevice::ReadOnly)) << "no file " << oRow.pszWritten;
        EXPECT_EQ(positionsOf(oSaved.readAll()), vecOld);
        if (strChosen != strWritten) {
            EXPECT_FALSE(QFile::exists(strChosen));
        }
        COrvidObjs oRead;
        ASSERT_TRUE(oRead.readGeoJsonFile(strWritten));
        ASSERT_EQ(oRead.objects().size(), 3u);
        for (const auto &oEntry : oObjects.objects())
            EXPECT_EQ(oRead.objects().at(oEntry.first).m_vecCoordinates,
                      oEntry.second.m_vecCoordinates)
                << "object " << oEntry.first;
    }
}

TEST(UserObjsTest, CorridorAroundALine)
{
    const int anLine[4] = {0, 0, 0, 10000};
    QPolygon oPolygon;
    ASSERT_TRUE(COrvidObjs::setCorridorWidth(anLine, 20.0f, oPolygon));
    EXPECT_EQ(oPolygon, QPolygon({QPoint(-1000, 0), QPoint(-1000, 10000), QPoint(1000, 10000),
                                  QPoint(1000, 0)}));
    const int anPoint[4] = {5, 5, 5, 5};
    EXPECT_FALSE(COrvidObjs::setCorridorWidth(anPoint, 20.0f, oPolygon));
}

// The name a dynamic object carries, as the component keeps it.
std::string nameOf(const CDSXGeoJSON &oObject)
{
    for (const auto &oProperty : oObject.m_vecProperties)
        if (oProperty.first == "name")
            return oProperty.second.toStdString();
    return {};
}

// A peer that names a new dynamic object in every datagram, 200,000 of them: the component
// keeps no more than its bound, the viewer was told to take the oldest away so that no more
// are alive there either, and those kept are the newest and a buoy placed all along. The
// operator's own route stays, and the removals are not a line each (the log tells them once a
// minute with a count: the first of the process's may have been told before this test).
TEST(UserObjsTest, EndlessNewDynamicObjectsKeepTheNewestWithinTheBound)
{
    QTemporaryDir oDir;
    CProjection oProjection(oDir.path() + QStringLiteral("/"));
    ASSERT_EQ(oProjection.init(), 0);
    orvidviewertest::CLiveObjects oViewer;
    COrvidObjs oObjects;
    oObjects.setDispatcher(oViewer.dispatcher());
    oObjects.setProjection(&oProjection);
    const uint64_t nRoute
        = oObjects.newVornLine({10, 59, 10.1f, 59.1f}, 0, false, QStringLiteral("route"), 3);
    SLogCapture oLog("OrvidViewer");

    constexpr int kNames = 200000;
    constexpr size_t kBound = COrvidObjs::kMaxDynamicObjects;
    SDynObj oAt;
    oAt.dLongitude = 10.05;
    oAt.dLatitude = 59.05;
    for (int i = 0; i < kNames; ++i) {
        oAt.dZ = i;
        oObjects.updateDynObj("peer-" + std::to_string(i), oAt);
        if (i % 1000 == 0)
            oObjects.updateDynObj("buoy", oAt);
    }
    oObjects.updateDynObj("buoy", oAt);

    std::set<std::string> setExpected{"buoy"};
    for (int i = kNames - int(kBound) + 1; i < kNames; ++i)
        setExpected.insert("peer-" + std::to_string(i));
    std::set<std::string> setKept;
    std::unordered_set<uint64_t> setIds;
    for (const auto &oEntry : oObjects.objects()) {
        setIds.insert(oEntry.first);
        if (oEntry.first != nRoute)
            setKept.insert(nameOf(oEntry.second));
    }
    EXPECT_EQ(oObjects.objects().count(nRoute), 1u);
    EXPECT_EQ(oObjects.dynamicObjectCount(), kBound);
    ASSERT_EQ(setKept.size(), kBound);
    EXPECT_TRUE(setKept == setExpected)
        << "kept from " << *setKept.begin() << " to " << *setKept.rbegin();
    const std::unordered_set<uint64_t> setAlive = oViewer.alive();
    EXPECT_EQ(setAlive.size(), kBound + 1);
    EXPECT_TRUE(setAlive == setIds);
    const QStringList lstRemoved = oLog.lines().filter(QStringLiteral("removed to make room"));
    EXPECT_LE(lstRemoved.size(), 5) << lstRemoved.join(QLatin1Char('\n')).toStdString();
}

// A viewer that stops reading while a peer names a new dynamic object in every datagram: the
// messages waiting for it stay near their bound instead of growing with the flood, those past
// it are refused before the station keeps anything (a line a minute with a count, not one
// each), and once the viewer reads again it has alive exactly the objects the station keeps.
TEST(UserObjsTest, DynamicObjectsWaitWhileTheViewerIsBehind)
{
    QTemporaryDir oDir;
    CProjection oProjection(oDir.path() + QStringLiteral("/"));
    ASSERT_EQ(oProjection.init(), 0);
    orvidviewertest::CLiveObjects oViewer;
    COrvidObjs oObjects;
    oObjects.setDispatcher(oViewer.dispatcher());
    oObjects.setProjection(&oProjection);
    ASSERT_TRUE(oViewer.waitForWritten());
    const size_t nBefore = oViewer.messages();
    SLogCapture oLog("OrvidViewer");

    oViewer.hold();
    SDynObj oAt;
    oAt.dLongitude = 10.05;
    oAt.dLatitude = 59.05;
    for (int i = 0; i < 200000; ++i)
        oObjects.updateDynObj("peer-" + std::to_string(i), oAt);
    oViewer.release();
    ASSERT_TRUE(oViewer.waitForWritten());

    // Nothing was written while the viewer held: every message it got had waited.
    const size_t nWaited = oViewer.messages() - nBefore;
    EXPECT_LE(nWaited, COrvidObjs::kMaxWaitingViewerMessages + 8);
    EXPECT_GT(oObjects.dynamicObjectCount(), 0u);
    std::unordered_set<uint64_t> setIds;
    for (const auto &oEntry : oObjects.objects())
        setIds.insert(oEntry.first);
    EXPECT_EQ(setIds.size(), oObjects.dynamicObjectCount());
    EXPECT_TRUE(oViewer.alive() == setIds)
        << oViewer.alive().size() << " alive, " << setIds.size() << " kept";
    const QStringList lstRefused = oLog.lines().filter(QStringLiteral("viewer"));
    EXPECT_LE(lstRefused.size(), 3) << lstRefused.join(QLatin1Char('\n')).toStdString();

    // The viewer caught up: a new name is taken again.
    EXPECT_TRUE(oObjects.updateDynObj("buoy", oAt));
    ASSERT_TRUE(oViewer.waitForWritten());
    EXPECT_EQ(oViewer.alive().size(), setIds.size() + 1);
}

// A name longer than the component holds is refused before anything is kept or drawn; one
// at the bound is kept and shown.
TEST(UserObjsTest, DynamicObjectNamesLongerThanTheBoundAreRefused)
{
    QTemporaryDir oDir;
    CProjection oProjection(oDir.path() + QStringLiteral("/"));
    ASSERT_EQ(oProjection.init(), 0);
    const struct {
        const char *pszName;
        size_t nBytes;
        bool bKept;
    } kRows[] = {
        {"at the bound", COrvidObjs::kMaxDynamicNameBytes, true},
        {"one byte over", COrvidObjs::kMaxDynamicNameBytes + 1, false},
        {"a whole datagram", 65000, false},
    };
    for (const auto &oRow : kRows) {
        SCOPED_TRACE(oRow.pszName);
        orvidviewertest::CLiveObjects oViewer;
        COrvidObjs oObjects;
        oObjects.setDispatcher(oViewer.dispatcher());
        oObjects.setProjection(&oProjection);
        SDynObj oAt;
        oAt.dLongitude = 10.05;
        oAt.dLatitude = 59.05;
        EXPECT_EQ(oObjects.updateDynObj(std::string(oRow.nBytes, 'n'), oAt), oRow.bKept);
        EXPECT_EQ(oObjects.objects().size(), oRow.bKept ? 1u : 0u);
        EXPECT_EQ(oViewer.alive().size(), oRow.bKept ? 1u : 0u);
    }
}

} // namespace

// The operator's map objects on a full disk: saved whole, or the old file kept and the failure
// told, and the objects then still count as not saved (the question at close still comes).
TEST(UserObjsTest, AFullDiskKeepsTheOldFileAndTheObjectsUnsaved)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const QString strPath = oDisk.path() + QStringLiteral("/objects.json");
    // A few kilobytes: well under the size the toolkit writes unbuffered.
    const auto fill = [](COrvidObjs &oObjects, const QString &strAge) {
        for (int i = 0; i < 20; ++i)
            oObjects.newVornLine({10, 59, 10.1f, 59.1f}, 0, false,
                                 QStringLiteral("%1 route %2").arg(strAge).arg(i), 3);
    };
    bool bDirtyAfterFailure = true;
    vdsxtest::expectWholeOrOldOnFullDisk(
        oDisk, {{"map objects", strPath,
                 [&](bool bNew) {
                     COrvidObjs oObjects;
                     fill(oObjects, bNew ? QStringLiteral("new") : QStringLiteral("old"));
                     const bool bSaved = oObjects.saveGeoJsonFile(strPath);
                     if (!bSaved)
                         bDirtyAfterFailure &= oObjects.isDirty();
                     return bSaved && !CSafeSave::unsavedFiles().contains(strPath);
                 },
                 [](const QByteArray &oBytes) {
                     const QJsonDocument oDoc = QJsonDocument::fromJson(oBytes);
                     return oDoc.object().value("features").toArray().size() == 20
                            && oBytes.contains("new route 19") && !oBytes.contains("old route");
                 }}});
    EXPECT_TRUE(bDirtyAfterFailure);
}

// A FIFO at the user objects database's journal: Load from database held the thread (the
// library's check for an unfinished transaction opens the journal and waits for a writer),
// as the database had only an existence check. Now the database goes through the same check
// as the settings database, journal files included, and is left unopened; the FIFO stays.
TEST(UserObjsTest, JournalThatIsNoRegularFileKeepsTheDatabaseUnopened)
{
    QTemporaryDir oDir;
    CProjection oProjection(oDir.path() + QStringLiteral("/"));
    ASSERT_EQ(oProjection.init(), 0);
    const QString strDb = CUserObjDB::filePath();
    QFile::remove(strDb);
    QDir().mkpath(QFileInfo(strDb).absolutePath());
    {
        QFile oDb(strDb);
        ASSERT_TRUE(oDb.open(QIODevice::WriteOnly));
    }
    {
        COrvidObjs oObjects;
        oObjects.setProjection(&oProjection);
        oObjects.newVornPoint({10.05f, 59.05f}, true, 0, false, QString(), 0.0);
        ASSERT_TRUE(oObjects.addObjectsToDB());
    }
    for (const char *pszSuffix : {"-journal", "-wal"}) {
        SCOPED_TRACE(pszSuffix);
        const QString strBeside = strDb + QLatin1String(pszSuffix);
        QFile::remove(strBeside);
        ASSERT_EQ(::mkfifo(QFile::encodeName(strBeside).constData(), 0600), 0);
        // The load runs in a child (the connection belongs to this thread), so that one that
        // waits on the FIFO is ended at the bound.
        const vdsxtest::SChildEnd oEnd = vdsxtest::runBoundedChild(
            [&] {
                COrvidObjs oRead;
                oRead.setProjection(&oProjection);
                const bool bLoaded = oRead.addFromDatabase();
                if (bLoaded || !oRead.objects().empty())
                    return 1;
                // The reason the operator is shown names the file that was refused.
                return oRead.databaseError().contains(strBeside + QStringLiteral(" is ")) ? 0 : 2;
            },
            vdsxtest::kEventuallyMs);
        EXPECT_TRUE(oEnd.bEnded) << "the load waited on " << strBeside.toStdString();
        EXPECT_EQ(oEnd.nResult, 0) << "1: the database was read; 2: the reason misses the file";
        struct stat oStat {};
        EXPECT_TRUE(::lstat(QFile::encodeName(strBeside).constData(), &oStat) == 0
                    && S_ISFIFO(oStat.st_mode));
        QFile::remove(strBeside);
    }
    COrvidObjs oAgain;
    oAgain.setProjection(&oProjection);
    EXPECT_TRUE(oAgain.addFromDatabase()) << "without the FIFO the database opens again";
    EXPECT_EQ(oAgain.objects().size(), 1u);
}
