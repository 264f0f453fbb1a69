// Point-cloud extraction over a real projection, with the coverage indexer and point-cloud
// generator stand-ins started through the helper table.
#include "MapView/PointCloudExtraction.h"

#include "Platform/GuiIni.h"
#include "Platform/HelperPrograms.h"
#include "Platform/Processes.h"
#include "Platform/SafeSave.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"

#include "Projection/Projection.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using Vantrel::Vorn::Orvid::PositionData;

QByteArray readAll(const QString &strPath)
{
    QFile oFile(strPath);
    return oFile.open(QIODevice::ReadOnly) ? oFile.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &strPath, const QByteArray &ba)
{
    QDir().mkpath(QFileInfo(strPath).absolutePath());
    QFile oFile(strPath);
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
    oFile.write(ba);
}

QByteArray coverage(const QList<QList<std::pair<double, double>>> &lstFeatures)
{
    QJsonArray aFeatures;
    for (const auto &lst : lstFeatures) {
        QJsonArray aCoordinates;
        for (const auto &o : lst)
            aCoordinates.append(QJsonArray{o.first, o.second});
        aFeatures.append(QJsonObject{
            {"geometry", QJsonObject{{"type", "LineString"}, {"coordinates", aCoordinates}}}});
    }
    return QJsonDocument(QJsonObject{{"features", aFeatures}}).toJson();
}

class PointCloudExtractionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qunsetenv("MAXPOINTS");
        QFile::remove(platform::getGuiIniPath());
        m_ptrProjection = std::make_unique<CProjection>(m_oDir.path() + QStringLiteral("/"));
        ASSERT_EQ(m_ptrProjection->init(), 0);
        // The selection: 59.49..59.51 N, 10.49..10.51 E, as the viewer gives it in metres.
        for (const auto &o : {std::pair<double, double>{59.49, 10.49},
                              {59.51, 10.49},
                              {59.51, 10.51},
                              {59.49, 10.51}}) {
            double dNorth = 0.0;
            double dEast = 0.0;
            ASSERT_EQ(m_ptrProjection->forward(o.first, o.second, dNorth, dEast), 0);
            PositionData oPoint;
            oPoint.X = dEast / 100.0;
            oPoint.Y = dNorth / 100.0;
            m_vecPolygon.push_back(oPoint);
        }
        m_strRawRoot = m_oDir.filePath(QStringLiteral("raw"));
        m_strFixtures = m_oDir.filePath(QStringLiteral("fixtures"));
        m_strRelease = m_oDir.filePath(QStringLiteral("release"));
        // a crosses the selection with neither end inside, b lies inside, c outside; d's
        // crossing part is its unpaired third coordinate.
        writeAll(m_strFixtures + "/a.json", coverage({{{10.48, 59.50}, {10.52, 59.501}}}));
        writeAll(m_strFixtures + "/b.json",
                 coverage({{{10.3, 59.3}, {10.31, 59.3}}, {{10.495, 59.495}, {10.505, 59.505}}}));
        writeAll(m_strFixtures + "/c.json", coverage({{{10.6, 59.6}, {10.7, 59.7}}}));
        writeAll(m_strFixtures + "/d.json",
                 coverage({{{10.60, 59.50}, {10.70, 59.50}, {10.40, 59.50}}}));
        setHelpers(QStringLiteral("--points=50 --files=2"));
        QDir().mkpath(m_strRawRoot + QStringLiteral("/S1"));
    }

    void setHelpers(const QString &strGeneratorArgs, const QString &strIndexerArgs = QString())
    {
        QSettings oHelpers(platform::getHelpersIniPath(), QSettings::IniFormat);
        oHelpers.clear();
        oHelpers.setValue(QStringLiteral("CovTrackIdx.exe/Program"),
                          QStringLiteral(VDSX_COVERAGE_INDEXER));
        oHelpers.setValue(QStringLiteral("CovTrackIdx.exe/Arguments"),
                          QStringList{QStringLiteral("--fixtures=") + m_strFixtures}
                              + strIndexerArgs.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        oHelpers.setValue(QStringLiteral("PingxPointCloudGenerator.exe/Program"),
                          QStringLiteral(VDSX_POINT_GENERATOR));
        oHelpers.setValue(QStringLiteral("PingxPointCloudGenerator.exe/Arguments"),
                          QStringList{QStringLiteral("--release=") + m_strRelease}
                              + strGeneratorArgs.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        oHelpers.sync();
    }

    std::unique_ptr<CPointCloudExtraction> make(SExtractionTimings oTimings = shortTimings(),
                                                const QString &strWorkFolder = QString())
    {
        SExtractionParts oParts;
        oParts.fnSurveyName = [this] { return m_strSurvey; };
        oParts.fnCurrentSurvey = [this] { return m_oDir.filePath(QStringLiteral("grids/S1")); };
        oParts.fnRawDataRoot = [this] { return m_strRawRoot; };
        oParts.fnProjection = [this] { return m_ptrProjection.get(); };
        oParts.fnChooseFolder = [this](const QString &strTitle, const QString &strDir) {
            lstDialogs << strTitle + QLatin1Char('|') + strDir;
            // What the event loop of the waiting question may deliver.
            if (fnWhileAsking) {
                const auto fn = fnWhileAsking;
                fnWhileAsking = nullptr;
                return fn();
            }
            return m_lstChosen.isEmpty() ? QString() : m_lstChosen.takeFirst();
        };
        oParts.fnShowPoints = [this](const std::vector<double> &vec, bool bFirst) {
            lstShown.push_back({vec, bFirst});
            if (fnOnShown)
                fnOnShown();
        };
        oParts.strWorkFolder
            = strWorkFolder.isEmpty() ? m_oDir.filePath(QStringLiteral("VTPoint")) : strWorkFolder;
        auto ptr = std::make_unique<CPointCloudExtraction>(oParts, oTimings);
        QObject::connect(ptr.get(), &CPointCloudExtraction::sigSetStatusText,
                         [this](const QString &str, int nDly) {
                             lstStatus << QStringLiteral("%1|%2").arg(str).arg(nDly);
                         });
        QObject::connect(ptr.get(), &CPointCloudExtraction::extractionFinished,
                         [this](bool bRead) { lstFinished << bRead; });
        return ptr;
    }
    static SExtractionTimings shortTimings()
    {
        SExtractionTimings o;
        o.nPollMs = 20;
        o.nMaxPolls = 250;
        o.nIndexerTimeoutMs = 5000;
        return o;
    }
    bool waitFinished(int nCount)
    {
        return vdsxtest::waitFor([&] { return lstFinished.size() >= nCount; });
    }
    void release() { writeAll(m_strRelease, "go"); }
    // What the indexer would make of the survey's raw folder.
    void indexCoverage()
    {
        const QDir oFixtures(m_strFixtures);
        const QString strIndex = m_strRawRoot + QStringLiteral("/S1/index");
        QDir().mkpath(strIndex);
        for (const QString &strName : oFixtures.entryList({QStringLiteral("*.json")}, QDir::Files))
            QFile::copy(oFixtures.filePath(strName), strIndex + QLatin1Char('/') + strName);
    }

    QTemporaryDir m_oDir;
    std::unique_ptr<CProjection> m_ptrProjection;
    std::vector<PositionData> m_vecPolygon;
    QString m_strRawRoot;
    QString m_strFixtures;
    QString m_strRelease;
    QString m_strSurvey = QStringLiteral("S1");
    QStringList m_lstChosen;
    std::function<QString()> fnWhileAsking;
    // What the viewer does on each file's points shown.
    std::function<void()> fnOnShown;
    QStringList lstDialogs;
    QStringList lstStatus;
    QList<bool> lstFinished;
    std::vector<std::pair<std::vector<double>, bool>> lstShown;
};

TEST_F(PointCloudExtractionTest, SegmentsSelectWhenTheyMeetOrLieInTheRectangle)
{
    const std::array<double, 4> adRect{0, 0, 100, 100};
    struct SRow {
        const char *pszName;
        double dX0, dY0, dX1, dY1;
        bool bSelects;
    };
    const SRow aRows[] = {
        {"crossing, both ends outside", -50, 50, 150, 60, true},
        {"inside", 10, 10, 90, 90, true},
        {"outside", 110, 0, 200, 100, false},
        {"touching a corner", -10, 110, 10, 90, true},
        {"from inside out", 50, 50, 150, 50, true},
        {"past a corner", -10, 90, 10, 120, false},
    };
    for (const SRow &o : aRows)
        EXPECT_EQ(CPointCloudExtraction::segmentSelects(adRect, o.dX0, o.dY0, o.dX1, o.dY1),
                  o.bSelects)
            << o.pszName;
}

TEST_F(PointCloudExtractionTest, CoverageFilesAreTestedPairByPair)
{
    std::array<double, 4> adRect{1e12, 1e12, -1e12, -1e12};
    for (const auto &o : m_vecPolygon) {
        adRect[0] = std::min(adRect[0], o.X * 100);
        adRect[1] = std::min(adRect[1], o.Y * 100);
        adRect[2] = std::max(adRect[2], o.X * 100);
        adRect[3] = std::max(adRect[3], o.Y * 100);
    }
    struct SRow {
        const char *pszName;
        QByteArray baJson;
        int nResult;
    };
    const SRow aRows[] = {
        {"a crosses", readAll(m_strFixtures + "/a.json"), 1},
        {"b inside", readAll(m_strFixtures + "/b.json"), 1},
        {"c outside", readAll(m_strFixtures + "/c.json"), 0},
        {"P-Q-R: R ignored", readAll(m_strFixtures + "/d.json"), 0},
        {"not an object", "[1,2]", -1},
        {"not JSON", "{", -1},
        {"empty object", "{}", -2},
        {"coordinates not two numbers",
         R"({"features":[{"geometry":{"coordinates":[[10.495,"x"],[10.505,59.505],[10.495],[10.5,59.5],[10.496,59.496,3],[10.5,59.5]]}}]})",
         0},
        {"usable pair after unusable ones",
         R"({"features":[{"geometry":{"coordinates":[[1],[2],[10.495,59.495],[10.505,59.505]]}}]})",
         1},
    };
    for (const SRow &o : aRows)
        EXPECT_EQ(CPointCloudExtraction::coverageSelects(o.baJson, m_ptrProjection.get(), adRect),
                  o.nResult)
            << o.pszName;
}

TEST_F(PointCloudExtractionTest, MaxPointsBounds)
{
    struct SRow {
        const char *pszValue; // null: unset
        qint64 nLimit;
    };
    const SRow aRows[] = {{nullptr, 10000000},    {"", 10000000},        {"999999", 10000000},
                          {"20000001", 10000000}, {"x", 10000000},       {"1000000", 1000000},
                          {"20000000", 20000000}, {"15000000", 15000000}};
    for (const SRow &o : aRows) {
        if (o.pszValue)
            qputenv("MAXPOINTS", o.pszValue);
        else
            qunsetenv("MAXPOINTS");
        EXPECT_EQ(CPointCloudExtraction::pointLimit(), o.nLimit)
            << (o.pszValue ? o.pszValue : "unset");
    }
    qunsetenv("MAXPOINTS");
}

TEST_F(PointCloudExtractionTest, TheLimitAdmitsOneLineMoreOverAllFiles)
{
    QByteArray baFile;
    for (int n = 0; n < 6; ++n)
        baFile += "59.5,10.5," + QByteArray::number(n) + "\n";
    qint64 nCounter = 0;
    std::vector<double> vecFirst;
    std::vector<double> vecSecond;
    QBuffer oFirst(&baFile);
    ASSERT_TRUE(oFirst.open(QIODevice::ReadOnly));
    CPointCloudExtraction::readPointLines(oFirst, m_ptrProjection.get(), 10, nCounter, vecFirst);
    QBuffer oSecond(&baFile);
    ASSERT_TRUE(oSecond.open(QIODevice::ReadOnly));
    CPointCloudExtraction::readPointLines(oSecond, m_ptrProjection.get(), 10, nCounter, vecSecond);
    EXPECT_EQ(vecFirst.size(), 18u);
    EXPECT_EQ(vecSecond.size(), 15u) << "lines 7 to 11";
    EXPECT_EQ(nCounter, 11);
    EXPECT_EQ(vecSecond[2], 0.0);
    EXPECT_EQ(vecSecond[14], 4.0);

    // Short lines, unprojectable positions and values that are not numbers give no point;
    // fields past the third are not looked at.
    QByteArray baOdd("59.5,10.5\n95,10.5,1\n\n59.5,10.5,x\n59.5,10.5,7,extra\n");
    QBuffer oOdd(&baOdd);
    ASSERT_TRUE(oOdd.open(QIODevice::ReadOnly));
    std::vector<double> vecOdd;
    nCounter = 0;
    CPointCloudExtraction::readPointLines(oOdd, m_ptrProjection.get(), 100, nCounter, vecOdd);
    ASSERT_EQ(vecOdd.size(), 3u);
    EXPECT_EQ(vecOdd[2], 7.0);
    double dNorth = 0.0;
    double dEast = 0.0;
    ASSERT_EQ(m_ptrProjection->forward(59.5, 10.5, dNorth, dEast), 0);
    EXPECT_DOUBLE_EQ(vecOdd[0], dEast / 100.0);
    EXPECT_DOUBLE_EQ(vecOdd[1], dNorth / 100.0);
}

// What is not a point line gives no point, however near it comes to one: read as 0 it put a
// point at 0N 0E, or hundreds of kilometres from the selection.
TEST_F(PointCloudExtractionTest, LinesThatAreNotPointsAreSkippedAndCounted)
{
    const QByteArray baLong
        = "59.5,10.5,1" + QByteArray(CPointCloudExtraction::kMaxPointLineBytes, ' ');
    const struct {
        const char *pszName;
        QByteArray baLine;
        bool bPoint;
    } aRows[] = {
        {"a point", "59.5,10.5,-12.5", true},
        {"a point, CR LF", "59.5,10.5,-12.5\r", true},
        {"a point, spaces", " 59.5 , 10.5 , -12.5 ", true},
        {"header", "latitude,longitude,depth", false},
        {"NaN everywhere", "NaN,NaN,NaN", false},
        {"nan position", "nan,10.5,3", false},
        {"empty longitude", "59.5,,3", false},
        {"empty latitude", ",10.5,3", false},
        {"empty value", "59.5,10.5,", false},
        {"NaN value", "59.5,10.5,NaN", false},
        {"infinite value", "59.5,10.5,inf", false},
        {"number and text", "59.5,10.5x,3", false},
        {"longer than a point line, a point at its start", baLong, false},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        QByteArray baFile = oRow.baLine + "\n59.6,10.6,2\n";
        QBuffer oBuffer(&baFile);
        ASSERT_TRUE(oBuffer.open(QIODevice::ReadOnly));
        qint64 nCounter = 0;
        std::vector<double> vecPoints;
        SPointTally oTally;
        CPointCloudExtraction::readPointLines(oBuffer, m_ptrProjection.get(), 100, nCounter,
                                              vecPoints, &oTally);
        EXPECT_EQ(nCounter, 2) << "every line counts against the limit";
        ASSERT_EQ(vecPoints.size(), oRow.bPoint ? 6u : 3u);
        EXPECT_EQ(oTally.nSkipped, oRow.bPoint ? 0 : 1);
        EXPECT_FALSE(oTally.bCut);
        if (oRow.bPoint) {
            EXPECT_EQ(vecPoints[2], -12.5);
        }
        EXPECT_EQ(vecPoints[vecPoints.size() - 1], 2.0) << "the next line is read whole";
        for (size_t n = 0; n < vecPoints.size(); ++n)
            EXPECT_TRUE(std::isfinite(vecPoints[n])) << n;
    }
}

// Read slice by slice, however small the slices, a file gives what one reading gives: lines
// cut between slices are joined, a long one is passed over whole, the last one without its
// line end is still read.
TEST_F(PointCloudExtractionTest, ReadingInSlicesGivesWhatOneReadingGives)
{
    const QByteArray baFile = "59.5,10.5,1\r\nlatitude,longitude,depth\n59.5,10.5,2"
                              + QByteArray(CPointCloudExtraction::kMaxPointLineBytes, ' ')
                              + "\n59.51,10.49,3\n\n59.49,10.51,4";
    const struct {
        const char *pszName;
        qint64 nLimit;
        qint64 nSliceBytes;
    } aRows[] = {{"a byte a slice", 100, 1},
                 {"7 bytes a slice", 100, 7},
                 {"the limit reached within a slice", 0, 5},
                 {"the byte bound reached within the long line", 2, 3},
                 {"no bytes given", 100, 0}};
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        QByteArray baOne = baFile;
        QBuffer oOne(&baOne);
        ASSERT_TRUE(oOne.open(QIODevice::ReadOnly));
        qint64 nOneCounter = 0;
        std::vector<double> vecOne;
        SPointTally oOneTally;
        CPointCloudExtraction::readPointLines(oOne, m_ptrProjection.get(), oRow.nLimit, nOneCounter,
                                              vecOne, &oOneTally);

        QByteArray baSliced = baFile;
        QBuffer oSliced(&baSliced);
        ASSERT_TRUE(oSliced.open(QIODevice::ReadOnly));
        qint64 nCounter = 0;
        std::vector<double> vecPoints;
        SPointTally oTally;
        CPointCloudExtraction::SOpenLine oLine;
        int nSlices = 1;
        while (!CPointCloudExtraction::readPointSlice(oSliced, m_ptrProjection.get(), oRow.nLimit,
                                                      nCounter, vecPoints, oTally, oLine,
                                                      oRow.nSliceBytes)) {
            ASSERT_LE(++nSlices, baFile.size() + 1) << "the reading does not end";
        }
        EXPECT_EQ(vecPoints, vecOne);
        EXPECT_EQ(nCounter, nOneCounter);
        EXPECT_EQ(oTally.nSkipped, oOneTally.nSkipped);
        EXPECT_EQ(oTally.bCut, oOneTally.bCut);
        // Where the reading is cut, the status line tells the bytes read.
        if (oTally.bCut) {
            EXPECT_EQ(oTally.nBytes, oOneTally.nBytes);
        }
        EXPECT_EQ(oOneTally.bCut, oRow.nLimit == 2);
        if (oRow.nLimit == 100) {
            EXPECT_EQ(vecOne.size(), 9u) << "values 1, 3 and 4";
            EXPECT_EQ(oOneTally.nSkipped, 3) << "the header, the long line, the empty one";
        }
    }
}

