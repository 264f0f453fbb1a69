// Survey grids on a window with recording neighbours and real grid folders: opening a chosen
// grid with its projection check and block outlines, the real-time grid of the vessel,
// closing grids from the menu, the grid-open follow-up, the converter and the removal of
// processing files.

#include "EdgeSettingsFile.h"
#include "MainWindowFixture.h"
#include "SurveyGridFakes.h"

#include "VDSXMainApp/PropertiesSurvey.h"

#include "NimbaraConnector/DSXProxy.h"
#include "Platform/ConfigFolder.h"
#include "Projection/Projection.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace surveygrids;

namespace {

// Here the bytes matter, not the geodesy: the recording survey manager keeps only a hash of the
// projection file, so two grids count as the same projection when their files are byte for byte
// equal.
const QByteArray kProjection = "+proj=longlat +datum=WGS84\n+proj=utm +zone=33 +datum=WGS84\n";
// The side of a block is DX times NoX, here 10 * 100 = 1000 units. A block file "1000_2000.pgdp"
// therefore spans east 1000 to 2000 and north 2000 to 3000. The rows further down that give no DY
// or NoY still get outlines.
const QByteArray kIndex = "DY=10\nDX=10\nNoY=100\nNoX=100\n";

// A grid folder with its projection (when given), grid index (when given) and processing
// block files; returns its path.
QString makeGrid(const QString &strRoot, const QString &strName, const QByteArray &baProjection,
                 const QByteArray &baIndex, const QStringList &lstBlocks)
{
    const QString strGrid = strRoot + QLatin1Char('/') + strName;
    // The folder is made even for an empty block list, so a missing outline in a test never comes
    // from a missing "Process" folder.
    QDir().mkpath(strGrid + QStringLiteral("/Process"));
    // Null and empty differ here: QByteArray() leaves the file out, while an empty literal would
    // create an empty file.
    if (!baProjection.isNull())
        writeFile(strGrid + QStringLiteral("/dsx_projv6.txt"), baProjection);
    if (!baIndex.isNull())
        writeFile(strGrid + QStringLiteral("/GridIndex.properties"), baIndex);
    // The content is a dummy; the position of a block is carried by its file name, east before
    // north.
    for (const QString &strBlock : lstBlocks)
        writeFile(strGrid + QStringLiteral("/Process/") + strBlock, "block");
    return strGrid;
}

// The rings of "blocks.json" as "lon,lat lon,lat ...; ..."; "none" without the file.
QString ringsOf(const QString &strGrid)
{
    const QString strPath = strGrid + QStringLiteral("/Process/blocks.json");
    // Keeps "no file written" apart from "a file without features": the latter, like a file that
    // is not valid JSON, gives an empty string.
    if (!QFileInfo::exists(strPath))
        return QStringLiteral("none");
    QStringList lstRings;
    const QJsonArray aFeatures
        = QJsonDocument::fromJson(readFile(strPath)).object().value("features").toArray();
    for (const QJsonValue &vFeature : aFeatures) {
        QStringList lstPoints;
        // The first element of a polygon's coordinates is its outer ring; holes would not show up
        // in the result.
        const QJsonArray aRing = vFeature.toObject()
                                     .value("geometry")
                                     .toObject()
                                     .value("coordinates")
                                     .toArray()[0]
                                     .toArray();
        // Seventeen significant digits identify a double exactly, while whole values still print
        // short: 1.0 gives "1". A coordinate that had lost precision on its way into the file
        // would therefore show up in the comparison.
        for (const QJsonValue &vPoint : aRing)
            lstPoints << QString::number(vPoint.toArray()[0].toDouble(), 'g', 17) + QLatin1Char(',')
                             + QString::number(vPoint.toArray()[1].toDouble(), 'g', 17);
        lstRings << lstPoints.join(QLatin1Char(' '));
    }
    return lstRings.join(QStringLiteral("; "));
}

// Latitude and longitude are northing and easting in thousands; the northings 9500 and 9999
// cannot be converted.
int linearInverse(double dNorth, double dEast, double &dLat, double &dLon)
{
    // Comparing doubles with == is sound here, as whole numbers of this size are held exactly. On
    // refusal the outputs stay untouched, so a caller has to look at the return value.
    if (dNorth == 9500.0 || dNorth == 9999.0)
        return -1;
    // With the 1000-unit blocks of the tests, one block side becomes exactly one degree: north
    // 2000 to 3000 is latitude 2 to 3.
    dLat = dNorth / 1000.0;
    dLon = dEast / 1000.0;
    return 0;
}

// One window with its neighbours, fixture and temporary folder. Members are destroyed in reverse
// order, so the fixture goes before the neighbours; keep oNeighbours declared ahead of oFixture.
class CGridWindow
{
public:
    CGridWindow()
    {
        // Settings live in a file that outlasts a window. Without clearing it, gridPath() could
        // return the folder chosen in an earlier test.
        QSettings(platform::getGuiIniPath(), QSettings::IniFormat).clear();
        // Set before the window is built, so that no grid is placed through another conversion.
        oFixture.services().inverseProjection = linearInverse;
        poWindow = oFixture.build();
        // Drops whatever was recorded while the window was being built; the tests compare the
        // whole list, so one extra call would fail them.
        oNeighbours.lstSurveyCalls.clear();
    }
    // Opens a grid as the operator would choose it in the folder dialog.
    void open(const QString &strGrid)
    {
        // The fixture answers the folder dialog with this text. An empty text stands for a
        // cancelled dialog.
        oFixture.strFolderAnswer = strGrid;
        poWindow->onActionLoadExistingGrid();
    }
    QString gridPath() const
    {
        // A fresh object is enough to see the window's value: QSettings objects on the same file
        // within one process share their unsaved changes.
        return QSettings(platform::getGuiIniPath(), QSettings::IniFormat)
            .value(QStringLiteral("GENERAL_DEFS/Gridpath"))
            .toString();
    }
    bool projectionPassed(const QString &strFile)
    {
        // The note may arrive after the call that caused it has returned, so this polls instead of
        // looking once; the result is false when the wait runs out.
        return vdsxtest::waitFor([&] {
            return oFixture.runtimeNotes().contains(QStringLiteral("setProjFile ") + strFile);
        });
    }
    QMenu *closeMenu() const
    {
        // Found by its title, so renaming the menu in the window makes this return null, which the
        // callers check before they use it.
        for (QMenu *poMenu : poWindow->findChildren<QMenu *>())
            if (poMenu->title() == QLatin1String("Unload Terrain Model"))
                return poMenu;
        return nullptr;
    }

