/*
 * Drives both projection classes, the map side's and the real-time side's, through PROJ itself and
 * checks the files they read and write, the numbers they convert to and what they do when
 * something fails. The parameterised cases reach either class through one wrapper, so the same
 * tables bind both; the plain cases cover what one class alone offers, such as the survey
 * conversion, the file hash, the trade of two objects and the batch call. The usual path is to
 * write a projection file into a temporary folder, load it, build the transform and then convert.
 * That order matters, since loading changes the texts and a separate call builds the transform
 * from them. The last cases add a converting thread and a full disk.
 */
#include "Projection/Projection.h"
#include "Projection/RuntimeProjection.h"

#include "BadInputs.h"
#include "Platform/RegularFile.h"
#include "Platform/SafeSave.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

using vdsxtest::readBytes;
using vdsxtest::writeBytes;

constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN compares unequal even to itself, so cases fed with it are judged by the result code and not
// by comparing outputs.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Gives the three-line file: a header, the source system and the target. It serves both as input
// and as the exact bytes expected of a written file, so its CR LF ends are part of the check. An
// empty target still leaves a third line, with nothing on it.
QByteArray projFile(const char *pszTarget)
{
    return QByteArray("<DSX_Projection>\r\nEPSG:4326\r\n") + pszTarget + "\r\n";
}

// Both classes behind one face, so that one table checks them alike.
struct SEither {
    // make() sets exactly one of the two pointers. The methods below test pMap and otherwise
    // follow pRuntime unchecked, so an object that did not come from make() must not be used.
    std::unique_ptr<CProjection> pMap;
    std::unique_ptr<DSXProj::CProjection> pRuntime;

    // The map side needs init() after its constructor, while the runtime class reads or writes its
    // default file and builds its transform in the constructor. Either way the result is ready to
    // convert with the folder's default file.
    static SEither make(bool bRuntime, const QString &strFolder)
    {
        SEither o;
        if (bRuntime) {
            o.pRuntime = std::make_unique<DSXProj::CProjection>(strFolder);
        } else {
            o.pMap = std::make_unique<CProjection>(strFolder);
            o.pMap->init();
        }
        return o;
    }
    // The map side is told its path before it reads; the runtime class takes the path with the
    // call and skips content whose hash it already holds. Neither branch builds the transform:
    // until initTransform() is called after this, conversions are not those of the new file.
    void load(const QString &strPath)
    {
        if (pMap) {
            pMap->setFilePath(strPath);
            pMap->readProjFile(strPath);
        } else {
            pRuntime->readProjFile(strPath);
        }
    }
    int initTransform() { return pMap ? pMap->initTransform() : pRuntime->initTransform(); }
    bool ready() const { return pMap ? pMap->isReady() : pRuntime->isReady(); }
    int forward(double dLat, double dLon, double &dN, double &dE)
    {
        return pMap ? pMap->forward(dLat, dLon, dN, dE) : pRuntime->forward(dLat, dLon, dN, dE);
    }
    int inverse(double dN, double dE, double &dLat, double &dLon)
    {
        return pMap ? pMap->inverse(dN, dE, dLat, dLon) : pRuntime->inverse(dN, dE, dLat, dLon);
    }
    std::string source() const { return pMap ? pMap->sourceCrs() : pRuntime->sourceCrs(); }
    std::string target() const { return pMap ? pMap->targetCrs() : pRuntime->targetCrs(); }
};

// The parameter is true for the runtime class and false for the map side. gtest makes a new
// fixture for each case and value, so the temporary folder starts empty and no default file is
// left over from another case.
class ProjectionBoth : public ::testing::TestWithParam<bool>
{
protected:
    QTemporaryDir m_oDir;
    // The slash at the end is required: the runtime class expects its folder to end with one.
    QString folder() const { return m_oDir.path() + QLatin1Char('/'); }
    QString path(const char *pszName) const { return folder() + QLatin1String(pszName); }
};

} // namespace

// The two defaults differ in their text, not just in who writes them, so the bytes are compared
// per class. Both are Mercator, where latitude 0, longitude 0 falls on the origin.
TEST(Projection, FirstStartWritesEachClassItsOwnDefault)
{
    const struct {
        const char *pszName;
        bool bRuntime;
        const char *pszTarget;
    } kCases[] = {
        {"map side", false, "+proj=merc +units=cm +ellps=WGS84"},
        {"runtime", true, "+proj=merc +datum=WGS84 +units=cm"},
    };
    for (const auto &c : kCases) {
        QTemporaryDir oDir;
        SEither o = SEither::make(c.bRuntime, oDir.path() + QLatin1Char('/'));
        EXPECT_EQ(readBytes(oDir.filePath(QStringLiteral("dsx_projv6.txt"))), projFile(c.pszTarget))
            << c.pszName;
        EXPECT_TRUE(o.ready()) << c.pszName;
        // Starting from 1 makes an output that was left untouched fail the checks against 0.
        double dN = 1, dE = 1;
        EXPECT_EQ(o.forward(0, 0, dN, dE), 0) << c.pszName;
        EXPECT_NEAR(dN, 0, 1e-6) << c.pszName;
        EXPECT_NEAR(dE, 0, 1e-6) << c.pszName;
    }
}