// A point file without line ends (a damaged one; here sparse, far larger than any cloud) is
// read only to the bound the point limit sets, not to its end on the window's thread.
TEST_F(PointCloudExtractionTest, AFileWithoutLineEndsIsReadOnlyToTheByteBound)
{
    const QString strPath = m_oDir.filePath(QStringLiteral("damaged.csv"));
    {
        QFile oFile(strPath);
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
        ASSERT_TRUE(oFile.write("59.5,10.5,1\n") > 0);
        ASSERT_TRUE(oFile.resize(qint64(1) << 30)) << "a sparse file of 1 GiB";
    }
    const qint64 nLimit = 1000;
    QFile oFile(strPath);
    ASSERT_TRUE(oFile.open(QIODevice::ReadOnly));
    qint64 nCounter = 0;
    std::vector<double> vecPoints;
    SPointTally oTally;
    CPointCloudExtraction::readPointLines(oFile, m_ptrProjection.get(), nLimit, nCounter, vecPoints,
                                          &oTally);
    EXPECT_LE(oFile.pos(), CPointCloudExtraction::byteBound(nLimit));
    EXPECT_EQ(oTally.nBytes, oFile.pos());
    EXPECT_TRUE(oTally.bCut);
    EXPECT_EQ(vecPoints.size(), 3u) << "the line before the damage";
    EXPECT_EQ(oTally.nSkipped, 1);
    // The bound is over the run: the next file of the same run reads nothing more.
    QBuffer oNext;
    oNext.setData("59.5,10.5,1\n");
    ASSERT_TRUE(oNext.open(QIODevice::ReadOnly));
    CPointCloudExtraction::readPointLines(oNext, m_ptrProjection.get(), nLimit, nCounter, vecPoints,
                                          &oTally);
    EXPECT_EQ(oNext.pos(), 0);
    EXPECT_EQ(vecPoints.size(), 3u);
    // An empty file after it: the status line still says the reading stopped.
    QBuffer oEmpty;
    ASSERT_TRUE(oEmpty.open(QIODevice::ReadOnly));
    CPointCloudExtraction::readPointLines(oEmpty, m_ptrProjection.get(), nLimit, nCounter,
                                          vecPoints, &oTally);
    EXPECT_TRUE(oTally.bCut) << "an empty file took back the cut";
}