    CGridNeighbours oNeighbours; // outlives the window
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = nullptr;
    QTemporaryDir oDir;
};

} // namespace

// Runs several opens on one window on purpose: the projection check depends on what was loaded
// before. C is refused by the manager, A loads and sets the projection, B is then stopped by the
// window itself.
TEST(SurveyGrids, OpeningAChosenGridChecksItsProjectionAndOutlinesItsBlocks)
{
    CGridWindow o;
    const QString strRoot = o.oDir.path();
    const QString strA = makeGrid(strRoot, QStringLiteral("A"), kProjection, kIndex,
                                  {QStringLiteral("1000_2000.pgdp")});
    // The copy shares its data until the write below, which detaches it, so kProjection keeps its
    // own text.
    QByteArray baOther = kProjection;
    baOther[1] = 'q'; // one byte apart
    const QString strB = makeGrid(strRoot, QStringLiteral("B"), baOther, kIndex, {});
    const QString strNone = makeGrid(strRoot, QStringLiteral("C"), QByteArray(), kIndex, {});
    // Points are longitude first: from the corner (1,2) north to (1,3), east to (2,3), south to
    // (2,2) and back to the start, as a closed ring needs its first point repeated.
    const QString strRing = QStringLiteral("1,2 1,3 2,3 2,2 1,2");

    // Nothing loaded yet: an unreadable projection is no mismatch, the manager refuses it.
    o.open(strNone);
    EXPECT_EQ(o.oFixture.lstBoxes,
              QStringList(QStringLiteral("Error loading survey|Failed to load grid %1. Projection "
                                         "file may be missing or corrupt")
                              .arg(strNone)));
    // The chosen folder is stored although the load failed.
    EXPECT_EQ(o.gridPath(), strNone);
    // The 0 is the real-time flag: a grid chosen by the operator is loaded as an ordinary one.
    EXPECT_EQ(o.oNeighbours.lstSurveyCalls, QStringList(QStringLiteral("load %1 0").arg(strNone)));

    o.oFixture.lstBoxes.clear();
    o.open(strA);
    EXPECT_TRUE(o.oFixture.lstBoxes.isEmpty()) << o.oFixture.lstBoxes.join('\n').toStdString();
    EXPECT_EQ(ringsOf(strA), strRing) << "(N 2000, E 1000) to (N 3000, E 2000)";
    EXPECT_TRUE(o.projectionPassed(strA + QStringLiteral("/dsx_projv6.txt")));
    ASSERT_NE(o.closeMenu(), nullptr);
    // One entry, since the refused C never became a loaded survey. The action's data carries the
    // full folder path.
    EXPECT_EQ(o.closeMenu()->actions().size(), 1);
    EXPECT_EQ(o.closeMenu()->actions().value(0)->data().toString(), strA);

    // A second grid in another projection is not loaded; only the chosen folder is kept.
    o.oNeighbours.lstSurveyCalls.clear();
    o.open(strB);
    EXPECT_EQ(o.oFixture.lstBoxes,
              QStringList(QStringLiteral("Projection mismatch|Grid has different projecton than "
                                         "loaded grids.\nGrid is not loaded.")));
    // The empty list shows that the window compared the projections itself: a refusal by the
    // manager would have left a "load" entry.
    EXPECT_TRUE(o.oNeighbours.lstSurveyCalls.isEmpty());
    EXPECT_EQ(o.gridPath(), strB);
    EXPECT_EQ(ringsOf(strB), QStringLiteral("none"));

    // The outline file is the grid's once written; deleting it has it rebuilt.
    writeFile(strA + QStringLiteral("/Process/blocks.json"), "{\"kept\": true}");
    // The content written above is no outline at all, so finding it unchanged proves that an
    // existing file is neither rewritten nor repaired.
    o.open(strA);
    EXPECT_EQ(readFile(strA + QStringLiteral("/Process/blocks.json")), "{\"kept\": true}");
    QFile::remove(strA + QStringLiteral("/Process/blocks.json"));
    o.open(strA);
    EXPECT_EQ(ringsOf(strA), strRing);
}

