/*
 * Checks the free functions for NMEA angle formats, epoch times, sentence splitting, distance and
 * heading, and the raw datagram accessors against fixed numbers. The distance tests depend on
 * process-wide state: a token file in the sandbox and one projection inverse callback. They write
 * their token list first, and the geodesic tests set the inverse before they calculate. Setting it
 * to nullptr hands the inverse back to the station's own projection, which the Mercator test loads
 * from a file.
 */
#include "TokenStoreFixture.h"
#include "VTUtils/NmeaUtils.h"

#include "Projection/Projection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <string>

namespace {
// Wraps the given JSON objects, comma-separated or none at all, in a complete token file, so a
// test states the whole token set it runs with.
void writeGlobalTokens(const QByteArray &oTokens)
{
    // The sandbox is chosen before defaultJsonPath() is asked, so the path is taken after the
    // switch.
    tokentest::useSandboxTemp();
    // section(..., 0, -2) drops the part after the last slash: "/a/b/c.json" gives "/a/b", the
    // folder that must exist before the file can be written.
    QDir().mkpath(CGetToken::defaultJsonPath().section(QLatin1Char('/'), 0, -2));
    tokentest::writeAll(CGetToken::defaultJsonPath(),
                        "{\"lastsave\":\"x\",\"tokens\":[" + oTokens + "],\"version\":\"1\"}");
}
} // namespace

TEST(NmeaUtils, DegreeMinuteConversions)
{
    double dLat = 0, dLon = 0;
    // Whole degrees times 100 plus minutes: 59.5125 is 59 degrees and 0.5125 * 60 = 30.75 minutes,
    // so 5930.75. The sign applies to the whole number, so -10.25 becomes -1015.0.
    degToNmeaDegMin(59.5125, -10.25, dLat, dLon);
    EXPECT_NEAR(dLat, 5930.75, 1e-9);
    EXPECT_NEAR(dLon, -1015.0, 1e-9);
    // Just under one degree must stay at 59.99994 minutes and not be rounded up into the next
    // degree, which would read 100.
    degToNmeaDegMin(0.999999, 0.0, dLat, dLon);
    EXPECT_NEAR(dLat, 59.99994, 1e-9);
    EXPECT_EQ(dLon, 0.0);
    // Seconds take two more digits: 0.2625 degrees is 15.75 minutes, so 15 minutes and 45 seconds.
    degToNmeaDegMinSec(59.2625, -59.2625, dLat, dLon);
    EXPECT_NEAR(dLat, 591545.0, 1e-6);
    EXPECT_NEAR(dLon, -591545.0, 1e-6);
    // 5960.0 carries a full 60 minutes and still converts by plain arithmetic: 59 + 60 / 60 = 60.
    nmeaDegMinToDeg(5930.75, 5960.0, dLat, dLon);
    EXPECT_NEAR(dLat, 59.5125, 1e-12);
    EXPECT_NEAR(dLon, 60.0, 1e-12);
}

TEST(NmeaUtils, CentimetresPerDegreeOnWgs84)
{
    double dLat = 0, dLon = 0;
    // At the equator the flattening makes a degree of latitude shorter than one of longitude,
    // 110.57 km against 111.32 km.
    EXPECT_EQ(calcCmPerDegree(0.0, 123.0, 6378137.0, 298.257223563, dLat, dLon), 0);
    EXPECT_NEAR(dLat, 11057427.5, 1.0);
    EXPECT_NEAR(dLon, 11131949.1, 1.0);
    // At 60 degrees the parallel has about half the equator's radius, so a degree of longitude
    // shrinks to about 55.8 km while one of latitude grows slightly.
    calcCmPerDegree(60.0, 0.0, 6378137.0, 298.257223563, dLat, dLon);
    EXPECT_NEAR(dLat, 11141209.0, 100.0);
    EXPECT_NEAR(dLon, 5579991.0, 100.0);
}

TEST(NmeaUtils, DateAndTimeToEpochMilliseconds)
{
    EXPECT_EQ(dateTimeToEpochMs(19700101, 0), 0u);
    // The second argument is milliseconds since midnight: 3600500 is 01:00:00.500.
    EXPECT_EQ(dateTimeToEpochMs(20221111, 3600500), 1668128400500u);
    // 25 hours is the next day's first hour.
    EXPECT_EQ(dateTimeToEpochMs(20221111, 25 * 3600000ull + 7),
              dateTimeToEpochMs(20221112, 3600000ull + 7));
    // The last millisecond of a leap day; 2000 divides by 400, so 29 February exists.
    EXPECT_EQ(dateTimeToEpochMs(20000229, 86399999), 951868799999u);
}