TEST_P(ProjectionBoth, PresentDefaultIsUsedAndNotRewritten)
{
    // Written with LF ends and no last line end, unlike what the classes write themselves, so even
    // a rewrite of the same three texts would show in the byte comparison.
    const QByteArray baUtm = "<DSX_Projection>\nEPSG:4326\n+proj=utm +zone=32 +north "
                             "+datum=WGS84 +units=cm";
    writeBytes(path("dsx_projv6.txt"), baUtm);
    SEither o = SEither::make(GetParam(), folder());
    EXPECT_EQ(readBytes(path("dsx_projv6.txt")), baUtm);
    double dN = 1, dE = 1;
    // 9 degrees east is the central meridian of UTM zone 32, where the easting is 500 000 m by
    // definition: 50 000 000 in centimetres. On the equator a northern zone has northing 0.
    ASSERT_EQ(o.forward(0, 9, dN, dE), 0);
    EXPECT_NEAR(dE, 50000000.0, 0.01);
    EXPECT_NEAR(dN, 0.0, 0.01);
}

TEST_P(ProjectionBoth, KnownPositionsForwardAndBack)
{
    const struct {
        const char *pszName;
        const char *pszTarget;
        double dLat, dLon, dNorthing, dEasting;
    } kCases[] = {
        {"mercator 1E", "+proj=merc +units=cm +ellps=WGS84", 0, 1, 0, 11131949.08},
        {"mercator datum", "+proj=merc +datum=WGS84 +units=cm", 0, 1, 0, 11131949.08},
        {"utm 32N central meridian", "+proj=utm +zone=32 +north +datum=WGS84 +units=cm", 0, 9, 0,
         50000000.0},
        {"utm 33S", "+proj=utm +zone=33 +south +datum=WGS84 +units=cm", 0, 15, 1000000000.0,
         50000000.0},
    };
    SEither o = SEither::make(GetParam(), folder());
    for (const auto &c : kCases) {
        writeBytes(path("case.txt"), projFile(c.pszTarget));
        o.load(path("case.txt"));
        ASSERT_EQ(o.initTransform(), 0) << c.pszName;
        double dN = 0, dE = 0;
        ASSERT_EQ(o.forward(c.dLat, c.dLon, dN, dE), 0) << c.pszName;
        EXPECT_NEAR(dN, c.dNorthing, 0.01) << c.pszName;
        EXPECT_NEAR(dE, c.dEasting, 0.01) << c.pszName;
        // The way back starts from what forward() just gave, so the pair must agree to 1e-9
        // degrees. 99 is no expected value in the table, so an unwritten output is noticed.
        double dLat = 99, dLon = 99;
        ASSERT_EQ(o.inverse(dN, dE, dLat, dLon), 0) << c.pszName;
        EXPECT_NEAR(dLat, c.dLat, 1e-9) << c.pszName;
        EXPECT_NEAR(dLon, c.dLon, 1e-9) << c.pszName;
    }
}

namespace {
// A global, because Qt's message handler is a plain function pointer and cannot carry a capture.
QStringList g_lstQtMessages;
void recordQtMessage(QtMsgType, const QMessageLogContext &, const QString &strMessage)
{
    g_lstQtMessages << strMessage;
}
} // namespace

// A flood of positions the projection refuses writes nothing to standard error: PROJ's
// complaint reaches the station's log through its message handler, once.
TEST_P(ProjectionBoth, RefusedPositionsStayOffStandardError)
{
    writeBytes(path("merc.txt"), projFile("+proj=merc +units=cm +ellps=WGS84"));
    SEither o = SEither::make(GetParam(), folder());
    o.load(path("merc.txt"));
    ASSERT_EQ(o.initTransform(), 0);
    // The list outlives a case, and this one runs once per class: without clearing, the second run
    // would count the first one's messages.
    g_lstQtMessages.clear();
    QTemporaryFile oErr;
    ASSERT_TRUE(oErr.open());
    // Text still buffered belongs to the real standard error; flushed later, it would land in the
    // file and look like a complaint from the conversions.
    std::fflush(stderr);
    // Keeps the real standard error open under another descriptor while number 2 points at the
    // file. No ASSERT may stand between here and the restore below: its early return would leave
    // the whole test program writing into the temporary file.
    const int nSaved = ::dup(2);
    ::dup2(oErr.handle(), 2);
    const QtMessageHandler pfnPrevious = qInstallMessageHandler(recordQtMessage);
    int nRefused = 0;
    for (int i = 0; i < 20000; ++i) {
        double dN = 0, dE = 0;
        // Latitude 95 lies beyond the pole, so each of the 20000 calls must be refused and the sum
        // of the comparisons must reach 20000.
        nRefused += o.forward(95.0, 1.0, dN, dE) != 0;
    }
    qInstallMessageHandler(pfnPrevious);
    // Flushed once more while descriptor 2 is still the file, so that buffered output is counted
    // in its size rather than slipping past the check.
    std::fflush(stderr);
    ::dup2(nSaved, 2);
    ::close(nSaved);
    EXPECT_EQ(nRefused, 20000);
    EXPECT_EQ(QFileInfo(oErr.fileName()).size(), 0) << readBytes(oErr.fileName()).toStdString();
    EXPECT_LE(g_lstQtMessages.size(), 2) << g_lstQtMessages.join(QLatin1Char('\n')).toStdString();
}