// A block whose corner cannot be placed gets no outline; a grid none of whose blocks can be
// placed gets no file, so that a later open tries again.
TEST(SurveyGrids, BlocksThatCannotBePlacedAreLeftOut)
{
    struct SRow {
        const char *pszName;
        QByteArray baIndex; // null: no index file
        QStringList lstBlocks;
        QString strRings;
    };
    // What the file holds for a side of 2^32: the corner in double precision, as placed.
    const QString strFar = QString::number(4294967296.0 / 1000.0, 'g', 17);
    // The sides of the first three rows are unknown, 10 * 0 = 0 and -10 * 100 = -1000: none gives
    // a block an area. In the fourth, 65536 * 65536 cut to 32 bits would be 0 and look like the
    // zero side. Where good and bad blocks are mixed, the good one must still be outlined:
    // "3000_4000" gives longitude 3 to 4 and latitude 4 to 5.
    const SRow aRows[] = {
        {"no index", QByteArray(), {"1000_2000.pgdp"}, "none"},
        {"zero side", "DX=10\nNoX=0\n", {"1000_2000.pgdp"}, "none"},
        {"negative side", "DX=-10\nNoX=100\n", {"1000_2000.pgdp"}, "none"},
        // 65536 cells of 65536 units: the side is 2^32, no 32-bit product.
        {"side beyond 32 bits",
         "DX=65536\nNoX=65536\n",
         {"0_0.pgdp"},
         QStringLiteral("0,0 0,%1 %1,%1 %1,0 0,0").arg(strFar)},
        {"names not two numbers",
         kIndex,
         {"abc_2000.pgdp", "1000.pgdp", "1_2_3.pgdp", "1000_x.pgdp", "_.pgdp", "3000_4000.pgdp"},
         "3,4 3,5 4,5 4,4 3,4"},
        {"corner the projection refuses",
         kIndex,
         {"1000_9500.pgdp", "1000_2000.pgdp"},
         "1,2 1,3 2,3 2,2 1,2"},
        {"no block placeable", kIndex, {"1000_9999.pgdp", "x_y.pgdp"}, "none"},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // A new window and folder for each row, as a loaded grid or an existing outline file would
        // change what the next open does.
        CGridWindow o;
        const QString strGrid = makeGrid(o.oDir.path(), QStringLiteral("G"), kProjection,
                                         oRow.baIndex, oRow.lstBlocks);
        o.open(strGrid);
        EXPECT_EQ(ringsOf(strGrid), oRow.strRings);
    }
}