TEST_F(PointCloudExtractionTest, RunSelectsFilesCropsWaitsForTheGeneratorAndShowsItsPoints)
{
    auto ptr = make();
    ASSERT_TRUE(ptr->getPointsFromGrid(m_vecPolygon));
    EXPECT_TRUE(QApplication::overrideCursor());
    const QString strWork = ptr->workFolder();
    // Processfiles.txt is whole before the generator starts; the indexer ran on the raw folder
    // (while the caller went on).
    ASSERT_TRUE(vdsxtest::waitFor([&] { return QFile::exists(strWork + "/generator-args.txt"); }));
    EXPECT_EQ(readAll(strWork + "/Processfiles.txt"), QByteArray("a.pingx,b.pingx,"));
    const QString strRaw = m_strRawRoot + QStringLiteral("/S1");
    EXPECT_EQ(readAll(strRaw + "/index/indexer-args.txt"),
              (strRaw + "\n" + m_oDir.filePath("grids/S1") + "\nnotrack\n").toUtf8());
    const QJsonArray aRing = QJsonDocument::fromJson(readAll(strWork + "/cropPolygon.json"))
                                 .object()["features"]
                                 .toArray()[0]
                                 .toObject()["geometry"]
                                 .toObject()["coordinates"]
                                 .toArray()[0]
                                 .toArray();
    ASSERT_EQ(aRing.size(), 4);
    const double adExpected[4][2]
        = {{10.49, 59.51}, {10.51, 59.51}, {10.51, 59.49}, {10.49, 59.49}};
    for (int n = 0; n < 4; ++n) {
        EXPECT_NEAR(aRing[n].toArray()[0].toDouble(), adExpected[n][0], 1e-5) << n;
        EXPECT_NEAR(aRing[n].toArray()[1].toDouble(), adExpected[n][1], 1e-5) << n;
    }
    // A running generator delays the reading: it has started and waits for its release
    // while the extraction keeps looking.
    const QByteArray baArgs
        = ("-f " + strRaw + "/\n-o " + strWork + "/output\n-d " + strWork + "\n").toUtf8();
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        return readAll(strWork + "/generator-args.txt") == baArgs;
    })) << readAll(strWork + "/generator-args.txt").toStdString();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lstStatus.size() >= 3; }));
    EXPECT_TRUE(lstShown.empty());
    EXPECT_EQ(lstStatus.first(), QStringLiteral("Loading point data. Please wait....|10000"));
    // The indexer's wait is said on the status line, not left to the wait cursor alone.
    EXPECT_EQ(lstStatus.at(1),
              "Indexing the coverage of " + strRaw + " (at most 1 min). Please wait....|0");
    EXPECT_EQ(lstStatus.last(), QStringLiteral("Loading point data. Please wait....|3000"));
    release();
    ASSERT_TRUE(waitFinished(1));
    EXPECT_TRUE(lstFinished.first());
    ASSERT_EQ(lstShown.size(), 2u);
    EXPECT_TRUE(lstShown[0].second);
    EXPECT_FALSE(lstShown[1].second);
    EXPECT_EQ(lstShown[0].first.size() + lstShown[1].first.size(), 150u);
    const double dMinX = std::min(m_vecPolygon[0].X, m_vecPolygon[1].X) - 1.0;
    const double dMaxX = std::max(m_vecPolygon[2].X, m_vecPolygon[3].X) + 1.0;
    for (const auto &oShown : lstShown)
        for (size_t n = 0; n + 2 < oShown.first.size(); n += 3) {
            EXPECT_GE(oShown.first[n], dMinX);
            EXPECT_LE(oShown.first[n], dMaxX);
        }
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_FALSE(ptr->isRunning());
}