// Without a transform the inputs came back as if degrees were centimetres, with success:
// a vessel at (60, 5) would be drawn 5 cm east of the origin.
TEST_P(ProjectionBoth, NoTransformFailsAndLeavesOutputs)
{
    const struct {
        const char *pszName;
        QByteArray baFile;
    } kCases[] = {
        {"two lines", "<DSX_Projection>\r\nEPSG:4326\r\n"},
        {"name missing", projFile("+proj=")},
        {"unknown code", projFile("EPSG:999999")},
        {"empty target", projFile("")},
    };
    // One object serves all rows and starts out ready on the default Mercator. The first row
    // therefore also shows that a failed initTransform() drops the earlier transform instead of
    // converting on with it.
    SEither o = SEither::make(GetParam(), folder());
    for (const auto &c : kCases) {
        writeBytes(path("bad.txt"), c.baFile);
        o.load(path("bad.txt"));
        EXPECT_EQ(o.initTransform(), -1) << c.pszName;
        EXPECT_FALSE(o.ready()) << c.pszName;
        // 7 and 8 are marks: a failed conversion must leave them as they are, as a caller may
        // still hold its last good position in those variables.
        double dN = 7, dE = 8;
        EXPECT_EQ(o.forward(60, 5, dN, dE), -1) << c.pszName;
        EXPECT_EQ(dN, 7) << c.pszName;
        EXPECT_EQ(dE, 8) << c.pszName;
        double dLat = 7, dLon = 8;
        EXPECT_EQ(o.inverse(1000, 2000, dLat, dLon), -1) << c.pszName;
        EXPECT_EQ(dLat, 7) << c.pszName;
        EXPECT_EQ(dLon, 8) << c.pszName;
    }
}

// Any output that is no number is no position, whether PROJ marked one or both.
TEST_P(ProjectionBoth, NonFiniteOutputFails)
{
    // Nothing is loaded here: the default file that make() caused to be written is Mercator and is
    // enough. The rows spoil one input at a time, so a check of a single coordinate would not
    // pass.
    SEither o = SEither::make(GetParam(), folder());
    const struct {
        const char *pszName;
        double dLat, dLon;
    } kCases[] = {
        {"beyond the pole", 91, 0},      {"nan latitude", kNaN, 0},      {"nan longitude", 0, kNaN},
        {"infinite longitude", 0, kInf}, {"infinite latitude", kInf, 0},
    };
    for (const auto &c : kCases) {
        double dN = 0, dE = 0;
        EXPECT_EQ(o.forward(c.dLat, c.dLon, dN, dE), -1) << c.pszName;
    }
    double dLat = 0, dLon = 0;
    EXPECT_EQ(o.inverse(kNaN, 0, dLat, dLon), -1);
    EXPECT_EQ(o.inverse(0, kInf, dLat, dLon), -1);
}

TEST_P(ProjectionBoth, LineRulesOfTheFormat)
{
    const QByteArray baLong(600, 'x');
    const struct {
        const char *pszName;
        QByteArray baFile;
        std::string strSource, strTarget;
    } kCases[] = {
        {"long line 2", "<DSX_Projection>\r\n" + baLong + "\r\n+proj=merc\r\n",
         std::string(511, 'x'), ""},
        {"511 fits", "<DSX_Projection>\r\n" + QByteArray(511, 'y') + "\r\n+proj=merc\r\n",
         std::string(511, 'y'), "+proj=merc"},
        {"long line 1", baLong + "\r\nEPSG:4326\r\n+proj=merc\r\n", "", ""},
        {"LF ends, no last end", "h\nEPSG:4326\n+proj=merc", "EPSG:4326", "+proj=merc"},
        {"one line", "<DSX_Projection>", "", ""},
        {"later lines ignored", "h\r\na\r\nb\r\nc\r\n", "a", "b"},
    };
    SEither o = SEither::make(GetParam(), folder());
    for (const auto &c : kCases) {
        writeBytes(path("lines.txt"), c.baFile);
        o.load(path("lines.txt"));
        EXPECT_EQ(o.source(), c.strSource) << c.pszName;
        EXPECT_EQ(o.target(), c.strTarget) << c.pszName;
    }
    // An unreadable file keeps the texts.
    o.load(path("missing.txt"));
    // These texts are those of the table's last row, so that row has to stay last or these two
    // checks must change with it.
    EXPECT_EQ(o.source(), "a");
    EXPECT_EQ(o.target(), "b");
}