// Follows one vessel through three reports: the same grid twice, the grid again after a survey
// change, and a grid without a projection file.
TEST(SurveyGrids, TheVesselsRealTimeGridLoadsOncePerSurvey)
{
    CGridWindow o;
    const QString strRoot = o.oDir.path();
    const QString strVessel = QStringLiteral("default");
    const QString strGrid = makeGrid(strRoot, QStringLiteral("S1"), kProjection, kIndex, {});
    o.oFixture.poRuntime->mapFolders.insert(strVessel, strGrid);

    ASSERT_NE(o.poWindow->runtimeLink(), nullptr);
    // Checks the set-up first: if the window did not see the folder mapping, the load checks below
    // would fail for an unrelated reason.
    ASSERT_EQ(o.poWindow->runtimeLink()->vesselFolder(strVessel), strGrid);
    o.poWindow->onLoadRealtimeSurveyGrid(strVessel);
    o.poWindow->onLoadRealtimeSurveyGrid(strVessel);
    EXPECT_EQ(o.oNeighbours.lstSurveyCalls, QStringList(QStringLiteral("load %1 1").arg(strGrid)))
        << "the same grid reported twice loads once";
    EXPECT_EQ(o.poWindow->realtimeGrids(), QStringList(strGrid));
    EXPECT_TRUE(o.projectionPassed(strGrid + QStringLiteral("/dsx_projv6.txt")));

    // A survey change (a sounder started on another survey) asks for the grid again.
    auto *poSurveys = o.poWindow->findChild<QComboBox *>(QStringLiteral("surveyCombo"));
    ASSERT_NE(poSurveys, nullptr);
    // The entry has to exist before it is selected, since a combo box that is not editable ignores
    // a text it does not hold.
    poSurveys->addItem(QStringLiteral("Another"));
    poSurveys->setCurrentText(QStringLiteral("Another"));
    o.poWindow->onHandleMxMsg(452, QStringLiteral("a;0"));
    // Cleared after the message, so that the next check counts just the calls caused by the report
    // that follows.
    o.oNeighbours.lstSurveyCalls.clear();
    o.poWindow->onLoadRealtimeSurveyGrid(strVessel);
    EXPECT_EQ(o.oNeighbours.lstSurveyCalls, QStringList(QStringLiteral("load %1 1").arg(strGrid)));

    // A grid the manager refuses is reported.
    const QString strBad = makeGrid(strRoot, QStringLiteral("S2"), QByteArray(), kIndex, {});
    // The same vessel now names another folder, one whose missing projection file makes the
    // manager return false.
    o.oFixture.poRuntime->mapFolders.insert(strVessel, strBad);
    o.poWindow->onLoadRealtimeSurveyGrid(strVessel);
    // Comparing the whole list also shows that none of the earlier reports raised a message box.
    EXPECT_EQ(
        o.oFixture.lstBoxes,
        QStringList(
            QStringLiteral("Invalid projection|Survey %1 has an invalid projection!").arg(strBad)));
    // The refused grid is not added, S1 stays, and its second load has not entered it twice.
    EXPECT_EQ(o.poWindow->realtimeGrids(), QStringList(strGrid));
}

