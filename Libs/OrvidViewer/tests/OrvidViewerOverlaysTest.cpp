// GeoTIFF projections, projection files, overlays and map terrain as the viewer object
// handles them.
#include "GeoTiffWriter.h"
#include "OverlayRig.h"
#include "StderrCapture.h"
#include "TestFiles.h"

#include "OrvidClient/RasterSourceDefinition.h"
#include "OrvidViewer/ObjectIds.h"
#include "OrvidViewer/TiffDlg.h"
#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/SafeSave.h"
#include "SmallDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <proj.h>

using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
using orvidviewertest::SGeoKey;
using orvidviewertest::writeGeoTiff;

namespace {

// Relative names land in the test sandbox. Several tests reuse names such as utm33.tif, and each
// writes the image anew before using it.
QString tiffPath(const QString &strName) { return QDir(vdsxtest::sandboxDir()).filePath(strName); }

// The targets of the open descriptors, one a line.
QString openDescriptors()
{
    // QDir::System matters here: descriptors for pipes and sockets are links to names such as
    // "pipe:[123]" that lead to no file, and Qt lists broken links only with that filter. The
    // descriptor opened for the listing itself may appear too, but equally in every call, so
    // comparisons between two calls are unaffected.
    QStringList lst;
    const QDir oFds(QStringLiteral("/proc/self/fd"));
    for (const QString &strFd :
         oFds.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        lst << strFd + QLatin1String(" ") + QFile::symLinkTarget(oFds.filePath(strFd));
    // There is no newline after the last entry, so n descriptors give n - 1 newlines. Comparing
    // newline counts of two results is therefore the same as comparing descriptor counts.
    return lst.join('\n');
}

// The exact bytes expected in a projection file for zone 33 north: a header line, the source
// system and the PROJ target, each ended by CR LF. Tests compare it byte for byte and also hash it
// for the stored-projection check, so a changed space or line end counts as another projection.
const QByteArray kUtm33North = "<DSX_Projection>\r\nEPSG:4326\r\n+proj=utm +zone=33 +north "
                               "+approx +units=cm +ellps=WGS84\r\n";

// Where PROJ itself puts a point for zone 33 north in centimetres.
bool projUtm33(double dLat, double dLon, double &dNorthing, double &dEasting)
{
    // An independent reference for the viewer's projection. It uses a context of its own with the
    // network off, so the result cannot depend on grids fetched at run time. On failure it returns
    // false and leaves both outputs as they were.
    PJ_CONTEXT *poContext = proj_context_create();
    proj_context_set_enable_network(poContext, 0);
    PJ *poTransform = proj_create_crs_to_crs(
        poContext, "EPSG:4326", "+proj=utm +zone=33 +north +approx +units=cm +ellps=WGS84",
        nullptr);
    bool bOk = poTransform != nullptr;
    if (bOk) {
        // EPSG:4326 declares latitude first and the transform is not normalized, so the point goes
        // in as latitude, longitude. The target string makes x the easting and y the northing,
        // already in centimetres through +units=cm.
        const PJ_COORD o = proj_trans(poTransform, PJ_FWD, proj_coord(dLat, dLon, 0, 0));
        dEasting = o.xy.x;
        dNorthing = o.xy.y;
        proj_destroy(poTransform);
    }
    // The context goes last, because the transform was created in it and must be destroyed before
    // it.
    proj_context_destroy(poContext);
    return bOk;
}

} // namespace

TEST(GeoTiffProjection, KeysGiveTheStationsProjectionNameAndTheirDiagnostics)
{
    // One image or text file, the projection name expected from it and the fragments that must
    // turn up on stderr. Fragments are searched for one by one, so other output around them does
    // not fail a row; an empty list checks nothing about stderr.
    struct SRow {
        const char *pszName;
        int nKind; // 0 GeoTIFF, 1 plain TIFF, 2 text file
        std::vector<SGeoKey> vecKeys;
        QString strExpected;
        std::vector<std::string> vecStderr;
    };
    // Key 1024 is the model type, 1 for projected and 2 for geographic. UTM codes carry the zone
    // in their last two digits: 32633 is 32600 + 33, hence UTM33N, 32733 is 32700 + 33, hence
    // UTM33S, and 26915 is 26900 + 15. 32661 and 32700 lie just outside the zones 1 to 60 and must
    // give an empty name instead of a zone 61 or 0.
    const std::vector<SRow> vecRows = {
        {"wgs84 utm 33 north", 0, {{1024, 1}, {3072, 32633}}, "UTM33N_WGS84", {}},
        {"wgs84 utm 33 south", 0, {{1024, 1}, {3072, 32733}}, "UTM33S_WGS84", {}},
        {"projection 16132",
         0,
         {{1024, 1}, {3074, 16132}},
         "UTM32S_WGS84",
         {"KeyID=3072 is not valid\nMissing ProjectedCSTypeGeoKey (3072) key!\n"}},
        {"nad83 zone 15", 0, {{1024, 1}, {3072, 26915}}, "UTM15N_NAD83", {}},
        {"32661 fits no zone",
         0,
         {{1024, 1}, {3072, 32661}},
         "",
         {"NOT in RANGE PCS_NAD83_UTM_zone_3N and PCS_NAD83_Missouri_West!\n",
          "KeyID=3074 is not valid\n", "Missing ProjectedCSTypeGeoKey (3075) key!\n"}},
        {"32700 fits no zone", 0, {{1024, 1}, {3072, 32700}}, "", {"NOT in RANGE"}},
        {"pseudo mercator", 0, {{1024, 1}, {3072, 3857}}, "PSEUDOMERCATOR_WGS84", {}},
        {"pseudo mercator with a mercator transform",
         0,
         {{1024, 1}, {3072, 3857}, {3075, 7}},
         "PSEUDOMERCATOR_WGS84",
         {}},
        {"mercator transform", 0, {{1024, 1}, {3075, 7}}, "MERCATOR_WGS84", {}},
        {"other transform", 0, {{1024, 1}, {3075, 8}}, "", {"NOT CT_Mercator!\n"}},
        {"geographic metres and degrees", 0, {{1024, 2}, {2052, 9001}, {2054, 9102}}, "", {}},
        {"linear units in feet",
         0,
         {{1024, 2}, {2052, 9002}, {2054, 9102}},
         "",
         {"Linear units are not in Meters!\n"}},
        {"angular units in radians",
         0,
         {{1024, 2}, {2052, 9001}, {2054, 9101}},
         "",
         {"Angular units are not in Degrees!\n"}},
        {"missing angular units",
         0,
         {{1024, 2}, {2052, 9001}},
         "",
         {"KeyID=2054 is not valid\nMissing GeogAngularUnitsGeoKey (2054) key!\n"}},
        {"no model type", 0, {{3072, 32633}}, "", {"NO Model Type defined!!!!\n"}},
        {"a double for a short",
         0,
         {{1024, 1}, {3072, 32633.0, true}},
         "",
         {"Expected a single value with type int16 (short)!\n"}},
        {"no keys", 0, {}, "", {"NO Model Type defined!!!!\n"}},
        {"plain tiff", 1, {}, "", {}},
        {"text file", 2, {}, "", {}},
    };
    COrvidViewer oViewer;
    // The first pass may open what the libraries keep for the run (their code database); the
    // second must leave no descriptor behind.
    QString strDescriptors;
    for (int nPass = 0; nPass < 2; ++nPass) {
        // The snapshot is taken after a full pass over the same rows, so that whatever the
        // libraries opened once and keep is already counted in it.
        if (nPass == 1)
            strDescriptors = openDescriptors();
        for (const SRow &oRow : vecRows) {
            SCOPED_TRACE(oRow.pszName);
            // Every row rewrites the same path, so a result remembered by file name from an
            // earlier row would show up as a wrong projection.
            const QString strPath = tiffPath(QStringLiteral("keys.tif"));
            if (oRow.nKind == 2)
                vdsxtest::writeBytes(strPath, "just some text\n");
            else
                ASSERT_TRUE(writeGeoTiff(strPath, oRow.vecKeys, oRow.nKind == 0));
            // The capture starts after the image is written, so the text holds what the detection
            // prints and not what the writer may print. It lives for one row, which keeps a
            // diagnostic from satisfying the next row.
            vdsxtest::CStderrCapture oCapture;
            EXPECT_EQ(oViewer.detectTiffProjection(strPath), oRow.strExpected);
            const std::string strStderr = oCapture.text();
            for (const std::string &str : oRow.vecStderr)
                EXPECT_NE(strStderr.find(str), std::string::npos) << str << " in:\n" << strStderr;
        }
        // The path that fails to open is part of both passes, so a descriptor leaked there would
        // be counted as well.
        EXPECT_EQ(oViewer.detectTiffProjection(tiffPath("no-such.tif")), QString());
    }
    // Only the number of descriptors is compared, since the numbers and targets may differ between
    // the passes without a leak. The full lists are printed on failure to show which one was
    // added.
    EXPECT_EQ(openDescriptors().count('\n'), strDescriptors.count('\n'))
        << qPrintable(openDescriptors()) << "\nwere\n"
        << qPrintable(strDescriptors);
}

TEST(GeoTiffProjection, ProjectionFilesHoldTheThreeLinesOrSayWhatIsWrong)
{
    // For a refused name baFile stays empty and is not compared; the row then checks only the
    // return value and the error text.
    struct SRow {
        const char *pszName;
        bool bOk;
        QByteArray baFile;
        QString strError;
    };
    // The last two rows separate the two refusals: UTM33X is a known family with a hemisphere
    // letter that is neither N nor S, while LCC is no known family. UTM15N_NAD83 yields the same
    // +ellps=WGS84 as the WGS84 zones; zone and hemisphere alone vary between the UTM files.
    const std::vector<SRow> vecRows = {
        {"UTM33N_WGS84", true, kUtm33North, ""},
        {"UTM15N_NAD83", true,
         "<DSX_Projection>\r\nEPSG:4326\r\n+proj=utm +zone=15 +north +approx +units=cm "
         "+ellps=WGS84\r\n",
         ""},
        {"UTM33S_WGS84", true,
         "<DSX_Projection>\r\nEPSG:4326\r\n+proj=utm +zone=33 +south +approx +units=cm "
         "+ellps=WGS84\r\n",
         ""},
        {"MERCATOR_WGS84", true,
         "<DSX_Projection>\r\nEPSG:4326\r\n+proj=merc +datum=WGS84 +units=cm\r\n", ""},
        {"PSEUDOMERCATOR_WGS84", true,
         "<DSX_Projection>\r\nEPSG:4326\r\n+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 "
         "+x_0=0 +y_0=0 +k=1 +units=cm +nadgrids=@null +wktext +no_defs\r\n",
         ""},
        {"UTM33X_WGS84", false, "", "Argument projection parameters not accepted"},
        {"LCC_WGS84", false, "", "Argument projection not recognized"},
    };
    COrvidViewer oViewer;
    // The file is written under this fixed name in the data folder, so each accepted row
    // overwrites the one before it.
    const QString strTemp = dataFile("dsx_proj_temp.txt");
    for (const SRow &oRow : vecRows) {
        SCOPED_TRACE(oRow.pszName);
        QString strError;
        EXPECT_EQ(oViewer.writeProjectionFile(oRow.pszName, strError), oRow.bOk);
        EXPECT_EQ(strError, oRow.strError);
        if (oRow.bOk) {
            EXPECT_EQ(vdsxtest::readBytes(strTemp), oRow.baFile);
        }
    }
    // A directory under the file's name makes the open for writing fail whatever the user's
    // rights, which file permissions would not do for root. The file of the last accepted row has
    // to go first, as mkdir fails on a name in use.
    QFile::remove(strTemp);
    ASSERT_TRUE(QDir().mkdir(strTemp));
    QString strError;
    EXPECT_FALSE(oViewer.writeProjectionFile("UTM33N_WGS84", strError));
    EXPECT_EQ(strError, "Unable to open projection file");
    // Left behind, the directory would make every later test that writes a projection file fail.
    QDir(strTemp).removeRecursively();
}

TEST(GeoTiffOverlay, DifferingProjectionIsAskedClosesSurveysAndInstalls)
{
    // The rows are the full product of the three fields, 2 x 3 x 2 = 12, so the answer is varied
    // even where no question is expected and must then make no difference.
    struct SRow {
        bool bInteractive;
        int nStored; // 0 none, 1 the same, 2 another
        int nAnswer;
    };
    std::vector<SRow> vecRows;
    for (bool bInteractive : {false, true})
        for (int nStored : {0, 1, 2})
            for (int nAnswer : {int(QMessageBox::Yes), int(QMessageBox::No)})
                vecRows.push_back({bInteractive, nStored, nAnswer});

    SOverlayRig o;
    const QString strTiff = tiffPath("utm33.tif");
    ASSERT_TRUE(orvidviewertest::writeUtm33Tiff(strTiff));
    const QString strInstalled = dataFile("dsx_projv6.txt");
    for (const SRow &oRow : vecRows) {
        SCOPED_TRACE(QStringLiteral("interactive %1 stored %2 answer %3")
                         .arg(oRow.bInteractive)
                         .arg(oRow.nStored)
                         .arg(oRow.nAnswer)
                         .toStdString());
        // Removing the installed file makes its presence after the call proof that this very row
        // installed it, also where the stored hash already matches.
        QFile::remove(strInstalled);
        o.calls().clear();
        o.boxes().clear();
        // The stored hash covers all bytes of the projection file, line ends included, and is
        // masked to 31 bits so that it fits a non-negative int. Zero stands for no stored
        // projection, and 4711 is simply a value other than the expected hash.
        o.oMapSide.nStoredHash = oRow.nStored == 0   ? 0
                                 : oRow.nStored == 1 ? int(qHash(kUtm33North) & 0x7fffffff)
                                                     : 4711;
        o.oWorld.ptrRecord->lstAnswers = {oRow.nAnswer};
        const int nRasters = countSent<CreateRasterSource>(o.oStandIn);
        o.ptrViewer->addTIFF(strTiff, oRow.bInteractive);
        ASSERT_TRUE(o.flush());

        // A question comes only for an interactive load with another projection stored. A
        // non-interactive load in that case is dropped without a box: interactive false and stored
        // 2 gives bAsked false and bGoesOn false, so nothing is installed and no raster is sent.
        const bool bAsked = oRow.bInteractive && oRow.nStored == 2;
        const bool bGoesOn = oRow.nStored != 2 || (bAsked && oRow.nAnswer == QMessageBox::Yes);
        EXPECT_EQ(o.boxes().size(), bAsked ? 1 : 0);
        if (bAsked) {
            EXPECT_EQ(o.boxes().first(),
                      "GeoTiff projection|Projection in GeoTiff differs from current projection. "
                      "Continue loading GeoTiff? WARNING! All loaded surveys will be unloaded.");
        }
        // Surveys are closed only after a Yes. With no stored projection or the same one, the load
        // goes on and leaves them open.
        EXPECT_EQ(o.calls().contains("closeAllSurveys"), bAsked && bGoesOn);
        // readBytes gives "<missing>" for a file that is not there, which is how a refused load
        // shows, since the file was removed at the start of the row.
        EXPECT_EQ(vdsxtest::readBytes(strInstalled), bGoesOn ? kUtm33North : "<missing>");
        EXPECT_EQ(countSent<CreateRasterSource>(o.oStandIn), nRasters + (bGoesOn ? 1 : 0));
    }
    QFile::remove(strInstalled);
}

TEST(GeoTiffOverlay, SwitchConvertsAsProjAndSendsRasterAndTerrain)
{
    SOverlayRig o;
    // 63 and 4.5 differ from the defaults of 127 and 10 that apply when the keys are unset, so
    // finding them in the message shows that gui.ini was read.
    ASSERT_TRUE(platform::setGuiIniValue("RUNTIME", "tileSize", 63));
    ASSERT_TRUE(platform::setGuiIniValue("RUNTIME", "imageryFactor", 4.5));
    // The quotes in the name are there for the raster definition, which is JSON and has to escape
    // them.
    const QString strTiff = tiffPath("map \"one\".tif");
    ASSERT_TRUE(orvidviewertest::writeUtm33Tiff(strTiff));
    o.ptrViewer->addTIFF(strTiff, 0);
    ASSERT_TRUE(o.flush());

    CProjection *poProjection = o.oWorld.parts().fnProjection();
    EXPECT_EQ(poProjection->filePath(), dataFile("dsx_projv6.txt"));
    double dNorthing = 0, dEasting = 0, dWantNorthing = 0, dWantEasting = 0;
    // forward returns 0 on success. Longitude 10.75 lies 4.25 degrees west of the zone's central
    // meridian at 15, outside the zone's own 12 to 18 degrees, but both sides use the same
    // definition and must still agree.
    ASSERT_EQ(poProjection->forward(59.9, 10.75, dNorthing, dEasting), 0);
    ASSERT_TRUE(projUtm33(59.9, 10.75, dWantNorthing, dWantEasting));
    // Both values are in centimetres, so 1e-3 allows a hundredth of a millimetre, enough for
    // rounding and too little for a different ellipsoid or datum.
    EXPECT_NEAR(dNorthing, dWantNorthing, 1e-3);
    EXPECT_NEAR(dEasting, dWantEasting, 1e-3);

    const auto vecRasters = sent<CreateRasterSource>(o.oStandIn);
    const auto vecTerrains = sent<CreateTerrainMessage>(o.oStandIn);
    ASSERT_EQ(vecRasters.size(), 1u);
    ASSERT_EQ(vecTerrains.size(), 1u);
    const uint64_t nRaster = vecRasters[0].Id;
    // The literal stands for map \"one\".tif in the JSON text, a backslash before each quote. The
    // definition is compared as a whole string, so the order of its members and the absence of
    // spaces are fixed as well.
    EXPECT_EQ(vecRasters[0].SourceDefinition,
              "{\"Filename\":\""
                  + QDir(vdsxtest::sandboxDir()).filePath("map \\\"one\\\".tif").toStdString()
                  + "\",\"RasterType\":\"RGBABitmapRasterSource\"}");
    EXPECT_EQ(vecTerrains[0].Layer, std::optional<std::string>("TIFF"));
    EXPECT_EQ(vecTerrains[0].PositionData.Z, -12100.0);
    // The terrain refers to the image by the raster's id, so the id in this message must be the
    // one under which the raster was created.
    EXPECT_EQ(vecTerrains[0].TerrainData.TextureSources, std::vector<uint64_t>{nRaster});
    EXPECT_EQ(vecTerrains[0].TerrainProperties.tileSize, 63u);
    EXPECT_EQ(vecTerrains[0].TerrainProperties.imageryFactor, 4.5f);
    EXPECT_EQ(vecTerrains[0].TerrainProperties.imageryOffset, 1);
    // The data manager is told the terrain's id first, then the raster's, then the path.
    EXPECT_TRUE(o.calls().contains(
        QStringLiteral("addTiff %1 %2 %3").arg(vecTerrains[0].Id).arg(nRaster).arg(strTiff)));
    EXPECT_EQ(o.ptrViewer->lastTiffPath(), strTiff.toStdString());
    // Both files are shared with other tests: an installed projection or a changed tile size left
    // here would alter their results.
    QFile::remove(dataFile("dsx_projv6.txt"));
    QFile::remove(platform::getGuiIniPath());
}

namespace {

// A one-band GeoTIFF in the code's coordinate system, as a common writer makes it; empty when
// it was written, else what the writer said.
QString writeWithGdal(const QString &strPath, int nEpsg, const QStringList &lstCorners)
{
    // A tool that is not installed comes back as an error text and so fails the calling test
    // instead of skipping it.
    const QString strTool = QStandardPaths::findExecutable(QStringLiteral("gdal_create"));
    if (strTool.isEmpty())
        return QStringLiteral("gdal_create is missing: scripts/install-deps.sh installs gdal-bin");
    QProcess oTool;
    // gdal_create reports its errors on stderr; merging the channels puts them into the readAll
    // text returned below.
    oTool.setProcessChannelMode(QProcess::MergedChannels);
    oTool.start(strTool, QStringList{"-q", "-of", "GTiff", "-outsize", "8", "8", "-bands", "1",
                                     "-a_srs", QStringLiteral("EPSG:%1").arg(nEpsg), "-a_ullr"}
                             + lstCorners + QStringList{strPath});
    // waitForFinished is false both when the tool never started and when the time ran out, so the
    // exit code is looked at only after a finished run.
    if (!oTool.waitForFinished(int(vdsxtest::scaledMs(20000))) || oTool.exitCode() != 0)
        return QStringLiteral("gdal_create failed: ") + QString::fromLocal8Bit(oTool.readAll());
    return QString();
}

// Where PROJ puts a point of the code's system, in centimetres.
bool projPoint(int nEpsg, double dLat, double dLon, double &dNorthing, double &dEasting)
{
    // Works for a code instead of a PROJ string. Failure at either creation step falls through to
    // the common clean-up with false, and the outputs are then untouched.
    PJ_CONTEXT *poContext = proj_context_create();
    proj_context_set_enable_network(poContext, 0);
    const std::string strTarget = "EPSG:" + std::to_string(nEpsg);
    PJ *poRaw = proj_create_crs_to_crs(poContext, "EPSG:4326", strTarget.c_str(), nullptr);
    // Easting first, whatever axis order the code's system declares.
    PJ *poTransform = poRaw ? proj_normalize_for_visualization(poContext, poRaw) : nullptr;
    bool bOk = poTransform != nullptr;
    if (bOk) {
        // After the normalization the input order is longitude, latitude, the reverse of what
        // projUtm33 passes.
        const PJ_COORD o = proj_trans(poTransform, PJ_FWD, proj_coord(dLon, dLat, 0, 0));
        // The projected codes used here are in metres, while the viewer works in centimetres,
        // hence the factor 100.
        dEasting = o.xy.x * 100.0;
        dNorthing = o.xy.y * 100.0;
        // PROJ reports a point it cannot transform as infinite coordinates, which would otherwise
        // go into the comparison as numbers.
        bOk = std::isfinite(dEasting) && std::isfinite(dNorthing);
    }
    // Normalizing returns a new object and leaves the raw one with the caller, so both are
    // destroyed. proj_destroy accepts null, which covers the failed steps.
    proj_destroy(poTransform);
    proj_destroy(poRaw);
    proj_context_destroy(poContext);
    return bOk;
}

} // namespace

// Overlays written by a common GeoTIFF writer: the station's projection puts a point where PROJ
// puts it for the file's own code, within a metre, or the file is refused and the projection
// in force stays.
TEST(GeoTiffOverlay, FilesOfACommonWriterLandWhereProjPutsThem)
{
    struct SRow {
        const char *pszName;
        int nEpsg;
        QStringList lstCorners; // upper left x y, lower right x y
        double dLat;
        double dLon;
        bool bTaken;
    };
    // Corners are in the units of each code: metres for the projected ones, degrees for 4326. The
    // checked point need not lie inside the image, since the projection is compared and not the
    // pixels. The two refused rows come last, when a projection from an earlier row is in force
    // and could be overwritten.
    const std::vector<SRow> vecRows = {
        {"wgs84 utm 33 north", 32633, {"500000", "6650000", "501000", "6649000"}, 59.9, 15.2, true},
        {"wgs84 utm 33 south",
         32733,
         {"500000", "6700000", "501000", "6699000"},
         -30.0,
         15.5,
         true},
        {"nad83 utm 15", 26915, {"500000", "5000000", "501000", "4999000"}, 45.0, -93.2, true},
        {"pseudo mercator", 3857, {"1113194", "8399737", "1114194", "8398737"}, 60.0, 10.0, true},
        {"world mercator", 3395, {"1113194", "8000000", "1114194", "7999000"}, 60.0, 10.0, false},
        {"geographic", 4326, {"10", "60", "10.01", "59.99"}, 60.0, 10.0, false},
    };
    SOverlayRig o;
    CProjection *poProjection = o.oWorld.parts().fnProjection();
    const QString strInstalled = dataFile("dsx_projv6.txt");
    for (const SRow &oRow : vecRows) {
        SCOPED_TRACE(oRow.pszName);
        const QString strTiff = tiffPath(QStringLiteral("written-%1.tif").arg(oRow.nEpsg));
        QFile::remove(strTiff);
        const QString strWriter = writeWithGdal(strTiff, oRow.nEpsg, oRow.lstCorners);
        ASSERT_TRUE(strWriter.isEmpty()) << strWriter.toStdString();
        // The projection of the previous row stays in force and the switch is not asked for.
        o.oMapSide.nStoredHash = 0;
        o.boxes().clear();
        // For the refused rows this is the file installed by the last accepted one, pseudo
        // mercator, and it must come through unchanged.
        const QByteArray baBefore = vdsxtest::readBytes(strInstalled);
        o.ptrViewer->addTIFF(strTiff, false);
        ASSERT_TRUE(o.flush());
        if (!oRow.bTaken) {
            EXPECT_EQ(o.boxes().filter(QStringLiteral("Could not create projection file")).size(),
                      1)
                << o.boxes().join('\n').toStdString();
            EXPECT_EQ(vdsxtest::readBytes(strInstalled), baBefore);
            continue;
        }
        EXPECT_TRUE(o.boxes().isEmpty()) << o.boxes().join('\n').toStdString();
        // Checked before the transform, since a projection still reading another file could not be
        // judged against this row's code.
        ASSERT_EQ(poProjection->filePath(), strInstalled);
        double dNorthing = 0, dEasting = 0, dWantNorthing = 0, dWantEasting = 0;
        ASSERT_EQ(poProjection->forward(oRow.dLat, oRow.dLon, dNorthing, dEasting), 0);
        ASSERT_TRUE(projPoint(oRow.nEpsg, oRow.dLat, oRow.dLon, dWantNorthing, dWantEasting));
        // Both sides are in centimetres, so 100.0 is the metre promised above the test.
        EXPECT_NEAR(dNorthing, dWantNorthing, 100.0);
        EXPECT_NEAR(dEasting, dWantEasting, 100.0);
    }
    QFile::remove(strInstalled);
}

// The overlay's tile size and imagery factor from gui.ini; a value of zero or less would draw
// nothing and is taken as the default.
TEST(GeoTiffOverlay, TileSizeAndImageryFactorAboveZeroOrTheDefaults)
{
    // An invalid QVariant leaves the key out of gui.ini altogether, which is a different case from
    // writing a zero.
    struct SRow {
        const char *pszName;
        QVariant vTileSize; // invalid: not set
        QVariant vFactor;
        uint32_t nTileSize;
        float fFactor;
    };
    const std::vector<SRow> vecRows = {
        {"set", 63, 4.5, 63u, 4.5f},
        {"unset", QVariant(), QVariant(), 127u, 10.0f},
        {"zero", 0, 0.0, 127u, 10.0f},
        {"negative", -5, -1.5, 127u, 10.0f},
    };
    // A geographic image installs no projection, so repeated loads leave nothing behind except
    // gui.ini.
    const QString strTiff = tiffPath("geographic-tiles.tif");
    ASSERT_TRUE(writeGeoTiff(strTiff, {{1024, 2}, {2052, 9001}, {2054, 9102}}));
    SOverlayRig o;
    for (const SRow &oRow : vecRows) {
        SCOPED_TRACE(oRow.pszName);
        // The file is deleted for each row, otherwise the "unset" row would still find the 63 and
        // 4.5 of the row before. As one viewer serves all rows, it also has to read the values
        // anew at each load.
        QFile::remove(platform::getGuiIniPath());
        if (oRow.vTileSize.isValid()) {
            ASSERT_TRUE(platform::setGuiIniValue("RUNTIME", "tileSize", oRow.vTileSize));
        }
        if (oRow.vFactor.isValid()) {
            ASSERT_TRUE(platform::setGuiIniValue("RUNTIME", "imageryFactor", oRow.vFactor));
        }
        o.ptrViewer->addTIFF(strTiff, 0);
        ASSERT_TRUE(o.flush());
        const auto vecTerrains = sent<CreateTerrainMessage>(o.oStandIn);
        ASSERT_FALSE(vecTerrains.empty());
        // Terrain messages pile up over the rows in the shared rig, so the last one is this row's.
        EXPECT_EQ(vecTerrains.back().TerrainProperties.tileSize, oRow.nTileSize);
        EXPECT_EQ(vecTerrains.back().TerrainProperties.imageryFactor, oRow.fFactor);
    }
    QFile::remove(platform::getGuiIniPath());
}

TEST(GeoTiffOverlay, DialogChoosesTheLayerHeight)
{
    // fnChoose plays the operator: it changes the dialog's controls, and nResult is then returned
    // as if the dialog had been closed with it.
    struct SRow {
        const char *pszName;
        bool bPreset; // an overlay is loaded already
        std::function<void(CTiffDlg &)> fnChoose;
        int nResult;
        double dHeight; // NaN: nothing sent
    };
    const double kNone = std::numeric_limits<double>::quiet_NaN();
    // The layer sits at -12100 for the bottom and -12000 for the top. A custom value counts
    // downwards from the top, so 5 gives -12000 - 5 = -12005.
    const std::vector<SRow> vecRows = {
        {"bottom", false, [](CTiffDlg &) {}, QDialog::Accepted, -12100.0},
        {"top preset", true, [](CTiffDlg &) {}, QDialog::Accepted, -12000.0},
        {"custom 5", false,
         [](CTiffDlg &d) {
             d.radioCust()->setChecked(true);
             d.spinBox()->setValue(5);
         },
         QDialog::Accepted, -12005.0},
        {"cancelled", false, [](CTiffDlg &) {}, QDialog::Rejected, kNone},
    };
    const QString strTiff = tiffPath("geographic.tif");
    ASSERT_TRUE(writeGeoTiff(strTiff, {{1024, 2}, {2052, 9001}, {2054, 9102}}));
    for (const SRow &oRow : vecRows) {
        SCOPED_TRACE(oRow.pszName);
        // A new rig for each row starts with no overlay and no messages, which both the preset and
        // the counts below depend on.
        SOverlayRig o;
        if (oRow.bPreset)
            o.poDataManager->lstOverlays << STiffOverlay{1, 2, "/maps/old.tif", 0, 0};
        bool bTopWasChecked = false;
        // Runs in place of the modal dialog during addTIFF. The top button is read before fnChoose
        // touches anything, so it shows the dialog's own preset. The cast to a reference throws if
        // some other dialog is shown.
        o.fnDialog = [&](QDialog &oDialog) {
            auto &oTiff = dynamic_cast<CTiffDlg &>(oDialog);
            bTopWasChecked = oTiff.radioTop()->isChecked();
            oRow.fnChoose(oTiff);
            return oRow.nResult;
        };
        o.ptrViewer->addTIFF(strTiff, 1);
        ASSERT_TRUE(o.flush());
        EXPECT_EQ(bTopWasChecked, oRow.bPreset);
        // A geographic image keeps the projection in use, after the warning.
        EXPECT_EQ(o.boxes(),
                  QStringList{"Warning|Error when extracting projection - metadata. Could not "
                              "create projection file. Using standard projection"});
        const auto vecTerrains = sent<CreateTerrainMessage>(o.oStandIn);
        // NaN never compares equal, not even to itself, so the "nothing sent" mark has to be
        // tested with isnan. Cancelling holds back the raster as well as the terrain, though the
        // projection warning above is expected in this row too.
        if (std::isnan(oRow.dHeight)) {
            EXPECT_TRUE(vecTerrains.empty());
            EXPECT_EQ(countSent<CreateRasterSource>(o.oStandIn), 0);
        } else {
            ASSERT_EQ(vecTerrains.size(), 1u);
            EXPECT_EQ(vecTerrains[0].PositionData.Z, oRow.dHeight);
        }
    }
}

TEST(GeoTiffOverlay, ReplyOutlinesAndLabelsTheOverlayAlsoWithReusedIds)
{
    SOverlayRig o;
    const QString strTiff = tiffPath("reused.tif");
    ASSERT_TRUE(writeGeoTiff(strTiff, {{1024, 2}, {2052, 9001}, {2054, 9102}}));
    // A survey closed: its ids come back, the last released first, so the raster's id is
    // no longer one below its terrain's.
    const uint64_t nFirst = objectIdAllocator().allocate();
    const uint64_t nSecond = objectIdAllocator().allocate();
    // nSecond stays taken on purpose. If the two ids were 7 and 8, the raster gets the released 7
    // and the terrain must skip 8 and take a later one.
    objectIdAllocator().release(nFirst);
    o.ptrViewer->addTIFF(strTiff, 0);
    ASSERT_TRUE(o.flush());
    const auto vecRasters = sent<CreateRasterSource>(o.oStandIn);
    const auto vecTerrains = sent<CreateTerrainMessage>(o.oStandIn);
    ASSERT_EQ(vecRasters.size(), 1u);
    ASSERT_EQ(vecTerrains.size(), 1u);
    // Confirms the setup: with neighbouring ids the rest of the test would also pass for code that
    // works out the terrain's id from the raster's.
    EXPECT_NE(vecTerrains[0].Id, vecRasters[0].Id + 1);

    RasterCreatedMessage oReply;
    oReply.Id = vecRasters[0].Id;
    oReply.CommonData.Extents = Extents{};
    oReply.CommonData.Extents->MaxX = 100;
    oReply.CommonData.Extents->MaxY = 50;
    o.ptrViewer->HandleRasterCreatedMessage(oReply);
    ASSERT_TRUE(o.flush());
    const auto vecLabels = sent<CreateLabelMessage>(o.oStandIn);
    const auto vecLines = sent<CreateLineMessage>(o.oStandIn);
    ASSERT_EQ(vecLabels.size(), 1u);
    ASSERT_EQ(vecLines.size(), 1u);
    EXPECT_EQ(vecLabels[0].LabelData.Text, "reused.tif");
    EXPECT_EQ(vecLabels[0].ParentId, std::optional<uint64_t>(vecRasters[0].Id));
    // The data manager has to learn which outline and which label belong to the raster, in the
    // order raster, line, label.
    EXPECT_TRUE(o.calls().contains(QStringLiteral("tiff %1 %2 %3")
                                       .arg(vecRasters[0].Id)
                                       .arg(vecLines[0].Id)
                                       .arg(vecLabels[0].Id)));
    // The allocator is shared by the whole process, so the ids go back for later tests. nFirst is
    // not listed because it was released above.
    for (uint64_t nId :
         {nSecond, vecRasters[0].Id, vecTerrains[0].Id, vecLines[0].Id, vecLabels[0].Id})
        objectIdAllocator().release(nId);
}

TEST(GeoTiffOverlay, FailedReplacementKeepsTheProjectionInUse)
{
    SOverlayRig o;
    // The link has to exist, otherwise no planning call could be recorded and the check for none
    // below would prove nothing.
    o.ptrViewer->createPlanningLink(false);
    const QString strInstalled = dataFile("dsx_projv6.txt");
    // Deliberately not a valid projection: the test needs only recognizable bytes to see that the
    // file was not touched.
    vdsxtest::writeBytes(strInstalled, "old projection");
    const QString strTiff = tiffPath("utm33.tif");
    ASSERT_TRUE(orvidviewertest::writeUtm33Tiff(strTiff));
    CProjection *poProjection = o.oWorld.parts().fnProjection();
    const QString strBefore = poProjection->filePath();
    // Makes the step fail that puts the new file in place of the installed one, after the
    // temporary file could be written.
    o.bFailReplace = true;
    o.ptrViewer->addTIFF(strTiff, 0);
    ASSERT_TRUE(o.flush());
    EXPECT_EQ(vdsxtest::readBytes(strInstalled), "old projection");
    EXPECT_EQ(poProjection->filePath(), strBefore);
    // The planning component must not be told of a projection that did not take effect.
    EXPECT_TRUE(o.calls().filter("planning").isEmpty());
    // The image still loads, in the projection in use.
    EXPECT_EQ(countSent<CreateRasterSource>(o.oStandIn), 1);
    QFile::remove(strInstalled);
}

TEST(GeoTiffOverlay, UnwritableTemporaryFileSwitchesNothing)
{
    SOverlayRig o;
    const QString strInstalled = dataFile("dsx_projv6.txt");
    vdsxtest::writeBytes(strInstalled, "old projection");
    const QString strTemp = dataFile("dsx_proj_temp.txt");
    QFile::remove(strTemp);
    // A directory under the temporary file's name stops the switch at its first step, before the
    // installed file is involved.
    ASSERT_TRUE(QDir().mkdir(strTemp));
    const QString strTiff = tiffPath("utm33.tif");
    ASSERT_TRUE(orvidviewertest::writeUtm33Tiff(strTiff));
    o.ptrViewer->addTIFF(strTiff, 0);
    ASSERT_TRUE(o.flush());
    EXPECT_EQ(vdsxtest::readBytes(strInstalled), "old projection");
    // The failure is told once, and the image is still sent to be shown in the projection already
    // in use.
    EXPECT_EQ(o.boxes().size(), 1);
    EXPECT_EQ(countSent<CreateRasterSource>(o.oStandIn), 1);
    QDir(strTemp).removeRecursively();
    QFile::remove(strInstalled);
}

// A GeoTIFF's projection on a full disk: the installed projection stays whole and in use, and
// the file not saved is told. A projection file is a few bytes, which sit in a buffer until
// the last flush: that is where the full disk shows.
TEST(GeoTiffOverlay, AFullDiskKeepsTheInstalledProjectionAndTellsIt)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const QString strTiff = tiffPath("utm33.tif");
    ASSERT_TRUE(orvidviewertest::writeUtm33Tiff(strTiff));
    // Points the data folder at the small disk and so has to come before the rig and the dataFile
    // calls. Destruction runs in reverse: the rig goes first, then the variable is restored, and
    // the disk goes last, when nothing uses it any more.
    const vdsxtest::CScopedEnv oData("ProgramData", oDisk.path());
    SOverlayRig o(QStringLiteral("CreateRasterSource silent\n"), true);
    const QString strInstalled = dataFile("dsx_projv6.txt");
    const QString strTemp = dataFile("dsx_proj_temp.txt");
    const QByteArray oOld("<DSX_Projection>\r\nEPSG:4326\r\n+proj=merc +datum=WGS84 +units=cm\r\n");
    // Tries a disk with no room at all and one with a single free page, so that the space can run
    // out at different points of the switch.
    for (const int nFree : {0, 1}) {
        SCOPED_TRACE("free pages " + std::to_string(nFree));
        // The order matters: the fill is released so that the old projection can be written whole,
        // and the temporary file is removed before the disk is filled, as its pages would
        // otherwise become free on rewriting and add to the intended number.
        oDisk.releaseFill();
        vdsxtest::writeBytes(strInstalled, oOld);
        QFile::remove(strTemp);
        ASSERT_TRUE(oDisk.leaveFreePages(nFree));
        o.ptrViewer->addTIFF(strTiff, 0);
        ASSERT_TRUE(o.flush());
        // Read while the disk is still full, to see the state the failed switch left. The fill is
        // released before the checks.
        const QByteArray oOnDisk = vdsxtest::readBytes(strInstalled);
        oDisk.releaseFill();
        EXPECT_EQ(oOnDisk, oOld);
        const QStringList lstUnsaved = CSafeSave::unsavedFiles();
        // Which of the two files fails depends on where the space runs out, so either name will
        // do, but one of them must be reported.
        EXPECT_TRUE(lstUnsaved.contains(strInstalled) || lstUnsaved.contains(strTemp))
            << lstUnsaved.join(QLatin1Char(' ')).toStdString();
    }
    // With room again, the image's projection is installed.
    o.ptrViewer->addTIFF(strTiff, 0);
    ASSERT_TRUE(o.flush());
    EXPECT_EQ(vdsxtest::readBytes(strInstalled), kUtm33North);
    // A later successful save has to take the file off the unsaved list, or the operator would go
    // on being told of a loss that is made good.
    EXPECT_FALSE(CSafeSave::unsavedFiles().contains(strInstalled));
}