INSTANTIATE_TEST_SUITE_P(Classes, ProjectionBoth, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &o) {
                             // Turns the parameter into a readable case name, such as
                             // Classes/ProjectionBoth.LineRulesOfTheFormat/Runtime. gtest accepts
                             // letters, digits and underscores in it.
                             return o.param ? std::string("Runtime") : std::string("MapSide");
                         });

// The code comes from the target text alone: the file is read but no transform is built. For UTM
// it is 32600 plus the zone in the north and 32700 plus the zone in the south, so zone 5 south
// gives 32705. A blank before the zone number and either order of zone and hemisphere are
// accepted, and a target that is not recognised gives an empty code.
TEST(Projection, EpsgCode)
{
    const struct {
        const char *pszTarget;
        const char *pszCode;
    } kCases[] = {
        {"+proj=merc +units=cm +ellps=WGS84", "3395"},
        {"+proj=tmerc +lon_0=9 +units=cm", "3395"},
        {"+proj=utm +zone=32 +north +datum=WGS84 +units=cm", "32632"},
        {"+proj=utm +zone=5 +south +datum=WGS84 +units=cm", "32705"},
        {"+proj=utm +zone= 7 +north", "32607"},
        {"+proj=utm +north +zone=33", "32633"},
        {"+proj=stere +lat_0=90 +units=cm", ""},
        {"", ""},
    };
    QTemporaryDir oDir;
    CProjection o(oDir.path() + QLatin1Char('/'));
    for (const auto &c : kCases) {
        const QString strPath = oDir.filePath(QStringLiteral("epsg.txt"));
        writeBytes(strPath, projFile(c.pszTarget));
        o.readProjFile(strPath);
        EXPECT_EQ(o.getEpsgCode(), QLatin1String(c.pszCode)) << c.pszTarget;
    }
}

TEST(Projection, SurveyConversion)
{
    const struct {
        const char *pszName;
        QByteArray baDescription;
        const char *pszTarget;
    } kCases[] = {
        {"utm south", "header\r\nproj=utm\r\nzone=33\r\nsouth\r\n",
         "+proj=utm +zone=33 +south +datum=WGS84 +units=cm"},
        {"utm north, LF", "header\nproj=utm\nzone=32\n",
         "+proj=utm +zone=32 +north +datum=WGS84 +units=cm"},
        {"mercator", "header\nproj=merc\n", "+proj=merc +north +datum=WGS84 +units=cm"},
        {"header only", "proj=utm\n", "+proj= +north +datum=WGS84 +units=cm"},
    };
    for (const auto &c : kCases) {
        QTemporaryDir oDir;
        const QString strDescription = oDir.filePath(QStringLiteral("dsx_proj.txt"));
        writeBytes(strDescription, c.baDescription);
        EXPECT_TRUE(CProjection::convertSurveyProjFile(strDescription)) << c.pszName;
        EXPECT_EQ(readBytes(oDir.filePath(QStringLiteral("dsx_projv6.txt"))), projFile(c.pszTarget))
            << c.pszName;
    }
}

TEST(Projection, SurveyConversionWithoutSeparatorWritesTheWorkingFolder)
{
    QTemporaryDir oDir;
    const QString strOld = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(oDir.path()));
    writeBytes(QStringLiteral("dsx_proj.txt"), "h\nproj=utm\nzone=31\n");
    const bool bOk = CProjection::convertSurveyProjFile(QStringLiteral("dsx_proj.txt"));
    // The working folder belongs to the whole process. It is put back before the checks, and
    // before the temporary folder is deleted, so that later cases do not run from a folder that is
    // gone.
    QDir::setCurrent(strOld);
    EXPECT_TRUE(bOk);
    EXPECT_EQ(readBytes(oDir.filePath(QStringLiteral("dsx_projv6.txt"))),
              projFile("+proj=utm +zone=31 +north +datum=WGS84 +units=cm"));
}