// The runtime names just the second folder, "S$_2"; the window derives "S$_1" from it and loads
// that one first.
TEST(SurveyGrids, ATwoPartSurveyLoadsBothPartsAndTriesAgainUntilTheSecondLoads)
{
    CGridWindow o;
    const QString strRoot = o.oDir.path();
    const QString strFirst = makeGrid(strRoot, QStringLiteral("S$_1"), kProjection, kIndex, {});
    const QString strSecond = makeGrid(strRoot, QStringLiteral("S$_2"), kProjection, kIndex, {});
    o.oFixture.poRuntime->mapFolders.insert(QStringLiteral("default"), strSecond);
    // A refused grid still leaves its "load" entry, because the manager records the call before it
    // decides.
    o.oNeighbours.poSurveys->lstRefused << strSecond;

    o.poWindow->onLoadRealtimeSurveyGrid(QStringLiteral("default"));
    EXPECT_EQ(o.oNeighbours.lstSurveyCalls,
              (QStringList{QStringLiteral("load %1 1").arg(strFirst),
                           QStringLiteral("load %1 1").arg(strSecond)}));
    EXPECT_TRUE(o.projectionPassed(strSecond + QStringLiteral("/dsx_projv6.txt")))
        << "the vessel's own survey folder gives the projection";
    // The first part did load, yet the list stays empty: a half-loaded survey does not count as
    // the real-time grid.
    EXPECT_TRUE(o.poWindow->realtimeGrids().isEmpty());

    // The second part failed: the next report loads both again; once it loaded, no more.
    o.oNeighbours.poSurveys->lstRefused.clear();
    o.oNeighbours.lstSurveyCalls.clear();
    o.poWindow->onLoadRealtimeSurveyGrid(QStringLiteral("default"));
    // Two calls mean that the first part is loaded again as well, not just the part that failed.
    EXPECT_EQ(o.oNeighbours.lstSurveyCalls.size(), 2);
}

// The survey folder's name comes from the processing unit: one that would leave its level
// loads nothing.
TEST(SurveyGrids, ARealTimeFolderWhoseNameIsNoFolderNameLoadsNothing)
{
    // Two names that mean a parent or the same folder, one with backslashes, which separate
    // folders on Windows, and one with a zero character, where a C string would end early.
    const QStringList lstFolders{QStringLiteral("/data/grids/.."), QStringLiteral("/data/grids/."),
                                 QStringLiteral("/data/a\\..\\b"),
                                 QStringLiteral("/data/grids/S") + QChar(0) + QStringLiteral("x")};
    for (const QString &strFolder : lstFolders) {
        SCOPED_TRACE(strFolder.toStdString());
        CGridWindow o;
        o.oFixture.poRuntime->mapFolders.insert(QStringLiteral("default"), strFolder);
        o.poWindow->onLoadRealtimeSurveyGrid(QStringLiteral("default"));
        // No load may even be tried; a refusal by the manager would still show up in this list.
        EXPECT_TRUE(o.oNeighbours.lstSurveyCalls.isEmpty())
            << o.oNeighbours.lstSurveyCalls.join(' ').toStdString();
    }
}

// A remote operator keeps the vessel's grids below the station's own grid root, in the folder
// the edge connector names for the vessel; a name that would leave that level loads nothing.
TEST(SurveyGrids, ARemoteOperatorLoadsTheCopyBelowItsGridRoot)
{
    const vdsxtest::CScopedEdgeSettings oEdge;
    // This test sets up its own window instead of using CGridWindow, because the settings have to
    // be written before the window is built and the window needs a command line argument.
    QSettings(platform::getGuiIniPath(), QSettings::IniFormat)
        .setValue(QStringLiteral("RUNTIME/FirstRun"), false);
    QTemporaryDir oRoot;
    QSettings(platform::getProgramDataDir() + QStringLiteral("SurveyInfo.ini"),
              QSettings::IniFormat)
        .setValue(QStringLiteral("Common/GridDataRoot"), oRoot.path());
    CGridNeighbours oNeighbours; // outlives the window
    CMainWindowFixture oFixture;
    // From the vessel's path just the last part, "S7", is used: the local copy is looked up as
    // grid root, then the vessel's folder name, then "S7".
    oFixture.poRuntime->mapFolders.insert(QStringLiteral("V1"), QStringLiteral("/vessel/data/S7"));
    CMainWindow *poWindow = oFixture.build({QStringLiteral("-remote")});
    CDSXProxy *poProxy = CDSXProxy::instance();
    ASSERT_NE(poProxy, nullptr);
    const QString strCopy = makeGrid(oRoot.path() + QStringLiteral("/VesselOne"),
                                     QStringLiteral("S7"), kProjection, kIndex, {});
    oNeighbours.lstSurveyCalls.clear();
    // As a folder below the root, ".." would climb above it, "." would stay on it, and the two
    // names with separators would add a level.
    for (const char *pszHostile : {"..", ".", "a/b", "a\\b"}) {
        poProxy->setVesselPathName(QStringLiteral("S7"), QLatin1String(pszHostile));
        poWindow->onLoadRealtimeSurveyGrid(QStringLiteral("V1"));
    }
    EXPECT_TRUE(oNeighbours.lstSurveyCalls.isEmpty())
        << oNeighbours.lstSurveyCalls.join(' ').toStdString();

    // The name is filed under the survey, "S7". The load that follows also shows that the rejected
    // names above left nothing behind that blocks a valid one.
    poProxy->setVesselPathName(QStringLiteral("S7"), QStringLiteral("VesselOne"));
    poWindow->onLoadRealtimeSurveyGrid(QStringLiteral("V1"));
    EXPECT_EQ(oNeighbours.lstSurveyCalls, QStringList(QStringLiteral("load %1 1").arg(strCopy)));
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        return oFixture.runtimeNotes().contains(QStringLiteral("setProjFile ") + strCopy
                                                + QStringLiteral("/dsx_projv6.txt"));
    }));
    // The file lies in the shared program data folder, not in a temporary one, so it is removed to
    // keep this grid root away from other tests.
    QFile::remove(platform::getProgramDataDir() + QStringLiteral("SurveyInfo.ini"));
}