// The planning link finds its parameter file, made from the station's template when missing
// (writable, as the settings write to it); a file that is there stays as it is.
TEST(PlanningLink, AMissingParameterFileIsMadeFromTheTemplate)
{
    const QString strFile = dataFile("planparams.ini");
    QFile::remove(strFile);
    {
        // The inner scope destroys the rig before the file is looked at, so the checks see what
        // remains once the viewer is gone.
        SOverlayRig o;
        o.ptrViewer->createPlanningLink(false);
    }
    ASSERT_TRUE(QFileInfo::exists(strFile));
    EXPECT_TRUE(QFileInfo(strFile).isWritable());
    {
        // Scoped so that the settings object is gone before the file is overwritten below; a live
        // one might write to it or hold old values.
        QSettings oPlan(strFile, QSettings::IniFormat);
        EXPECT_EQ(oPlan.childGroups(),
                  (QStringList{"AutoPilot", "AutoPlanning", "DynPos", "External"}));
        EXPECT_EQ(oPlan.value("AutoPlanning/LOCKDIST").toInt(), 30);
        EXPECT_EQ(oPlan.value("External/ExtIP_PORT").toString(), "127.0.0.1:5566");
        EXPECT_EQ(oPlan.value("AutoPilot/APBXTE").toInt(), 1);
        EXPECT_EQ(oPlan.value("DynPos/DPUDPOn").toInt(), 0);
    }
    // Holds a value other than the template's 30 and lacks three of its groups. The bytes must
    // stay the same, so absent groups are not filled in either.
    vdsxtest::writeBytes(strFile, "[AutoPlanning]\nLOCKDIST=12\n");
    {
        SOverlayRig o;
        o.ptrViewer->createPlanningLink(false);
    }
    EXPECT_EQ(vdsxtest::readBytes(strFile), "[AutoPlanning]\nLOCKDIST=12\n");
    QFile::remove(strFile);
}