TEST(NmeaUtils, SplitSentenceFields)
{
    char aszFields[8][SentenceFieldSize];
    int nCount = -1;
    char szSentence[200] = "A,B,,C*7F\r\n";
    // The '*' ends the last field, so neither the checksum nor the line end gets into "C". The
    // empty field between two commas is counted.
    ASSERT_EQ(splitSentenceFields(szSentence, aszFields, 8, &nCount), 0);
    ASSERT_EQ(nCount, 4);
    EXPECT_STREQ(aszFields[0], "A");
    EXPECT_STREQ(aszFields[1], "B");
    EXPECT_STREQ(aszFields[2], "");
    EXPECT_STREQ(aszFields[3], "C");

    const struct {
        std::string strText;
        int nCapacity;
        int nResult;
        int nCount;
    } kCases[] = {
        {std::string(199, 'x'), 8, -1, 0}, // no end within the first 199 characters
        {std::string(198, 'x'), 8, 0, 1},
        {"a,b,", 8, 0, 2}, // no empty field after a trailing comma
        {"", 8, 0, 0},
        {"a,b,c,d", 2, 0, 2}, // the array's capacity
        {"a,b\rc,d", 8, 0, 2},
    };
    for (const auto &oCase : kCases) {
        std::string strBuffer = oCase.strText;
        // Pads with NULs to 210 bytes, so a scan over 199 characters stays inside the buffer even
        // for the longest row.
        strBuffer.resize(210, '\0');
        nCount = -1;
        EXPECT_EQ(splitSentenceFields(&strBuffer[0], aszFields, oCase.nCapacity, &nCount),
                  oCase.nResult)
            << oCase.strText.size();
        // After a failure the count is not compared, so the 0 in the first row expects nothing.
        if (oCase.nResult == 0) {
            EXPECT_EQ(nCount, oCase.nCount) << oCase.strText;
        }
    }
    char szLong[200] = {0};
    std::memset(szLong, 'y', 60);
    ASSERT_EQ(splitSentenceFields(szLong, aszFields, 8, &nCount), 0);
    // A field too long for its slot is cut to 49 characters and terminated, without an error.
    EXPECT_EQ(std::strlen(aszFields[0]), 49u);
    EXPECT_EQ(splitSentenceFields(nullptr, aszFields, 8, &nCount), -1);
    EXPECT_EQ(splitSentenceFields(szSentence, aszFields, 8, nullptr), -1);
}

TEST(NmeaUtils, PlaneDistanceAndHeading)
{
    // An empty token list leaves the geodesy switch unset, so the rows below are plane geometry.
    writeGlobalTokens("");
    const struct {
        // Headings run clockwise from north: 100 north and 100 east is 45, and -100, -100 gives
        // 225 rather than -135.
        double dN, dE, dHeading;
    } kCases[] = {{100, 0, 0},    {0, 100, 90},   {-100, 0, 180},
                  {0, -100, 270}, {100, 100, 45}, {-100, -100, 225}};
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(testing::Message() << "row " << (&oCase - kCases));
        double dDistance = -1, dHeading = -1;
        calcDistanceAndHeading(0, 0, oCase.dN, oCase.dE, dDistance, dHeading);
        EXPECT_NEAR(dDistance, std::hypot(oCase.dN, oCase.dE), 1e-9);
        EXPECT_NEAR(dHeading, oCase.dHeading, 1e-9);
    }
    double dDistance = -1, dHeading = 12.0;
    // Two equal points have no direction, so the heading keeps the caller's 12 while the distance
    // becomes 0.
    calcDistanceAndHeading(5, 5, 5, 5, dDistance, dHeading);
    EXPECT_EQ(dDistance, 0.0);
    EXPECT_EQ(dHeading, 12.0);
}

TEST(NmeaUtils, GeodesicDistanceThroughTheProjectionInverse)
{
    writeGlobalTokens(
        "{\"Descr\":\"\",\"Name\":\"RERUDAZ_COMPASS_USE_GEODESY_LIB\",\"Type\":2,\"Value\":\"1\"}");
    double dDistance = 0, dHeading = 0;
    // An inverse that cannot place the points leaves the plane.
    setDistanceProjectionInverse([](double, double, double &, double &) { return -1; });
    calcDistanceAndHeading(0, 0, 0, 1e7, dDistance, dHeading);
    EXPECT_EQ(dDistance, 1e7);
    EXPECT_DOUBLE_EQ(dHeading, 90.0);

    // This inverse counts 1e7 cm to a degree, so dE = 1e7 becomes longitude 1 on the equator. The
    // geodesic there is about 111319 m, where the plane would give 100000 m.
    setDistanceProjectionInverse([](double dN, double dE, double &dLat, double &dLon) {
        dLat = dN / 1e7;
        dLon = dE / 1e7;
        return 0;
    });
    // Set for this one call, which then writes its positions and result to distheading.txt in the
    // temp folder.
    qputenv("DEBUG_DIST_HEADING", "1");
    calcDistanceAndHeading(0, 0, 0, 1e7, dDistance, dHeading);
    qunsetenv("DEBUG_DIST_HEADING");
    setDistanceProjectionInverse(nullptr);
    // Exact equality works because the geodesic result comes in whole centimetres; the unrounded
    // arc is about 11131949.08.
    EXPECT_EQ(dDistance, 11131949.0);
    EXPECT_DOUBLE_EQ(dHeading, 90.0);
    const QString strDebug
        = tokentest::readAll(QDir::tempPath() + QStringLiteral("/distheading.txt"));
    EXPECT_TRUE(strDebug.contains(QStringLiteral("Pos2 geo: (0.00000000, 1.00000000)\n")));
    EXPECT_TRUE(strDebug.contains(QStringLiteral("Dist(cm): 11131949, heading: 90.000000\n\n")));
}