// The generator's output holding lines that are not points and a file without line ends: the
// points shown are the real ones, the run ends, and the status line says what was passed over.
TEST_F(PointCloudExtractionTest, ARunShowsOnlyRealPointsAndTellsWhatItSkipped)
{
    qputenv("MAXPOINTS", "1000000");
    auto ptr = make();
    ASSERT_TRUE(ptr->getPointsFromGrid(m_vecPolygon));
    const QString strWork = ptr->workFolder();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return QFile::exists(strWork + "/generator-args.txt"); }));
    writeAll(ptr->outputFolder() + "/odd.csv",
             "latitude,longitude,depth\nNaN,NaN,NaN\n59.5,,3\n59.5,10.5,NaN\n59.5,10.5,4\n");
    {
        QFile oDamaged(ptr->outputFolder() + "/zdamaged.csv");
        ASSERT_TRUE(oDamaged.open(QIODevice::WriteOnly));
        ASSERT_TRUE(oDamaged.resize(qint64(100) << 30)) << "a sparse file of 100 GiB";
    }
    release();
    ASSERT_TRUE(waitFinished(1));
    qunsetenv("MAXPOINTS");
    EXPECT_EQ(lstFinished, QList<bool>{true});
    // Within 100 m of the selection's corners' extent (a point read as 0 lands hundreds of
    // kilometres away).
    double adExtent[4] = {1e300, 1e300, -1e300, -1e300};
    for (const auto &oCorner : m_vecPolygon) {
        adExtent[0] = std::min(adExtent[0], oCorner.X - 100.0);
        adExtent[1] = std::min(adExtent[1], oCorner.Y - 100.0);
        adExtent[2] = std::max(adExtent[2], oCorner.X + 100.0);
        adExtent[3] = std::max(adExtent[3], oCorner.Y + 100.0);
    }
    size_t nValues = 0;
    for (const auto &oShown : lstShown) {
        nValues += oShown.first.size();
        for (size_t n = 0; n + 2 < oShown.first.size(); n += 3) {
            EXPECT_GE(oShown.first[n], adExtent[0]) << n;
            EXPECT_GE(oShown.first[n + 1], adExtent[1]) << n;
            EXPECT_LE(oShown.first[n], adExtent[2]) << n;
            EXPECT_LE(oShown.first[n + 1], adExtent[3]) << n;
            EXPECT_TRUE(std::isfinite(oShown.first[n + 2])) << n;
        }
    }
    EXPECT_EQ(nValues, 3u * 51u) << "the generator's 50 and odd.csv's one";
    ASSERT_FALSE(lstStatus.isEmpty());
    EXPECT_TRUE(lstStatus.last().startsWith("Point data: 5 line(s) that are not points skipped; "
                                            "reading stopped after "))
        << lstStatus.last().toStdString();
    EXPECT_FALSE(QApplication::overrideCursor());
}