// Closes two surveys through their menu entries, with one close refused at first, and compares the
// menu, the signal and the manager's calls.
TEST(SurveyGrids, ClosingTheLastGridLeavesEmptyInTheMenu)
{
    CGridWindow o;
    o.oNeighbours.poSurveys->lstLoaded = QStringList{QStringLiteral("g1"), QStringLiteral("g2")};
    o.oNeighbours.poSurveys->lstKept << QStringLiteral("g2");
    // The list was put into the manager directly, without the window knowing, so the menu has to
    // be refreshed by hand.
    o.poWindow->updateSurveyCloseMenu();
    QMenu *poMenu = o.closeMenu();
    ASSERT_NE(poMenu, nullptr);
    QSignalSpy oOpened(o.poWindow, &CMainWindow::surveyOpened);
    // Reads the menu anew on each call, since closing changes its actions. A trailing "-" marks a
    // disabled entry, so "Empty-" is a placeholder that cannot be chosen.
    auto entries = [&] {
        QStringList lst;
        for (QAction *poAction : poMenu->actions())
            lst << poAction->text() + (poAction->isEnabled() ? QString() : QStringLiteral("-"));
        return lst;
    };

    o.poWindow->onActionSurveyClose(poMenu->actions().value(1));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("g1"), QStringLiteral("g2")}))
        << "a refused close keeps the entry";
    EXPECT_EQ(oOpened.size(), 0);
    o.oNeighbours.poSurveys->lstKept.clear();
    o.poWindow->onActionSurveyClose(poMenu->actions().value(1));
    // Index 0 is taken from the menu as it is after g2 has gone; actions fetched before that close
    // should not be reused.
    o.poWindow->onActionSurveyClose(poMenu->actions().value(0));
    EXPECT_EQ(entries(), QStringList(QStringLiteral("Empty-")));
    // The signal is also sent when a survey closes: once for g2, once for g1, and not for the
    // refused attempt.
    EXPECT_EQ(oOpened.size(), 2);
    // "close g2" appears twice because the refused attempt reached the manager too.
    EXPECT_EQ(o.oNeighbours.lstSurveyCalls,
              (QStringList{QStringLiteral("close g2"), QStringLiteral("close g2"),
                           QStringLiteral("close g1")}));
}