TEST(ProjectionUpdate, GraticuleHelmAndComponentsFollowTheFile)
{
    // A HELMPROJ inherited from the environment would hold back the helm message expected below.
    qunsetenv("HELMPROJ");
    SOverlayRig o;
    o.ptrViewer->createPlanningLink(false);
    const QString strFile = dataFile("proj-a.txt");
    // The length is given because the text contains a NUL, where a plain literal would be cut. 36
    // counts 35 characters and the literal's own terminator. The bytes after the first NUL are
    // there to show that the helm message stops at it.
    vdsxtest::writeBytes(strFile, QByteArray("<DSX_Projection>\r\nEPSG:4326\r\nX\0tail", 36));

    // A file that does not exist must not be announced, although the planning link is ready to
    // pass it on.
    o.ptrViewer->updateProj(dataFile("missing.txt"));
    EXPECT_TRUE(o.calls().filter("planning").isEmpty());

    // Before the graticule only the planning component hears of it.
    o.ptrViewer->updateProj(strFile);
    EXPECT_EQ(o.calls().filter(QRegularExpression("^(planning|helm|objects)")),
              QStringList{"planning $NEW_PROJECTION_PATH=" + strFile + "\n"});
    // The path is remembered even before there is a graticule to apply it to.
    EXPECT_EQ(o.ptrViewer->projectionPath(), std::optional<std::string>(strFile.toStdString()));

    o.ptrViewer->setHostWidget(&o.oHost, o.poLayout);
    o.ptrViewer->initViewer(0);
    // The graticule's id is set some time after initViewer, so the test waits for it; an update
    // before that would take the branch checked above.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return o.ptrViewer->graticuleId() != 0; }));
    o.calls().clear();
    o.ptrViewer->updateProj(strFile);
    // The three receivers are told in this order. The helm gets the file's text up to the first
    // NUL, here ending in X, with "\n\r" after it.
    EXPECT_EQ(o.calls().filter(QRegularExpression("^(planning|helm|objects)")),
              (QStringList{"planning $NEW_PROJECTION_PATH=" + strFile + "\n",
                           "helm $PQDSX,HLM_PROJECTION,<DSX_Projection>\r\nEPSG:4326\r\nX\n\r",
                           "objects projection 1"}));
    // The planning library has to work with the same projection object as the rest of the station,
    // not with a copy that would miss later changes.
    EXPECT_EQ(o.poPlanning->ptrLib->m_poProjection, o.oWorld.parts().fnProjection());
    ASSERT_TRUE(o.flush());
    const auto vecUpdates = sent<Quarn::UpdateGraticuleMessage>(o.oStandIn);
    // One update for two calls of updateProj with an existing file: the first came before there
    // was a graticule and must not have sent any.
    ASSERT_EQ(vecUpdates.size(), 1u);
    EXPECT_EQ(vecUpdates[0].Id, o.ptrViewer->graticuleId());
    EXPECT_EQ(vecUpdates[0].Settings.ProjectionPath,
              std::optional<std::string>(strFile.toStdString()));

    {
        // With HELMPROJ set the helm is left out. The variable is restored at the end of the
        // scope.
        vdsxtest::CScopedEnv oHelm("HELMPROJ", "1");
        o.calls().clear();
        o.ptrViewer->updateProj(strFile);
        EXPECT_TRUE(o.calls().filter("helm").isEmpty());
    }
    o.calls().clear();
    // sendProj takes no path: it repeats the one remembered from the last update.
    o.ptrViewer->sendProj();
    EXPECT_EQ(o.calls().filter("projectionCommand"),
              QStringList{"projectionCommand $NEW_PROJECTION_PATH=" + strFile + "\n"});
}