// A point file of many megabytes is read while the window goes on: what waits in the event
// loop when the reading starts (a repaint, the operator's input) has its turn before the file
// is read through, a second selection meanwhile is refused, and the points still arrive whole,
// in order, the lines that are not points counted. An extraction that goes meanwhile (the
// window closing) shows nothing more.
TEST_F(PointCloudExtractionTest, TheWindowGoesOnWhileALargePointFileIsRead)
{
    setHelpers(QStringLiteral("--points=50 --files=1"));
    indexCoverage();
    // Line n holds the value n; every 40000th is no point.
    QByteArray baLarge;
    std::vector<double> vecValues;
    qint64 nNotPoints = 0;
    for (int n = 0; baLarge.size() < 8 * CPointCloudExtraction::kSliceBytes; ++n) {
        if (n % 40000 == 39999) {
            baLarge += "not,a,point\n";
            ++nNotPoints;
            continue;
        }
        baLarge += "59.50000000,10.50000000," + QByteArray::number(n) + '\n';
        vecValues.push_back(n);
    }
    double dNorth = 0.0;
    double dEast = 0.0;
    ASSERT_EQ(m_ptrProjection->forward(59.5, 10.5, dNorth, dEast), 0);
    const struct {
        const char *pszName;
        bool bGoes; // the extraction goes at the turn
    } aRows[] = {{"a second selection meanwhile", false}, {"the extraction goes meanwhile", true}};
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        lstShown.clear();
        lstStatus.clear();
        lstFinished.clear();
        QFile::remove(m_strRelease);
        auto ptr = make();
        ASSERT_TRUE(ptr->getPointsFromGrid(m_vecPolygon));
        ASSERT_TRUE(vdsxtest::waitFor(
            [&] { return QFile::exists(ptr->workFolder() + "/generator-args.txt"); }));
        // Read in name order: the small file, the large one, the generator's "cloud1.csv".
        writeAll(ptr->outputFolder() + "/a-small.csv", "59.5,10.5,-1\n");
        writeAll(ptr->outputFolder() + "/b-large.csv", baLarge);
        int nShownAtTurn = -1;
        int nFinishedAtTurn = -1;
        bool bSecond = true;
        bool bTurned = false;
        fnOnShown = [&] {
            if (lstShown.size() != 1)
                return;
            QTimer::singleShot(0, qApp, [&] {
                nShownAtTurn = int(lstShown.size());
                nFinishedAtTurn = lstFinished.size();
                if (oRow.bGoes) {
                    ptr.reset();
                } else if (lstFinished.isEmpty()) {
                    bSecond = ptr->getPointsFromGrid(m_vecPolygon);
                    ptr->gePointData();
                }
                // Behind whatever slice the extraction had queued.
                QTimer::singleShot(0, qApp, [&] { bTurned = true; });
            });
        };
        release();
        ASSERT_TRUE(vdsxtest::waitFor([&] { return bTurned; }));
        fnOnShown = nullptr;
        EXPECT_EQ(nShownAtTurn, 1) << "files shown when the event loop first turned";
        EXPECT_EQ(nFinishedAtTurn, 0) << "the run had ended when the event loop first turned";
        if (oRow.bGoes) {
            EXPECT_EQ(lstShown.size(), 1u) << "shown after the extraction went";
            EXPECT_TRUE(lstFinished.isEmpty());
            EXPECT_FALSE(QApplication::overrideCursor());
            continue;
        }
        EXPECT_FALSE(bSecond);
        EXPECT_TRUE(lstStatus.contains(
            QStringLiteral("Point extraction already running. Please wait....|5000")))
            << lstStatus.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(waitFinished(1));
        EXPECT_EQ(lstFinished, QList<bool>{true});
        ASSERT_EQ(lstShown.size(), 3u) << "the small file, the large one, the generator's";
        EXPECT_TRUE(lstShown[0].second);
        EXPECT_FALSE(lstShown[1].second);
        EXPECT_FALSE(lstShown[2].second);
        EXPECT_EQ(lstShown[0].first.size(), 3u);
        EXPECT_EQ(lstShown[2].first.size(), 150u);
        const std::vector<double> &vecLarge = lstShown[1].first;
        ASSERT_EQ(vecLarge.size(), 3 * vecValues.size());
        size_t nWrong = 0;
        size_t nFirstWrong = 0;
        for (size_t n = 0; n < vecValues.size(); ++n)
            if (vecLarge[3 * n] != dEast / 100.0 || vecLarge[3 * n + 1] != dNorth / 100.0
                || vecLarge[3 * n + 2] != vecValues[n])
                nFirstWrong = nWrong++ == 0 ? n : nFirstWrong;
        EXPECT_EQ(nWrong, 0u) << "the first wrong point is number " << nFirstWrong;
        EXPECT_EQ(
            lstStatus.last(),
            QStringLiteral("Point data: %1 line(s) that are not points skipped|0").arg(nNotPoints));
        EXPECT_FALSE(QApplication::overrideCursor());
        EXPECT_FALSE(ptr->isRunning());
    }
}

// One coverage file of the index that cannot be used ends the run before the generator, and
// the status line names it, as it says when there are no points.
TEST_F(PointCloudExtractionTest, AnUnusableCoverageFileIsToldByName)
{
    const struct {
        const char *pszName;
        QByteArray baContent; // empty: a FIFO
    } aRows[] = {{"not JSON", "garbage\x01{"}, {"an empty object", "{}"}, {"a FIFO", {}}};
    indexCoverage();
    const QString strBad = m_strRawRoot + QStringLiteral("/S1/index/line0.json");
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        QFile::remove(strBad);
        if (oRow.baContent.isEmpty())
            ASSERT_EQ(::mkfifo(QFile::encodeName(strBad).constData(), 0600), 0);
        else
            writeAll(strBad, oRow.baContent);
        lstFinished.clear();
        lstStatus.clear();
        auto ptr = make();
        EXPECT_FALSE(ptr->getPointsFromGrid(m_vecPolygon));
        ASSERT_TRUE(waitFinished(1));
        EXPECT_EQ(lstFinished, QList<bool>{false});
        EXPECT_EQ(lstStatus.last(),
                  "Coverage file " + strBad + " cannot be used: no points extracted|0");
        EXPECT_FALSE(QFile::exists(ptr->workFolder() + QStringLiteral("/generator-args.txt")));
        EXPECT_FALSE(QApplication::overrideCursor());
    }
    QFile::remove(strBad);
}

// An indexer that cannot run leaves no index: the run ends saying so, not as a survey
// without points.
TEST_F(PointCloudExtractionTest, AnIndexerThatFailsAtOnceIsTold)
{
    QSettings oHelpers(platform::getHelpersIniPath(), QSettings::IniFormat);
    oHelpers.setValue(QStringLiteral("CovTrackIdx.exe/Program"),
                      m_oDir.filePath(QStringLiteral("no-such-indexer")));
    oHelpers.sync();
    auto ptr = make();
    ptr->getPointsFromGrid(m_vecPolygon);
    ASSERT_TRUE(waitFinished(1));
    EXPECT_EQ(lstFinished, QList<bool>{false});
    ASSERT_FALSE(lstStatus.isEmpty());
    EXPECT_TRUE(lstStatus.last().startsWith("Coverage indexer failed ("))
        << lstStatus.join('\n').toStdString();
    EXPECT_TRUE(lstStatus.last().endsWith("): no coverage index, no points extracted|0"))
        << lstStatus.last().toStdString();
    EXPECT_FALSE(QFile::exists(ptr->workFolder() + QStringLiteral("/generator-args.txt")));
    EXPECT_FALSE(QApplication::overrideCursor());
}