// Calls the follow-up directly, without loading a grid, and checks its results separately, since a
// failing track read stops one of them but not the other.
TEST(SurveyGrids, AnOpenedGridShowsItsTracksAndOffersItsDepthType)
{
    struct SRow {
        const char *pszName;
        const char *pszLayer; // null: none
        bool bThrow;
        int nDepthType;
        int nOpened;
    };
    // The depth type follows from which layer file lies in "Terrain": pointsInCell gives 1,
    // zRMedian 2, none 0. In the last row the reader throws: surveyOpened is not sent, but the
    // depth type is still 2 and the exception does not leave the window.
    const SRow aRows[] = {
        {"points in cell", "pointsInCell", false, 1, 1},
        {"median depth", "zRMedian", false, 2, 1},
        {"no layer", nullptr, false, 0, 1},
        {"a track read throws", "zRMedian", true, 2, 0},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CGridWindow o;
        const QString strGrid
            = makeGrid(o.oDir.path(), QStringLiteral("G"), kProjection, kIndex, {});
        if (oRow.pszLayer)
            writeFile(strGrid + QStringLiteral("/Terrain/") + QLatin1String(oRow.pszLayer), "x");
        o.oNeighbours.oTracks.bThrow = oRow.bThrow;
        QSignalSpy oOpened(o.poWindow, &CMainWindow::surveyOpened);
        o.poWindow->onSurveyOpenCompleted(strGrid);
        EXPECT_EQ(o.oNeighbours.oTracks.lstCalls, QStringList(QStringLiteral("tracks ") + strGrid));
        // The signal count tells a completed follow-up from an interrupted one: 1 normally, 0
        // after the exception.
        EXPECT_EQ(oOpened.size(), oRow.nOpened);
        auto *poPage = o.poWindow->findChild<CPropertiesSurvey *>();
        ASSERT_NE(poPage, nullptr);
        EXPECT_EQ(poPage->depthType(), oRow.nDepthType);
    }
}

// The folder need not exist, as just the command line is recorded: the grid, its "Terrain" folder
// as the second argument, then the fixed options.
TEST(SurveyGrids, TheConverterGetsTheChosenGrid)
{
    CGridWindow o;
    o.oFixture.strFolderAnswer = QStringLiteral("/data/grids/S1");
    o.oFixture.lstStarted.clear();
    o.poWindow->onActionRegrid();
    EXPECT_EQ(o.oFixture.lstStarted,
              QStringList(QStringLiteral("Vantrel.Quarn.Converter.exe /data/grids/S1 "
                                         "/data/grids/S1/Terrain --autostart --autoclose "
                                         "--maxsurveysizekm=2000 --offline")));
    o.oFixture.lstStarted.clear();
    o.oFixture.strFolderAnswer.clear();
    o.poWindow->onActionRegrid();
    EXPECT_TRUE(o.oFixture.lstStarted.isEmpty()) << "a cancelled choice starts nothing";
}

// Puts a different thing in the place of "Process" in each row and checks the status bar, the disk
// and a file outside the survey that must survive.
TEST(SurveyGrids, RemovingProcessingDataRemovesOnlyTheProcessingFolder)
{
    struct SRow {
        const char *pszName;
        std::function<void(const QString &strSurvey, const QString &strElsewhere)> fnMake;
        const char *pszMessage; // %1 the survey folder
        bool bTargetKept;
    };
    // A plain file named "Process" is not removed and gives the failure message. A link is removed
    // as a link: the folder it points to keeps its content, which the file in "elsewhere" proves.
    const SRow aRows[] = {
        {"missing", [](const QString &, const QString &) {}, "%1/Process does not exist", true},
        {"a folder",
         [](const QString &strSurvey, const QString &) {
             writeFile(strSurvey + QStringLiteral("/Process/a/1_2.pgdp"), "x");
         },
         "PGDP files removed from %1", true},
        {"no folder",
         [](const QString &strSurvey, const QString &) {
             writeFile(strSurvey + QStringLiteral("/Process"), "x");
         },
         "Failed to remove %1/Process", true},
        {"a link",
         [](const QString &strSurvey, const QString &strElsewhere) {
             QFile::link(strElsewhere, strSurvey + QStringLiteral("/Process"));
         },
         "PGDP files removed from %1", true},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CGridWindow o;
        const QString strSurvey = o.oDir.filePath(QStringLiteral("S"));
        const QString strElsewhere = o.oDir.filePath(QStringLiteral("elsewhere"));
        QDir().mkpath(strSurvey);
        // Created before fnMake runs, so that the link row has an existing target and a removal
        // that followed the link would really delete something.
        writeFile(strElsewhere + QStringLiteral("/keep.pgdp"), "x");
        oRow.fnMake(strSurvey, strElsewhere);
        o.oFixture.strFolderAnswer = strSurvey;
        o.poWindow->onActionRemSurv();
        EXPECT_EQ(o.poWindow->statusBar()->currentMessage(),
                  QString::fromLatin1(oRow.pszMessage).arg(strSurvey));
        EXPECT_TRUE(QFileInfo::exists(strElsewhere + QStringLiteral("/keep.pgdp")));
        if (QByteArray(oRow.pszName) != "no folder") {
            // exists() follows links and is false for one whose target is gone, so isSymLink() is
            // asked as well; otherwise a leftover dangling link would pass as removed.
            EXPECT_FALSE(QFileInfo(strSurvey + QStringLiteral("/Process")).exists()
                         || QFileInfo(strSurvey + QStringLiteral("/Process")).isSymLink());
        }
    }
    CGridWindow o;
    o.oFixture.strFolderAnswer.clear();
    o.poWindow->onActionRemSurv();
    // Also with an empty folder answer, the last recorded question carries this title.
    EXPECT_TRUE(o.oFixture.lstAsked.last().startsWith(QStringLiteral("Remove processing grids|")));
}