// A missing description gave a file PROJ refuses, replacing the survey's working one.
TEST(Projection, SurveyConversionOfMissingDescriptionWritesNothing)
{
    QTemporaryDir oDir;
    const QString strOut = oDir.filePath(QStringLiteral("dsx_projv6.txt"));
    // A valid file is put in place first, so the check covers both ways of losing it: being
    // overwritten and being removed.
    const QByteArray baWorking = projFile("+proj=utm +zone=32 +north +datum=WGS84 +units=cm");
    writeBytes(strOut, baWorking);
    EXPECT_FALSE(CProjection::convertSurveyProjFile(oDir.filePath(QStringLiteral("dsx_proj.txt"))));
    EXPECT_EQ(readBytes(strOut), baWorking);
}

TEST(RuntimeProjection, FileHash)
{
    QTemporaryDir oDir;
    const QString strPath = oDir.filePath(QStringLiteral("h.txt"));
    const struct {
        const char *pszName;
        QByteArray baContent;
        // The casts wrap values above 0x7fffffff to negative numbers: the empty file's 0x84222325
        // becomes -2078137563. A negative hash is therefore ordinary, and -1 alone stands for a
        // file that could not be read.
        int nHash;
    } kCases[] = {
        // Low halves of the published 64-bit FNV-1a values.
        {"empty", "", int(0x84222325u)},        {"a", "a", int(0x8601ec8cu)},
        {"foobar", "foobar", int(0xf73967e8u)}, {"CR LF read as LF", "a\r\n", int(0xb544e7b2u)},
        {"LF", "a\n", int(0xb544e7b2u)},
    };
    for (const auto &c : kCases) {
        writeBytes(strPath, c.baContent);
        EXPECT_EQ(DSXProj::CProjection::fileHash(strPath), c.nHash) << c.pszName;
    }
    writeBytes(strPath, "a\r");
    // CR is dropped as part of a CR LF pair alone, so this hash must differ from that of "a" as
    // well as from that of "a" with a line end.
    EXPECT_EQ(DSXProj::CProjection::fileHash(strPath), int(0xb544df33u)) << "a lone CR stays";
    EXPECT_EQ(DSXProj::CProjection::fileHash(oDir.filePath(QStringLiteral("none"))), -1);
}

TEST(RuntimeProjection, ReadsOnlyChangedFiles)
{
    QTemporaryDir oDir;
    DSXProj::CProjection o(oDir.path() + QLatin1Char('/'));
    const QString strPath = oDir.filePath(QStringLiteral("survey.txt"));
    writeBytes(strPath, projFile("+proj=utm +zone=32 +north +datum=WGS84 +units=cm"));
    // The constructor already read the folder's default file, so the stored hash is that file's
    // and the survey file counts as changed. The second call finds the hash it has just stored.
    EXPECT_TRUE(o.readProjFile(strPath));
    EXPECT_FALSE(o.readProjFile(strPath));
    writeBytes(strPath,
               "<DSX_Projection>\nEPSG:4326\n+proj=utm +zone=32 +north +datum=WGS84 +units=cm\n");
    EXPECT_FALSE(o.readProjFile(strPath)) << "LF against CR LF is no change";
    writeBytes(strPath, projFile("+proj=utm +zone=33 +north +datum=WGS84 +units=cm"));
    EXPECT_TRUE(o.readProjFile(strPath));
    ASSERT_EQ(o.initTransform(), 0);
    double dN = 0, dE = 0;
    // 15 degrees east is the central meridian of zone 33 and not of zone 32, so an easting of 50
    // 000 000 proves that the transform was rebuilt from the second file.
    ASSERT_EQ(o.forward(0, 15, dN, dE), 0);
    EXPECT_NEAR(dE, 50000000.0, 0.01);
    // Unopenable: one change (texts kept, the owner rebuilds), then no more.
    QFile::remove(strPath);
    // The hash of a missing file is -1, which differs from the stored one and so reports a change.
    // It is then stored itself, and the next call compares -1 with -1 and reports none.
    EXPECT_TRUE(o.readProjFile(strPath));
    EXPECT_EQ(o.storedHash(), -1);
    EXPECT_EQ(o.targetCrs(), "+proj=utm +zone=33 +north +datum=WGS84 +units=cm");
    EXPECT_FALSE(o.readProjFile(strPath));
}