// The work list and the crop polygon on a disk that cannot hold them: the run ends there and
// says why, rather than start the generator on a list cut short or without its polygon.
TEST_F(PointCloudExtractionTest, AWorkFolderThatCannotHoldItsFilesEndsTheRunBeforeTheGenerator)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const QString strWork = oDisk.path() + QStringLiteral("/VTPoint");
    // The coverage is indexed already: the run reaches its work files within the call.
    indexCoverage();
    const struct {
        const char *pszName;
        int nFreePages;
        const char *pszUnsaved;
    } kRows[] = {{"no page free: the work list", 0, "/Processfiles.txt"},
                 {"one page free: the crop polygon", 1, "/cropPolygon.json"}};
    for (const auto &oRow : kRows) {
        SCOPED_TRACE(oRow.pszName);
        lstFinished.clear();
        oDisk.releaseFill();
        QDir().mkpath(strWork);
        ASSERT_TRUE(oDisk.leaveFreePages(oRow.nFreePages));
        auto ptr = make(shortTimings(), strWork);
        EXPECT_FALSE(ptr->getPointsFromGrid(m_vecPolygon));
        ASSERT_TRUE(waitFinished(1));
        EXPECT_EQ(lstFinished, QList<bool>{false});
        EXPECT_TRUE(CSafeSave::unsavedFiles().contains(strWork + QLatin1String(oRow.pszUnsaved)))
            << CSafeSave::unsavedFiles().join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(QFile::exists(strWork + QStringLiteral("/generator-args.txt")));
        EXPECT_FALSE(ptr->isRunning());
        EXPECT_FALSE(QApplication::overrideCursor());
    }
}

TEST_F(PointCloudExtractionTest, ASecondRunWhileOneWaitsIsRefused)
{
    auto ptr = make();
    ASSERT_TRUE(ptr->getPointsFromGrid(m_vecPolygon));
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return QFile::exists(ptr->workFolder() + "/generator-args.txt"); }));
    const QByteArray baFiles = readAll(ptr->workFolder() + "/Processfiles.txt");
    lstStatus.clear();
    EXPECT_FALSE(ptr->getPointsFromGrid(m_vecPolygon));
    EXPECT_EQ(lstStatus, QStringList{QStringLiteral(
                             "Point extraction already running. Please wait....|5000")});
    EXPECT_EQ(readAll(ptr->workFolder() + "/Processfiles.txt"), baFiles);
    release();
    ASSERT_TRUE(waitFinished(1));
    EXPECT_EQ(lstShown.size(), 2u);
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(PointCloudExtractionTest, AHungGeneratorIsGivenUpAfterTheBound)
{
    setHelpers(QStringLiteral("--wait-ms=3000"));
    SExtractionTimings oTimings = shortTimings();
    oTimings.nMaxPolls = 3;
    auto ptr = make(oTimings);
    ASSERT_TRUE(ptr->getPointsFromGrid(m_vecPolygon));
    ASSERT_TRUE(waitFinished(1));
    EXPECT_FALSE(lstFinished.first());
    EXPECT_TRUE(lstShown.empty());
    EXPECT_EQ(lstStatus.last(), QStringLiteral("Point cloud generator does not finish.|0"));
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_FALSE(ptr->isRunning());
}

namespace {

// The process's peak resident size so far, in KiB.
long peakResidentKiB()
{
    rusage oUsage{};
    ::getrusage(RUSAGE_SELF, &oUsage);
    return oUsage.ru_maxrss;
}

} // namespace

// An indexer that writes much to its output and error costs the station none of it: the
// extraction goes on to its points, and the station's peak memory stays where it was.
TEST_F(PointCloudExtractionTest, AChattyIndexersOutputIsNotKept)
{
    constexpr int nMiB = 256;
    setHelpers(QStringLiteral("--points=50 --files=2"),
               QStringLiteral("--print-mb=") + QString::number(nMiB));
    release();
    SExtractionTimings oTimings = shortTimings();
    oTimings.nIndexerTimeoutMs = 60000;
    auto ptr = make(oTimings);
    const long nBefore = peakResidentKiB();
    ASSERT_TRUE(ptr->getPointsFromGrid(m_vecPolygon));
    ASSERT_TRUE(waitFinished(1));
    EXPECT_EQ(lstFinished, QList<bool>{true});
    ASSERT_EQ(lstShown.size(), 2u);
    const long nGrowthKiB = peakResidentKiB() - nBefore;
    std::printf("peak memory grew %ld KiB while the indexer wrote %d MiB\n", nGrowthKiB, 2 * nMiB);
    EXPECT_LT(nGrowthKiB, 64 * 1024) << "the indexer wrote " << 2 * nMiB << " MiB";
}

// An indexer that never ends holds neither the caller nor the station's close: the call
// returns while it runs, the indexer is ended at its bound and the run goes on, and an
// extraction that goes (the window closing) ends its indexer at once.
TEST_F(PointCloudExtractionTest, AStuckIndexerHoldsNeitherTheCallerNorTheClose)
{
    setHelpers(QStringLiteral("--wait-ms=0"), QStringLiteral("--hang"));
    release();
    const QString strHangs = m_strRawRoot + QStringLiteral("/S1/indexer-hangs.txt");
    const struct {
        const char *pszName;
        int nBoundMs;
        bool bDropped;
    } aRows[] = {{"the extraction goes", 20000, true}, {"the bound passes", 300, false}};
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        QFile::remove(strHangs);
        lstFinished.clear();
        SExtractionTimings oTimings = shortTimings();
        oTimings.nIndexerTimeoutMs = oRow.nBoundMs;
        auto ptr = make(oTimings);
        ASSERT_TRUE(ptr->getPointsFromGrid(m_vecPolygon));
        if (oRow.bDropped) {
            ASSERT_TRUE(vdsxtest::waitFor([&] { return readAll(strHangs).endsWith('\n'); }));
            const qint64 nPid = readAll(strHangs).trimmed().toLongLong();
            ASSERT_GT(nPid, 0);
            EXPECT_TRUE(platform::isProcessAlive(nPid)) << "the call waited for the indexer";
            EXPECT_TRUE(ptr->isRunning());
            ptr.reset();
            EXPECT_FALSE(platform::isProcessAlive(nPid)) << "the indexer outlived its extraction";
            continue;
        }
        // Ended at its bound, whether or not it had come as far as to hang (a loaded machine
        // may start it later than the bound).
        EXPECT_TRUE(waitFinished(1));
        EXPECT_TRUE(
            platform::findProcessesByCommandLine(m_strRawRoot + QStringLiteral("/S1 ")).isEmpty())
            << "the indexer still runs";
    }
}