// Through the station's own projection (UTM 32 north in centimetres): the corners of the
// outline project back onto the block's corners, to what the file's 32-bit floats hold.
TEST(SurveyGrids, BlockOutlinesThroughTheStationsProjection)
{
    QTemporaryDir oProjDir;
    ASSERT_TRUE(writeFile(oProjDir.filePath(QStringLiteral("dsx_projv6.txt")),
                          "<DSX_Projection>\nEPSG:4326\n+proj=utm +zone=32 +north +datum=WGS84 "
                          "+units=cm"));
    // The conversion below holds a reference to this object, so it is declared before the fixture
    // and is destroyed after it.
    CProjection oProjection(oProjDir.path() + QLatin1Char('/'));
    ASSERT_EQ(oProjection.init(), 0);
    CGridNeighbours oNeighbours; // outlives the window
    CMainWindowFixture oFixture;
    // The grid's own file names zone 33 while this conversion uses zone 32. The outline must
    // follow this one, as the expected corners show.
    oFixture.services().inverseProjection
        = [&](double dNorth, double dEast, double &dLat, double &dLon) {
              return oProjection.inverse(dNorth, dEast, dLat, dLon);
          };
    CMainWindow *poWindow = oFixture.build();
    QTemporaryDir oDir;
    // A block of 1000 cells of 100 cm at east 500 km, north 6660 km.
    const QString strGrid
        = makeGrid(oDir.path(), QStringLiteral("U"), kProjection, "DX=100\nNoX=1000\n",
                   {QStringLiteral("50000000_666000000.pgdp")});
    oFixture.strFolderAnswer = strGrid;
    poWindow->onActionLoadExistingGrid();
    const QStringList lstPoints = ringsOf(strGrid).split(QLatin1Char(' '));
    // One ring has five points. A missing file would give the single word "none", and stopping
    // here keeps at(n) below within range.
    ASSERT_EQ(lstPoints.size(), 5);
    // These pairs are north before east, while the points in the ring are longitude before
    // latitude; both run round the block in the same order.
    const double adExpected[5][2] = {{666000000, 50000000},
                                     {666100000, 50000000},
                                     {666100000, 50100000},
                                     {666000000, 50100000},
                                     {666000000, 50000000}};
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        const double dLon = lstPoints.at(n).section(QLatin1Char(','), 0, 0).toDouble();
        const double dLat = lstPoints.at(n).section(QLatin1Char(','), 1, 1).toDouble();
        double dNorth = 0.0;
        double dEast = 0.0;
        ASSERT_EQ(oProjection.forward(dLat, dLon, dNorth, dEast), 0);
        // A 32-bit float keeps latitude 60 to 0.4 m, longitude 9 to 5 cm.
        EXPECT_NEAR(dNorth, adExpected[n][0], 50.0);
        // Units are centimetres, so 50.0 allows half a metre on a block side of 1 km; swapped axes
        // or a wrong zone would miss by far more.
        EXPECT_NEAR(dEast, adExpected[n][1], 50.0);
    }
    // The projection itself takes a corner there and back within a centimetre.
    double dLat = 0.0;
    double dLon = 0.0;
    double dNorth = 0.0;
    double dEast = 0.0;
    // Leaves the window and the file out, so a failure here points to the projection, and one in
    // the loop alone points to the outline.
    ASSERT_EQ(oProjection.inverse(666000000.0, 50000000.0, dLat, dLon), 0);
    ASSERT_EQ(oProjection.forward(dLat, dLon, dNorth, dEast), 0);
    EXPECT_NEAR(dNorth, 666000000.0, 1.0);
    EXPECT_NEAR(dEast, 50000000.0, 1.0);
}