TEST(ProjectionUpdate, GraticuleTakesTheStationFileOrTheHelmsInMode3)
{
    // pszExpected is a bare file name that is resolved against the data folder; null asks for a
    // message without a projection path.
    struct SRow {
        int nMode;
        bool bStationFile;
        const char *pszExpected; // null: no path
    };
    const std::vector<SRow> vecRows = {
        {0, true, "dsx_projv6.txt"},
        {0, false, nullptr},
        {3, true, "dsx_projv6.txt"},
        {3, false, "helm_projv6.txt"},
    };
    // The helm's file is present in every row, so mode 0 without a station file shows that it is
    // ignored there, and mode 3 with a station file shows that the station's comes first.
    vdsxtest::writeBytes(dataFile("helm_projv6.txt"), kUtm33North);
    for (const SRow &oRow : vecRows) {
        SCOPED_TRACE(QStringLiteral("mode %1 station file %2")
                         .arg(oRow.nMode)
                         .arg(oRow.bStationFile)
                         .toStdString());
        if (oRow.bStationFile)
            vdsxtest::writeBytes(dataFile("dsx_projv6.txt"), kUtm33North);
        else
            QFile::remove(dataFile("dsx_projv6.txt"));
        // Built after the files are in place, and anew for each row, so that a single graticule
        // message is expected and no path is carried over.
        SOverlayRig o;
        o.ptrViewer->setHostWidget(&o.oHost, o.poLayout);
        o.ptrViewer->initViewer(oRow.nMode);
        ASSERT_TRUE(vdsxtest::waitFor([&] { return o.ptrViewer->graticuleId() != 0; }));
        ASSERT_TRUE(o.flush());
        const auto vecGraticules = sent<Quarn::CreateGraticuleMessage>(o.oStandIn);
        ASSERT_EQ(vecGraticules.size(), 1u);
        EXPECT_EQ(vecGraticules[0].Id, o.ptrViewer->graticuleId());
        EXPECT_EQ(o.ptrViewer->objects().at(o.ptrViewer->graticuleId()).nKind, 4);
        const std::optional<std::string> optWant
            = oRow.pszExpected
                  ? std::optional<std::string>(dataFile(oRow.pszExpected).toStdString())
                  : std::nullopt;
        // The path sent to the viewer process and the one the viewer object reports must agree,
        // also in having none.
        EXPECT_EQ(vecGraticules[0].Settings.ProjectionPath, optWant);
        EXPECT_EQ(o.ptrViewer->projectionPath(), optWant);
    }
    QFile::remove(dataFile("dsx_projv6.txt"));
    QFile::remove(dataFile("helm_projv6.txt"));
}