// The viewer runs on while the folder question waits: a selection made meanwhile is refused
// with the status text, not asked about from inside the waiting question.
TEST_F(PointCloudExtractionTest, ASelectionWhileTheFolderQuestionWaitsIsRefused)
{
    m_strSurvey = QStringLiteral("Missing");
    setHelpers(QStringLiteral("--wait-ms=0"));
    release();
    auto ptr = make();
    const QString strChosen = m_oDir.filePath(QStringLiteral("chosen"));
    QDir().mkpath(strChosen);
    QList<bool> lstInner;
    fnWhileAsking = [&] {
        lstInner << ptr->getPointsFromGrid(m_vecPolygon);
        return strChosen;
    };
    ASSERT_TRUE(ptr->getPointsFromGrid(m_vecPolygon));
    EXPECT_EQ(lstDialogs.size(), 1) << lstDialogs.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(lstInner, QList<bool>{false});
    EXPECT_TRUE(lstStatus.contains(
        QStringLiteral("Point extraction already running. Please wait....|5000")))
        << lstStatus.join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(waitFinished(1));
    EXPECT_EQ(lstFinished, QList<bool>{true});

    // Cancelled, the question leaves no run behind: the next selection asks again.
    fnWhileAsking = nullptr;
    lstDialogs.clear();
    platform::setGuiIniValue(QStringLiteral("GENERAL_DEFS"), QStringLiteral("RawPath"),
                             m_oDir.filePath(QStringLiteral("gone")));
    ASSERT_TRUE(QDir(strChosen).removeRecursively());
    EXPECT_FALSE(ptr->getPointsFromGrid(m_vecPolygon));
    EXPECT_FALSE(ptr->isRunning());
    EXPECT_FALSE(ptr->getPointsFromGrid(m_vecPolygon));
    EXPECT_EQ(lstDialogs.size(), 2);
}

TEST_F(PointCloudExtractionTest, RawFolderComesFromTheSurveyTheRememberedFolderOrTheDialog)
{
    const QString strChosen = m_oDir.filePath(QStringLiteral("chosen"));
    const QString strIniRaw = m_oDir.filePath(QStringLiteral("iniraw"));
    QDir().mkpath(strChosen);
    QDir().mkpath(strIniRaw);
    platform::setGuiIniValue(QStringLiteral("GENERAL_DEFS"), QStringLiteral("RawPath"), strIniRaw);
    setHelpers(QStringLiteral("--wait-ms=0"));
    release();
    auto ptr = make();
    auto rawUsed
        = [&] { return readAll(ptr->workFolder() + "/generator-args.txt").split('\n').value(0); };

    // The survey's own raw folder: no dialog.
    ASSERT_TRUE(ptr->getPointsFromGrid(m_vecPolygon));
    ASSERT_TRUE(waitFinished(1));
    EXPECT_EQ(rawUsed(), "-f " + (m_strRawRoot + "/S1/").toUtf8());
    EXPECT_TRUE(lstDialogs.isEmpty());

    // No survey folder, nothing remembered: the dialog starts above RawPath; Cancel ends
    // without a word.
    m_strSurvey = QStringLiteral("Missing");
    lstStatus.clear();
    EXPECT_FALSE(ptr->getPointsFromGrid(m_vecPolygon));
    EXPECT_EQ(lstDialogs, QStringList{QStringLiteral("Select Rawdata Directory|") + m_oDir.path()});
    EXPECT_TRUE(lstStatus.isEmpty());
    EXPECT_FALSE(QApplication::overrideCursor());

    // Now remembered: no dialog.
    lstDialogs.clear();
    ASSERT_TRUE(ptr->getPointsFromGrid(m_vecPolygon));
    ASSERT_TRUE(waitFinished(2));
    EXPECT_EQ(rawUsed(), "-f " + (strIniRaw + "/").toUtf8());
    EXPECT_TRUE(lstDialogs.isEmpty());
    EXPECT_FALSE(QApplication::overrideCursor());

    // The remembered folder is gone: the dialog again, started above RawPath; the folder the
    // operator chooses is the one used, and the one the next extraction takes, not RawPath's.
    const QString strOther = m_oDir.filePath(QStringLiteral("other/raw"));
    QDir().mkpath(strOther);
    platform::setGuiIniValue(QStringLiteral("GENERAL_DEFS"), QStringLiteral("RawPath"), strOther);
    ASSERT_TRUE(QDir(strIniRaw).removeRecursively());
    m_lstChosen << strChosen;
    ASSERT_TRUE(ptr->getPointsFromGrid(m_vecPolygon));
    ASSERT_TRUE(waitFinished(3));
    EXPECT_EQ(rawUsed().toStdString(), "-f " + strChosen.toStdString() + "/");
    EXPECT_EQ(lstDialogs, QStringList{QStringLiteral("Select Rawdata Directory|")
                                      + m_oDir.filePath(QStringLiteral("other"))});
    EXPECT_EQ(platform::getGuiIniValue(QStringLiteral("GENERAL_DEFS"), QStringLiteral("RawPath"))
                  .toString(),
              strChosen);
    lstDialogs.clear();
    ASSERT_TRUE(ptr->getPointsFromGrid(m_vecPolygon));
    ASSERT_TRUE(waitFinished(4));
    EXPECT_EQ(rawUsed().toStdString(), "-f " + strChosen.toStdString() + "/");
    EXPECT_TRUE(lstDialogs.isEmpty());
}

} // namespace