// On a Mercator survey the station's own projection service turns the points back into
// latitude and longitude: the plane there is stretched by sec(latitude), twice at 60 degrees.
// Points: the latitude and longitude of each row projected with
//   echo "<lon> <lat>" | proj +proj=merc +datum=WGS84 +units=cm -f %.4f
// expected: echo "<lat1> <lon1> <lat2> <lon2>" | GeodSolve -i -p 6 (distance s12 in metres,
// heading azi1, negative ones plus 360).
TEST(NmeaUtils, DistanceOnAMercatorSurveyIsTheGeodesicOne)
{
    writeGlobalTokens(
        "{\"Descr\":\"\",\"Name\":\"RERUDAZ_COMPASS_USE_GEODESY_LIB\",\"Type\":2,\"Value\":\"1\"}");
    const QTemporaryDir oSurvey;
    ASSERT_TRUE(oSurvey.isValid());
    const QString strProj = oSurvey.filePath(QStringLiteral("dsx_projv6.txt"));
    {
        QFile oFile(strProj);
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        oFile.write("<DSX_Projection>\nEPSG:4326\n+proj=merc +datum=WGS84 +units=cm\n");
    }
    // As the opening of a survey loads it into the station's projection.
    CProjection *poProjection = CProjection::instance();
    ASSERT_NE(poProjection, nullptr);
    poProjection->setFilePath(strProj);
    poProjection->readProjFile(strProj);
    ASSERT_EQ(poProjection->initTransform(), 0);
    setDistanceProjectionInverse(nullptr);
    const struct {
        const char *szName;
        double dN1, dE1, dN2, dE2;
        double dMetres, dHeading;
    } kRows[] = {
        {"60N 5E, 1.6 km north-east", 836269854.8501, 55659745.3966, 836492153.0602, 55882384.3782,
         1576.817000, 45.03522196164},
        {"70N 20E, 16 km south-east", 1102851363.0920, 222638981.5865, 1099606946.2078,
         225978566.3103, 16010.213689, 134.03084480567},
        {"59.5N, 2.8 km due east", 825239923.7008, 119111855.1488, 825239923.7008, 119668452.6028,
         2831.991720, 89.97845927064},
        {"0.5S 100E, south-west", -5528784.9046, 1113194907.9327, -6634579.4344, 1112081713.0248,
         15689.991988, 360.0 - 134.80938344971},
        {"62N 6E, north-west", 882137720.3064, 66791694.4760, 883322520.3075, 65678499.5680,
         7645.997007, 360.0 - 43.17110952349},
    };
    for (const auto &r : kRows) {
        SCOPED_TRACE(r.szName);
        double dDistance = 0, dHeading = 0;
        calcDistanceAndHeading(r.dN1, r.dE1, r.dN2, r.dE2, dDistance, dHeading);
        // Results are in centimetres, hence the division. The 0.1 percent tolerance still tells
        // the two methods apart at high latitudes: in the first row the plane distance is about
        // 3146 m against 1577 m on the ellipsoid.
        EXPECT_NEAR(dDistance / 100.0, r.dMetres, r.dMetres * 1e-3);
        EXPECT_NEAR(dHeading, r.dHeading, 360.0 * 1e-3);
    }
}

TEST(NmeaUtils, RawDatagramAccessors)
{
    // Layout built here: length at byte 0, type at 4, seconds at 12, nanoseconds at 16 and text at
    // 26, with the numbers little-endian.
    QByteArray oDgm(32, '\0');
    qToLittleEndian<quint32>(32, oDgm.data());
    std::memcpy(oDgm.data() + 4, "#MPD", 4);
    qToLittleEndian<quint32>(1668128400, oDgm.data() + 12);
    // 500999999 ns must give 500 ms: the remainder is cut off, not rounded up to 501.
    qToLittleEndian<quint32>(500999999, oDgm.data() + 16);
    std::memcpy(oDgm.data() + 26, "hello", 5);
    EXPECT_EQ(dgmTypeString(oDgm), QStringLiteral("#MPD"));
    EXPECT_EQ(dgmPayloadString(oDgm), QStringLiteral("hello"));
    EXPECT_EQ(getDatagramTimeMs(oDgm), 1668128400500);
    // The cuts fall just short of what is asked for: the type needs byte 7, the nanoseconds need
    // byte 19, and the text begins at byte 26.
    EXPECT_EQ(dgmTypeString(oDgm.left(7)), QString());
    EXPECT_EQ(getDatagramTimeMs(oDgm.left(19)), 0);
    EXPECT_EQ(dgmPayloadString(oDgm.left(26)), QString());
    EXPECT_EQ(dgmTypeString(QByteArray()), QString());
}