TEST(MapTerrain, RemoveTakesAwayEveryTerrainShown)
{
    SOverlayRig o;
    // REMOVE with nothing shown must not send a destroy message.
    o.ptrViewer->addTerrainFromJson("REMOVE");
    ASSERT_TRUE(o.flush());
    EXPECT_EQ(countSent<DestroyObjectMessage>(o.oStandIn), 0);

    o.ptrViewer->addTerrainFromJson("{\"first\":1}");
    // The id is held statically and describes only the latest terrain, so it is read after each
    // call, before the next one replaces it.
    const uint64_t nFirst = COrvidViewer::mapTerrainId();
    o.ptrViewer->addTerrainFromJson("{\"second\":2}");
    const uint64_t nSecond = COrvidViewer::mapTerrainId();
    o.ptrViewer->addTerrainFromJson("REMOVE");
    ASSERT_TRUE(o.flush());
    EXPECT_EQ(COrvidViewer::mapTerrainId(), 0u);
    const auto vecCreated = sent<CreateTerrainFromJsonMessage>(o.oStandIn);
    // Two, although addTerrainFromJson ran four times: the word REMOVE is a command and is not
    // passed on as a definition.
    ASSERT_EQ(vecCreated.size(), 2u);
    EXPECT_EQ(vecCreated[0].Layer, std::optional<std::string>("MAPS"));
    EXPECT_EQ(vecCreated[0].PositionData.Z, -1000.0);
    EXPECT_EQ(vecCreated[1].TerrainDefinition, "{\"second\":2}");
    std::vector<uint64_t> vecDestroyed;
    for (const auto &oDestroy : sent<DestroyObjectMessage>(o.oStandIn))
        vecDestroyed.push_back(oDestroy.Id);
    // Both terrains go, the replaced one included, in the order they were created, even though
    // mapTerrainId knew only the second.
    EXPECT_EQ(vecDestroyed, (std::vector<uint64_t>{nFirst, nSecond}));
}