// A file tried on an object of its own says what unit its positions come in, and trading it
// for the object in use hands over file and transform together, leaving the other the old.
TEST(RuntimeProjection, TrialObjectStatesItsUnitAndTradesWhole)
{
    QTemporaryDir oDir;
    const QString strFolder = oDir.path() + QLatin1Char('/');
    const struct {
        const char *szName;
        const char *szTarget;
        // For an angular unit the factor leads to radians, not metres: one degree is pi / 180 =
        // 0.0174533. An owner that expects centimetres must see 0.01 here; 0 means there is no
        // transform.
        double dToMetre;
        const char *szUnit;
    } aRows[] = {
        {"centimetres", "+proj=utm +zone=32 +north +datum=WGS84 +units=cm", 0.01, "centimetre"},
        {"metres", "+proj=merc +datum=WGS84", 1.0, "metre"},
        {"degrees", "+proj=longlat +datum=WGS84", 0.017453292519943295, "degree"},
        {"with heights", "+proj=merc +datum=WGS84 +units=cm +vunits=m", 0.01, "centimetre"},
        {"no transform", "+proj=nonsense", 0.0, ""},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.szName);
        const QString strPath = oDir.filePath(QStringLiteral("trial.txt"));
        writeBytes(strPath, projFile(oRow.szTarget));
        // The constructor with a file reads it and builds the transform, so neither readProjFile()
        // nor initTransform() is called before the unit is asked for. A refused definition shows
        // as not ready and does not throw.
        const DSXProj::CProjection oTrial(strFolder, strPath);
        EXPECT_NEAR(oTrial.targetUnit().dToMetre, oRow.dToMetre, 1e-12);
        EXPECT_EQ(oTrial.targetUnit().strName, oRow.szUnit);
        EXPECT_EQ(oTrial.isReady(), oRow.dToMetre != 0.0);
    }
    // Has to stand before oInUse is made below: that constructor works on the folder's default
    // file and writes it when there is none.
    EXPECT_FALSE(QFileInfo::exists(strFolder + QLatin1String("dsx_projv6.txt")))
        << "a trial object writes no default file";

    DSXProj::CProjection oInUse(strFolder);
    const QString strUtm = oDir.filePath(QStringLiteral("utm.txt"));
    writeBytes(strUtm, projFile("+proj=utm +zone=32 +north +datum=WGS84 +units=cm"));
    DSXProj::CProjection oCandidate(strFolder, strUtm);
    double dN = 0, dE = 0;
    ASSERT_EQ(oInUse.forward(0, 9, dN, dE), 0);
    // Kept because dE is used again. Mercator puts 9 degrees east at about 100 187 542 cm and UTM
    // zone 32 puts it at 50 000 000 cm, so the two transforms cannot be confused after the trade.
    const double dMercatorE = dE;
    oInUse.swap(oCandidate);
    ASSERT_EQ(oInUse.forward(0, 9, dN, dE), 0);
    EXPECT_NEAR(dE, 50000000.0, 0.01);
    EXPECT_EQ(oInUse.filePath(), strUtm);
    EXPECT_EQ(oInUse.targetUnit().strName, "centimetre");
    ASSERT_EQ(oCandidate.forward(0, 9, dN, dE), 0);
    // Compared exactly on purpose: the same definition with the same input gives the same number,
    // so a difference would mean that the other object did not get the old transform.
    EXPECT_EQ(dE, dMercatorE);
    // The stored hash travels with the texts. Were it left behind, the owner's next message with
    // this path would look like a change and cause a needless rebuild.
    EXPECT_FALSE(oInUse.readProjFile(strUtm)) << "the file traded counts as read";
}

// A survey's projection file against what may stand in its place: read at once or refused,
// never read for ever from a device nor waited on as a FIFO, and garble never taken for a
// projection definition.
TEST(RuntimeProjection, WhatIsNoProjectionFileIsRefusedAtOnce)
{
    QTemporaryDir oDir;
    const QString strPath = oDir.filePath(QStringLiteral("dsx_projv6.txt"));
    const std::string kGoodTarget = "+proj=utm +zone=32 +north +datum=WGS84 +units=cm";
    const QByteArray baGood = projFile(kGoodTarget.c_str());
    // The size passed is one byte over the limit for settings files, the smallest that a reader
    // with that limit has to refuse.
    for (const vdsxtest::SBadInput &oInput :
         vdsxtest::badInputs(CRegularFile::kMaxSettingsBytes + 1)) {
        SCOPED_TRACE(oInput.pszName);
        // The previous row's object goes first, as it may be something other than a regular file
        // that could not simply be written over.
        QFile::remove(strPath);
        ASSERT_TRUE(oInput.fnMake(strPath, baGood));
        int nHash = 0;
        // Neither this text nor the 0 in nTransform is an accepted result for the refused inputs,
        // so a body that never got to its end cannot pass by its starting values.
        std::string strTarget = "unset";
        int nTransform = 0;
        // The path is also the folder's default file, so the constructor meets the bad input
        // before readProjFile() does. Hash, constructor, read and transform all have to come back
        // without blocking.
        EXPECT_TRUE(vdsxtest::finishesWithoutBlocking(strPath, [&] {
            nHash = DSXProj::CProjection::fileHash(strPath);
            DSXProj::CProjection o(oDir.path() + QLatin1Char('/'));
            o.readProjFile(strPath);
            strTarget = o.targetCrs();
            nTransform = o.initTransform();
        }));
        const std::string strName = oInput.pszName;
        if (strName == "truncated") {
            // Cut inside the target line, the file reads as one that ends without a line end
            // (which writers outside the station leave): the definition as far as it goes.
            EXPECT_NE(nHash, -1);
            EXPECT_LT(strTarget.size(), kGoodTarget.size());
            // rfind with position 0 asks whether the good target begins with what was read. The
            // transform is not checked for this row, because whether PROJ accepts a cut definition
            // depends on where the cut fell.
            EXPECT_EQ(kGoodTarget.rfind(strTarget, 0), 0u) << strTarget;
        } else {
            // Refused (no file, no text, too big) or holding no definition: no transform.
            EXPECT_EQ(nHash == -1, strName != "empty");
            // An empty file can be read and has a hash, unlike the other refused inputs, but it
            // holds no target and so ends without a transform like them.
            EXPECT_EQ(strTarget, "");
            EXPECT_EQ(nTransform, -1);
        }
    }
}

TEST(RuntimeProjection, BatchEqualsSingleCalls)
{
    QTemporaryDir oDir;
    DSXProj::CProjection o(oDir.path() + QLatin1Char('/'));
    // Points 3 and 4 are beyond the pole and no number, with an ordinary point after them: a
    // refusal in the middle of a batch must not stop or shift the rest. The last longitude, 200,
    // lies outside the usual 180 degrees.
    const std::vector<double> vecLat{0, 59.9, -33.5, 91, kNaN, 10};
    const std::vector<double> vecLon{0, 10.7, 18.4, 0, 0, 200};
    const char *apszTargets[]
        = {"+proj=merc +datum=WGS84 +units=cm", "+proj=utm +zone=32 +north +datum=WGS84 +units=cm"};
    for (const char *pszTarget : apszTargets) {
        const QString strPath = oDir.filePath(QStringLiteral("b.txt"));
        writeBytes(strPath, projFile(pszTarget));
        o.readProjFile(strPath);
        ASSERT_EQ(o.initTransform(), 0) << pszTarget;
        const std::size_t n = vecLat.size();
        std::vector<double> vecN(n), vecE(n);
        // 5 is neither 0 nor -1, so an entry the batch did not fill in differs from the single
        // call's result.
        std::vector<int> vecResult(n, 5);
        const std::size_t nGood = o.forward(n, vecLat.data(), vecLon.data(), vecN.data(),
                                            vecE.data(), vecResult.data());
        std::size_t nSingleGood = 0;
        for (std::size_t i = 0; i < n; ++i) {
            double dN = 0, dE = 0;
            const int nResult = o.forward(vecLat[i], vecLon[i], dN, dE);
            nSingleGood += nResult == 0 ? 1 : 0;
            EXPECT_EQ(vecResult[i], nResult) << pszTarget << " point " << i;
            // Outputs are compared bit for bit, but just for points that succeeded: a refused
            // point's outputs are not a position and may be no number, which would never compare
            // equal.
            if (nResult == 0) {
                EXPECT_EQ(vecN[i], dN) << pszTarget << " point " << i;
                EXPECT_EQ(vecE[i], dE) << pszTarget << " point " << i;
            }
        }
        EXPECT_EQ(nGood, nSingleGood) << pszTarget;
        EXPECT_EQ(vecResult[3], -1) << pszTarget << ": beyond the pole";
    }
    // No transform: every point fails and the outputs stay.
    const QString strBad = oDir.filePath(QStringLiteral("bad.txt"));
    writeBytes(strBad, projFile("+proj="));
    o.readProjFile(strBad);
    ASSERT_EQ(o.initTransform(), -1);
    // Marks again: the batch must report -1 for both points, return 0 and write neither array.
    double adN[2] = {1, 2}, adE[2] = {3, 4};
    int anResult[2] = {0, 0};
    EXPECT_EQ(o.forward(2, vecLat.data(), vecLon.data(), adN, adE, anResult), 0u);
    EXPECT_EQ(anResult[0], -1);
    EXPECT_EQ(anResult[1], -1);
    EXPECT_EQ(adN[1], 2);
    EXPECT_EQ(adE[1], 4);
}