TEST(GeoTiffOverlay, TheViewersReplyBringsOutlineAndLabel)
{
    SOverlayRig o(QStringLiteral("CreateRasterSource extents 10,20,110,70\n"));
    const QString strTiff = tiffPath("answered.tif");
    ASSERT_TRUE(orvidviewertest::writeUtm33Tiff(strTiff));
    o.ptrViewer->addTIFF(strTiff, 0);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return countSent<CreateLabelMessage>(o.oStandIn) == 1; }));
    const auto vecRasters = sent<CreateRasterSource>(o.oStandIn);
    const auto vecLabels = sent<CreateLabelMessage>(o.oStandIn);
    ASSERT_EQ(vecRasters.size(), 1u);
    EXPECT_EQ(vecLabels[0].LabelData.Text, "answered.tif");
    EXPECT_EQ(vecLabels[0].ParentId, std::optional<uint64_t>(vecRasters[0].Id));
    // The label stands in the middle of the extents: (10 + 110) / 2 = 60 and (20 + 70) / 2 = 45.
    EXPECT_EQ(vecLabels[0].PositionData.X, 60.0);
    EXPECT_EQ(vecLabels[0].PositionData.Y, 45.0);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return countSent<CreateLineMessage>(o.oStandIn) == 1; }));
    // This image carries a projection that gets installed, so the file is removed for the tests
    // that follow.
    QFile::remove(QDir(platform::getProgramDataDir()).filePath("dsx_projv6.txt"));
}