// Conversions of both classes on other threads while the owning thread switches files:
// run under the thread checker, this shows every shared state is under its lock.
TEST(Projection, ConvertersRunWhileFilesSwitch)
{
    QTemporaryDir oDir;
    const QString strFolder = oDir.path() + QLatin1Char('/');
    CProjection oMap(strFolder);
    oMap.init();
    DSXProj::CProjection oRuntime(strFolder);
    const QString strA = oDir.filePath(QStringLiteral("a.txt"));
    const QString strB = oDir.filePath(QStringLiteral("b.txt"));
    writeBytes(strA, projFile("+proj=utm +zone=32 +north +datum=WGS84 +units=cm"));
    writeBytes(strB, projFile("+proj=merc +datum=WGS84 +units=cm"));
    std::atomic<bool> bStop{false};
    std::atomic<int> nConverted{0};
    std::thread oThread([&] {
        double adLat[4] = {1, 2, 3, 4}, adLon[4] = {5, 6, 7, 8}, adN[4], adE[4];
        while (!bStop.load()) {
            // No result is checked in this loop. The owning thread may switch files between the
            // forward and the inverse, so the two can belong to different projections; what counts
            // is that the calls overlap with the switching without a data race.
            double dN = 0, dE = 0, dLat = 0, dLon = 0;
            oMap.forward(10, 10, dN, dE);
            oMap.inverse(dN, dE, dLat, dLon);
            oMap.getEpsgCode();
            oRuntime.forward(4, adLat, adLon, adN, adE, nullptr);
            ++nConverted;
        }
    });
    // Waits for the first finished round, as the 50 switches below could otherwise be over before
    // the other thread had started.
    while (nConverted.load() == 0)
        std::this_thread::yield();
    // Even rounds take b.txt and odd ones a.txt, so each round is a real change of content. The
    // last round, 49, leaves the map side on zone 32, which is why it must be ready at the end.
    for (int n = 0; n < 50; ++n) {
        const QString &strPath = n % 2 ? strA : strB;
        oMap.setFilePath(strPath);
        oMap.readProjFile(strPath);
        oMap.initTransform();
    }
    // The runtime object is switched by its owner only while nothing converts with it.
    bStop = true;
    oThread.join();
    EXPECT_TRUE(oMap.isReady());
}

// The survey's projection file on a full disk: written whole and reported saved, or the old
// file kept exactly and the failure told. Small files sit in a buffer until the last flush,
// which is where the full disk shows.
TEST(Projection, ProjectionFilesOnAFullDiskKeepTheOldFileAndTellTheFailure)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const QString strFolder = oDisk.path() + QLatin1Char('/');
    const QString strOut = strFolder + QStringLiteral("dsx_projv6.txt");
    // The two descriptions differ in the zone alone, 32 against 33, so the bytes found afterwards
    // tell the old output from the new one.
    writeBytes(strFolder + QStringLiteral("old.txt"), "header\nproj=utm\nzone=32\n");
    writeBytes(strFolder + QStringLiteral("new.txt"), "header\nproj=utm\nzone=33\n");
    vdsxtest::expectWholeOrOldOnFullDisk(
        oDisk,
        {{"survey conversion", strOut,
          [&](bool bNew) {
              // A save counts as told good when the call returns true and the path is not on the
              // list of unsaved files; either sign of failure is enough to count it as failed.
              return CProjection::convertSurveyProjFile(
                         strFolder + (bNew ? QStringLiteral("new.txt") : QStringLiteral("old.txt")))
                     && !CSafeSave::unsavedFiles().contains(strOut);
          },
          [](const QByteArray &oBytes) {
              return oBytes == projFile("+proj=utm +zone=33 +north +datum=WGS84 +units=cm");
          }}});

    // The default a first start writes: none is better than an empty one, which the next start
    // would take as the survey's and use.
    for (const bool bRuntime : {false, true}) {
        for (const int nFree : {0, 1}) {
            SCOPED_TRACE(std::string(bRuntime ? "runtime" : "map side") + ", free pages "
                         + std::to_string(nFree));
            oDisk.releaseFill();
            // Removed before the disk is filled: deleting it afterwards would give its space back,
            // and the count of free pages would no longer hold.
            QFile::remove(strOut);
            ASSERT_TRUE(oDisk.leaveFreePages(nFree));
            // The object is dropped at once; what is wanted is the default file that making it
            // writes, or fails to write, on the full disk.
            SEither::make(bRuntime, strFolder);
            // Read while the disk is still full, so that the bytes are those the write left there;
            // the fill is released before the checks.
            const QByteArray oOnDisk = readBytes(strOut);
            oDisk.releaseFill();
            if (QFileInfo::exists(strOut)) {
                // Both defaults begin like this and part after "+proj=merc", so one test serves
                // both classes. The line end at the close shows that the text was not cut short.
                EXPECT_TRUE(oOnDisk.startsWith("<DSX_Projection>\r\nEPSG:4326\r\n+proj=merc")
                            && oOnDisk.endsWith("\r\n"))
                    << oOnDisk.size() << " bytes";
                // The row before, with no free page, put this same path on the list, so a save
                // that succeeds later has to take it off again.
                EXPECT_FALSE(CSafeSave::unsavedFiles().contains(strOut));
            } else {
                EXPECT_TRUE(CSafeSave::unsavedFiles().contains(strOut));
            }
            // With no free page the write cannot succeed. Without this check a file left there
            // could still pass as a good one above.
            if (nFree == 0) {
                EXPECT_FALSE(QFileInfo::exists(strOut));
            }
        }
    }
}