namespace {

// Opens the other end of the FIFO at strPath once nBoundMs have passed without done(): a
// reader held in its open then reads an empty file, so that a case of the old code ends.
class CFifoRelease
{
public:
    CFifoRelease(const QString &strPath, qint64 nBoundMs)
        : m_oThread([this, strPath, nBoundMs] {
              std::unique_lock<std::mutex> oLock(m_oMutex);
              // Returns true as soon as done() has set the flag, in which case the path is not
              // touched. False means that the bound passed first.
              if (m_oCondition.wait_for(oLock, std::chrono::milliseconds(nBoundMs),
                                        [this] { return m_bDone; }))
                  return;
              // With O_NONBLOCK, opening a FIFO for writing fails when no reader is there, so
              // success means that one was present. A link to a device opens in any case, and
              // there the result says only that the bound had passed.
              const int nFd = ::open(QFile::encodeName(strPath).constData(),
                                     O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              m_bReleased = nFd >= 0;
              // Closing the only writer gives the reader an end of file, which lets its blocked
              // call return.
              if (nFd >= 0)
                  ::close(nFd);
          })
    {}
    // Joins the thread on every way out of the scope; destroying a std::thread that is still
    // joinable would end the process.
    ~CFifoRelease() { done(); }
    // Whether a reader had to be released.
    bool done()
    {
        {
            // The flag is set under the mutex so that the change cannot fall between the thread's
            // test of it and its going to sleep, where the wake-up would be lost.
            const std::lock_guard<std::mutex> oGuard(m_oMutex);
            m_bDone = true;
        }
        m_oCondition.notify_all();
        // A second call, as from the destructor, finds the thread already joined and just returns
        // the result again. m_bReleased is read after the join, when nothing can write it any
        // more.
        if (m_oThread.joinable())
            m_oThread.join();
        return m_bReleased;
    }

private:
    std::mutex m_oMutex;
    std::condition_variable m_oCondition;
    bool m_bDone = false;
    bool m_bReleased = false;
    // Must stay the last member: the thread starts in the constructor's initializer list and uses
    // the mutex, the condition and both flags at once, so they have to be initialized before it.
    std::thread m_oThread;
};

} // namespace

// A GeoTIFF of the last run's list (or picked in the file dialog) was opened by the image
// library with a blocking open on the GUI thread: a FIFO in its place froze the window for
// good, and a device or a file a link leads out to was handed on to the viewer process to
// read. None is opened or handed on; the operator who picked one is told why.
TEST(GeoTiffOverlay, WhatIsNoRegularFileIsNeitherOpenedNorHandedToTheViewer)
{
    // fnMake puts the object at strPath, using strElsewhere for a target outside that folder, and
    // pszWhy is the reason the operator is to read. The links show that the target's kind decides,
    // not the link itself.
    const struct {
        const char *pszName;
        std::function<bool(const QString &strPath, const QString &strElsewhere)> fnMake;
        const char *pszWhy;
    } kCases[] = {
        {"FIFO",
         [](const QString &s, const QString &) {
             return ::mkfifo(QFile::encodeName(s).constData(), 0600) == 0;
         },
         "a FIFO"},
        {"link to a device",
         [](const QString &s, const QString &) {
             return QFile::link(QStringLiteral("/dev/zero"), s);
         },
         "a device"},
        {"link out of its folder to a FIFO",
         [](const QString &s, const QString &strElsewhere) {
             return ::mkfifo(QFile::encodeName(strElsewhere).constData(), 0600) == 0
                    && QFile::link(strElsewhere, s);
         },
         "a FIFO"},
    };
    SOverlayRig o;
    for (const auto &oCase : kCases)
        for (const int nInteractive : {0, 1}) {
            SCOPED_TRACE(std::string(oCase.pszName) + (nInteractive ? " picked" : " listed"));
            // mkfifo and link both fail on a name that exists, so every run needs folders without
            // a chart.tif.
            const QString strDir = vdsxtest::newFolder(QStringLiteral("tiffs"));
            const QString strTiff = strDir + QStringLiteral("/chart.tif");
            ASSERT_TRUE(oCase.fnMake(strTiff, vdsxtest::newFolder(QStringLiteral("tiffelsewhere"))
                                                  + QStringLiteral("/chart.tif")));
            o.boxes().clear();
            const int nRasters = countSent<CreateRasterSource>(o.oStandIn);
            // Started before the load so that its time covers the call. Without it a blocked open
            // would hang the test run instead of failing the test.
            CFifoRelease oRelease(strTiff, vdsxtest::scaledMs(5000));
            o.ptrViewer->addTIFF(strTiff, nInteractive);
            // False means that addTIFF came back before the bound and no reader had to be let go.
            EXPECT_FALSE(oRelease.done()) << "the GUI thread waited on the file";
            ASSERT_TRUE(o.flush());
            EXPECT_EQ(countSent<CreateRasterSource>(o.oStandIn), nRasters);
            // A picked file is answered with a box giving the reason; one from the list is passed
            // over silently. The text is compared only up to the reason, so what follows it may
            // change.
            if (nInteractive) {
                ASSERT_EQ(o.boxes().size(), 1);
                EXPECT_TRUE(o.boxes().first().startsWith(
                    QStringLiteral("Warning|The GeoTIFF image %1 was not loaded: %2")
                        .arg(strTiff, QLatin1String(oCase.pszWhy))))
                    << o.boxes().first().toStdString();
            } else {
                EXPECT_EQ(o.boxes(), QStringList());
            }
        }
}

// The operator's charts lie where the operator keeps them: a chart picked through a link in
// another folder (a folder of links to the survey's charts) is read where the link leads, as
// the chart itself would be; the rule against links out of the folder is for the station's
// own files.
TEST(GeoTiffOverlay, AChartReachedThroughALinkFromAnotherFolderIsRead)
{
    // Chart and link lie in two separate folders, so the link leads out of its own folder, as the
    // refused FIFO case above does. What differs is that a regular file is at its end.
    const QString strChart
        = vdsxtest::newFolder(QStringLiteral("charts")) + QStringLiteral("/utm.tif");
    ASSERT_TRUE(writeGeoTiff(strChart, {{1024, 1}, {3072, 32633}}, true));
    const QString strLink
        = vdsxtest::newFolder(QStringLiteral("chartlinks")) + QStringLiteral("/utm.tif");
    ASSERT_TRUE(QFile::link(strChart, strLink));
    QString strWhy;
    // Called without a viewer object, as the detection is static. The second argument receives the
    // reason for a refusal and has to stay empty when the file is read.
    EXPECT_EQ(COrvidViewer::detectTiffProjection(strLink, &strWhy), QStringLiteral("UTM33N_WGS84"));
    EXPECT_EQ(strWhy, QString());
}
